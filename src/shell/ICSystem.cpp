#include "ICSystem.h"

#include "MainMenu.h"
#include "OperationGuide.h"
#include "login.h"
#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "cashier/CashierCounter.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/MainWindowLink.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ScreenFit.h"
#include "foundation/Session.h"
#include "foundation/SettingsSave.h"
#include "foundation/TimerDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QWindowStateChangeEvent>

ICSystem *ICSystem::Form1 = nullptr;
std::function<bool()> ICSystem::LoginOverride;
const QString ICSystem::DesignCaption = QStringLiteral("悦卡通(悦卡连锁版)");

namespace {
const QString kUser = QStringLiteral("UserConfiguration");
const QString kBasic = QStringLiteral("BasicConfiguration");
const QString kFormats = QStringLiteral("GetDateTimeFormat");
} // namespace

ICSystem::ICSystem(QWidget *parent) : QMainWindow(parent)
{
    Form1 = this;
    MainWindowLink::MainWindow = this;
    MainWindowLink::menuItemOpener = [this](const QString &item, QWidget *opener) {
        return mainMenu && mainMenu->open(item, opener);
    };
    MainWindowLink::statusPanelSetter = [this](int panel, const QString &text) { setPanelText(panel, text); };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(DesignCaption);
    resize(950, 722);

    mm1 = new QMenuBar(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    setMenuBar(mm1);

    // The client area holds the welcome picture or the counter. It scrolls
    // when the window is smaller than the counter (a small screen), so that
    // every box of the counter can be reached.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("centralScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    central = new QWidget;
    central->setObjectName(QStringLiteral("central"));
    central->installEventFilter(this);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    imgShow = new QLabel(central);
    imgShow->setObjectName(QStringLiteral("imgShow"));
    imgShow->setAlignment(Qt::AlignCenter);
    imgShow->setScaledContents(true);

    // The cashier counter; hidden until it is asked for.
    counter = new CashierCounter(central);
    grpSIT = counter;
    grpSIT->hide();
    edt11 = counter->edt11;
    edt12 = counter->edt12;
    edt13 = counter->edt13;
    edtTIDORPHONE = counter->edtTIDORPHONE;

    static const int widths[PanelCount] = {50, 53, 120, 50, 67, 150, 50, 50, 53, 50, 0};
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("stat1_%1").arg(i));
        if (widths[i] > 0)
            panel->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panel, i == PanelCount - 1 ? 1 : 0);
        stat1.append(panel);
    }
    stat1[1]->setText(QStringLiteral("操作员"));
    stat1[1]->setAlignment(Qt::AlignCenter);
    stat1[4]->setText(QStringLiteral("当前时间"));
    stat1[4]->setAlignment(Qt::AlignCenter);
    stat1[7]->setText(QStringLiteral("版  本"));
    stat1[7]->setAlignment(Qt::AlignCenter);

    tmrshowtime = new QTimer(this);
    tmrshowtime->setObjectName(QStringLiteral("tmrshowtime"));
    tmrshowtime->setInterval(1000);
    connect(tmrshowtime, &QTimer::timeout, this, &ICSystem::tmrshowtimeTimer);
    tmrshowtime->start();

    tmrReader = new QTimer(this);
    tmrReader->setObjectName(QStringLiteral("tmrReader"));
    tmrReader->setInterval(3000);
    connect(tmrReader, &QTimer::timeout, this, [] {
        if (Session::IsICCard)
            ReaderLibrary::checkService();
    });
    tmrReader->start();
    ReaderLibrary::setServiceWatcher([this](bool answers) {
        setPanelText(10, answers ? QStringLiteral("IC读写器服务已恢复") : QStringLiteral("IC读写器服务已断开"));
    });

    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::Key_F5));
    act1->setShortcutContext(Qt::WindowShortcut);
    connect(act1, &QAction::triggered, this, &ICSystem::act1Execute);
    addAction(act1);

    mainMenu = new MainMenu({this, mm1, imgShow, counter, [this](bool shown) { showCounter(shown); }});
}

ICSystem::~ICSystem()
{
    // The menu goes before the parts of the window it works with.
    delete mainMenu;
    mainMenu = nullptr;
    ReaderLibrary::setServiceWatcher(nullptr);
    if (Form1 == this) {
        Form1 = nullptr;
        MainWindowLink::menuItemOpener = nullptr;
        MainWindowLink::statusPanelSetter = nullptr;
    }
    if (MainWindowLink::MainWindow == this)
        MainWindowLink::MainWindow = nullptr;
}

QString ICSystem::panelText(int panel) const
{
    return stat1.value(panel) ? stat1[panel]->text() : QString();
}

void ICSystem::setPanelText(int panel, const QString &text)
{
    if (stat1.value(panel))
        stat1[panel]->setText(text);
}

bool ICSystem::FormCreate()
{
    // invisible while the login runs
    setWindowOpacity(0);
    if (!startUp(this))
        return false;
    setWindowOpacity(1);
    started();
    return true;
}

QString ICSystem::autoBackupFolder()
{
    QString folder = FunctionLibrary::SysconfigRun()->readString(kBasic, QStringLiteral("AutoBackupPath"),
                                                                 QStringLiteral("Backup"));
    if (QDir::isRelativePath(folder))
        folder = ProgramFolder::file(folder);
    return folder;
}

bool ICSystem::startUp(QWidget *parent)
{
    const QString database = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    const QString backups = QStringLiteral("自动备份文件夹: ") + QDir::toNativeSeparators(autoBackupFolder());
    QString why;
    if (!Db::open(database, &why)) {
        QString text = Db::withReason(QStringLiteral("数据库连接失败, 程序即将退出!"), why);
        // The program cannot run on it: the backup goes back in by hand.
        if (Db::damaged())
            text += QStringLiteral("\n请用最近的备份恢复: 先把损坏的文件另存, 再把备份文件 (.bak) 复制为 %1, "
                                   "然后重新启动程序.\n")
                        .arg(QDir::toNativeSeparators(database))
                    + backups;
        Dialogs::information(parent, text);
        return false;
    }
    // A damaged file that opens is only read: the operator can still look
    // things up, and put a backup back through the database maintenance.
    if (Db::damaged())
        Dialogs::information(parent, Db::damageRefusal() + QLatin1Char('\n') + backups);
    // Without the record of card changes no member card may be changed: the
    // start waits for the database (another program may hold it for a
    // while) or ends, never runs on without saying so. Nothing is made in a
    // damaged file, and nothing written to it either.
    while (!Db::damaged() && !Db::upgradeRefusal().isEmpty() && !Db::upgrade()) {
        if (!Dialogs::question(parent,
                               Db::withReason(QStringLiteral("对不起, 数据库升级未能完成 (未能建立会员卡操作记录表)."),
                                              Db::upgradeRefusal())
                                   + QStringLiteral("\n请关闭正在使用数据库的其他程序, 然后点击\"是\"重试; "
                                                    "点击\"否\"程序将退出, 请稍后重新启动."),
                               QStringLiteral("数据库升级"))) {
            Db::close();
            return false;
        }
    }

    FunctionLibrary::GetDateTimeFormat();
    auto ini = FunctionLibrary::SysconfigRun();
    QList<SettingsSave::Entry> entries{
        SettingsSave::textEntry(kFormats, QStringLiteral("GPrevShortDate"), FunctionLibrary::GPrevShortDate),
        SettingsSave::textEntry(kFormats, QStringLiteral("GPrevLongDate"), FunctionLibrary::GPrevLongDate),
        SettingsSave::textEntry(kFormats, QStringLiteral("GPrevTimeFormat"), FunctionLibrary::GPrevTimeFormat),
    };
    FunctionLibrary::SetDateTimeFormat();
    if (ini->readString(kUser, QStringLiteral("StartTime"), QString()).isEmpty())
        entries << SettingsSave::textEntry(kUser, QStringLiteral("StartTime"), Clock::nowText());
    // Each key on its own, and only those that change: every write rewrites
    // the whole file and waits for the disk.
    QStringList refused;
    for (const SettingsSave::Entry &e : SettingsSave::changed(entries))
        if (!ini->writeString(e.section, e.key, e.value))
            refused << QStringLiteral("[%1] %2").arg(e.section, e.key);
    if (!refused.isEmpty())
        Dialogs::information(parent, QStringLiteral("对不起, 设置文件 Sysconfig.ini 无法写入, 以下设置未能保存: %1")
                                         .arg(refused.join(QStringLiteral(", "))));
    ini.reset();

    // Without a sound issuer id no card can be checked: end before any card
    // is touched.
    if (!loadIssuerId(parent))
        return false;

    return LoginOverride ? LoginOverride() : runLogin(parent);
}

void ICSystem::started()
{
    const QString unitName = FunctionLibrary::SysconfigRun()->readString(kBasic, QStringLiteral("UnitName"), QString());
    if (!unitName.isEmpty())
        setWindowTitle(unitName + QStringLiteral(" - ") + DesignCaption);
    setPanelText(2, Session::EmployeeName);
}

bool ICSystem::loadIssuerId(QWidget *parent)
{
    QString id;
    const ProgramFolder::IssuerIdState state = ProgramFolder::storedIssuerId(id);
    bool members = true; // when the books cannot tell, no id is made up
    try {
        members = Db::exists(QStringLiteral("select CardsName1 from CustomerInfo"));
    } catch (const Db::Error &) {
    }
    if (state != ProgramFolder::IssuerIdState::Missing || !members) {
        // the stored id, or a new installation's first one; a wrong or
        // unreadable one ends the start
        QString idError;
        Session::SDID = ProgramFolder::issuerId(&idError);
        if (Session::SDID.isEmpty())
            Dialogs::information(parent, idError);
        return !Session::SDID.isEmpty();
    }
    // Members already hold cards with the old id: a new one would make every
    // one of them foreign. The id must come back as it was.
    Dialogs::information(
        parent, QStringLiteral("设置文件 Sysconfig.ini 中没有本店的发卡标识 [BasicConfiguration] SDID, 而数据库中已有会员. "
                             "若另建发卡标识, 所有已发的会员卡都将无法使用.\n\n"
                             "请用以下任一方法恢复原发卡标识:\n"
                             "1. 把原来的 Sysconfig.ini (旧电脑上或备份中的) 复制到程序目录, 然后重新启动程序;\n"
                             "2. 在接下来的输入框中输入原发卡标识: 原 Sysconfig.ini 中 SDID 的值, 32位十六进制数字."));
    for (;;) {
        QString typed;
        if (!Dialogs::input(parent, QStringLiteral("发卡标识"), QStringLiteral("请输入原发卡标识 (32位十六进制数字):"),
                            typed)) {
            Dialogs::information(parent, QStringLiteral("未恢复发卡标识, 程序即将退出! 请把原来的 Sysconfig.ini "
                                                      "复制到程序目录后重新启动程序."));
            return false;
        }
        typed.remove(QLatin1Char(' '));
        if (!ProgramFolder::isIssuerId(typed)) {
            Dialogs::information(parent, QStringLiteral("对不起, 发卡标识必须是32位十六进制数字 (0-9, A-F), 请重新输入!"));
            continue;
        }
        if (!ProgramFolder::keepIssuerId(typed)) {
            Dialogs::information(parent, ProgramFolder::issuerIdError(ProgramFolder::IssuerIdState::Missing));
            return false;
        }
        Session::SDID = typed.toUpper();
        return true;
    }
}

bool ICSystem::runLogin(QWidget *parent)
{
    // The login fills LoginUser, DeptName, EmployeeName and status panel 2;
    // a cancel, or the third failed attempt, ends the program.
    login dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

void ICSystem::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // first opened centred on the desktop, as every window shown without
        // a place of its own (ScreenFit)
        FormShow();
    }
}

void ICSystem::FormShow()
{
    tmrshowtimeTimer(); // the clock shows at once, not after its first second
    btnLoadClick();
    btnLoadMenuClick();
    // The operation guide, when the settings ask for it, half a second after
    // the main window is shown.
    if (!FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("FormAutoClose"), QStringLiteral("operationguide"),
                                                   true)) {
        setWindowOpacity(0);
        QTimer::singleShot(500, this, [this] { OperationGuide::UmCheckFirstRun(this); });
    }
    // A cart left by a run that did not reach its close is shown, so that it
    // cannot slip unseen into the next customer's sale.
    counter->refreshCart();
}

void ICSystem::btnLoadClick()
{
    auto ini = FunctionLibrary::SysconfigRun();
    Session::IsICCard = ini->readInteger(kUser, QStringLiteral("ReadDevice"), 0) == 2;
    Session::CardUID = ini->readInteger(kUser, QStringLiteral("CardUID"), 4);
    Session::PrintName = ini->readString(QStringLiteral("Printer"), QStringLiteral("SetPrint"), QString());
    if (Session::IsICCard)
        setPanelText(10, QXKVU::OpenDvr() ? QStringLiteral("IC读写器连接成功") : QStringLiteral("IC读写器连接失败"));
    else
        setPanelText(10, QString());
    Session::ShowWindows = ini->readBool(kUser, QStringLiteral("ShowWindows"), true);
    const bool editable = ini->readBool(kUser, QStringLiteral("SpendingAmount"), true);
    for (QLineEdit *e : {edt11, edt12, edt13})
        e->setReadOnly(!editable);
    if (ini->readBool(kUser, QStringLiteral("CheckoutCounter"), false))
        showCounter(true);
    ini.reset();
    if (!grpSIT->isVisible()) {
        loadWelcomePicture();
    } else {
        counter->refreshCart();
        edtTIDORPHONE->setFocus();
    }
}

void ICSystem::btnLoadMenuClick()
{
    mainMenu->applyRights(Session::DeptName);
}

void ICSystem::act1Execute()
{
    btnLoadClick();
    Dialogs::plain(this, QStringLiteral("系统数据刷新成功!"));
}

void ICSystem::tmrshowtimeTimer()
{
    setPanelText(5, Clock::nowText());
}

void ICSystem::showCounter(bool counter)
{
    imgShow->setVisible(!counter);
    grpSIT->setVisible(counter);
    // The client area scrolls over the whole counter when it is smaller.
    central->setMinimumSize(counter ? grpSIT->size().expandedTo(grpSIT->minimumSizeHint()) : QSize(0, 0));
    if (counter)
        FormResize();
    else
        loadWelcomePicture();
}

void ICSystem::loadWelcomePicture()
{
    QPixmap picture(ProgramFolder::file(QStringLiteral("Image.jpg")));
    imgShow->setPixmap(picture); // an unreadable picture leaves the area empty
    imgShow->setGeometry(central->rect());
    imgShow->show();
}

bool ICSystem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == central && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void ICSystem::FormResize()
{
    if (imgShow->isVisible())
        imgShow->setGeometry(central->rect());
    if (!grpSIT->isVisible())
        return;
    const QRect area = central->rect();
    grpSIT->move((area.width() - grpSIT->width()) / 2, (area.height() - grpSIT->height()) / 2);
}

void ICSystem::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    auto *e = static_cast<QWindowStateChangeEvent *>(event);
    // Restored after a minimise or a maximise: back to the working size, a
    // client area of 1000 x 770 below the menu, as far as the screen has room.
    if ((e->oldState() & (Qt::WindowMaximized | Qt::WindowMinimized)) && windowState() == Qt::WindowNoState) {
        resize(1000, 770 + menuBar()->height());
        ScreenFit::fit(this);
    }
}

void ICSystem::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        FormCloseQuery();
    }
    event->accept();
}

void ICSystem::emptyCart()
{
    try {
        Db::exec(QStringLiteral("delete from ConsumerTempTable"));
    } catch (const Db::Error &) {
        // the cart is emptied again at the next close
    }
}

void ICSystem::FormCloseQuery()
{
    if (Session::IsICCard)
        QXKVU::CloseDvr();
    setWindowOpacity(0);
    emptyCart();

    auto ini = FunctionLibrary::SysconfigRun();
    // The user's own formats were never changed outside the program: reading
    // them back is all that is left to do.
    FunctionLibrary::GPrevShortDate = ini->readString(kFormats, QStringLiteral("GPrevShortDate"),
                                                      QStringLiteral("yyyy/MM/dd"));
    FunctionLibrary::GPrevLongDate = ini->readString(kFormats, QStringLiteral("GPrevLongDate"),
                                                     QStringLiteral("yyyy'年'M'月'd'日'"));
    FunctionLibrary::GPrevTimeFormat = ini->readString(kFormats, QStringLiteral("GPrevTimeFormat"),
                                                       QStringLiteral("HH:mm:ss"));

    if (ini->readBool(kBasic, QStringLiteral("AutoBackup"), true)) {
        const QString target = QDir(autoBackupFolder()).filePath(
            Clock::serial(QStringLiteral("QuillmarkIC_")) + QStringLiteral(".bak"));
        QString reason;
        if (Db::snapshot(target, &reason)) {
            TimerDlg::SetDlgAutoClose(2000, true, false);
            Dialogs::information(this, QStringLiteral("恭喜, 数据库备份成功, 系统即将退出！"));
        } else if (Db::damaged()) {
            // A copy of a damaged file would only push a sound backup out of
            // reach: the way back is a restore, which the reason tells.
            Dialogs::information(this, Db::withReason(QStringLiteral("数据库文件已损坏, 损坏的数据库不作备份, 本次未自动备份."),
                                                      reason));
        } else {
            Dialogs::information(this, Db::withReason(QStringLiteral("对不起, 数据库自动备份失败, 请手动备份！"), reason));
        }
    }
}
