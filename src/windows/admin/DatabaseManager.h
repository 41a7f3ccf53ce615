#pragma once
#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// Database maintenance: backup to a chosen file, restore from one,
// compaction, initialisation, clearing the history of a date range or of one
// member, and the automatic backup at exit.
class DatabaseManager : public QDialog
{
    Q_OBJECT
public:
    explicit DatabaseManager(QWidget *parent = nullptr);

    // Ends the program after a restore, without the main window's closing
    // steps (tests replace it).
    static std::function<void()> EndProgram;

    // The tables emptied by the initialisation, in order.
    static const QStringList &initialisedTables();

    QLineEdit *edt1;  // backup file
    QPushButton *btn13, *btn1;
    QLineEdit *edt2;  // restore file
    QPushButton *btn18, *btn2;
    QLineEdit *edt3;  // automatic backup folder
    QPushButton *btn3;
    QCheckBox *chk1;  // automatic backup at exit
    QPushButton *btn21; // compaction
    QPushButton *btn5;  // initialisation
    QDateEdit *dtp1, *dtp2;
    QPushButton *btn4;  // clearing a date range
    QLineEdit *edtMCODE;
    QPushButton *btn6;  // clearing one member
    QPushButton *btnReadCard;
    QAction *act1;      // F2

public slots:
    void FormShow();
    void btn13Click();
    void btn18Click();
    void btn3Click();
    void btn1Click();
    void btn2Click();
    void btn21Click();
    void btn5Click();
    void btn4Click();
    void btn6Click();
    void btnReadCardClick();
    void act1Execute();
    void chk1MouseUp();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing ends here: the automatic backup settings are kept,
    // and the window stays open while the backup is on without a folder.
    void done(int result) override;

private:
    bool askCarefully();
    bool m_shown = false;
};
