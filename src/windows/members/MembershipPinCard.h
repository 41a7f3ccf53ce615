#pragma once
#include "shared/MemberCardWindow.h"

// Cancel and stop: a card without balance and remaining times is wiped back
// to a blank card and its member row deleted (the history rows stay); any
// card can be stopped for good ("False" as its in-use marker).
class MembershipPinCard : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MembershipPinCard(QWidget *parent = nullptr);

    QPushButton *btn1; // cancel
    QPushButton *btn3; // stop

public slots:
    void btn1Click();
    void btn3Click();
};
