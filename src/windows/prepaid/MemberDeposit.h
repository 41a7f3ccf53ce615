#pragma once
#include "shared/MemberCardWindow.h"

// Deposits: money received in cash goes onto the member's stored balance,
// with the bonus of the deposit rules and the points of the points rule.
class MemberDeposit : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MemberDeposit(QWidget *parent = nullptr);

    // The amount credited for an amount received: the received amount plus
    // the bonus of the one rule with the highest threshold not above it,
    // (whole yuan div threshold) x bonus. Without such a rule, the received
    // text as it stands.
    static QString credited(const QString &received);

    QLineEdit *edt2; // amount received
    QLineEdit *edt3; // amount credited
    QLineEdit *edt7; // points gained
    QPushButton *btn1;

public slots:
    void edt2Change();
    void btn1Click();

protected:
    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
