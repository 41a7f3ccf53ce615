/*
 * Recharges counted times onto a member card from a chosen recharge package. The constructor
 * builds the package list (cbb1 shows the descriptions, hidden cbb2 holds the IDs in the same
 * order) and three disabled boxes for times, amount and points. loadLists fills both lists from
 * RechargeWay, and cbb1Change rereads the chosen package by its ID to fill those boxes. btn1Click
 * checks the card, the member and the figures, then hands run an Operation that adds the points
 * and times to the card, inserts a Prepaid row and prints a receipt.
 */
#include "MemberMTDeposit.h"

#include "foundation/Widgets.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/Decimal.h"
#include "foundation/PointsRule.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Only the title and the auto-close key are set; every other Setup field keeps its default.
MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员计次充值");
    s.autoCloseKey = QStringLiteral("MemberMTDeposit");
    return s;
}

// The boxes it makes only display package values, so they are disabled and the operator cannot
// edit them.
QLineEdit *shownBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEnabled(false);
    return box;
}

} // namespace

MemberMTDeposit::MemberMTDeposit(QWidget *parent) : MemberCardWindow(parent, setup())
{
    grpInput->setTitle(QStringLiteral("充值方式 "));
    cbb1 = new QComboBox(grpInput);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb2 = new QComboBox(grpInput);
    cbb2->setObjectName(QStringLiteral("cbb2"));
    cbb2->hide();
    edt7 = shownBox(grpInput, "edt7");
    edt11 = shownBox(grpInput, "edt11");
    edt12 = shownBox(grpInput, "edt12");
    edt12->setText(QStringLiteral("0"));
    for (QLineEdit *box : {edt7, edt11, edt12})
        Widgets::keepWidthFor(box, 10);
    inputLayout->addWidget(new QLabel(QStringLiteral("充值方式："), grpInput), 0, 0);
    inputLayout->addWidget(cbb1, 0, 1, 1, 5);
    // Each pair puts its label in grid row 1 at column i*2 and its box plus unit at i*2+1. For
    // example, i=1 gives the amount label column 2 and the amount box column 3. This lines up
    // under cbb1, which spans columns 1 to 5.
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"充值次数：", edt7}, {"实收金额：", edt11}, {"获得积分：", edt12}};
    const char *units[] = {"次", "元", "分"};
    for (int i = 0; i < 3; ++i) {
        inputLayout->addWidget(new QLabel(QString::fromUtf8(rows[i].first), grpInput), 1, i * 2);
        auto *box = new QHBoxLayout;
        box->addWidget(rows[i].second);
        box->addWidget(new QLabel(QString::fromUtf8(units[i]), grpInput));
        inputLayout->addLayout(box, 1, i * 2 + 1);
    }
    connect(cbb1, &QComboBox::currentIndexChanged, this, &MemberMTDeposit::cbb1Change);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("充  值 (&I)"));
    connect(btn1, &QPushButton::clicked, this, &MemberMTDeposit::btn1Click);
}

void MemberMTDeposit::loadLists()
{
    QList<QVariantMap> packages;
    Dialogs::readOrTell(this, [&packages] { packages = Db::rows(QStringLiteral("select * from RechargeWay")); });
    // Without the blocker, every clear and addItem would fire cbb1Change while cbb2 is still only
    // partly filled. Instead it runs once at the end.
    const QSignalBlocker block(cbb1);
    cbb1->clear();
    cbb2->clear();
    for (const QVariantMap &p : packages) {
        // Both lists are filled in the same loop, so index n of cbb1 and index n of cbb2 always
        // name the same package.
        cbb1->addItem(p.value(QStringLiteral("Notes1")).toString());
        cbb2->addItem(p.value(QStringLiteral("ID")).toString());
    }
    // With no packages the index is -1, so cbb1Change reads nothing and leaves times and amount
    // empty.
    cbb1->setCurrentIndex(packages.isEmpty() ? -1 : 0);
    cbb1Change();
}

void MemberMTDeposit::cbb1Change()
{
    // cbb2 follows cbb1's index so that its current text is the ID of the chosen package.
    cbb2->setCurrentIndex(cbb1->currentIndex());
    edt7->clear();
    edt11->clear();
    std::optional<QVariantMap> package;
    if (cbb2->currentIndex() >= 0) {
        Dialogs::readOrTell(
            this,
            [&package, this] {
                package = Db::row(QStringLiteral("select * from RechargeWay where ID=?"),
                                  {cbb2->currentText().toLongLong()});
            },
            &m_packageRead);
    }
    // When no row was read, package stays empty and the times and amount boxes stay cleared from
    // above.
    if (package) {
        edt7->setText(package->value(QStringLiteral("Times1")).toString());
        edt11->setText(package->value(QStringLiteral("Amounts1")).toString());
    }
    // Points are recomputed from whatever the amount box now holds, even when no package is
    // chosen.
    edt12->setText(QString::number(PointsRule::points(Decimal::value(edt11->text()), PointsRule::onRecharge())));
}

QWidget *MemberMTDeposit::inputBox()
{
    return cbb1;
}

void MemberMTDeposit::btn1Click()
{
    if (!allowsCardType(QStringLiteral("储值/折扣卡"), QStringLiteral("对不起, 储值/折扣卡无计次功能!")))
        return;
    if (!hasMember())
        return refuse(QStringLiteral("对不起,当前无会员信息!"), edtMember);
    bool timesOk = false;
    // Empty or non-numeric text fails toLongLong, so a missing package is refused here.
    const qint64 times = edt7->text().toLongLong(&timesOk);
    if (!timesOk || times < 1)
        return refuse(QStringLiteral("对不起, 请先选择有效的计次充值方式!"), cbb1);
    if (!requireValues(Points | Times))
        return;
    // QString::toLongLong gives 0 for text that is not a number, so unreadable points count as
    // none.
    const qint64 gained = edt12->text().toLongLong();
    // The card stores 32-bit values, so each addend and each new total must fit in INT32_MAX
    // before the casts below. For example, a card holding 2147483600 times plus a 100-times
    // package is refused.
    if (times > INT32_MAX || gained > INT32_MAX || edtTimes->text().toLongLong() + times > INT32_MAX
        || edtPoints->text().toLongLong() + gained > INT32_MAX)
        return refuse(QStringLiteral("对不起, 充值次数超出卡片可存范围!"), cbb1);

    const QString member = edtTID->text();
    Operation op;
    op.question = QStringLiteral("您正在为 ") + member + QStringLiteral(" 会员进行充值 ") + edt7->text()
                  + QStringLiteral(" 次消费, 确认吗?");
    op.questionCaption = QStringLiteral("充值确认");
    op.mismatch = QStringLiteral("对不起, 存款失败, 读取会员编号不符, 请检查后重新读卡！");
    // The lambdas below hold references to these locals, which live only until btn1Click returns.
    QString newTimes, newPoints; // as the card holds them after the write, for the receipt
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        if (!changeValues(card, {{QXKVU::MemberCard::Points, static_cast<qint32>(gained)},
                                 {QXKVU::MemberCard::Times, static_cast<qint32>(times)}}))
            return false;
        // The totals are read back from the edited card, so the receipt shows what the card holds
        // after the change, not the added amounts.
        newTimes = QString::number(*card.value(QXKVU::MemberCard::Times));
        newPoints = QString::number(*card.value(QXKVU::MemberCard::Points));
        return true;
    };
    // The Prepaid row records the package text, its times, amount and points as shown in the
    // boxes, plus the operator and the current date.
    op.change.statements = [&] {
        const QDateTime now = Clock::now();
        Db::exec(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1,RechargeWay1,Times1,Amounts1,Points1,"
                                "Operator,QueryDate,datetimes1) values(?,?,?,?,?,?,?,?,?)"),
                 {Clock::serial(), member, cbb1->currentText(), edt7->text(), edt11->text(), edt12->text(),
                  Session::LoginUser, Clock::dateText(now.date()), Clock::dateTimeText(now)});
    };
    op.change.figures = QStringLiteral("充值次数: ") + edt7->text() + QStringLiteral(" 次, 金额: ") + edt11->text()
                        + QStringLiteral(" 元, 本次积分: ") + QString::number(gained);
    // newTimes and newPoints are filled only inside writeCard, so this receipt carries them only
    // after a successful card write. The receipt's balance field gets the card's new times, and
    // its second money field gets the package times.
    op.outputs = [&] {
        ReceiptPrinting::RechargeValues values;
        values.D_CARDNO = member;
        values.D_NAME = edtUserName->text();
        values.D_Level = edtLevels->text();
        values.D_Balance = newTimes;
        values.D_Point = newPoints;
        values.S_PMONEY = edt11->text();
        values.S_DMONEY = edt7->text();
        ReceiptRender::printReceipt(this, ReceiptPrinting::Prepaid({Session::PrintName, Session::LoginUser}, values));
    };
    run(op);
}
