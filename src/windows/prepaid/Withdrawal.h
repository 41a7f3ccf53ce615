#pragma once
#include "shared/MemberCardWindow.h"

// Withdrawal: stored balance paid out to the member in cash. A card with a
// consumption password asks the member for it.
class Withdrawal : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit Withdrawal(QWidget *parent = nullptr);

    QLineEdit *edt2; // amount to withdraw
    QLabel *Label1;
    QLabel *Label5;
    QLineEdit *edtPW;
    QPushButton *btn1;

    // The consumption password of the card read last (block 6), empty when
    // the card has none.
    static QString MPWStr;

public slots:
    void btn1Click();

protected:
    void cardRead(const QXKVU::MemberCardData &card) override;
    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_passwordRead = false;
};
