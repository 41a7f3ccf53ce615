#pragma once
#include <QMainWindow>
#include <QString>

#include <functional>

class CashierCounter;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class MainMenu;
class QTimer;

// The main window: frame of the whole system. It owns the database
// connection, forces the program's date formats, runs the login, loads the
// counter settings and opens the card reader, keeps the status bar clock and
// backs the database up when it closes.
class ICSystem : public QMainWindow
{
    Q_OBJECT
public:
    explicit ICSystem(QWidget *parent = nullptr);
    ~ICSystem() override;

    // The start-up steps up to and including the login: database, date
    // formats, settings, the card issuer id. False when the program must end
    // (no database, no issuer id, or the login was cancelled). The program
    // runs them before it builds its main window, so that the login shows
    // without waiting for the counter and the menus; parent is the window
    // the notes and the login show over (none at start-up).
    static bool startUp(QWidget *parent);
    // After the login: the shop's name in the title, the operator in the
    // status bar.
    void started();
    // startUp over this window, then started(), for a window made before the
    // login.
    bool FormCreate();

    static constexpr int PanelCount = 11;
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    // The one main window (the shared state lives in foundation/Session).
    static ICSystem *Form1;

    static const QString DesignCaption; // "悦卡通(悦卡连锁版)"
    // Tests of the frame put this in place of the login window; it returns
    // false to act as a cancelled login.
    static std::function<bool()> LoginOverride;

    QMenuBar *mm1;
    MainMenu *mainMenu; // the items of mm1 and their handlers
    QLabel *imgShow;
    CashierCounter *counter; // the cashier counter, shown in place of the picture
    QGroupBox *grpSIT;
    QLineEdit *edt11;
    QLineEdit *edt12;
    QLineEdit *edt13;
    QLineEdit *edtTIDORPHONE;
    QTimer *tmrshowtime;
    // Asks the reader's service every few seconds whether it answers, so that
    // panel 10 says when it is gone and when it is back.
    QTimer *tmrReader;
    QAction *act1;
    QList<QLabel *> stat1;

public slots:
    void btnLoadClick();
    void btnLoadMenuClick();
    void act1Execute();
    void tmrshowtimeTimer();
    // Shows the counter instead of the welcome picture, or back.
    void showCounter(bool counter);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    void FormCloseQuery();
    void FormResize();
    // Session::SDID from the settings file; a new one only while no member
    // exists, otherwise the operator puts the old one back or the start ends.
    static bool loadIssuerId(QWidget *parent);
    static bool runLogin(QWidget *parent);
    // Where the automatic backups go at close.
    static QString autoBackupFolder();
    void loadWelcomePicture();
    void emptyCart();
    QWidget *central; // the client area, inside its scroll area
    bool m_shownOnce = false;
    bool m_closing = false;
};
