#pragma once
#include "shared/MemberCardWindow.h"

#include <QDate>

// Validity renewal: the card's valid-until date moves on by 1 to 99 months,
// counted from the date on the card, not from today.
class MemberValidSet : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MemberValidSet(QWidget *parent = nullptr);

    QLineEdit *edtM; // months
    QPushButton *btn1;

    // The valid-until date `months` calendar months after `valid`: the same
    // day of month, or the month's last day when the month is shorter.
    static QDate renewed(const QDate &valid, int months);

public slots:
    void btn1Click();

protected:
    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
