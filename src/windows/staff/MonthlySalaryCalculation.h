#pragma once
#include "MonthlySalary.h"

#include <QDialog>

class QGroupBox;
class QPushButton;

// The monthly salary sheet ("月薪核算"): for one month, each staff member on
// duty with the base salary, the month's rewards and punishments and the pay,
// worked out into MonthlySalaryTemp; saved as that month's salary report,
// once per month. Opens the saved reports.
class MonthlySalaryCalculation : public QDialog
{
    Q_OBJECT
public:
    explicit MonthlySalaryCalculation(QWidget *parent = nullptr);

    MonthlySalary::MonthChooser chooser;
    QPushButton *btn7; // generate
    QPushButton *btn1; // save
    QPushButton *btn2; // saved reports
    QPushButton *btn4;
    QPushButton *btnClear;
    QGroupBox *grpList;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void btn7Click();
    void btn1Click();
    void btn2Click();
    void btnClearClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
