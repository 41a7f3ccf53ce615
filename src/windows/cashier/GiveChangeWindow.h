#pragma once
#include <QDialog>

class CashierCounter;
class QLineEdit;
class QPushButton;

// The payment and change window of the checkout: what the customer hands
// over, split over member card, bank card and cash, the change in cash, and
// the sale posted as the counter would post it, with the tenders recorded.
// One tender at a time, or all three together in the combined mode
// ([UserConfiguration] FederationMode). Closes with OK only once the sale
// was recorded.
class GiveChangeWindow : public QDialog
{
    Q_OBJECT
public:
    GiveChangeWindow(CashierCounter *counter, QWidget *parent = nullptr);

    static bool FederationMode;
    static QString CP; // the serial of the sale being posted

    QLineEdit *edtPaid;
    QLineEdit *edtCash;
    QLineEdit *edtCredit;
    QLineEdit *edtCard;
    QLineEdit *edtGive;
    QPushButton *btn2;
    QPushButton *btn1;

public slots:
    void btn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tenderChanged(QLineEdit *box);
    CashierCounter *m_counter;
};
