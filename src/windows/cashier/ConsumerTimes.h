#pragma once
#include <QDialog>
#include <QString>


class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Counted-times consumption at the counter (F6). With a member on the counter
// the times used are taken off the card's remaining-times block and off
// CustomerInfo.Budget1, a "TCP" history row is written, the member receipt
// printed and the counted-times text message sent. Without one, single uses
// are sold to a walk-in customer for cash and bank card: a "-" history row and
// a "计次消费" sale row carry it, and the walk-in receipt is printed.
//
// The window takes the member from the counter's boxes as they are when it
// opens and does not read the card before the write; the mode is fixed for
// its whole life. It closes with OK after a use was recorded.
class ConsumerTimes : public QDialog
{
    Q_OBJECT
public:
    // The counter's member, as its boxes show it; an empty number means a
    // walk-in customer.
    struct Customer
    {
        QString number;   // edtMTID
        QString name;     // edtMName
        QString times;    // edtTimes: remaining times read from the card
        QString cardType; // edtCcardType
        QString phone;    // edtPhone
    };

    explicit ConsumerTimes(const Customer &customer, QWidget *parent = nullptr);

    // The 14 digits of the use being posted (yyyymmddhhmmss); the stored
    // serial is "TCP" + CP.
    static QString CP;

    QLabel *lblHeader;
    QGroupBox *grpM;
    QLabel *Label4, *Label5, *Label6; // member number, name, remaining times
    QLineEdit *edt1;                   // times to use
    QGroupBox *grpC;
    QLineEdit *edt2; // amount due
    QLineEdit *edt3; // times sold
    QLineEdit *edt4; // cash
    QLineEdit *edt5; // bank card
    QPushButton *btn1;
    QPushButton *btn2;

    bool memberMode() const { return m_member; }

public slots:
    void FormShow();
    void btn1Click();
    void edt2Change();
    void edt4Change();
    void edt5Change();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void useMemberTimes();
    void sellWalkIn();

    Customer m_customer;
    bool m_member;
    bool m_shown = false;
};
