#pragma once
#include "CardDialog.h"

// Waits for a blank card and marks it as this installation's, in use: the card is no
// longer blank even when the caller goes no further.
class WriteCard : public CardDialog
{
    Q_OBJECT
public:
    explicit WriteCard(QWidget *parent = nullptr);

    // The member number of the card marked (read only after OK).
    static QString ICUID;
};
