#pragma once
#include "RuleListWindow.h"

class QLineEdit;

// The deposit bonus rules: a deposit of at least a threshold earns a bonus
// for every whole multiple of the threshold.
class DepositMethod : public RuleListWindow
{
    Q_OBJECT
public:
    explicit DepositMethod(QWidget *parent = nullptr);

    QLineEdit *edt1; // threshold
    QLineEdit *edt2; // bonus

public slots:
    void btn5Click() override;
    void btn6Click() override;
    void btn7Click() override;
};
