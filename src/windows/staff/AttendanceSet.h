#pragma once
#include <QDialog>

class DataGrid;
class QPushButton;

// The shift list ("考勤设置"): work shifts with their times and the fine for
// coming late or leaving early. The last shift cannot be deleted.
class AttendanceSet : public QDialog
{
    Q_OBJECT
public:
    explicit AttendanceSet(QWidget *parent = nullptr);

    DataGrid *DBGridEh1;
    QPushButton *btn1;
    QPushButton *btn3;
    QPushButton *btn6;

public slots:
    void btn1Click();
    void btn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void openList();
    bool m_shown = false;
};
