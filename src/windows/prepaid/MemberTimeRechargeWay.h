#pragma once
#include "RuleListWindow.h"

class QLineEdit;

// The counted-times recharge packages: each sells a number of counted times
// for an amount, described as "充值" + amount + "元赠送" + times + "次消费".
class MemberTimeRechargeWay : public RuleListWindow
{
    Q_OBJECT
public:
    explicit MemberTimeRechargeWay(QWidget *parent = nullptr);

    QLineEdit *edt1; // amount
    QLineEdit *edt2; // times
    QLineEdit *edt3; // note

public slots:
    void btn5Click() override;
    void btn6Click() override;
    void btn7Click() override;
};
