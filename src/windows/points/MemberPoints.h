#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The shop's points rules ([Points] of Sysconfig.ini): the master switch, the
// switches of the three redemptions, whether points are earned on deposits
// and recharges or on sales, the earning rate and the two redemption rates.
// Values are saved as typed; the readers decide what an empty or zero rule
// means.
class MemberPoints : public QDialog
{
    Q_OBJECT
public:
    explicit MemberPoints(QWidget *parent = nullptr);

    QCheckBox *chk1, *chk2, *chk3, *chk5;
    QRadioButton *rb1, *rb2;
    QLabel *lbl2;
    QLineEdit *edt1, *edt3; // earning: yuan per step, points per step
    QLineEdit *edt2, *edt4; // to balance: points per step, yuan per step
    QLineEdit *edt5, *edt6; // to times: points per step, times per step
    QCheckBox *chk4;
    QPushButton *btn5;
    QPushButton *btn7;

public slots:
    void FormShow();
    void btn5Click();
    void rb1Click();
    void rb2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool m_shown = false;
};
