#pragma once
#include "shared/MemberCardWindow.h"

// Card password: sets or clears the consumption password that the card
// keeps in block 6. An empty new password clears it.
class MemberPWSet : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MemberPWSet(QWidget *parent = nullptr);

    QLineEdit *edt2; // new password
    QLineEdit *edt3; // new password again
    QLineEdit *edtPW; // "有" or "无": whether the card has a password
    QPushButton *btn1;

public slots:
    void btn1Click();

protected:
    void cardRead(const QXKVU::MemberCardData &card) override;
    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
