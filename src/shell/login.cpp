/*
 * Runs the frameless login dialog. On its first show it opens the card reader and reads the
 * built-in "admin" row to choose between normal login and first-run mode; in first-run mode the
 * two boxes ask for the new admin password twice. btn1Click is the single entry point for Enter in
 * the password box, the login button and a card read. It routes to setFirstPassword or
 * checkPassword, and both end in loggedIn, which fills Session and accepts the dialog. The static
 * Verified and Drv outlive the dialog object and are reset by the constructor.
 */
#include "login.h"

#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/MainWindowLink.h"
#include "foundation/Passwords.h"
#include "foundation/Session.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// These are statics, so they are shared by every login object and stay readable after the dialog
// is gone; the constructor resets both.
int login::Verified = 0;
bool login::Drv = false;

namespace {

const QString kSetCaption = QStringLiteral("设置密码(&Set)");

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    QPalette white = label->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(white);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // Enter belongs to the edit boxes, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The window's background: a deep blue gradient with a lighter band, painted
// where the picture is, when it is painted.
void paintBackground(QWidget *picture)
{
    const QSize size = picture->size();
    QPainter painter(picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor(12, 52, 110));
    gradient.setColorAt(0.55, QColor(28, 96, 170));
    gradient.setColorAt(1.0, QColor(10, 40, 90));
    painter.fillRect(picture->rect(), gradient);
    painter.fillRect(QRect(0, size.height() - 56, size.width(), 56), QColor(255, 255, 255, 36));
}

} // namespace

login::login(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("login"));
    // The window has no frame and therefore no title bar, so eventFilter lets the background
    // picture drag the window.
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(666, 250);
    // The window is made once a run, so its counts start here.
    Verified = 0;
    Drv = false;

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(rect());
    img1->setScaledContents(true);
    // The filter paints this label's background and turns a left press on it into a window move.
    img1->installEventFilter(this);

    lblTitle = makeLabel(this, "lblTitle", QStringLiteral("悦卡通"), QRect(36, 14, 300, 56));
    QFont title = lblTitle->font();
    title.setPointSize(30);
    title.setBold(true);
    lblTitle->setFont(title);

    lbl1 = makeLabel(this, "lbl1", QStringLiteral("您好! 感谢您的使用, 本次为本软件第一次运行, 为保证"),
                     QRect(120, 74, 520, 20));
    lbl2 = makeLabel(this, "lbl2", QStringLiteral("系统安全运行, 请您先设置管理员(Admin)登录密码!"),
                     QRect(120, 96, 520, 20));
    lblUser = makeLabel(this, "lblUser", QStringLiteral("登录用户(User)："), QRect(150, 124, 140, 24));
    lblPassWord = makeLabel(this, "lblPassWord", QStringLiteral("密码(PassWord)："), QRect(150, 158, 140, 24));
    lbl3 = makeLabel(this, "lbl3", QStringLiteral("输入密码："), QRect(150, 124, 140, 24));
    lbl4 = makeLabel(this, "lbl4", QStringLiteral("再次输入："), QRect(150, 158, 140, 24));
    // These four labels belong to first-run mode. decideMode shows them and hides the normal user
    // and password labels in their place.
    for (QLabel *label : {lbl1, lbl2, lbl3, lbl4})
        label->hide();

    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setGeometry(290, 124, 210, 24);
    // This matches MaxPassword (18), the limit refusePassword applies to new passwords.
    edt1->setMaxLength(18);
    // Input methods are off for the user-name box, so typed keys go in directly as characters.
    edt1->setAttribute(Qt::WA_InputMethodEnabled, false);
    edt2 = new QLineEdit(this);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setGeometry(290, 158, 210, 24);
    edt2->setMaxLength(18);
    edt2->setEchoMode(QLineEdit::Password);

    btn1 = makeButton(this, "btn1", QStringLiteral("登录(&Login)"), QRect(190, 204, 110, 30));
    btn2 = makeButton(this, "btn2", QStringLiteral("退出(&Exit)"), QRect(310, 204, 110, 30));
    btn3 = makeButton(this, "btn3", QStringLiteral("IC卡(F2)"), QRect(430, 204, 110, 30));

    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::Key_F2));
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);

    connect(btn1, &QPushButton::clicked, this, &login::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &login::reject);
    connect(btn3, &QPushButton::clicked, this, &login::btn3Click);
    connect(act1, &QAction::triggered, this, &login::act1Execute);
    connect(edt1, &QLineEdit::returnPressed, this, &login::edt1KeyPress);
    connect(edt2, &QLineEdit::returnPressed, this, &login::edt2KeyPress);
}

bool login::refusePassword(QWidget *parent, const QString &password)
{
    // Only the trimmed length counts. A 20-character entry with one blank at each end has 18 and
    // is allowed; 19 non-blank characters are refused.
    if (password.trimmed().size() <= MaxPassword)
        return false;
    Dialogs::note(parent, QStringLiteral("对不起, 登录密码最多 %1 个字符, 请重新输入!").arg(MaxPassword));
    return true;
}

bool login::firstRun() const
{
    // The mode is kept in the login button's caption. decideMode sets kSetCaption only in
    // first-run mode, so comparing the caption serves as the mode flag.
    return btn1->text() == kSetCaption;
}

void login::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Centred over the main window, or over the screen while that is not shown.
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over && over->isVisible() ? over->frameGeometry() : screen()->availableGeometry();
    // Aligns the two centres. For an area centred at (683, 384), this 666x250 window has
    // rect().center() (332, 124), so its top-left goes to (351, 260).
    move(area.center() - rect().center());
    FormShow();
}

void login::FormShow()
{
    // Whatever the reader setting says, so that a staff login card can be used.
    Drv = QXKVU::OpenDvr();
    try {
        // A read failure leaves m_modeKnown false, so btn1Click repeats the decision before any
        // login.
        decideMode();
    } catch (const Db::Error &) {
        // Told when somebody logs in: the users are read again then.
    }
}

void login::decideMode()
{
    const auto admin = Db::row(QStringLiteral("select PW from AdminInfo where UserName=?"), {QStringLiteral("admin")});
    // The flag is set only after the row was read. If Db::row throws, it stays false and btn1Click
    // decides again.
    m_modeKnown = true;
    // A missing admin row and a row with a null PW both lead to first-run mode. An empty but
    // non-null PW counts as a set password.
    if (admin && !admin->value(QStringLiteral("PW")).isNull())
        return;
    for (QLabel *label : {lbl1, lbl2, lbl3, lbl4})
        label->show();
    lblUser->hide();
    lblPassWord->hide();
    // In first-run mode both boxes hold the new password, so the first box hides its text too. The
    // card button is hidden in this mode.
    edt1->setEchoMode(QLineEdit::Password);
    btn1->setText(kSetCaption);
    btn3->hide();
}

void login::edt1KeyPress()
{
    // Enter in the first box only moves to the second; Enter in the second box submits.
    edt2->setFocus();
}

void login::edt2KeyPress()
{
    btn1Click();
}

void login::btn1Click()
{
    // The empty-box checks come first, so even with the mode still unknown nothing is read until
    // both boxes hold text.
    if (edt1->text().isEmpty()) {
        Dialogs::note(this, firstRun() ? QStringLiteral("对不起, 请先输入登录密码...")
                                       : QStringLiteral("对不起, 请先输入登录用户名..."));
        edt1->setFocus();
        edt1->selectAll();
        return;
    }
    if (edt2->text().isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入登录密码..."));
        edt2->setFocus();
        return;
    }
    if (!m_modeKnown) {
        // The users could not be read when the window opened: whether the
        // first "admin" password is still to be set is known only now.
        try {
            decideMode();
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.readFailure());
            return;
        }
        // The entries were typed as a user name and password, not as the new password twice, so
        // they are cleared rather than used.
        if (firstRun()) {
            // the window now asks for the first password, twice
            edt1->clear();
            edt2->clear();
            edt1->setFocus();
            return;
        }
    }
    if (firstRun())
        setFirstPassword();
    else
        checkPassword();
}

void login::setFirstPassword()
{
    // The two entries are compared as typed, blanks included. Only after they match is the
    // enciphered form checked for emptiness.
    if (edt1->text() != edt2->text()) {
        edt1->setFocus();
        Dialogs::note(this, QStringLiteral("对不起, 您两次输入的密码不一致,请重新输入..."));
        return;
    }
    // Blanks around a password do not count: only blanks is no password.
    if (Passwords::encipher(edt1->text()).isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入登录密码..."));
        edt1->setFocus();
        edt1->selectAll();
        return;
    }
    const QString admin = QStringLiteral("admin");
    const QString group = QStringLiteral("超级用户");
    const QString displayName = QStringLiteral("凯途");
    try {
        Db::Transaction transaction;
        const QString stored = Passwords::encipher(edt1->text());
        // The update runs first, and the insert runs only when no row changed. Both come before
        // the commit, so the commit is reached only when neither statement threw.
        const int updated =
            Db::exec(QStringLiteral("update AdminInfo set PW=? where UserName=?"), {stored, admin}).numRowsAffected();
        // Without its row the built-in user would never keep a password.
        if (updated == 0)
            Db::exec(QStringLiteral("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)"),
                     {admin, stored, group, displayName});
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起! 用户\"admin\"的密码设置失败!")));
        return;
    }
    Dialogs::note(this, QStringLiteral("恭喜您! 用户\"admin\"的密码已设置成功!"));
    // The new admin is logged in at once with group "超级用户", without entering the password again.
    loggedIn(admin, group, displayName);
}

void login::checkPassword()
{
    std::optional<QVariantMap> user;
    try {
        // The password is compared in its enciphered form and the user name as typed. A match
        // returns that user's row; no row means the name or password is wrong.
        user = Db::row(QStringLiteral("select UserName, DeptName, EmployeeName from AdminInfo where UserName=? and PW=?"),
                       {edt1->text(), Passwords::encipher(edt2->text())});
    } catch (const Db::Error &e) {
        // Not an attempt that failed: the window stays as it is, and says why.
        Dialogs::note(this, e.readFailure());
        return;
    }
    // The count goes up before the match test, so a successful login also counts. With two
    // failures and then a success, Verified ends at 3.
    ++Verified;
    if (user) {
        loggedIn(user->value(QStringLiteral("UserName")).toString(), user->value(QStringLiteral("DeptName")).toString(),
                 user->value(QStringLiteral("EmployeeName")).toString());
        return;
    }
    // Failures 1 and 2 show their number and clear the password box. Failure 3 shows the exit note
    // and rejects the dialog.
    if (Verified >= 3) {
        Dialogs::information(this, QStringLiteral("对不起! 帐户密码验证失败%1次, 程序即将退出!").arg(Verified));
        reject();
        return;
    }
    Dialogs::information(this, QStringLiteral("对不起! 您输入的帐号或密码不正确, 验证失败第%1次!").arg(Verified));
    edt2->clear();
    edt2->setFocus();
}

void login::loggedIn(const QString &userName, const QString &group, const QString &displayName)
{
    Session::LoginUser = userName;
    Session::DeptName = group;
    Session::EmployeeName = displayName;
    // Status panel 2 of the main window is given the display name before the dialog accepts.
    MainWindowLink::setStatusPanel(2, displayName);
    accept();
}

void login::act1Execute()
{
    btn3Click();
}

void login::btn3Click()
{
    // This is set on every press, before the reader check, so it holds even when no reader was
    // opened.
    Session::CardUID = 4;
    if (!Drv)
        return;
    bool accepted = false;
    {
        // The inner scope destroys the ReadCard dialog before the staff card is read.
        ReadCard dialog(this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    // A box whose block cannot be read keeps its text.
    const QXKVU::StaffCardData card = QXKVU::readStaffCard();
    if (card.userName)
        edt1->setText(*card.userName);
    if (card.password)
        edt2->setText(*card.password);
    QXKVU::beep();
    // The card login goes through the same checks as a typed one. A box the card left empty stops
    // at the empty-box note.
    btn1Click();
}

bool login::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == img1 && event->type() == QEvent::Paint) {
        paintBackground(img1);
        // Returning true stops the label's own paint, so only the gradient shows.
        return true;
    }
    // The window has no frame: dragging the picture moves it.
    if (watched == img1 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    // The press is not consumed here; it goes on to the base filter after the move starts.
    return QDialog::eventFilter(watched, event);
}
