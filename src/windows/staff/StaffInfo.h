#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The staff member dialog ("员工信息"): adds a member of staff (on duty), or
// changes one found by the ID-card number, which stays as it is. Set SetInfo
// (0 add, -1 change) and UID (the row to change) before opening it.
class StaffInfo : public QDialog
{
    Q_OBJECT
public:
    explicit StaffInfo(QWidget *parent = nullptr);

    static int SetInfo;
    static QString UID;

    // The values of one category of the data dictionary, in database order.
    static QStringList dictionary(const QString &category);

    QGroupBox *grp1;
    QLineEdit *edt2; // staff number
    QLineEdit *edt1; // name
    QComboBox *cbb2; // department
    QComboBox *cbb3; // duty
    QLineEdit *edt4; // ID-card number
    QDateEdit *dtp1; // birth date
    QComboBox *cbb1; // sex
    QLineEdit *edt5; // telephone
    QLineEdit *edt6; // monthly salary
    QDateEdit *dtp2; // date of joining
    QLineEdit *edt7; // address
    QLineEdit *edt8; // notes
    QPushButton *btn2;
    QPushButton *btn1;

public slots:
    void btn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    bool m_shown = false;
};
