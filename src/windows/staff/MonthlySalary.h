#pragma once
#include "foundation/grid/DataGrid.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The saved salary reports ("历史报表"): the saved rows of one month, found by
// their date (the 10th of the month), and deleted together after a question.
class MonthlySalary : public QDialog
{
    Q_OBJECT
public:
    explicit MonthlySalary(QWidget *parent = nullptr);

    // The month chooser of the salary windows: the year box `edt1` (read-only)
    // with "上一年" `btn5` and "下一年" `btn6`, which change the year only, and
    // the month list `cbb1` ("1" to "12") followed by "月".
    struct MonthChooser
    {
        QLineEdit *edt1;
        QPushButton *btn5;
        QPushButton *btn6;
        QComboBox *cbb1;
        // Sets the year and month of a date.
        void set(const QDate &date) const;
        int year() const;
        int month() const;
        QDate first() const; // the first day of the chosen month
    };
    static MonthChooser addMonthChooser(QWidget *parent, QHBoxLayout *row);
    // A button of the salary windows' row (not a default button).
    static QPushButton *addButton(QWidget *parent, QHBoxLayout *row, const char *text, const char *name);
    // The salary grid's columns; the pay is `payField`.
    static QList<DataGrid::Column> columns(const QString &payField);

    MonthChooser chooser;
    QLineEdit *&edt1 = chooser.edt1;
    QComboBox *&cbb1 = chooser.cbb1;
    QPushButton *btn7;
    QPushButton *btn1;
    QPushButton *btn4;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void btn7Click();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
