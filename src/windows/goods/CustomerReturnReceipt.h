#pragma once
#include <QDialog>
#include <QVariantMap>

class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The header dialog of a customer return: the member looked up by number or
// read from the card (a walk-in customer needs neither), the refund amount,
// the refund date and a note.
class CustomerReturnReceipt : public QDialog
{
    Q_OBJECT
public:
    explicit CustomerReturnReceipt(QWidget *parent = nullptr);

    // False: the dialog adds a return; true: it changes the one it shows.
    static bool IsSet;

    // Change mode: the boxes filled from a return's row.
    void showReturn(const QVariantMap &row);

    QLineEdit *edt2; // member lookup
    QPushButton *btnReadCard;
    QPushButton *btnM;
    QLineEdit *edt1; // return number
    QLineEdit *edt3; // member number
    QLineEdit *edt4; // name
    QLineEdit *edt6; // card type (shown, not stored)
    QLineEdit *edt7; // refund amount
    QDateEdit *dtp1; // refund date
    QLineEdit *edt5; // note
    QPushButton *btn1;
    QPushButton *btn2;
    QAction *act1;   // F2

public slots:
    void FormShow();
    void btnMClick();
    void btnReadCardClick();
    void act1Execute();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_shown = false;
};
