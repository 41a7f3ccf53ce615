#pragma once
#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The staff member dialog ("员工信息"): adds a member of staff (on duty), or
// changes one found by the ID-card number, which stays as it is. Set SetInfo
// (0 add, -1 change) and UID (the row to change) before making it; a change
// form is opened only when it has its row (hasRow()).
class StaffInfo : public QDialog
{
    Q_OBJECT
public:
    explicit StaffInfo(QWidget *parent = nullptr);

    static int SetInfo;
    static QString UID;

    // The values of one category of the data dictionary, in database order.
    static QStringList dictionary(const QString &category);

    // Change mode: whether the row to change was read when the form was made;
    // the form is opened only then, so that nothing typed into empty boxes
    // goes over the row. When the database refused the read (rowRefused())
    // the operator has read why, in a note over the form's parent; a row
    // that is gone is not there to change either.
    bool hasRow() const { return m_row.has_value(); }
    bool rowRefused() const { return m_rowRefused; }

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
    std::optional<QVariantMap> m_row; // change mode: the row to change
    bool m_rowRefused = false;
};
