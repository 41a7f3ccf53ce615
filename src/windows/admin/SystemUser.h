#pragma once
#include <QDialog>
#include <QString>

class DataGrid;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The system users: users added, changed, deleted and given the default
// password, the menu rights of the three user groups as a tree of check
// boxes (loaded from the "Menu" file beside the program), and staff login
// cards written for a user.
class SystemUser : public QDialog
{
    Q_OBJECT
public:
    explicit SystemUser(QWidget *parent = nullptr);

    // The password a reset gives: [BasicConfiguration] DefaultPassword,
    // "580917" when the key is missing or blank.
    static QString defaultPassword();
    // Loads a rights tree file into the tree (one node per line, one level
    // deeper per leading tab or blank; a byte-order mark selects UTF-8 or
    // UTF-16, otherwise GBK). False with the reason when it cannot be read or
    // a line lies more than one level below the line before it.
    static bool loadMenuTree(QTreeWidget *tree, const QString &fileName, QString *error = nullptr);

    // The group whose rights the tree shows.
    QString UserGroups;

    DataGrid *DBGridEh1;
    QPushButton *btn9;  // default password
    QPushButton *btn4;  // change
    QPushButton *btn6;  // delete
    QPushButton *btn14; // staff login card
    QGroupBox *grp4;    // add panel
    QLineEdit *edt1;    // user name
    QLineEdit *edt2;    // password
    QLineEdit *edt3;    // password again
    QComboBox *cbb1;    // group
    QLineEdit *edt4;    // user code
    QPushButton *btn8;  // add
    QPushButton *btn3;  // clear
    QGroupBox *grp5;    // edit panel
    QLineEdit *edt5;    // user name (read-only)
    QComboBox *cbb2;    // group
    QLineEdit *edt6;    // user code
    QPushButton *btn10; // save
    QPushButton *btn11; // cancel
    QComboBox *cbbUserG;
    QPushButton *btn5;  // save the rights
    QPushButton *btn12; // collapse
    QPushButton *btn13; // expand
    QTreeWidget *tv1;
    QPushButton *btn7;  // close

public slots:
    void FormShow();
    void cbbUserGChange();
    void btn5Click();
    void btn8Click();
    void btn3Click();
    void btn4Click();
    void btn10Click();
    void btn11Click();
    void btn6Click();
    void btn9Click();
    void btn14Click();
    void btn12Click();
    void btn13Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool loadRights(QString *error);
    void openUsers();
    QString selectedUser() const;
    void tv1Changed(QTreeWidgetItem *node);
    bool m_shown = false;
    bool m_quiet = false; // the program, not the user, is setting check boxes
};
