#include "MembershipPinCard.h"
#include "AddMember.h"

#include "cards/CardEdit.h"
#include "cards/QXKVU.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员销卡");
    s.autoCloseKey = QStringLiteral("MePinCard");
    s.wait = CardOperation::Wait::Cancel; // the cancel-card window in place of the write-wait one
    return s;
}

const QString kNoMember = QStringLiteral("对不起, 未发现会员信息, 请先读卡!");

} // namespace

MembershipPinCard::MembershipPinCard(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("MembershipPinCard"));
    grpInput->hide();
    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("会员销卡 (&K)"));
    btn3 = addOperationButton(QStringLiteral("btn3"), QStringLiteral("会员停用 (&P)"));
    connect(btn1, &QPushButton::clicked, this, &MembershipPinCard::btn1Click);
    connect(btn3, &QPushButton::clicked, this, &MembershipPinCard::btn3Click);
}

void MembershipPinCard::btn1Click()
{
    if (!hasMember())
        return refuse(kNoMember);
    // The card's own balance and times decide, not the member row's. A card
    // without them and without a member row is one whose issue stopped: it
    // is issued again, not cancelled.
    if (edtMoney->text().isEmpty() || edtTimes->text().isEmpty()) {
        const QString again = AddMember::issueAgainNote(edtTID->text());
        if (!again.isEmpty())
            return refuse(QStringLiteral("对不起, 未能读取卡片的余额或余次, 不能销卡! ") + again);
    }
    if (!requireValues(Money | Times))
        return;
    if (number(edtMoney) != 0)
        return refuse(QStringLiteral("对不起, 卡片余额不为 0 , 不允许进行销卡!"));
    if (number(edtTimes) != 0)
        return refuse(QStringLiteral("对不起, 卡片余次不为 0 , 不允许进行销卡!"));

    const QString member = edtTID->text();
    Operation op;
    op.question = QStringLiteral("您正在将会员 ''") + member + QStringLiteral("'' 进行销卡, 是否继续?");
    op.questionCaption = QStringLiteral("销卡确认");
    op.mismatch = QStringLiteral("对不起, 销卡失败, 读取会员编号不符, 请检查后重新读卡！");
    op.change.writeCard = [](QXKVU::CardEdit &card) {
        namespace block = QXKVU::MemberCard;
        // What the card holds is kept, so that it can be put back; a sector
        // that does not open is not cleared either. The value sector and the
        // identifiers must be kept.
        for (int b : QXKVU::blankedBlocks())
            if (!card.keep(b) && (QXKVU::sectorOf(b) == 0 || QXKVU::sectorOf(b) == QXKVU::sectorOf(block::Balance)))
                return false;
        // The card as it is now decides: it may have been used since it was read.
        if (card.value(block::Balance) != 0) {
            card.refuse(QStringLiteral("对不起, 卡片余额不为 0 , 不允许进行销卡!"));
            return false;
        }
        if (card.value(block::Times) != 0) {
            card.refuse(QStringLiteral("对不起, 卡片余次不为 0 , 不允许进行销卡!"));
            return false;
        }
        return card.blank();
    };
    op.change.statements = [&] {
        Db::exec(QStringLiteral("delete from CustomerInfo where CardsName1=?"), {member});
        Db::exec(QStringLiteral("insert into MemberAddAndDelRecords(CardNO,Behavior,Operator,ADDDate,Datetimes) "
                                "values(?,?,?,?,?)"),
                 {member, QStringLiteral("销卡"), Session::LoginUser, Clock::todayText(), Clock::nowText()});
    };
    run(op);
}

void MembershipPinCard::btn3Click()
{
    if (!hasMember())
        return refuse(kNoMember);
    const QString member = edtTID->text();
    Operation op;
    op.question = QStringLiteral("您准备将会员 ''") + member + QStringLiteral("'' 进行永久停用, 是否继续?");
    op.questionCaption = QStringLiteral("永久停用");
    op.mismatch = QStringLiteral("对不起, 会员停用失败, 读取会员编号不符, 请检查后重新读卡！");
    // A stop records nothing in the database.
    op.change.writeCard = [](QXKVU::CardEdit &card) {
        return card.writeText(QXKVU::MemberCard::InUse, QXKVU::StoppedText);
    };
    run(op);
}
