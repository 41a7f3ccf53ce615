#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class DataGrid;

// The member levels: code, name and discount factor of each level. Card issue
// and the member windows offer the levels; a member row keeps its level's name
// and a copy of its discount, which a change of the discount here rewrites.
class MemberLevelSetting : public QDialog
{
    Q_OBJECT
public:
    explicit MemberLevelSetting(QWidget *parent = nullptr);

    // True while a new level is being entered.
    static bool isSet;

    DataGrid *DBGridEh2;
    QLineEdit *edt1; // code
    QLineEdit *edt2; // name
    QLineEdit *edt3; // discount
    QPushButton *btn1, *btn2, *btn3, *btn4, *btn6;

public slots:
    void FormShow();
    void btn1Click(); // save
    void btn2Click(); // back to edit mode
    void btn4Click(); // new level
    void btn6Click(); // delete
    void edt3Change();
    void qry1AfterScroll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Reloads the grid and selects the row of `id` (the first row when absent).
    void reload(qint64 id = -1);
    qint64 selectedId() const;
    void setEditMode(bool editing);
    bool m_shown = false;
};
