#pragma once
#include "CardDialog.h"

// Waits for the member card to be cancelled or stopped.
class KillCard : public CardDialog
{
    Q_OBJECT
public:
    explicit KillCard(QWidget *parent = nullptr);

    // The member number of the accepted card (read only after OK).
    static QString Kill_ICUID;
};
