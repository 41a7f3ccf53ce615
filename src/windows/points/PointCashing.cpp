/*
 * Sets up the shared points-redemption window to turn points into balance, using the CashedYuan,
 * CashedPoint and Start1 keys. toBalance true sends the gain to the card's balance.
 */
#include "PointCashing.h"

#include <QLineEdit>

namespace {

PointRedemption::Kind kind()
{
    PointRedemption::Kind k;
    k.setup.title = QStringLiteral("会员积分返现");
    k.setup.autoCloseKey = QStringLiteral("PointCashing");
    // Times is dropped, and unlike the times variant the member box stays editable.
    k.setup.boxes = MemberCardWindow::CardBoxes & ~MemberCardWindow::Boxes(MemberCardWindow::Times);
    k.setup.readsMemberRow = false;
    k.setup.memberBoxEditable = true;
    k.group = QStringLiteral(" 积分返现 ");
    k.verb = QStringLiteral("积分返现");
    k.unit = QStringLiteral("元。");
    k.perStepKey = QStringLiteral("CashedYuan");
    k.gainKey = QStringLiteral("CashedPoint");
    k.switchKey = QStringLiteral("Start1");
    k.behavior = QStringLiteral("积分返现");
    k.buttonText = QStringLiteral("返  现 (&T)");
    k.question = QStringLiteral("'' 进行积分返现，是否继续?");
    k.questionCaption = QStringLiteral("积分返现");
    k.toBalance = true;
    return k;
}

} // namespace

PointCashing::PointCashing(QWidget *parent) : PointRedemption(parent, kind())
{
    setObjectName(QStringLiteral("PointCashing"));
    setCaption(edtMoney, QStringLiteral("会员余额："));
}
