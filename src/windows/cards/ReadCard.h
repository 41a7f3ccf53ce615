#pragma once
#include "CardDialog.h"

// Waits for a member card of this installation that is in use.
class ReadCard : public CardDialog
{
    Q_OBJECT
public:
    explicit ReadCard(QWidget *parent = nullptr);

    // The member number of the accepted card (read only after OK).
    static QString ICUID;
};
