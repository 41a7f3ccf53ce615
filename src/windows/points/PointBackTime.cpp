/*
 * Sets up the shared points-redemption window to turn points into remaining times. The Kind names
 * the TimeYuan, TimePoint and Start3 keys, the stored behaviour and the texts. toBalance false
 * sends the gain to times instead of balance. The constructor only renames the times box and gives
 * it a caption.
 */
#include "PointBackTime.h"

#include <QLineEdit>

namespace {

PointRedemption::Kind kind()
{
    PointRedemption::Kind k;
    k.setup.title = QStringLiteral("会员积分返次");
    k.setup.autoCloseKey = QStringLiteral("PointBackTime");
    // Money is dropped from the card boxes, leaving the times box that the gain goes to.
    k.setup.boxes = MemberCardWindow::CardBoxes & ~MemberCardWindow::Boxes(MemberCardWindow::Money);
    k.setup.readsMemberRow = false;
    k.group = QStringLiteral(" 积分返次 ");
    k.verb = QStringLiteral("积分返");
    k.unit = QStringLiteral("次消费。");
    k.perStepKey = QStringLiteral("TimeYuan");
    k.gainKey = QStringLiteral("TimePoint");
    k.switchKey = QStringLiteral("Start3");
    k.behavior = QStringLiteral("积分返次");
    k.buttonText = QStringLiteral("返  次 (&B)");
    k.question = QStringLiteral("'' 进行积分返次, 是否继续?");
    k.questionCaption = QStringLiteral("积分返次");
    k.toBalance = false;
    return k;
}

} // namespace

PointBackTime::PointBackTime(QWidget *parent) : PointRedemption(parent, kind())
{
    setObjectName(QStringLiteral("PointBackTime"));
    edttime = edtTimes;
    edttime->setObjectName(QStringLiteral("edttime"));
    setCaption(edttime, QStringLiteral("会员余次："));
}
