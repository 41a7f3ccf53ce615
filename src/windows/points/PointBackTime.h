#pragma once
#include "PointRedemption.h"

// Points to counted times ("会员积分返次"): every TimeYuan points give
// TimePoint times on the card.
class PointBackTime : public PointRedemption
{
    Q_OBJECT
public:
    explicit PointBackTime(QWidget *parent = nullptr);

    QLineEdit *edttime; // the remaining-times box of the skeleton
};
