#pragma once
#include "foundation/grid/DataGrid.h"

#include <QDialog>
#include <QList>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A year report: twelve month rows ("1月份" to "12月份") of totals over the
// history tables, computed into the window's own scratch table and shown from
// it. The year box starts at the current year; "上一年" and "下一年" move it
// and run the report. The three reports are descriptions:
//   SalesMonthList           money taken per month by kind
//   TimeSalesMonthList       counted times recharged and used per month
//   IncomeAndExpenseItemsSet the cash book's income and expense per month
class YearReport : public QDialog
{
    Q_OBJECT
public:
    struct Total
    {
        QString field;   // column of the scratch table
        QString title;
        QString sum;     // a select of one total over the month, its two "?" the first and last day
        bool count = false; // a whole number of times, not money
    };
    struct Description
    {
        QString unit;
        QString caption;
        QString scratchTable;
        QList<Total> totals;
        QString totalText; // footer of the month column
        QString previousName, nextName, queryName;
        bool emptiedOnClose = true;
    };

    static const Description &SalesMonthList();
    static const Description &TimeSalesMonthList();
    static const Description &IncomeAndExpenseItemsSet();

    explicit YearReport(const Description &description, QWidget *parent = nullptr);
    static void showModal(const Description &description, QWidget *parent);

    QLabel *lblTitle;
    QLineEdit *edt1;
    QPushButton *btnPrevious; // "上一年"
    QPushButton *btnNext;     // "下一年"
    QPushButton *btnQuery;
    QPushButton *btn4;
    QPushButton *btnClear;
    QGroupBox *grpList;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void previousYear();
    void nextYear();
    void query();
    void btnClearClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // The grid's columns; the totals at `untotalled` get no footer sum.
    void showColumns(const QList<int> &untotalled);

    Description m_description;
    bool m_shown = false;
};
