#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The add-shift dialog ("考勤规则"): a shift name from the dictionary, its
// start and end time of day (the end may lie before the start: a night
// shift) and its fine. Accepted once the shift is added.
class AttendanceAdd : public QDialog
{
    Q_OBJECT
public:
    explicit AttendanceAdd(QWidget *parent = nullptr);

    QComboBox *cbb1;
    QTimeEdit *dtp1;
    QTimeEdit *dtp2;
    QLineEdit *edt1;
    QPushButton *btn1;

public slots:
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool m_shown = false;
};
