#pragma once
#include "PointRedemption.h"

// Points to stored balance ("会员积分返现"): every CashedYuan points give
// CashedPoint whole yuan on the card's balance.
class PointCashing : public PointRedemption
{
    Q_OBJECT
public:
    explicit PointCashing(QWidget *parent = nullptr);
};
