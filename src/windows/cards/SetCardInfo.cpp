/*
 * The card dialog under the write-card title; it checks with QXKVU::ReadUID and keeps the accepted
 * card's number in Set_ICUID.
 */
#include "SetCardInfo.h"

#include "cards/QXKVU.h"

QString SetCardInfo::Set_ICUID;

SetCardInfo::SetCardInfo(QWidget *parent)
    : CardDialog(parent, QStringLiteral("写卡"), QStringLiteral("准备写卡，请读卡!"), Set_ICUID, &QXKVU::ReadUID)
{
    setObjectName(QStringLiteral("SetCardInfo"));
}
