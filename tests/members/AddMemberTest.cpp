// Card issue: the checks, the card and the database rows of an issue, an
// issue over an old row, the fee and the photo, the receipt and the message,
// and what happens when the card dialog is cancelled or a write fails.

#include "CardFixture.h"
#include "FlakyReader.h"
#include "ReceiptSink.h"
#include "SecondTerminal.h"
#include "TestGateway.h"

#include "cards/ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Image.h"
#include "foundation/ReceiptPrinting.h"
#include "members/AddMember.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUrlQuery>

namespace {

// The member number the tests expect the issue to take from the card on the reader. member() looks
// rows up by it in CustomerInfo.CardsName1, and failure texts are checked for it.
const QString kNumber = QStringLiteral("305419896"); // serial 12 34 56 78

// Each test gets a fresh AddMember window over a fixed clock and one extra membership level.
// Helpers used here but not declared here (program, layBlank, lay, edit, dump, make, bind) come
// from CardTest.
class AddMemberTest : public CardTest
{
protected:
    // CardTest::SetUp runs first so the database the level row goes into exists. The window is
    // created only after the insert, so its level list, checked in the first test as two entries,
    // includes the inserted level.
    void SetUp() override
    {
        CardTest::SetUp();
        // IsICCard is a session-wide static that turns on the card reader path.
        // WithoutTheReaderTheConfirmationLeadsNowhere clears it to show that nothing is recorded
        // without it.
        Session::IsICCard = true;
        Session::LoginUser = QStringLiteral("admin");
        // A fixed time makes derived values exact. For example, the Deposit SerialNO is expected
        // as "20240501102030" and ADDDate as "2024/05/01".
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
        // Discount is stored as the text '0.85'. The level box, the discount box and the member
        // row are all expected to show exactly "0.85".
        Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values('02','金卡','0.85')"));
        window = std::make_unique<AddMember>();
        window->show();
    }
    // IsICCard is reset before the base teardown because, being static, it would otherwise carry
    // into the next test.
    void TearDown() override
    {
        Session::IsICCard = false;
        CardTest::TearDown();
    }
    // The default name holds an apostrophe, and the row check expects CName1 "O'Brien", so the
    // quote must reach the database as typed. The card type chosen is the one with counted visits.
    void fill(const QString &name = QStringLiteral("O'Brien"))
    {
        window->edtUserName->setText(name);
        window->cbbSex->setCurrentText(QStringLiteral("女"));
        window->edtTEL->setText(QStringLiteral("13800138000"));
        window->edtEMail->setText(QStringLiteral("ob@example.com"));
        window->dtpBDate->setDate(QDate(1990, 8, 15));
        window->edtUID->setText(QStringLiteral("11010119900815123X"));
        window->edtAdd->setText(QStringLiteral("长安街1号"));
        window->edtNote->setText(QStringLiteral("老顾客"));
        window->cbb1->setCurrentText(QStringLiteral("储值/折扣/计次卡"));
    }
    // Confirms the issue; the card dialog takes the card on the reader.
    void issue()
    {
        // Queues one Yes for the confirmation question btn3Click asks. The card dialog is not
        // answered here; it ends when the simulated reader offers the card, or when a timer from
        // cancelCardDialog rejects it.
        program.dialogs.answer(true);
        window->btn3Click();
    }
    // Empty when no row carries the number, which several tests assert with
    // EXPECT_FALSE(member()).
    static std::optional<QVariantMap> member()
    {
        return Db::row(QStringLiteral("select * from CustomerInfo where CardsName1=?"), {kNumber});
    }
    // The table name is concatenated into the SQL, so only literal table names from these tests
    // are passed.
    static int count(const QString &table)
    {
        return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // True once the issue's success message appears in any recorded dialog, not only the last one.
    bool announced() const { return program.dialogs.shown(QStringLiteral("恭喜您! 会员发卡成功!")); }
    QString lastText() const
    {
        // Returns an empty string when no dialog was recorded, so later contains/endsWith checks
        // fail instead of reading past an empty list.
        return program.dialogs.records().isEmpty() ? QString() : program.dialogs.records().last().text;
    }
    // Cancels the card dialog still up after `ms` (as soon as it is up by default).
    void cancelCardDialog(int ms = 50)
    {
        // The timer is parented to the window, so it is dropped if the window goes first. When it
        // fires, it rejects the visible dialog named WriteCard. If no such dialog is up by then,
        // it does nothing, which is why longer delays act as guards that only fire should the card
        // be refused.
        QTimer::singleShot(ms, window.get(), [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("WriteCard") && w->isVisible())
                    static_cast<QDialog *>(w)->reject();
        });
    }

    // Owned by the fixture, so each test's window is destroyed with the fixture object after
    // TearDown.
    std::unique_ptr<AddMember> window;
};

} // namespace

// The second level is the pre-existing one with discount "1". The valid-until date comes from
// BasicConfiguration/CardValidDate, the activation date from the clock, and chk1 reflects
// FormAutoClose/addmembers.
TEST_F(AddMemberTest, OpeningListsLevelsNewestFirstWithTheirDiscounts)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("会员发卡"));
    ASSERT_EQ(window->cbbLevels->count(), 2);
    EXPECT_EQ(window->cbbLevels->currentText(), QStringLiteral("金卡"));
    EXPECT_EQ(window->cbbDiscount->currentText(), QStringLiteral("0.85"));
    EXPECT_FALSE(window->cbbDiscount->isEnabled());
    window->cbbLevels->setCurrentIndex(1);
    EXPECT_EQ(window->cbbDiscount->currentText(), QStringLiteral("1"));
    EXPECT_EQ(window->dtpValid->date(), QDate(2100, 1, 1)) << "[BasicConfiguration] CardValidDate";
    EXPECT_EQ(window->dtpActiveCardDate->date(), QDate(2024, 5, 1));
    EXPECT_TRUE(window->chk1->isChecked());
    EXPECT_EQ(window->cbb1->currentText(), QStringLiteral("储值/折扣卡"));
    EXPECT_EQ(window->edt2->text(), QStringLiteral("0"));

    window->chk1->setChecked(false);
    window->reject();
    // Rejecting the window stores the chk1 state under FormAutoClose/addmembers; with chk1
    // unchecked, the test expects "0".
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("addmembers")), QStringLiteral("0"));

    // A valid-until setting that is no date leaves the designed values.
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("CardValidDate"), QStringLiteral("x"));
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("addmembers"), QStringLiteral("1"));
    // A second window, built after both settings change, shows which values it takes from them
    // when shown.
    AddMember other;
    other.show();
    // "x" does not parse as a date, so the date edit keeps its designed 2099-01-01 rather than
    // 2100-01-01.
    EXPECT_EQ(other.dtpValid->date(), QDate(2099, 1, 1));
    EXPECT_FALSE(other.chk1->isChecked());
}

// Each case spoils one field of a form that is otherwise valid. Each click must then show exactly
// one refusal, with a 5000 ms countdown, and leave the focus on the offending box.
TEST_F(AddMemberTest, RefusalsComeInOrderWithTheFocusOnTheBox)
{
    // what labels the trace, spoil breaks one field, text is the refusal expected and box picks
    // the widget that should hold the focus.
    struct Case
    {
        const char *what;
        std::function<void(AddMember &)> spoil;
        QString text;
        std::function<QWidget *(AddMember &)> box;
    };
    const Case cases[] = {
        {"name", [](AddMember &w) { w.edtUserName->setText(QStringLiteral("  ")); },
         QStringLiteral("对不起, 请先输入会员姓名."), [](AddMember &w) -> QWidget * { return w.edtUserName; }},
        {"level", [](AddMember &w) { w.cbbLevels->setCurrentIndex(-1); }, QStringLiteral("对不起, 请先选择会员级别."),
         [](AddMember &w) -> QWidget * { return w.cbbLevels; }},
        {"valid today", [](AddMember &w) { w.dtpValid->setDate(QDate(2024, 5, 1)); },
         QStringLiteral("对不起, 会员有效日期小于当前日期."), [](AddMember &w) -> QWidget * { return w.dtpValid; }},
        // Nine Chinese characters are 18 bytes: the card would keep eight.
        {"password", [](AddMember &w) { w.edtPW->setText(QStringLiteral("一二三四五六七八九")); },
         QStringLiteral("对不起, 会员密码最多 12 个字符 (卡片最多存 16 个字节, 一个汉字占 2 个字节), 请重新输入!"),
         [](AddMember &w) -> QWidget * { return w.edtPW; }},
    };
    // A blank card lies on the reader so that any case the checks let through would reach it. The
    // final block-1 check shows none did.
    layBlank();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        c.spoil(*window);
        // Cleared per case so records().size() counts only this click's dialogs.
        program.dialogs.clear();
        window->btn3Click();
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_EQ(lastText(), c.text);
        EXPECT_EQ(program.dialogs.records().last().countdownMs, 5000);
        EXPECT_EQ(window->focusWidget(), c.box(*window));
        // fill() does not set the level, the valid-until date or the password, so these are undone
        // here. Otherwise each later case would also fail an earlier check.
        window->cbbLevels->setCurrentIndex(0);
        window->dtpValid->setDate(QDate(2100, 1, 1));
        window->edtPW->clear();
    }
    // Tomorrow passes the checks; answering No ends the issue.
    window->dtpValid->setDate(QDate(2024, 5, 2));
    // A valid-until date one day after the clock passes the date check, so the flow reaches the
    // confirmation question, which is answered No.
    program.dialogs.answer(false);
    window->btn3Click();
    EXPECT_EQ(lastText(), QStringLiteral("您正在添加当前会员，确定添加吗?"));
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("操作确认"));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0);
    // Block 1 is the block an issue binds, as the later test comparing it with Session::SDID
    // shows. All zeros means the card was never bound.
    EXPECT_EQ(dump(SimulatedReader::cardOnReader(folder)).block(1), QByteArray(16, '\0')) << "card untouched";
}

// A name the card's 16-byte block cannot hold whole, or a fee beyond what
// the program records, is refused as typed: neither card nor books change.
// A name that fits, and a password pasted with a control character, reach
// card and row whole and as typed.
TEST_F(AddMemberTest, WhatCardOrBooksCannotKeepIsRefusedWhereTyped)
{
    const QString tooLong = QStringLiteral("对不起, 会员姓名超出卡片可存范围 (最多 16 个字节, 一个汉字占 2 个字节), 请重新输入!");
    const QString unwritable = QStringLiteral("对不起, 会员姓名含有卡片无法保存的字符, 请重新输入!");
    // box is a pointer to an AddMember line-edit member, so one table can name which box should
    // get the focus.
    struct Case
    {
        QString name, fee, text;
        QLineEdit *AddMember::*box;
    };
    // By the 16-byte rule, nine Chinese characters are 18 bytes and one letter plus eight
    // characters are 17, so both are too long. The emoji and the embedded NUL cannot be stored,
    // and a fee of 99999999 exceeds the stated maximum.
    const Case cases[] = {
        {QStringLiteral("欧阳明日上官司马燕"), "0", tooLong, &AddMember::edtUserName},
        {QStringLiteral("a欧阳明日上官司马"), "0", tooLong, &AddMember::edtUserName},
        {QStringLiteral("张三😀"), "0", unwritable, &AddMember::edtUserName},
        {QStringLiteral("张") + QChar(0) + QStringLiteral("三"), "0", unwritable, &AddMember::edtUserName},
        {QStringLiteral("张三"), "99999999", QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!"),
         &AddMember::edt2},
    };
    // One card serves every refused case; since none gets through, block 1 must still be zeros
    // afterwards.
    const QString card = layBlank();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        fill(c.name);
        window->edt2->setText(c.fee);
        program.dialogs.clear();
        window->btn3Click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{c.text});
        EXPECT_EQ(window->focusWidget(), window.get()->*c.box);
    }
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0);
    EXPECT_EQ(dump(card).block(1), QByteArray(16, '\0')) << "card untouched";

    // Eight Chinese characters are exactly 16 bytes and the fee is exactly the maximum, so both
    // limits are inclusive.
    fill(QStringLiteral("欧阳明日上官司马"));
    window->edt2->setText(QStringLiteral("21474836.47"));
    // Pasting "12\t34\n" gives "1234": the password box drops the tab and the newline. The test
    // expects the card to keep that text.
    QGuiApplication::clipboard()->setText(QStringLiteral("12\t34\n"));
    window->edtPW->paste();
    EXPECT_EQ(window->edtPW->text(), QStringLiteral("1234"));
    issue();
    EXPECT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
    // Read back from the card, block 12 holds the name and block 6 the password.
    EXPECT_EQ(QXKVU::blockText(dump(card).block(12)), QStringLiteral("欧阳明日上官司马"));
    EXPECT_EQ(QXKVU::blockText(dump(card).block(6)), QStringLiteral("1234"));
    EXPECT_EQ(member().value_or(QVariantMap()).value(QStringLiteral("CName1")).toString(), QStringLiteral("欧阳明日上官司马"));
}

// One case without fee or password and one with both. chk1 is unchecked so the window stays open
// and resets between cases.
TEST_F(AddMemberTest, IssueWritesTheCardAndTheMemberRows)
{
    struct Case
    {
        const char *fee, *password;
    };
    const Case cases[] = {{"0", ""}, {"12.5", "8888"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fee);
        // Rows and card are renewed per case so member() and dump(card) see only this issue.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        const QString card = layBlank();
        fill();
        window->edt2->setText(QString::fromLatin1(c.fee));
        window->edtPW->setText(QString::fromLatin1(c.password));
        window->chk1->setChecked(false);
        issue();
        ASSERT_TRUE(announced());
        // After a successful issue, the static IssuanceID holds the issued number.
        EXPECT_EQ(AddMember::IssuanceID, kNumber);

        // The card.
        ASSERT_FALSE(QXKVU::ReadUID().isEmpty()) << "bound to this installation and in use";
        // The card is read back through QXKVU, so these checks cover the card's own layout, not
        // only what the window meant to write.
        const QXKVU::MemberCardData read = QXKVU::readMemberCard();
        EXPECT_EQ(read.activeDate, QStringLiteral("2024/05/01"));
        EXPECT_EQ(read.validDate, QStringLiteral("2100/01/01"));
        EXPECT_EQ(read.password, QString::fromLatin1(c.password));
        EXPECT_EQ(read.name, QStringLiteral("O'Brien"));
        EXPECT_EQ(read.sex, QStringLiteral("女"));
        EXPECT_EQ(read.cardType, QStringLiteral("储值/折扣/计次卡"));
        EXPECT_EQ(read.level, QStringLiteral("金卡"));
        EXPECT_EQ(read.points, 0);
        EXPECT_EQ(read.times, 0);
        EXPECT_EQ(read.balance, 0);
        // An empty password leaves block 6 all zeros rather than writing a blank text.
        if (!*c.password) {
            EXPECT_EQ(dump(card).block(6), QByteArray(16, '\0'));
        }

        // The member row, as typed.
        const auto row = member();
        ASSERT_TRUE(row);
        const std::pair<const char *, QString> expected[] = {
            {"CardsType1", "储值/折扣/计次卡"}, {"Levels", "金卡"}, {"CName1", "O'Brien"}, {"sex1", "女"},
            {"Birthday1", "1990/08/15"}, {"IDNumber1", "11010119900815123X"}, {"TEL1", "13800138000"},
            {"Email1", "ob@example.com"}, {"Add1", "长安街1号"}, {"Balance", "0"}, {"Budget1", "0"},
            {"Discount", "0.85"}, {"Points1", "0"}, {"ActivationDate1", "2024/05/01"},
            {"Validity1", "2100/01/01"}, {"Operator1", "admin"}, {"Description1", "老顾客"}};
        for (const auto &[column, value] : expected)
            EXPECT_EQ(row->value(QString::fromLatin1(column)).toString(), value) << column;
        // With a password, pass1 is non-empty and does not contain the typed text; without one, it
        // is empty.
        const QString pass1 = row->value(QStringLiteral("pass1")).toString();
        if (*c.password) {
            EXPECT_FALSE(pass1.isEmpty());
            EXPECT_FALSE(pass1.contains(QString::fromLatin1(c.password)));
        } else {
            EXPECT_EQ(pass1, QString());
        }

        // The issue history and the fee.
        const auto history = Db::rows(QStringLiteral("select * from MemberAddAndDelRecords"));
        ASSERT_FALSE(history.isEmpty());
        EXPECT_EQ(history.last().value(QStringLiteral("CardNO")).toString(), kNumber);
        EXPECT_EQ(history.last().value(QStringLiteral("Behavior")).toString(), QStringLiteral("发卡"));
        EXPECT_EQ(history.last().value(QStringLiteral("ADDDate")).toString(), QStringLiteral("2024/05/01"));
        EXPECT_EQ(history.last().value(QStringLiteral("Datetimes")).toString(), QStringLiteral("2024/05/01 10:20:30"));
        const auto fees = Db::rows(QStringLiteral("select * from Deposit"));
        // A fee of "0" writes no Deposit row. "12.5" writes one whose MemberNO is the number plus
        // a fixed suffix, whose Cash is 12.5, whose SerialNO is the clock as yyyyMMddhhmmss, and
        // whose AmountCash is 0.
        if (QString::fromLatin1(c.fee) == QStringLiteral("0")) {
            EXPECT_TRUE(fees.isEmpty());
        } else {
            ASSERT_EQ(fees.size(), 1);
            EXPECT_EQ(fees[0].value(QStringLiteral("MemberNO")).toString(), kNumber + QStringLiteral("开卡费用"));
            EXPECT_DOUBLE_EQ(fees[0].value(QStringLiteral("Cash")).toDouble(), 12.5);
            EXPECT_EQ(fees[0].value(QStringLiteral("SerialNO")).toString(), QStringLiteral("20240501102030"));
            EXPECT_EQ(fees[0].value(QStringLiteral("AmountCash")).toString(), QStringLiteral("0"));
            EXPECT_EQ(fees[0].value(QStringLiteral("querydate")).toString(), QStringLiteral("2024/05/01"));
        }
        // Reset for the next member; the dates stay.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->edtUserName->text(), QString());
        EXPECT_EQ(window->edt2->text(), QStringLiteral("0"));
        EXPECT_EQ(window->cbbLevels->currentIndex(), -1);
        window->cbbLevels->setCurrentIndex(0);
        // Removing the card file lets the next layBlank lay a fresh blank card.
        QFile::remove(card);
    }
}

// An existing row with money and a photo is taken over: still one row, new name, Balance, Budget1
// and Points1 zeroed, the discount from the chosen level, and the old photo kept since none was
// picked. chk1 is checked by default, so the window closes.
TEST_F(AddMemberTest, IssueOverAnOldRowTakesItOverAndZeroesTheMoney)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Budget1,Points1,Discount,MPhoto) "
                            "values(?,?,?,?,?,?,?)"),
             {kNumber, QStringLiteral("旧会员"), 50.5, 3, QStringLiteral("20"), QStringLiteral("1"),
              QByteArray("old photo")});
    layBlank();
    fill(QStringLiteral("新会员"));
    issue();
    ASSERT_TRUE(announced());
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 1);
    const auto row = member();
    EXPECT_EQ(row->value(QStringLiteral("CName1")).toString(), QStringLiteral("新会员"));
    EXPECT_EQ(row->value(QStringLiteral("Balance")).toDouble(), 0);
    EXPECT_EQ(row->value(QStringLiteral("Budget1")).toDouble(), 0);
    EXPECT_EQ(row->value(QStringLiteral("Points1")).toString(), QStringLiteral("0"));
    EXPECT_EQ(row->value(QStringLiteral("Discount")).toString(), QStringLiteral("0.85"));
    EXPECT_EQ(row->value(QStringLiteral("MPhoto")).toByteArray(), QByteArray("old photo")) << "no new photo";
    EXPECT_FALSE(window->isVisible()) << "closes after the issue";
}

TEST_F(AddMemberTest, CancelledCardDialogWritesNothingAndKeepsTheEntries)
{
    // make() creates the card without laying it on the reader, unlike layBlank, so the card dialog
    // keeps waiting.
    const QString card = make(QStringLiteral("blank"));
    // The card is not on the reader: the dialog waits until it is cancelled.
    fill();
    // A stale value is set first to show that a cancelled issue clears IssuanceID rather than
    // leaving the old number.
    AddMember::IssuanceID = QStringLiteral("old");
    cancelCardDialog();
    issue();
    EXPECT_EQ(AddMember::IssuanceID, QString());
    EXPECT_FALSE(announced());
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0);
    EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);
    EXPECT_EQ(dump(card).block(1), QByteArray(16, '\0'));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->edtUserName->text(), QStringLiteral("O'Brien"));
}

// With the reader flag off, the Yes answer still leads to no row, and the entries stay in the
// window.
TEST_F(AddMemberTest, WithoutTheReaderTheConfirmationLeadsNowhere)
{
    Session::IsICCard = false;
    layBlank();
    fill();
    issue();
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->edtUserName->text(), QStringLiteral("O'Brien"));
}

// Foreign keys on sector 3 make the card write fail there. The message names the number and the
// sector, and has countdown 0. None of the three tables gets a row, not even Deposit for the fee
// of 10.
TEST_F(AddMemberTest, FailedCardWriteRecordsNothing)
{
    const QString card = layBlank();
    edit(card, [](MifareCard &c) { c.setKeys(3, foreignKey(), foreignKey()); });
    lay(card);
    fill();
    window->edt2->setText(QStringLiteral("10"));
    issue();
    EXPECT_FALSE(announced());
    EXPECT_TRUE(lastText().contains(kNumber)) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("扇区 3")));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 0) << "stays until read";
    for (const char *table : {"CustomerInfo", "MemberAddAndDelRecords", "Deposit"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->edtUserName->text(), QStringLiteral("O'Brien"));
}

// A password fits only if it has at most 12 characters and its GBK bytes fit 16. For example,
// "一二三四五六七八" is 8 characters and 16 bytes, while " 12 " counts its spaces as 4 characters.
TEST(CardPassword, FitsTheCardAndTheCountersBox)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("123456789012"), true},
        {QStringLiteral("1234567890123"), false}, // the counter's box takes 12
        {QStringLiteral("一二三四五六七八"), true}, // 16 bytes
        {QStringLiteral("一二三四五六七八九"), false},
        {QStringLiteral("a一二三四五六七八"), false}, // the cut would split the last character
        {QStringLiteral(" 12 "), true},
        {QStringLiteral("ab😀"), false}, // no GBK character
    };
    for (const auto &[password, fits] : cases)
        EXPECT_EQ(AddMember::cardPasswordFits(password), fits) << password.toStdString();
}

// Sector 12 holds the value blocks 48 to 50. Locking it lets the binding in block 1 through but
// stops the values, so the card is bound with no member row.
TEST_F(AddMemberTest, CardWhoseIssueStoppedBeforeItsValuesIsIssuedAgain)
{
    // The value sector fails: the card is bound, without values or member row.
    const QString card = layBlank();
    const QByteArray key = QByteArray::fromHex("FFFFFFFFFFFF");
    edit(card, [](MifareCard &c) { c.setKeys(12, foreignKey(), foreignKey()); });
    lay(card);
    fill();
    issue();
    EXPECT_FALSE(announced());
    EXPECT_TRUE(lastText().contains(QStringLiteral("扇区 12"))) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("可直接用此卡重新发卡"))) << lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0);
    // Block 1 read as hex equals Session::SDID, so the card counts as bound to this installation.
    EXPECT_EQ(hex_asc(dump(card).block(1), 16), Session::SDID);

    // Issued again once the sector opens: the card dialog takes it as blank.
    edit(card, [&key](MifareCard &c) { c.setKeys(12, key, key); });
    lay(card);
    cancelCardDialog(3000); // should the card be refused
    program.dialogs.clear();
    issue();
    EXPECT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
    ASSERT_TRUE(member());
    EXPECT_EQ(member()->value(QStringLiteral("CName1")).toString(), QStringLiteral("O'Brien"));
    // The reissue writes value block 50 as 0, and the name reaches block 12.
    EXPECT_EQ(MifareCard::valueOf(dump(card).block(50)), 0);
    EXPECT_EQ(QXKVU::blockText(dump(card).block(12)), QStringLiteral("O'Brien"));
}

// An issue that stops anywhere after the card was bound leaves a card of this
// shop without a member row: its note says so, and the next issue takes the
// card whatever its value blocks hold. A row left by an earlier member of the
// number makes the card one to cancel first, and the note says that instead.
TEST_F(AddMemberTest, IssueStoppedAnywhereIsIssuedAgainAsItsNoteSays)
{
    // Each case stops an issue at a different point, through the flaky reader or the database, and
    // checks the advice the message ends with. Cases the advice allows are then issued again on a
    // working reader.
    struct Case
    {
        const char *what;
        // With 10 changes, the issue stops inside the value sector; with 3, just after the two
        // binding writes.
        int changes;               // card changes that go through (the binding takes 2); -1 for all
        bool lockedNameSector;     // sector 3 does not open
        bool databaseRefuses;
        bool earlierRow;           // a row left by an earlier member of the number
        QString advice;
        bool issuedAgain;
    };
    const QString direct = QStringLiteral("可直接用此卡重新发卡.");
    const Case cases[] = {
        {"inside the value sector", 10, false, false, false, QStringLiteral("此卡未写入数值, ") + direct, true},
        {"in the first sector", 3, false, false, false, QStringLiteral("此卡未写入数值, ") + direct, true},
        {"name sector, values written", -1, true, false, false, direct, true},
        {"database", -1, false, true, false, direct, true},
        {"database, earlier row", -1, false, true, true, QStringLiteral("此卡已绑定本系统, 请销卡后重新发卡."), false},
        {"inside the value sector, earlier row", 10, false, false, true,
         QStringLiteral("此卡未写入数值, 但会员编号 ") + kNumber
             + QStringLiteral(" 下仍有原会员资料, 此卡不能重新发卡, 也不能销卡, 请联系管理员."),
         false},
    };
    // Unchecked once for the whole loop, so every issue leaves the window open and reset.
    window->chk1->setChecked(false); // the window stays, reset after each issue
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window->cbbLevels->setCurrentIndex(0);
        // Rows and trigger are reset per case, so each case starts from no member row and a
        // database that accepts history.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("drop trigger if exists NoHistory"));
        if (c.earlierRow)
            Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance) values(?,'前会员','0')"),
                     {kNumber});
        // The trigger fails any history insert, so the database part of the issue fails after the
        // card writes.
        if (c.databaseRefuses)
            Db::exec(QStringLiteral("create trigger NoHistory before insert on MemberAddAndDelRecords "
                                    "begin select raise(fail, 'disk full'); end"));
        const QString card = layBlank();
        if (c.lockedNameSector) {
            edit(card, [](MifareCard &m) { m.setKeys(3, foreignKey(), foreignKey()); });
            lay(card);
        }
        fill();
        program.dialogs.clear();
        {
            // The flaky reader is in force only inside this block; the second issue below uses the
            // normal reader.
            FlakyReaderScope flaky;
            flaky.reader->changesLeft = c.changes;
            issue();
        }
        EXPECT_FALSE(announced());
        EXPECT_TRUE(lastText().endsWith(c.advice)) << lastText().toStdString();
        // With an earlier row, the advice forbids a reissue, so the case ends here.
        if (!c.issuedAgain)
            continue;

        Db::exec(QStringLiteral("drop trigger if exists NoHistory"));
        const QByteArray key = QByteArray::fromHex("FFFFFFFFFFFF");
        // Reopens sector 3 for the locked case. For the others it rewrites the all-FF key the test
        // already uses for opening sectors.
        edit(card, [&key](MifareCard &m) { m.setKeys(3, key, key); });
        lay(card);
        // A local timer is destroyed at the end of each iteration, so one case's pending reject
        // cannot fire during a later case.
        QTimer refused; // should the card be refused, the dialog goes (and only this case's)
        refused.setSingleShot(true);
        QObject::connect(&refused, &QTimer::timeout, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("WriteCard") && w->isVisible())
                    static_cast<QDialog *>(w)->reject();
        });
        refused.start(3000);
        program.dialogs.clear();
        fill();
        window->cbbLevels->setCurrentIndex(0);
        issue();
        EXPECT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
        ASSERT_TRUE(member());
        EXPECT_EQ(member()->value(QStringLiteral("CName1")).toString(), QStringLiteral("O'Brien"));
        // All three value blocks must be 0 after the reissue, whatever the stopped issue left in
        // them.
        for (int block : {48, 49, 50})
            EXPECT_EQ(MifareCard::valueOf(dump(card).block(block)), 0) << block;
        EXPECT_EQ(QXKVU::blockText(dump(card).block(12)), QStringLiteral("O'Brien"));
    }
}

// The card refuses the mark that puts it in use, once: the binding is not
// taken as done, and the dialog binds the card again at its next look, so
// the card issued is one the counter takes.
TEST_F(AddMemberTest, RefusedInUseMarkIsWrittenAgainBeforeTheIssueGoesOn)
{
    const QString card = layBlank();
    fill();
    {
        FlakyReaderScope flaky;
        // refuseOnly 2 refuses only the second change, the in-use mark. The issue must still
        // succeed with the mark present, so the mark is written again.
        flaky.reader->refuseOnly = 2; // the issuer id goes through, the in-use mark does not
        issue();
    }
    EXPECT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
    ASSERT_TRUE(member());
    EXPECT_EQ(QXKVU::blockText(dump(card).block(QXKVU::MemberCard::InUse)), QXKVU::InUseText);
}

// A card of this shop from before an older backup was restored: 12.50 on it,
// its member row gone, nothing recorded of its issue. The issue says what it
// holds and asks; told no, it leaves the card alone (and does not ask again
// while it lies there); told yes, it issues the card.
TEST_F(AddMemberTest, CardHoldingMoneyWithoutRowOrRecordIsIssuedOverOnlyWhenTheOperatorSaysSo)
{
    // The card is bound and then given member values. Balance 1250 is expected to show as "12.5"
    // in the question, so the card keeps money in hundredths.
    const QString card = layBlank();
    ASSERT_FALSE(bind().isEmpty());
    QXKVU::MemberCardContent restored = sampleMember();
    restored.balance = 1250;
    restored.times = 3;
    restored.points = 20;
    ASSERT_TRUE(QXKVU::writeMemberCard(restored).isEmpty());
    const QByteArray before = dump(card).bytes();
    // Counts only question dialogs that mention the card's contents, so the confirmation question
    // is left out.
    auto questions = [this] {
        QStringList out;
        for (const Dialogs::Record &r : program.dialogs.records())
            if (r.kind == Dialogs::Kind::Question && r.text.contains(QStringLiteral("卡内现有")))
                out << r.text;
        return out;
    };

    fill();
    // Answers are used in order: Yes to the confirmation, then No to the question about the card's
    // values.
    program.dialogs.answer(true);
    program.dialogs.answer(false);
    // After No, the card dialog keeps waiting without asking again, so the timer ends it.
    cancelCardDialog(1500);
    window->btn3Click();
    ASSERT_EQ(questions().size(), 1) << program.dialogs.texts().join(" | ").toStdString();
    EXPECT_TRUE(questions()[0].contains(QStringLiteral("卡内现有: 余额 12.5 元, 余次 3, 积分 20")))
        << questions()[0].toStdString();
    EXPECT_TRUE(questions()[0].contains(kNumber));
    // Told No, the issue leaves the card byte-for-byte unchanged and no pending change behind.
    EXPECT_EQ(dump(card).bytes(), before);
    EXPECT_FALSE(member());
    EXPECT_FALSE(announced());
    EXPECT_EQ(pendingChanges(), 0);

    // Cleared so questions() counts only the second round's single question.
    program.dialogs.clear();
    program.dialogs.answer(true);
    program.dialogs.answer(true);
    cancelCardDialog(3000); // should the card be refused
    window->btn3Click();
    EXPECT_EQ(questions().size(), 1);
    ASSERT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
    ASSERT_TRUE(member());
    for (int block : {48, 49, 50})
        EXPECT_EQ(MifareCard::valueOf(dump(card).block(block)), 0) << block;
    EXPECT_EQ(pendingChanges(), 0) << "the issue's transaction ended the record of the binding";
}

// The binding is recorded before the card is touched: an issue cut off after
// it leaves a card the next issue takes at once, whatever its value blocks
// hold (here those of a card that served another system), and the issue that
// goes through ends the record.
TEST_F(AddMemberTest, IssueCutOffAfterTheBindingIsTakenAgainAtOnce)
{
    const QString card = layBlank();
    edit(card, [](MifareCard &c) {
        // Value blocks from another system (20 in block 48, 1250 in block 50) must not stop the
        // next issue.
        c.setBlock(48, MifareCard::valueBlock(20, 48));
        c.setBlock(50, MifareCard::valueBlock(1250, 50));
    });
    fill();
    {
        FlakyReaderScope flaky;
        // Exactly two changes pass, the binding writes, so the issue stops before any member data.
        flaky.reader->changesLeft = 2; // the binding, nothing more
        issue();
    }
    EXPECT_FALSE(announced());
    // One pending row names the card serial, the operation and the IssuerId block, so the binding
    // was recorded before the card write.
    const auto rows = Db::rows(QStringLiteral("select CardSerial,Operation,BlockNO from PendingCardChange"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("CardSerial").toString(), QStringLiteral("12345678"));
    EXPECT_EQ(rows[0].value("Operation").toString(), QStringLiteral("会员发卡"));
    EXPECT_EQ(rows[0].value("BlockNO").toInt(), QXKVU::MemberCard::IssuerId);
    ASSERT_EQ(hex_asc(dump(card).block(1), 16), Session::SDID);
    ASSERT_EQ(MifareCard::valueOf(dump(card).block(50)), 1250);

    program.dialogs.clear();
    cancelCardDialog(3000); // should the card be refused
    // A single Yes is queued because the recorded binding lets the card be taken at once, with no
    // question about its values.
    issue(); // one answer: a question about the card's values would find none
    EXPECT_TRUE(announced()) << program.dialogs.texts().join(" | ").toStdString();
    ASSERT_TRUE(member());
    EXPECT_EQ(MifareCard::valueOf(dump(card).block(50)), 0);
    EXPECT_EQ(pendingChanges(), 0);
}

// The database will not record the binding: nothing is written to the card,
// and the card dialog says why, once while the card lies there.
TEST_F(AddMemberTest, BindingTheDatabaseWillNotRecordLeavesTheCardUntouched)
{
    // The trigger aborts every insert into PendingCardChange, so the binding cannot be recorded.
    Db::exec(QStringLiteral("create trigger Busy before insert on PendingCardChange "
                            "begin select raise(abort, 'database is locked'); end"));
    const QString card = layBlank();
    const QByteArray before = dump(card).bytes();
    fill();
    cancelCardDialog(1500);
    issue();
    QStringList warnings;
    // Only warnings are collected, to show the refusal is shown once even though the card lies on
    // the reader until the timer.
    for (const Dialogs::Record &r : program.dialogs.records())
        if (r.kind == Dialogs::Kind::Warning)
            warnings << r.text;
    ASSERT_EQ(warnings.size(), 1) << program.dialogs.texts().join(" | ").toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 未能发卡!\n会员编号: ")
                                       + kNumber + QStringLiteral("\n原因: ")))
        << warnings[0].toStdString();
    // The whole card image is unchanged, so nothing was written once the record failed.
    EXPECT_EQ(dump(card).bytes(), before);
    EXPECT_FALSE(member());
    EXPECT_FALSE(announced());
    EXPECT_EQ(AddMember::IssuanceID, QString());
}

// The issue's transaction waits for another program, and the card, bound and
// written, is read at a second terminal (a child process) in that wait: the
// binding is put back there, so the issue records nothing and says why; the
// card is blank again and the entries stay for another try.
TEST_F(AddMemberTest, AnIssueWhoseBindingIsPutBackAtAnotherTerminalIsNotRecorded)
{
    const QString card = layBlank();
    fill();
    window->chk1->setChecked(false);
    // The child process reads the card while issue() waits on the transaction. second.boxes holds
    // the texts the child showed.
    const SecondTerminal::Read second = SecondTerminal::readInTheWait(program.path(), true, [&] { issue(); });
    ASSERT_TRUE(second.ran);
    EXPECT_TRUE(second.boxes.join('\n').contains(QStringLiteral("\"会员发卡\" 未完成")))
        << second.boxes.join('|').toStdString();
    // The other terminal cleared the IssuerId block, so the card is unbound again.
    EXPECT_EQ(dump(card).block(QXKVU::MemberCard::IssuerId), QByteArray(16, '\0'));
    EXPECT_EQ(lastText(), QStringLiteral("对不起, 会员卡 ") + kNumber
                              + QStringLiteral(" 的发卡已在另一终端撤销, 发卡未记录! 可直接用此卡重新发卡."));
    EXPECT_FALSE(announced());
    EXPECT_FALSE(member());
    EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);
    EXPECT_EQ(pendingChanges(), 0);
    EXPECT_EQ(window->edtUserName->text(), QStringLiteral("O'Brien"));
}

TEST_F(AddMemberTest, DatabaseFailureAfterTheCardWriteIsReportedNotAnnounced)
{
    // History inserts fail, so the issue's transaction fails after the card write.
    Db::exec(QStringLiteral("create trigger NoHistory before insert on MemberAddAndDelRecords "
                            "begin select raise(fail, 'disk full'); end"));
    layBlank();
    fill();
    window->edt2->setText(QStringLiteral("12.5"));
    issue();
    EXPECT_FALSE(announced());
    // The message carries the number and the fee. The member row and the Deposit row are both
    // expected to be absent, so they went back with the failed history insert.
    EXPECT_TRUE(lastText().contains(kNumber)) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("12.5")));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 0) << "the member row goes back with the rest";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_FALSE(QXKVU::ReadUID().isEmpty()) << "the card stays bound";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AddMemberTest, PhotoIsStoredAsJpeg)
{
    // A BMP input shows that the photo is re-encoded: the stored bytes are checked for JPEG.
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = program.file(QStringLiteral("photo.bmp"));
    ASSERT_TRUE(picture.save(file, "BMP"));
    const QString notPicture = program.file(QStringLiteral("note.jpg"));
    QFile f(notPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    // A .jpg file holding text is refused with a message and leaves no photo.
    program.dialogs.answer(notPicture);
    window->btn1Click();
    EXPECT_TRUE(window->photo().isNull());
    EXPECT_EQ(lastText(), QStringLiteral("对不起, 所选文件不是可读取的图片!"));

    program.dialogs.answer(file);
    window->btn1Click();
    ASSERT_FALSE(window->photo().isNull());
    EXPECT_FALSE(window->img1->pixmap().isNull());

    layBlank();
    fill();
    issue();
    ASSERT_TRUE(announced());
    const QByteArray stored = member()->value(QStringLiteral("MPhoto")).toByteArray();
    // Stored bytes begin with the JPEG start-of-image marker.
    EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "JPEG";
    const QImage back = QImage::fromData(stored, "JPG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(40, 60));
    const QColor middle = back.pixelColor(20, 30);
    // JPEG is lossy, so the colour is checked against thresholds rather than an exact red.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 50);
    EXPECT_EQ(member()->value(QStringLiteral("Description1")).toString(), QStringLiteral("老顾客"));
}

TEST_F(AddMemberTest, ClickOnThePhotoShowsItOrTakesAScreenshot)
{
    // No photo: the screenshot command runs and the clipboard picture is taken.
    QImage clip(30, 30, QImage::Format_RGB32);
    clip.fill(Qt::blue);
    QApplication::clipboard()->setImage(clip);
    // With ScreenCapture "false", the capture yields no photo even though the clipboard holds a
    // picture. The Yes answers the dialog captioned as the screenshot tool.
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("ScreenCapture"), QStringLiteral("false"));
    program.dialogs.answer(true);
    window->img1Click();
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("截图工具"));
    EXPECT_TRUE(window->photo().isNull()) << "a failing capture leaves no photo";

    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("ScreenCapture"), QStringLiteral("true"));
    program.dialogs.answer(true);
    window->img1Click();
    // With "true", the clipboard picture becomes the photo at its size of 30 by 30.
    ASSERT_FALSE(window->photo().isNull());
    EXPECT_EQ(window->photo().size(), QSize(30, 30));
    EXPECT_TRUE(window->isVisible());

    // A photo: the viewer shows it.
    QSize shown;
    // With a photo set, the click opens an Image viewer. The timer records the shown pixmap's size
    // and closes the viewer.
    QTimer::singleShot(50, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<Image *>(w); viewer && viewer->isVisible()) {
                shown = viewer->imgSimg->pixmap().size();
                viewer->reject();
            }
    });
    window->img1Click();
    EXPECT_EQ(shown, QSize(30, 30));

    // A path that does not exist makes WinExecAndWait32 return -1.
    EXPECT_EQ(AddMember::WinExecAndWait32(QStringLiteral("/nonexistent/PrintScreen"), true), -1);
}

TEST_F(AddMemberTest, ReceiptAndMessageCarryTheIssuedMember)
{
    // The sink catches print jobs and the gateway catches SMS requests, so both outputs can be
    // inspected.
    ReceiptSink sink;
    Gateway gateway;
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("1"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("Adding"), QStringLiteral("1"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("SMSHost"), gateway.host());
    program.setting(QStringLiteral("SMS"), QStringLiteral("AddingSend"), QStringLiteral("1"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("AddingMode"), QStringLiteral("1"));
    // The message template is four characters and the expected text is four values in a row.
    // "12.50" is thus the fee "12.5" followed by the balance "0", not a formatted amount.
    program.setting(QStringLiteral("SMS"), QStringLiteral("AddingInfo"), QStringLiteral("@-&#"));

    layBlank();
    fill(QStringLiteral("张三"));
    window->edt2->setText(QStringLiteral("12.5"));
    window->edtPW->setText(QStringLiteral("1234"));
    issue();
    ASSERT_TRUE(announced());

    ASSERT_EQ(sink.jobs.size(), 1);
    const QString receipt = sink.jobs[0].document;
    for (const QString &value : {kNumber, QStringLiteral("张三"), QStringLiteral("储值/折扣/计次卡"),
                                 QStringLiteral("金卡"), QStringLiteral("启用密码消费"), QStringLiteral("2024/05/01"),
                                 QStringLiteral("2100/01/01"), QStringLiteral("12.5 元"), QStringLiteral("admin")})
        EXPECT_TRUE(receipt.contains(value)) << value.toStdString();
    // No text starting with "[D_" remains, so every receipt variable was replaced.
    EXPECT_FALSE(receipt.contains(QStringLiteral("[D_"))) << "every variable filled";

    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1);
    const QUrlQuery form(QString::fromUtf8(requests[0].body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded), QStringLiteral("13800138000"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded), kNumber + QStringLiteral("张三12.50"))
        << "number, name, fee as typed, the new balance 0";
}
