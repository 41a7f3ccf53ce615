/*
 * Extends a member card's validity by a whole number of months, from 1 to 99. setup names the
 * member box edt2 for the base window. btn1Click reads the months and the card's current valid
 * date, and computes the new date with renewed. It then hands run an Operation that writes the
 * date to the card, updates Validity1 and logs the renewal in MembershipRenewalList.
 */
#include "MemberValidSet.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员有效期续期");
    s.autoCloseKey = QStringLiteral("MemberValidSet");
    s.memberBoxName = QStringLiteral("edt2");
    return s;
}

} // namespace

MemberValidSet::MemberValidSet(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("MemberValidSet"));
    grpInput->setTitle(QStringLiteral(" 续期月数 "));
    edtM = new QLineEdit(grpInput);
    edtM->setObjectName(QStringLiteral("edtM"));
    // Two digits at most, through the digits filter.
    edtM->setMaxLength(2);
    FunctionLibrary::attachDigitsFilter(edtM);
    edtM->installEventFilter(this);
    inputLayout->addWidget(new QLabel(QStringLiteral("会员续期："), grpInput), 0, 0);
    inputLayout->addWidget(edtM, 0, 1);
    inputLayout->addWidget(new QLabel(QStringLiteral("月"), grpInput), 0, 2);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("续  期 (&S)"));
    connect(btn1, &QPushButton::clicked, this, &MemberValidSet::btn1Click);
}

// addMonths moves to the month's last valid day when the day does not exist. 2024-01-31 plus 1
// month gives 2024-02-29, and a later renewal counts on from the 29th.
QDate MemberValidSet::renewed(const QDate &valid, int months)
{
    return valid.addMonths(months);
}

void MemberValidSet::resetInputs()
{
    edtM->clear();
}

QWidget *MemberValidSet::inputBox()
{
    return edtM;
}

// Enter in the months box runs the renewal only when the box holds text, and it is swallowed
// either way. Other keys reach the box.
bool MemberValidSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edtM || event->type() != QEvent::KeyPress)
        return MemberCardWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (!edtM->text().isEmpty())
        btn1Click();
    return true;
}

void MemberValidSet::btn1Click()
{
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    bool ok = false;
    const QString typed = edtM->text();
    const int months = typed.toInt(&ok);
    // "0" and "00" pass the digits filter but fail the lower bound. The box is then emptied
    // without a note.
    if (!ok || months < 1 || months > 99) {
        edtM->clear();
        edtM->setFocus();
        return;
    }
    // The renewal counts from the card's own date: without it there is
    // nothing to count from.
    const QDate valid = Clock::parseDate(edtValid->text());
    if (!valid.isValid())
        return refuse(QStringLiteral("对不起, 未能读取卡片的有效期, 请重新读卡后再操作!"));

    const QString member = edtTID->text();
    const QString renewedDate = Clock::dateText(renewed(valid, months));
    Operation op;
    op.question = QStringLiteral("您正在为会员 ''") + member + QStringLiteral("'' 进行续期，是否继续?");
    op.questionCaption = QStringLiteral("续期确认");
    op.mismatch = QStringLiteral("对不起, 续期失败, 读取会员编号不符, 请检查后重新读卡！");
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        return card.writeText(QXKVU::MemberCard::ValidDate, renewedDate);
    };
    op.change.statements = [&] {
        Db::exec(QStringLiteral("update CustomerInfo set Validity1=? where CardsName1=?"), {renewedDate, member});
        // Renewal keeps the months exactly as typed, so "06" stays "06". Beside them it records
        // the member's name, card type and level from the window, the operator, today's date and
        // the current time.
        Db::exec(QStringLiteral("insert into MembershipRenewalList(MemberNO,MemberName,CardType,MemberLevel,Renewal,"
                                "ValidDate,operator,QueryDate,SetDate) values(?,?,?,?,?,?,?,?,?)"),
                 {member, edtUserName->text(), edtCardType->text(), edtLevels->text(), typed, renewedDate,
                  Session::LoginUser, Clock::todayText(), Clock::nowText()});
    };
    // figures carries the new valid date text for run to show.
    op.change.figures = QStringLiteral("新有效期: ") + renewedDate;
    run(op);
}
