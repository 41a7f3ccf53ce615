#pragma once
#include "CardDialog.h"

// Waits for the member card about to be written.
class SetCardInfo : public CardDialog
{
    Q_OBJECT
public:
    explicit SetCardInfo(QWidget *parent = nullptr);

    // The member number of the accepted card (read only after OK).
    static QString Set_ICUID;
};
