#pragma once
#include "CardDialog.h"

#include <QByteArray>

// Waits for a blank card and marks it as this installation's, in use: the card is no
// longer blank even when the caller goes no further. The marking is recorded as
// `operation` ("会员发卡", "批量发卡", "会员换卡") in the record of card changes; the
// caller ends that record (PendingCardChange::recorded with Change, 1 and Serial) in the
// transaction that records the issue, which records nothing when the card was put back
// at another terminal meanwhile. A card it asks about and is told to leave, or whose marking
// the database would not record (said over the dialog), is left as it is while it lies
// on the reader.
class WriteCard : public CardDialog
{
    Q_OBJECT
public:
    explicit WriteCard(QWidget *parent = nullptr, const QString &operation = QStringLiteral("会员发卡"));

    // The member number of the card marked (read only after OK).
    static QString ICUID;
    // The serial of the card marked (read only after OK).
    static QByteArray Serial;
    // The key of the record of the marking (read only after OK).
    static QString Change;

private:
    // The dialog's check: marks the card on the reader, asking first about
    // one that holds something.
    QString bind();

    QString m_operation;
    QByteArray m_leftAlone; // the card not to be looked at again while it lies on the reader
};
