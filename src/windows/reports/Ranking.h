#pragma once
#include "foundation/grid/DataGrid.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

class QDateEdit;
class QLabel;
class QPushButton;

// A ranking over a date range: the sums per key of one history table,
// computed into the window's own scratch table and shown from it, highest sum
// first. The scratch table is emptied before every run and when the window
// closes. The three rankings are descriptions:
//   MemberConsumerRanking   members by what they paid for goods (walk-ins left out)
//   MemberDepositRanking    members still on file by the cash of their deposits
//   ProductSalesRanking     goods by quantity and amount sold
class Ranking : public QDialog
{
    Q_OBJECT
public:
    struct Description
    {
        QString unit;
        QString caption;
        QString scratchTable;
        // The scratch table's columns, and the select of one row per key in the
        // order the keys are first met, with a column of each of these names;
        // its two "?" are the first and last day.
        QString fields;
        QString source;
        QList<DataGrid::Column> columns;
        QString shownOrder; // the sum column the grid is ordered by, descending
        // The statement that fills the scratch table.
        QString insert() const;
    };

    static const Description &MemberConsumerRanking();
    static const Description &MemberDepositRanking();
    static const Description &ProductSalesRanking();

    explicit Ranking(const Description &description, QWidget *parent = nullptr);
    static void showModal(const Description &description, QWidget *parent);

    QLabel *lblTitle;
    QDateEdit *dtp1;
    QDateEdit *dtp2;
    QPushButton *btn1;
    QPushButton *btn2;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override; // FormCloseQuery: the scratch table is emptied

private:
    void emptyScratchTable();

    Description m_description;
    bool m_shown = false;
};
