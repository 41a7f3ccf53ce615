#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The operation guide: leads a new shop through its first set-up steps, each
// button opening the window of a main-menu item when the user has its right.
// Its box "下次登录不显示本界面" decides whether it opens after login.
class OperationGuide : public QDialog
{
    Q_OBJECT
public:
    explicit OperationGuide(QWidget *parent = nullptr);

    // The main-menu item behind each step button, in order.
    static const QList<QPair<QString, QString>> &steps(); // button name, item name

    // The opening after login: when [FormAutoClose] operationguide is
    // False, the guide is shown modally over the main window.
    static void UmCheckFirstRun(QWidget *mainWindow);

    QPushButton *btn2, *btn3, *btn4, *btn5, *btn6, *btn7, *btn8, *btn9; // the steps
    QPushButton *btn1;  // "前台收银": closes the guide
    QCheckBox *chk1;    // not shown after the next login
    QPushButton *btn11; // leave

public slots:
    void FormShow();
    // A step: opens the window of its menu item, or refuses without the right.
    void stepClick(const QString &item);

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing ends here: the box is remembered.
    void done(int result) override;

private:
    bool m_shown = false;
};
