// A shop day at the counter, driven through the main window as the cashier
// works: menu items and short-cuts, simulated cards, every modal window
// answered as it comes up, and the main window activated again after each
// modal window closes, as a window manager does. Card and books are compared
// after each step.

#include "CardFixture.h"

#include "cards/CardDialog.h"
#include "cashier/AutomationConsumption.h"
#include "cashier/CashierCounter.h"
#include "cashier/ConsumerTimes.h"
#include "cashier/GiveChangeWindow.h"
#include "cashier/SelectProductInfo.h"
#include "cashier/Shift.h"
#include "cashier/VerifyPassword.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Passwords.h"
#include "members/AddMember.h"
#include "members/MemberPWSet.h"
#include "prepaid/MemberDeposit.h"
#include "prepaid/MemberMTDeposit.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

const QString kMember = QStringLiteral("305419896"); // serial 12 34 56 78

// Answers the modal windows as they come up, in the order given. The card
// dialogs take the card on the reader by themselves. A window nobody expects
// (or a card dialog that finds no card) fails the test and is closed, so the
// day never hangs.
class ModalWindows : public QObject
{
public:
    ModalWindows()
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        m_poll.start();
    }
    ~ModalWindows() override
    {
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " expected window(s) never came up";
    }

    template <class Window> void then(std::function<void(Window *)> step)
    {
        m_steps.push_back({[](QWidget *w) { return qobject_cast<Window *>(w) != nullptr; },
                           [step](QWidget *w) { step(static_cast<Window *>(w)); }});
    }

private:
    struct Step
    {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> run;
    };

    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_handling.contains(modal))
            return;
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
        }
        if (!m_steps.empty() && m_steps.front().matches(modal)) {
            const Step step = m_steps.front();
            m_steps.pop_front();
            m_handling.append(modal);
            QApplication::setActiveWindow(modal);
            QPointer<QWidget> guard(modal);
            step.run(modal);
            m_handling.removeAll(guard.data());
            m_handling.removeAll(nullptr);
            return;
        }
        const bool cardDialog = qobject_cast<CardDialog *>(modal) != nullptr;
        if (m_since.elapsed() > (cardDialog ? 5000 : 1000)) {
            ADD_FAILURE() << "unexpected window: " << modal->metaObject()->className() << " "
                          << modal->windowTitle().toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    QTimer m_poll;
    std::deque<Step> m_steps;
    QList<QWidget *> m_handling;
    QWidget *m_seen = nullptr;
    QElapsedTimer m_since;
};

class ShopDayTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Clock::setNow(QDateTime(QDate(2025, 6, 10), QTime(9, 0, 0)));
        program.setting("UserConfiguration", "CheckoutCounter", "1");
        program.setting("BasicConfiguration", "AutoBackup", "0");
        Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,"
                                "Price,MemberPrice) values('P1','可乐','6901','饮料','100','瓶','30','30')"));
        Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values('50','10','十次卡')"));
        Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班')"));
        Db::exec(QStringLiteral("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)"),
                 {QStringLiteral("lily"), Passwords::encipher(QStringLiteral("lily8")), QStringLiteral("收银员"),
                  QStringLiteral("莉莉")});
        ICSystem::LoginOverride = [] {
            Session::LoginUser = QStringLiteral("admin");
            Session::DeptName = QStringLiteral("超级用户");
            return true;
        };
        card = layBlank(QStringLiteral("member"));
        window = std::make_unique<ICSystem>();
        ASSERT_TRUE(window->FormCreate());
        window->show();
        activateMain();
        counter = window->counter;
        ASSERT_TRUE(counter->isVisible());
        ASSERT_TRUE(Session::IsICCard);
    }
    void TearDown() override
    {
        window.reset();
        ICSystem::LoginOverride = nullptr;
        CardTest::TearDown();
    }

    // The window manager gives the main window back its activation.
    void activateMain()
    {
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    // A key pressed where the focus is in the main window; then the main
    // window is active again.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        activateMain();
    }
    void menu(const char *item)
    {
        window->mainMenu->item(QString::fromLatin1(item))->trigger();
        activateMain();
    }
    // Types into the widget that has the focus, key by key.
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    void scan(const QString &barcode, const QString &quantity)
    {
        modals.then<SelectProductInfo>([quantity](SelectProductInfo *dialog) {
            dialog->edtQ->setText(quantity);
            dialog->btn1Click();
        });
        press(Qt::Key_F3);
        type(barcode);
        press(Qt::Key_Return);
    }
    // A member card window: waits for its automatic card read, then runs
    // `operate`, and closes the window when it stayed open.
    template <class Window> void memberWindow(std::function<void(Window *)> operate)
    {
        modals.then<Window>([operate](Window *w) {
            ASSERT_TRUE(waitUntil([w] { return !w->edtTID->text().isEmpty(); })) << "automatic card read";
            operate(w);
            if (w->isVisible())
                w->reject();
        });
    }
    void password(const QString &text)
    {
        modals.then<VerifyPassword>([text](VerifyPassword *dialog) {
            dialog->edt1->setFocus();
            dialog->edt1->selectAll();
            type(text);
            key(Qt::Key_Return);
        });
    }
    // The card on the reader and the member row hold the same values.
    void agree(const char *step, double balance, int times, int points)
    {
        SCOPED_TRACE(step);
        const MifareCard onReader = dump(card);
        EXPECT_EQ(MifareCard::valueOf(onReader.block(50)).value_or(-1), qRound(balance * 100)) << "card balance";
        EXPECT_EQ(MifareCard::valueOf(onReader.block(49)).value_or(-1), times) << "card times";
        EXPECT_EQ(MifareCard::valueOf(onReader.block(48)).value_or(-1), points) << "card points";
        const QVariantMap row =
            Db::row(QStringLiteral("select * from CustomerInfo where CardsName1=?"), {kMember}).value_or(QVariantMap());
        EXPECT_EQ(Decimal::value(row.value(QStringLiteral("Balance")).toString()), balance) << "books balance";
        EXPECT_EQ(row.value(QStringLiteral("Budget1")).toString(), QString::number(times)) << "books times";
        EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QString::number(points)) << "books points";
    }
    QVariantMap lastSale()
    {
        return Db::row(QStringLiteral("select * from ConsumerRecord order by ID desc")).value_or(QVariantMap());
    }
    int cartLines() const { return counter->DBGridEh1->rowCount(); }

    QString card;
    std::unique_ptr<ICSystem> window;
    CashierCounter *counter = nullptr;
    ModalWindows modals;
};

TEST_F(ShopDayTest, MemberDayAtTheCounter)
{
    // F8: a card is issued with the consumption password 1234.
    modals.then<AddMember>([this](AddMember *w) {
        w->edtUserName->setText(QStringLiteral("张三"));
        w->cbbSex->setCurrentText(QStringLiteral("男"));
        w->cbb1->setCurrentText(QStringLiteral("储值/折扣/计次卡"));
        w->edtPW->setText(QStringLiteral("1234"));
        w->edt2->setText(QStringLiteral("0"));
        program.dialogs.answer(true);
        w->btn3Click();
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F8);
    ASSERT_TRUE(program.dialogs.shown(QStringLiteral("恭喜您! 会员发卡成功!")));
    agree("issued", 0, 0, 0);

    // F9: 50 on the card.
    memberWindow<MemberDeposit>([this](MemberDeposit *w) {
        w->edt2->setText(QStringLiteral("50"));
        program.dialogs.answer(true);
        w->btn1Click();
    });
    press(Qt::Key_F9);
    agree("first deposit", 50, 0, 0);

    // F2 puts the member on the counter; two bottles of 30 are scanned.
    press(Qt::Key_F2);
    ASSERT_EQ(counter->edtMTID->text(), kMember);
    EXPECT_EQ(counter->edtMoney->text(), "50");
    scan(QStringLiteral("6901"), QStringLiteral("2"));
    ASSERT_EQ(cartLines(), 1);
    ASSERT_EQ(counter->edt13->text(), "60");

    // F12: the card holds too little.
    press(Qt::Key_F12);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员卡余额不足, 请先充值后消费!")));
    EXPECT_EQ(lastSale(), QVariantMap());

    // Deposit from the menu; back at the counter the member is gone but the
    // cart waits for the card to be read again.
    memberWindow<MemberDeposit>([this](MemberDeposit *w) {
        w->edt2->setText(QStringLiteral("100"));
        program.dialogs.answer(true);
        w->btn1Click();
    });
    counter->edtBarcode->setFocus();
    menu("N61");
    agree("second deposit", 150, 0, 0);
    EXPECT_TRUE(counter->edtMTID->text().isEmpty());
    EXPECT_EQ(cartLines(), 1) << "the cart stays";
    EXPECT_EQ(counter->edt13->text(), "60");

    // F2, F12: the password, then the member-card tender in the payment
    // window (blank to the bank card, blank to the member card, Enter).
    press(Qt::Key_F2);
    ASSERT_EQ(counter->edtMoney->text(), "150");
    password(QStringLiteral("1234"));
    modals.then<GiveChangeWindow>([](GiveChangeWindow *w) {
        key(Qt::Key_Space);
        key(Qt::Key_Space);
        EXPECT_EQ(QApplication::focusWidget(), w->edtCard);
        type(QStringLiteral("60"));
        key(Qt::Key_Return);
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F12);
    agree("paid by card", 90, 0, 0);
    EXPECT_EQ(lastSale().value(QStringLiteral("MCardPay")).toString(), "60");
    EXPECT_EQ(cartLines(), 0);

    // The password is changed from the menu while the member is on the
    // counter with a bottle in the cart: the counter must ask the new one.
    press(Qt::Key_F2);
    scan(QStringLiteral("6901"), QStringLiteral("1"));
    memberWindow<MemberPWSet>([this](MemberPWSet *w) {
        w->edt2->setText(QStringLiteral("5678"));
        w->edt3->setText(QStringLiteral("5678"));
        program.dialogs.answer(true);
        w->btn1Click();
    });
    menu("N63");
    EXPECT_TRUE(counter->edtMTID->text().isEmpty()) << "the old password left with the member";
    EXPECT_EQ(cartLines(), 1);
    program.dialogs.clear();
    press(Qt::Key_F2);
    modals.then<VerifyPassword>([](VerifyPassword *dialog) {
        dialog->edt1->setFocus();
        type(QStringLiteral("1234"));
        key(Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "the old password is refused";
        type(QStringLiteral("5678"));
        key(Qt::Key_Return);
    });
    modals.then<GiveChangeWindow>([](GiveChangeWindow *w) {
        key(Qt::Key_Space);
        key(Qt::Key_Space);
        type(QStringLiteral("30"));
        key(Qt::Key_Return);
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F12);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员密码验证失败!")));
    agree("paid with the new password", 60, 0, 0);

    // F10: ten counted times for 50 in cash.
    memberWindow<MemberMTDeposit>([this](MemberMTDeposit *w) {
        ASSERT_EQ(w->edt7->text(), "10");
        program.dialogs.answer(true);
        w->btn1Click();
    });
    press(Qt::Key_F10);
    agree("times recharged", 60, 10, 0);

    // The member is on the counter when the unattended terminal takes a
    // time off the card; the counter then must not use the old figure.
    press(Qt::Key_F2);
    ASSERT_EQ(counter->edtTimes->text(), "10");
    modals.then<AutomationConsumption>([](AutomationConsumption *w) {
        w->tmr1Timer();
        w->reject();
    });
    program.dialogs.answer(true); // the warning before the terminal opens
    menu("N104");
    agree("unattended use", 60, 9, 0);
    EXPECT_TRUE(counter->edtMTID->text().isEmpty()) << "the counter no longer shows 10 times";

    press(Qt::Key_F2);
    ASSERT_EQ(counter->edtTimes->text(), "9");
    password(QStringLiteral("5678"));
    modals.then<ConsumerTimes>([this](ConsumerTimes *w) {
        EXPECT_EQ(w->edt1->text(), "1");
        program.dialogs.answer(true);
        w->btn1Click();
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F6);
    agree("counted-times use at the counter", 60, 8, 0);

    // A walk-in customer pays a bottle with 100 in cash, typed in the
    // payment window with Tab, blanks and Enter.
    press(Qt::Key_Escape);
    scan(QStringLiteral("6901"), QStringLiteral("1"));
    EXPECT_TRUE(counter->rb2->isChecked());
    modals.then<GiveChangeWindow>([](GiveChangeWindow *w) {
        EXPECT_FALSE(w->edtCard->isEnabled());
        type(QStringLiteral("100"));
        key(Qt::Key_Tab);
        key(Qt::Key_Space); // back to cash: the member-card box is off
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F12);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("现金找零：70 元。")));
    const QVariantMap walkIn = lastSale();
    EXPECT_EQ(walkIn.value(QStringLiteral("MemberCode")).toString(), "-");
    EXPECT_EQ(walkIn.value(QStringLiteral("CashPay")).toString(), "30");
    agree("walk-in sale", 60, 8, 0);

    // Ctrl+F: the hand-over to lily counts the day.
    modals.then<Shift>([this](Shift *w) {
        w->cbb2->setCurrentText(QStringLiteral("lily"));
        w->edt2->setText(QStringLiteral("lily8"));
        program.dialogs.answer(true);
        w->btn1Click();
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F, Qt::ControlModifier);
    const QVariantMap shift = Db::row(QStringLiteral("select * from Including")).value_or(QVariantMap());
    QStringList totals;
    for (const char *column : {"TCMoney", "TMoney", "TTMoney", "TimeConsumer", "TimePrepaid", "CashIncome",
                               "CreditCIncome"})
        totals << shift.value(QLatin1String(column)).toString();
    // sales 60 + 30 by card and 30 in cash; deposits 150; recharge 50; times
    // used 2, recharged 10; cash 30 + 50 + 150
    EXPECT_EQ(totals, QStringList({"120", "150", "50", "2", "10", "230", "0"}));
    EXPECT_EQ(Session::LoginUser, "lily");
    EXPECT_EQ(window->panelText(2), "lily");
    agree("hand-over", 60, 8, 0);
}

TEST_F(ShopDayTest, MemberReadAfterAWalkInCartPaysOnlyWithItsPassword)
{
    ASSERT_FALSE(bind().isEmpty());
    QXKVU::MemberCardContent m = sampleMember();
    m.validDate = QStringLiteral("2026/06/10");
    m.password = QStringLiteral("1234");
    m.cardType = QStringLiteral("储值/折扣卡");
    m.balance = 10000;
    m.points = 0;
    m.times = 0;
    ASSERT_TRUE(QXKVU::writeMemberCard(m).isEmpty());
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Points1,Budget1,Discount) "
                            "values(?,?,?,?,?,?)"),
             {kMember, QStringLiteral("张三"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("1")});

    // The cashier starts a walk-in sale, then the customer shows a member card.
    counter->rb2->click();
    activateMain();
    scan(QStringLiteral("6901"), QStringLiteral("1"));
    ASSERT_TRUE(counter->rb2->isChecked());
    ASSERT_EQ(counter->edt13->text(), "30");
    press(Qt::Key_F2);
    ASSERT_EQ(counter->edtMTID->text(), kMember);
    EXPECT_TRUE(counter->rb1->isChecked()) << "the member read puts the counter in member mode";

    // F12 asks the consumption password before the card pays.
    password(QStringLiteral("1234"));
    modals.then<GiveChangeWindow>([](GiveChangeWindow *w) {
        EXPECT_TRUE(w->edtCard->isEnabled());
        w->edtCard->setText(QStringLiteral("30"));
        w->btn2Click();
        if (w->isVisible())
            w->reject();
    });
    press(Qt::Key_F12);
    EXPECT_EQ(lastSale().value(QStringLiteral("MCardPay")).toString(), "30");
    agree("paid by card after the password", 70, 0, 0);
}

} // namespace
