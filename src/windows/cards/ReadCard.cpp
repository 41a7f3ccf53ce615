/*
 * A card dialog that checks the card with QXKVU::ReadUID and keeps the accepted number in ICUID.
 */
#include "ReadCard.h"

#include "cards/QXKVU.h"

QString ReadCard::ICUID;

ReadCard::ReadCard(QWidget *parent)
    : CardDialog(parent, QStringLiteral("ReadCard"), QStringLiteral("请读卡"), ICUID, &QXKVU::ReadUID)
{
    setObjectName(QStringLiteral("ReadCard"));
}
