#pragma once
#include "foundation/Dialogs.h"

#include <QDialog>
#include <QTime>

class DataGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The clock terminal ("员工考勤"): staff type their number, Enter looks them
// up, Enter again punches; a punch clocks in or out against the selected
// shift. Shown modeless beside the main window; closing it hides it.
class StaffAttendance : public QDialog
{
    Q_OBJECT
public:
    explicit StaffAttendance(QWidget *parent = nullptr);

    // The menu's opening: a new terminal each time, shown modeless over the
    // main window.
    static void showTerminal();

    QLineEdit *DBEditEh1; // the clock: its text is the punch time
    QTimer *tmr1;
    QComboBox *cbb1;
    QLabel *Label3;
    QLineEdit *edt1; // staff number
    QLineEdit *edt2; // name
    QLineEdit *edt3; // department
    QLineEdit *edt4; // duty
    QPushButton *btn1;
    QPushButton *btn2;
    QGroupBox *grp1;
    DataGrid *DBGridEh1;

    // The selected shift (state of this terminal).
    QTime StartTime;
    QTime EndTime;
    QString Moneys;

public slots:
    void tmr1Timer();
    void cbb1Click();
    // Enter in the number box: looks the staff member up, or punches once
    // the name is shown.
    void edt1KeyPress();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void takeShift(const QVariantMap &row);
    void openGrid();
    void clearStaff();
    bool m_shown = false;
    Dialogs::RepeatedRead m_shiftRead; // the chosen shift, read at each choice
};
