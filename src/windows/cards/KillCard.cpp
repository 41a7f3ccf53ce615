/*
 * Card prompt for cancelling a card; an accepted card's member number goes into Kill_ICUID.
 */
#include "KillCard.h"

#include "cards/QXKVU.h"

QString KillCard::Kill_ICUID;

KillCard::KillCard(QWidget *parent)
    : CardDialog(parent, QStringLiteral("KillCard"), QStringLiteral("准备销卡，请读卡!"), Kill_ICUID, &QXKVU::ReadUID)
{
    setObjectName(QStringLiteral("KillCard"));
}
