#include "WriteCard.h"

#include "QXKVU.h"

QString WriteCard::ICUID;

// Hands the static ICUID and WriteDogID to CardDialog along with the dialog's title and prompt.
WriteCard::WriteCard(QWidget *parent)
    : CardDialog(parent, QStringLiteral("发卡"), QStringLiteral("准备发卡，请读卡"), ICUID, &QXKVU::WriteDogID)
{
    setObjectName(QStringLiteral("WriteCard"));
}
