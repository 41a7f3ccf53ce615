#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The cashier shift hand-over: the totals taken in since the last hand-over,
// the next cashier's password check, the stored Including row, the hand-over
// receipt, and the next cashier as the operator on duty.
class Shift : public QDialog
{
    Q_OBJECT
public:
    // The stretch of time a shift covers. A shift starts where the previous
    // hand-over ended, but the second of that end belongs to the previous
    // shift only (startIncluded false); the very first shift includes its
    // start.
    struct Period
    {
        QDateTime start;
        QDateTime end;
        bool startIncluded = true;
    };

    // The totals of a period, as the window shows them (decimal texts).
    struct Totals
    {
        QString T21_1 = QStringLiteral("0"); // cash paid for sales
        QString T21_2 = QStringLiteral("0"); // paid by member card
        QString T21_3 = QStringLiteral("0"); // paid by bank card
        QString T21 = QStringLiteral("0");   // consumption total
        QString T22 = QStringLiteral("0");   // deposits less withdrawals, card fees included
        QString T23 = QStringLiteral("0");   // counted-times recharge money
        QString T31 = QStringLiteral("0");   // counted times used
        QString T32 = QStringLiteral("0");   // counted times recharged
        QString T33 = QStringLiteral("0");   // points given
        QString T41 = QStringLiteral("0");   // points used
        QString CashIncome = QStringLiteral("0");
        QString CreditCIncome = QStringLiteral("0");
    };

    // The period of the shift now on duty, ending at `now`: from the end of
    // the newest hand-over (by serial), or from [UserConfiguration] StartTime
    // (default 2013/12/01 00:00:01) when there is none.
    static Period currentPeriod(const QDateTime &now);
    // Adds up the history rows stamped within the period. Points given come
    // from deposits and recharges when `pointsOnDeposits` ([Points]
    // RecordMode), else from members' sales. Throws Db::Error.
    static Totals totalsOf(const Period &period, bool pointsOnDeposits);

    explicit Shift(QWidget *parent = nullptr);

    QDateTime DATE1;
    QDateTime DATE2;
    Period period;
    Totals totals;

    QLabel *lbl6;   // serial
    QComboBox *cbb1; // shift name
    QLabel *lbl4;   // period
    QLabel *lbl15;  // consumption total
    QLabel *Label8; // deposit total
    QLabel *Label10; // recharge money
    QLabel *Label4; // times used
    QLabel *Label2; // times recharged
    QLabel *lbl16;  // points given
    QLabel *lbl17;  // points used
    QLabel *lbl18;  // cashier handing over
    QLineEdit *edt1; // note
    QComboBox *cbb2; // next cashier
    QLabel *lblNoShifts;   // says where shift names are added, while there is none
    QLabel *lblNoCashiers; // says where cashiers are added, while there is none
    QLineEdit *edt2; // password
    QLabel *lbl13;  // cash income
    QLabel *lbl14;  // bank-card income
    QLabel *Label6; // cash to hand in
    QCheckBox *chk1; // print the receipt
    QPushButton *btn1;
    QPushButton *btn2;

    // The receipt's Val1 to Val16, as the window shows them.
    QStringList receiptValues() const;

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCloseQuery();
    bool storeIncluding();
    bool m_shown = false;
};
