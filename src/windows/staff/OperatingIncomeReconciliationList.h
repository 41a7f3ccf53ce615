#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The cash book entry ("收支登记"): one income or expense, its item from the
// dictionary, the staff member on duty who handled it, a whole amount and a
// date. Accepted once the entry is recorded.
class OperatingIncomeReconciliationList : public QDialog
{
    Q_OBJECT
public:
    explicit OperatingIncomeReconciliationList(QWidget *parent = nullptr);

    QComboBox *cbb1; // item
    QComboBox *cbb2; // income or expense
    QComboBox *cbb3; // who handled it
    QLineEdit *edt1; // amount
    QDateEdit *dtp1;
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
