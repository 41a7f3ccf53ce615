#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The reward and punishment entry ("员工奖罚"): a staff member on duty, the
// kind, a whole amount (a punishment is stored with a leading "-"), a remark
// and a date. Accepted once the entry is added.
class StaffRewardsAndPunishment : public QDialog
{
    Q_OBJECT
public:
    explicit StaffRewardsAndPunishment(QWidget *parent = nullptr);

    // The sign put before the amount: empty for "奖励", "-" for "处罚".
    static QString RPType;

    QComboBox *cbb1; // staff number, follows the name
    QComboBox *cbb2; // staff name
    QComboBox *cbb3; // "奖励" or "处罚"
    QLineEdit *edt1; // amount
    QLineEdit *edt2; // remark
    QDateEdit *dtp1;
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void FormShow();
    void cbb2Click();
    void cbb3Click();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
