#pragma once
#include <QDialog>

class DataGrid;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The gifts members can take for points (table PointProSet): the list, adding
// a gift with a number not used yet, and deleting one. The last gift cannot
// be deleted; a stored gift is not changed here.
class PointProSet : public QDialog
{
    Q_OBJECT
public:
    explicit PointProSet(QWidget *parent = nullptr);

    QPushButton *btn1; // 礼品添加
    QPushButton *btn3; // 礼品删除
    QPushButton *btn6; // 返回
    DataGrid *DBGridEh1;
    QGroupBox *grp4;
    QLineEdit *edt1, *edt2, *edt3, *edt5, *edt4; // number, name, quantity, points, description
    QPushButton *btn4; // 添加
    QPushButton *btn5; // 取消
    QPushButton *btn7; // 返回

    static constexpr int kListHeight = 375;
    static constexpr int kAddHeight = 481;

public slots:
    void FormShow();
    void btn1Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void showAddGroup(bool on);
    bool m_shown = false;
};
