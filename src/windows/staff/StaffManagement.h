#pragma once
#include <QDialog>

class DataGrid;
class QPushButton;

// The staff register ("员工管理"): the list of staff, adding and changing
// them in the staff dialog, deleting those who have left, and leave and
// re-hire by date.
class StaffManagement : public QDialog
{
    Q_OBJECT
public:
    explicit StaffManagement(QWidget *parent = nullptr);

    // "在职" and "离职".
    static QString onDuty();
    static QString leftService();
    // Whether a staff member on duty other than the one with ID-card number
    // `exceptUid` has the staff number.
    static bool numberTaken(const QString &staffId, const QString &exceptUid);
    static QString numberTakenText();
    // A typed leave or re-hire date (yyyy/MM/dd or yyyy/M/d) as yyyy/MM/dd;
    // empty when the text is no date.
    static QString typedDate(const QString &text);

    DataGrid *DBGridEh1;
    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;
    QPushButton *btn4;
    QPushButton *btn5;
    QPushButton *btn6;

public slots:
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    // Re-opens the list, keeping the selected staff member when still there.
    void openList(const QString &selectUid = QString());
    QString selectedUid() const;
    // The leave or re-hire date from a prompt captioned with its name, as
    // yyyy/MM/dd; empty when cancelled or refused.
    QString askDate(const QString &caption, const QString &prompt);
    bool m_shown = false;
};
