#pragma once
#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: identifies the operator before the main window shows,
// by user name and password or by a staff login card (F2). While the
// built-in user "admin" has no password, it asks for that password instead.
// Accepted on success; rejected when the user leaves or after the third
// failed attempt, and either ends the program.
class login : public QDialog
{
    Q_OBJECT
public:
    explicit login(QWidget *parent = nullptr);

    // Password attempts made in this run (normal mode only).
    static int Verified;
    // The login window opened the card reader.
    static bool Drv;

    // The longest login password: what the password box takes (blanks
    // around a password do not count).
    static constexpr int MaxPassword = 18;
    // Refuses (true) with a note a new login password that the password box
    // could not take.
    static bool refusePassword(QWidget *parent, const QString &password);

    // Whether the window asks for the first "admin" password.
    bool firstRun() const;

    QLabel *img1;
    QLabel *lblTitle;
    QLabel *lblUser;
    QLabel *lblPassWord;
    QLabel *lbl1;
    QLabel *lbl2;
    QLabel *lbl3;
    QLabel *lbl4;
    QLineEdit *edt1;
    QLineEdit *edt2;
    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;
    QAction *act1;

public slots:
    void btn1Click();
    void btn3Click();
    void act1Execute();
    void edt1KeyPress();
    void edt2KeyPress();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Normal or first-run mode, from the built-in user's row; throws Db::Error.
    void decideMode();
    void setFirstPassword();
    void checkPassword();
    void loggedIn(const QString &userName, const QString &group, const QString &displayName);
    bool m_shown = false;
    bool m_modeKnown = false; // the users were read to decide the mode
};
