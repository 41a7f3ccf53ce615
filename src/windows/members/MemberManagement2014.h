#pragma once
#include <QDialog>

#include <functional>
#include <optional>

class DataGrid;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

// The member browser: every member row in a grid with the member count and
// the sums of balances, remaining times and points, a search by member
// number, the export, and the buttons that open the member windows, each
// only when the main menu's item of that window is enabled for the user.
class MemberManagement2014 : public QDialog
{
    Q_OBJECT
public:
    static constexpr bool ChangesCard = true; // opens the member card windows

    explicit MemberManagement2014(QWidget *parent = nullptr);

    DataGrid *DBGridEh1;
    QMenu *pm1;
    QAction *E1;
    QLineEdit *edt3;
    QPushButton *btn1, *btn2, *btn3, *btn5, *btn4, *btn14;
    QPushButton *btn10, *btn6, *btn7, *btn8, *btn9, *btn11, *btn16, *btn18, *btn13, *btn12;
    QAction *act1, *act2, *act3, *act4;

public slots:
    void FormShow();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn5Click();
    void btn4Click();
    void btn14Click();
    void E1Click();
    void btn10Click();
    void btn6Click();
    void btn7Click();
    void btn8Click();
    void btn9Click();
    void btn11Click();
    void btn16Click();
    void btn18Click();
    void btn13Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    // Opens the window of a main-menu item through the item, over this
    // window, when the item is enabled for the user, and shows the rows as
    // they are afterwards.
    void launch(const QString &item);
    // Moves to the row `row` tells once every row is there (the first or the
    // last when past them), the focus in the grid.
    void moveTo(const std::function<int()> &row);
    // The grid row of the first member whose number is exactly `number`, or
    // -1; nothing when the grid's rows cannot be read (told to the operator).
    std::optional<int> memberRow(const QString &number) const;
    bool m_shown = false;
};
