/*
 * Tests the main window's start (FormCreate), a whole program run through ICProject::run, and what
 * the window does later: refresh, the reader status, the clock panel, the cart and the backup on
 * close. The fixture pins the clock and replaces the login, so each start is repeatable and needs
 * no typing. Settings, database rows and scripted dialog answers come from the ProgramTest
 * fixture's program object, and its recorded dialogs are what most tests check. Session is global
 * state that several tests read after a start, and some reset parts of it themselves. The instance
 * guard test runs without the fixture and installs its own dialog hook and program folder.
 */
#include "shell/ICProject.h"
#include "shell/ICSystem.h"
#include "shell/login.h"
#include "cards/ReaderLibrary.h"
#include "cashier/CashierCounter.h"
#include "foundation/grid/DataGrid.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/ProgramFolder.h"

#include "TestProgram.h"
#include "foundation/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLockFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Each test starts with a fixed current time and a login that always succeeds. TearDown clears the
// override so a later test that wants the real login dialog gets it.
struct MainWindowTest : ProgramTest
{
    void SetUp() override
    {
        // The expected StartTime text and the backup file name in later tests are both built from
        // this pinned time.
        Clock::setNow(QDateTime(QDate(2014, 3, 1), QTime(9, 30, 0)));
        ICSystem::LoginOverride = [] { return true; };
    }
    void TearDown() override { ICSystem::LoginOverride = nullptr; }
};

} // namespace

// FormCreate writes StartTime only on the first start but rewrites the date and time format keys
// on every start. The window title follows UnitName once it is set.
TEST_F(MainWindowTest, FirstStartTimeIsWrittenOnceAndFormatsSavedEveryStart)
{
    // Seeding a value the program would never write shows that the format keys are overwritten
    // rather than kept.
    program.setting("GetDateTimeFormat", "GPrevShortDate", "stale");
    {
        ICSystem w;
        ASSERT_TRUE(w.FormCreate());
        // With no unit name in the settings, the title is the built-in design caption.
        EXPECT_EQ(w.windowTitle(), ICSystem::DesignCaption);
    }
    EXPECT_EQ(program.setting("UserConfiguration", "StartTime"), "2014/03/01 09:30:00");
    EXPECT_NE(program.setting("GetDateTimeFormat", "GPrevShortDate"), "stale");
    EXPECT_FALSE(program.setting("GetDateTimeFormat", "GPrevTimeFormat").isEmpty());

    // With a later clock, a second start that rewrote StartTime would leave a different string, so
    // the unchanged value proves it is written once.
    Clock::setNow(QDateTime(QDate(2015, 1, 2), QTime(10, 0, 0)));
    program.setting("BasicConfiguration", "UnitName", "好运超市");
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(program.setting("UserConfiguration", "StartTime"), "2014/03/01 09:30:00");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("好运超市 - 悦卡通(悦卡连锁版)"));
    // Session::SDID mirrors the setting and holds exactly 32 characters.
    EXPECT_EQ(Session::SDID, program.setting("BasicConfiguration", "SDID"));
    EXPECT_EQ(Session::SDID.size(), 32);
}

// The program logs in before it builds its main window (the login shows
// sooner); what the login does and the window shown after it stay the same.
TEST_F(MainWindowTest, ProgramLogsInBeforeItBuildsItsMainWindow)
{
    // Without the override, run() shows the real login dialog, which the single-shot below fills
    // in.
    ICSystem::LoginOverride = nullptr;
    program.setting("BasicConfiguration", "UnitName", "好运超市");
    // With backup off, closing the window shows no dialog. ReadDevice 0 keeps the reader from
    // being opened.
    program.setting("BasicConfiguration", "AutoBackup", "0");
    program.setting("UserConfiguration", "ReadDevice", "0");
    Session::LoginUser.clear();
    Session::EmployeeName.clear();
    // run() takes its instance lock under XDG_RUNTIME_DIR, so a fresh directory keeps this run
    // from meeting another instance. The variable is restored afterwards. The directory is made
    // owner-only, as Qt's standard paths expect of a runtime directory.
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    bool loginShown = false;
    const ICSystem *windowDuringLogin = nullptr;
    // This fires once the modal login's event loop is running. Form1 still being null at that
    // moment is what proves the login comes before the main window is built.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<login *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        loginShown = true;
        windowDuringLogin = ICSystem::Form1;
        w->edt1->setText("first");
        w->edt2->setText("first");
        w->btn1->click();
    });
    QString title, operatorPanel;
    int menus = -1;
    // Polls every 10 ms until the main window exists and is visible. It reads the title, panel 2
    // and the menu count, then closes the window and quits the event loop so run() returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ICSystem *main = ICSystem::Form1;
        if (!main || !main->isVisible())
            return;
        poll.stop();
        title = main->windowTitle();
        operatorPanel = main->panelText(2);
        menus = main->mm1->actions().size();
        main->close();
        QCoreApplication::quit();
    });
    poll.start(10);
    // Blocks in the application's event loop until the poll above quits it.
    const int code = ICProject::run();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(loginShown);
    // Null here means no main window object existed while the login was up.
    EXPECT_EQ(windowDuringLogin, nullptr);
    EXPECT_EQ(Session::LoginUser, "admin");
    EXPECT_EQ(title, QStringLiteral("好运超市 - 悦卡通(悦卡连锁版)"));
    EXPECT_EQ(operatorPanel, QStringLiteral("凯途"));
    // The menu bar of the shown window carries 11 top-level actions.
    EXPECT_EQ(menus, 11);
    // Closing the main window resets the global Form1 pointer.
    EXPECT_EQ(ICSystem::Form1, nullptr);
}

// A 32-digit hex id is accepted in any case and kept upper-case in Session. Each malformed id ends
// FormCreate before the login, shows one dialog naming the key, and leaves the file as it was.
TEST_F(MainWindowTest, IssuerIdIsReadWithoutCaseAndAWrongOneEndsTheStartBeforeTheLogin)
{
    int logins = 0;
    // ++logins > 0 is always true, so the login still succeeds, but every call is counted.
    ICSystem::LoginOverride = [&logins] { return ++logins > 0; };
    program.setting("BasicConfiguration", "SDID", "0123456789abcdef0123456789ABCDEF");
    {
        ICSystem w;
        ASSERT_TRUE(w.FormCreate());
        EXPECT_EQ(Session::SDID, "0123456789ABCDEF0123456789ABCDEF");
    }
    // The cases are one digit short, one digit too many, a non-hex letter, and a space inside an
    // id of the right length.
    for (const char *wrong : {"0123456789ABCDEF0123456789ABCDE", "0123456789ABCDEF0123456789ABCDEF0",
                              "0123456789ABCDEF0123456789ABCDEG", "0123456789ABCDEF 123456789ABCDEF"}) {
        SCOPED_TRACE(wrong);
        program.setting("BasicConfiguration", "SDID", QString::fromLatin1(wrong));
        program.dialogs.clear();
        logins = 0;
        ICSystem w;
        EXPECT_FALSE(w.FormCreate());
        EXPECT_EQ(logins, 0) << "no login, so no reader and no card";
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_TRUE(program.dialogs.records()[0].text.contains("[BasicConfiguration] SDID"));
        // The bad value is reported, never corrected or replaced in the file.
        EXPECT_EQ(program.setting("BasicConfiguration", "SDID"), QString::fromLatin1(wrong)) << "kept as found";
    }
}

// When the settings file is lost but the database already holds members, no new id is made. The
// operator must type the old one back or the start ends. Only a database without members gets a
// fresh id silently.
TEST_F(MainWindowTest, LostSettingsFileWithMembersNeverMakesANewIssuerId)
{
    const QString oldId = program.setting("BasicConfiguration", "SDID");
    ASSERT_EQ(oldId.size(), 32);
    // A member row is what marks the database as in use; cards issued under the old id would not
    // match a new one.
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('305419896')"));
    int logins = 0;
    ICSystem::LoginOverride = [&logins] { return ++logins > 0; };

    // Laying the program folder out again beside the database (a rebuild, a
    // move to a new machine) puts the shipped file back but makes no id.
    QFile::remove(program.file("Sysconfig.ini"));
    // Laying out the folder restores the shipped settings file, which carries an empty SDID.
    ASSERT_TRUE(ProgramFolder::layOut(program.path(), QStringLiteral(ICSYSTEM_SHIPPED_DIR),
                                      QStringLiteral(ICSYSTEM_SCHEMA_FILE)));
    EXPECT_TRUE(QFile::exists(program.file("Sysconfig.ini")));
    // An empty string, not a missing key, is what the shipped file yields here.
    EXPECT_EQ(program.setting("BasicConfiguration", "SDID"), QString());

    // The operator gives up: the start ends before the login, no id is kept.
    program.dialogs.answer(QVariant());
    {
        ICSystem w;
        EXPECT_FALSE(w.FormCreate());
    }
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(program.setting("BasicConfiguration", "SDID"), QString());
    QStringList texts = program.dialogs.texts();
    // There are three dialogs in order: the explanation naming the key, the file and the required
    // form; the input prompt; and the exit notice.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains("[BasicConfiguration] SDID") && texts[0].contains("Sysconfig.ini")
                && texts[0].contains("32位十六进制"))
        << texts[0].toStdString();
    EXPECT_EQ(program.dialogs.records()[1].kind, Dialogs::Kind::Input);
    EXPECT_TRUE(texts[2].contains("程序即将退出"));

    // The prompt checks what is typed; the old id, in either case, goes back.
    program.dialogs.clear();
    // The scripted answers are too short, 31 good digits plus a non-hex letter, and the old id in
    // lower case. The first two are refused with the same message, and the third is taken.
    for (const QString &typed : {QStringLiteral("12345"), oldId.left(31) + QLatin1Char('G'), oldId.toLower()})
        program.dialogs.answer(typed);
    {
        ICSystem w;
        EXPECT_TRUE(w.FormCreate());
    }
    // The login runs once, only after a valid id was given.
    EXPECT_EQ(logins, 1);
    texts = program.dialogs.texts();
    // One rejection message appears for each of the two bad answers.
    EXPECT_EQ(texts.count(QStringLiteral("对不起, 发卡标识必须是32位十六进制数字 (0-9, A-F), 请重新输入!")), 2);
    EXPECT_EQ(Session::SDID, oldId);
    EXPECT_EQ(program.setting("BasicConfiguration", "SDID"), oldId);

    // Without members a new installation makes its id without a word.
    Db::exec(QStringLiteral("delete from CustomerInfo"));
    QFile::remove(program.file("Sysconfig.ini"));
    program.dialogs.clear();
    {
        ICSystem w;
        EXPECT_TRUE(w.FormCreate());
    }
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(Session::SDID.size(), 32);
    // A freshly generated id differs from the one it replaced.
    EXPECT_NE(Session::SDID, oldId);
    EXPECT_EQ(program.setting("BasicConfiguration", "SDID"), Session::SDID);
}

// A settings file with 512 NUL bytes appended stops the start before the login. The last dialog
// reports it unreadable, and the file is left byte for byte as damaged.
TEST_F(MainWindowTest, DamagedSettingsFileEndsTheStartAndIsLeftAsItWas)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('305419896')"));
    QFile file(program.file("Sysconfig.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll() + QByteArray(512, '\0');
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    int logins = 0;
    ICSystem::LoginOverride = [&logins] { return ++logins > 0; };
    {
        ICSystem w;
        EXPECT_FALSE(w.FormCreate());
    }
    EXPECT_EQ(logins, 0);
    ASSERT_FALSE(program.dialogs.texts().isEmpty());
    EXPECT_TRUE(program.dialogs.texts().last().contains("已损坏或无法读取"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

// A directory in the settings file's place makes every read and write fail. Each of two starts
// gives exactly two dialogs: one listing the format and StartTime keys, then one for SDID. The
// repeat shows that nothing was created between starts.
TEST_F(MainWindowTest, SettingsFileThatCannotBeWrittenIsReportedAndWithoutAnIdTheStartEnds)
{
    // A folder in the settings file's place: nothing can be read or written.
    QFile::remove(program.file("Sysconfig.ini"));
    ASSERT_TRUE(QDir(program.path()).mkdir("Sysconfig.ini"));
    int logins = 0;
    ICSystem::LoginOverride = [&logins] { return ++logins > 0; };
    for (int start = 0; start < 2; ++start) {
        program.dialogs.clear();
        ICSystem w;
        EXPECT_FALSE(w.FormCreate());
        const QStringList texts = program.dialogs.texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].contains("[GetDateTimeFormat] GPrevShortDate"));
        EXPECT_TRUE(texts[0].contains("[UserConfiguration] StartTime"));
        EXPECT_TRUE(texts[1].contains("[BasicConfiguration] SDID"));
    }
    EXPECT_EQ(logins, 0);
}

// The window opens centred on the available desktop. Coming back from maximised or minimised
// always gives 1000 pixels wide and a 770 pixel client area below the menu, whatever size it had
// before.
TEST_F(MainWindowTest, OpensCentredAndRestoresToTheWorkingSize)
{
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    w.show();
    const QRect desktop = w.screen()->availableGeometry();
    // A tolerance of 2 pixels allows for rounding when a width or height difference is odd.
    EXPECT_LE((w.frameGeometry().center() - desktop.center()).manhattanLength(), 2);
    for (Qt::WindowState from : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        // The 640 x 480 resize before each state change shows that restoring does not keep the
        // last manual size.
        w.resize(640, 480);
        w.setWindowState(from);
        w.setWindowState(Qt::WindowNoState);
        EXPECT_EQ(w.width(), 1000) << from;
        EXPECT_GT(w.menuBar()->height(), 0);
        EXPECT_EQ(w.height() - w.menuBar()->height(), 770) << from << ": the client area below the menu";
    }
}

// The installed Qt translation gives the standard buttons Chinese labels.
TEST_F(MainWindowTest, StandardButtonsReadInChinese)
{
    QTranslator *translator = ICProject::installQtTranslations();
    // A null translator means Qt's translation files were not found on the machine.
    ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are installed";
    QMessageBox box(QMessageBox::Information, "信息", "x", QMessageBox::Ok | QMessageBox::Cancel);
    QMessageBox question(QMessageBox::Information, "提示", "x", QMessageBox::Yes | QMessageBox::No);
    const QStringList texts = {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
                               question.button(QMessageBox::Yes)->text(), question.button(QMessageBox::No)->text()};
    // The translator is removed and deleted only after reading the labels, so later tests see
    // untranslated buttons.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QStringList plain;
    for (const QString &t : texts)
        plain << QString(t).remove('&').section('(', 0, 0);
    EXPECT_EQ(plain, QStringList({"确定", "取消", "是", "否"}));
}

// setChineseLocale sets the default locale to zh_CN even when the machine default is English (US).
// A QLocale built afterwards reads the new default, and the old one is restored before the check.
TEST_F(MainWindowTest, TheProgramSpeaksChineseWhateverTheMachineLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ICProject::setChineseLocale();
    const QLocale own;
    QLocale::setDefault(before);
    EXPECT_EQ(own.name(), "zh_CN");
}

// A login that returns false makes FormCreate fail.
TEST_F(MainWindowTest, CancelledLoginEndsTheStart)
{
    ICSystem::LoginOverride = [] { return false; };
    ICSystem w;
    EXPECT_FALSE(w.FormCreate());
}

// A database that is missing or not a database ends the start with one dialog. The first line is
// fixed, the second gives the reason with the native path, and the zero countdown waits for the
// operator. No settings file is written.
TEST_F(MainWindowTest, DatabaseThatCannotBeOpenedEndsTheProgramWritingNothing)
{
    Db::close();
    const QString db = program.file("DataBase/SoftBase.db");
    QFile::remove(program.file("Sysconfig.ini"));
    const QString shown = QDir::toNativeSeparators(db);
    const struct
    {
        QByteArray content;
        // Expected text of the dialog's second line, after the fixed first line.
        QString reason; // under the first line
    } cases[] = {{QByteArray(), "原因: 找不到数据库文件: " + shown},
                 {QByteArray("not a database"), "原因: 数据库文件已损坏: " + shown}};
    for (const auto &[content, reason] : cases) {
        QFile::remove(db);
        // Empty content means no file at all, the missing-file case.
        if (!content.isEmpty()) {
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        program.dialogs.clear();
        ICSystem w;
        EXPECT_FALSE(w.FormCreate());
        ASSERT_EQ(program.dialogs.records().size(), 1);
        const QStringList lines = program.dialogs.records()[0].text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QStringLiteral("数据库连接失败, 程序即将退出!"));
        EXPECT_EQ(lines.value(1), reason);
        EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("信息"));
        EXPECT_EQ(program.dialogs.records()[0].countdownMs, 0);
        EXPECT_FALSE(QFile::exists(program.file("Sysconfig.ini")));
    }
    // The junk file staying at or under 100 bytes shows no schema was written into it.
    EXPECT_FALSE(QFileInfo(db).size() > 100); // the garbage file was not turned into a database
}

// ReadDevice values of 0, 1, anything unknown or empty all leave no IC card in use, and they clear
// a stale status panel 10. The second half checks that btnLoadClick copies the card, printer and
// window settings into Session.
TEST_F(MainWindowTest, ReaderSettingDecidesTheReaderState)
{
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    for (const char *value : {"0", "1", "x", ""}) {
        program.setting("UserConfiguration", "ReadDevice", QString::fromLatin1(value));
        // Putting text in the panel first proves the reload clears it rather than leaving it
        // untouched.
        w.setPanelText(10, "old");
        w.btnLoadClick();
        EXPECT_FALSE(Session::IsICCard) << value;
        EXPECT_EQ(w.panelText(10), "") << value;
    }
    program.setting("UserConfiguration", "CardUID", "2");
    program.setting("Printer", "SetPrint", "Receipt58");
    program.setting("UserConfiguration", "ShowWindows", "0");
    program.setting("UserConfiguration", "SpendingAmount", "0");
    w.btnLoadClick();
    EXPECT_EQ(Session::CardUID, 2);
    EXPECT_EQ(Session::PrintName, "Receipt58");
    EXPECT_FALSE(Session::ShowWindows);
    EXPECT_TRUE(w.edt11->isReadOnly());
    EXPECT_TRUE(w.edt13->isReadOnly());
}

// Panel 10 says when the reader's service goes away and when it is back,
// from the main window's own look every few seconds.
TEST_F(MainWindowTest, StatusBarSaysWhenTheReaderServiceIsGoneAndWhenItIsBack)
{
    // The driver opens successfully and fails every card operation. Its service answer is read
    // through a pointer, so the test can flip it between timer ticks.
    struct Reader : ReaderDriver
    {
        bool *answers;
        explicit Reader(bool *flag) : answers(flag) {}
        bool open(int, int) override { return true; }
        void close() override {}
        bool card(QByteArray &) override { return false; }
        bool authenticate(int) override { return false; }
        bool read(int, QByteArray &) override { return false; }
        bool write(int, const QByteArray &) override { return false; }
        bool initValue(int, qint32) override { return false; }
        bool readValue(int, qint32 &) override { return false; }
        bool increment(int, qint32) override { return false; }
        bool decrement(int, qint32) override { return false; }
        void beep() override {}
        bool serviceAnswers() override { return *answers; }
    };
    bool answers = true;
    // The driver is process-wide, so it is removed at the end of the test.
    ReaderLibrary::setDriver(std::make_unique<Reader>(&answers));
    // The value 2 takes the reader path, which opens the driver and reports a connection in panel
    // 10.
    program.setting("UserConfiguration", "ReadDevice", "2");
    {
        ICSystem w;
        ASSERT_TRUE(w.FormCreate());
        w.btnLoadClick();
        ASSERT_EQ(w.panelText(10), QStringLiteral("IC读写器连接成功"));
        // Emitting timeout directly runs the reader check synchronously, without waiting for the
        // real interval.
        const auto tick = [&w] { QMetaObject::invokeMethod(w.tmrReader, "timeout", Qt::DirectConnection); };
        tick();
        EXPECT_EQ(w.panelText(10), QStringLiteral("IC读写器连接成功")) << "nothing changed";
        answers = false;
        tick();
        EXPECT_EQ(w.panelText(10), QStringLiteral("IC读写器服务已断开"));
        // A second failed check keeps the lost message rather than repeating or changing it.
        tick();
        EXPECT_EQ(w.panelText(10), QStringLiteral("IC读写器服务已断开"));
        answers = true;
        tick();
        EXPECT_EQ(w.panelText(10), QStringLiteral("IC读写器服务已恢复"));
        // After recovery the check keeps running, at least a second apart.
        EXPECT_GE(w.tmrReader->interval(), 1000);
        EXPECT_TRUE(w.tmrReader->isActive());
        // Session is global; leaving IsICCard set would leak into later tests.
        Session::IsICCard = false;
    }
    ReaderLibrary::setDriver(nullptr);
}

// The refresh action rereads settings into Session and confirms with a message box under the
// program caption.
TEST_F(MainWindowTest, RefreshReloadsAndSaysSo)
{
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    program.setting("Printer", "SetPrint", "Front");
    w.act1->trigger();
    EXPECT_EQ(Session::PrintName, "Front");
    ASSERT_FALSE(program.dialogs.records().isEmpty());
    EXPECT_EQ(program.dialogs.records().last().text, QStringLiteral("系统数据刷新成功!"));
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("悦卡通-悦卡连锁版"));
}

// In counter mode, cart lines left in ConsumerTempTable appear in the grid when FormCreate opens
// the database. The refresh action reloads them: with one item each, 2.5 + 4 gives the 6.5 total
// in edt11.
TEST_F(MainWindowTest, CartLeftByAnEarlierRunIsShownAndReloadedByF5)
{
    program.setting("UserConfiguration", "CheckoutCounter", "1");
    const auto line = [](const char *code, const char *price) {
        Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values(?,'A',1,?)"),
                 {QLatin1String(code), QLatin1String(price)});
    };
    ICSystem w;
    // the lines a crashed run left, found when the database opens
    line("P1", "2.5");
    ASSERT_TRUE(w.FormCreate());
    w.show();
    EXPECT_EQ(w.counter->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.edt11->text(), "2.5");
    line("P2", "4");
    w.act1->trigger();
    EXPECT_EQ(w.counter->DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w.edt11->text(), "6.5");
    w.close();
}

// Panel 5 shows the pinned clock in the same format as StartTime. Panels 1 and 4 hold fixed
// labels.
TEST_F(MainWindowTest, ClockPanelShowsNow)
{
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    w.tmrshowtimeTimer();
    EXPECT_EQ(w.panelText(5), "2014/03/01 09:30:00");
    EXPECT_EQ(w.panelText(1), QStringLiteral("操作员"));
    EXPECT_EQ(w.panelText(4), QStringLiteral("当前时间"));
}

// Closing empties the cart and writes a backup named from the pinned time. It is a database that
// opens and holds all 3 members and the one admin row. A success message shows with a two-second
// countdown.
TEST_F(MainWindowTest, CloseBacksUpAConsistentCopyAndEmptiesTheCart)
{
    Db::exec("insert into ConsumerTempTable (ProCode, ProName, Qs, UnitPrice) values (?, ?, ?, ?)",
             {"P1", "可乐", "2", "3.5"});
    for (int i = 0; i < 3; ++i)
        Db::exec("insert into CustomerInfo (CardsName1, CName1, Balance) values (?, ?, ?)",
                 {QString::number(i), QStringLiteral("会员%1").arg(i), "12.5"});
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    w.close();
    EXPECT_EQ(Db::scalar("select count(*) from ConsumerTempTable").toInt(), 0);

    const QString backup = program.file("Backup/QuillmarkIC_20140301093000.bak");
    ASSERT_TRUE(QFile::exists(backup));
    ASSERT_TRUE(program.dialogs.shown(QStringLiteral("恭喜, 数据库备份成功, 系统即将退出！")));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 2000);
    {
        // A separately named connection leaves the program's own Db connection untouched.
        QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "backupcheck");
        copy.setDatabaseName(backup);
        ASSERT_TRUE(copy.open());
        QSqlQuery q(copy);
        ASSERT_TRUE(q.exec("select count(*) from CustomerInfo") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        ASSERT_TRUE(q.exec("select count(*) from AdminInfo") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        copy.close();
    }
    // Qt requires every handle to a connection to be gone before removeDatabase, which the block
    // above guarantees.
    QSqlDatabase::removeDatabase("backupcheck");
    EXPECT_TRUE(Db::isSystemDatabase(backup));
    // no temporary file is left beside it
    EXPECT_EQ(QDir(program.file("Backup")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A backup folder that does not exist is reported with its native path, waits for the operator,
// and is not created. With AutoBackup at 0, closing shows nothing.
TEST_F(MainWindowTest, BackupFolderMissingOrSwitchedOff)
{
    program.setting("BasicConfiguration", "AutoBackupPath", program.file("NoSuchFolder"));
    {
        ICSystem w;
        ASSERT_TRUE(w.FormCreate());
        w.close();
    }
    ASSERT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 数据库自动备份失败, 请手动备份！\n原因: 备份文件夹不存在: ")
                                      + QDir::toNativeSeparators(program.file("NoSuchFolder"))));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 0);
    EXPECT_FALSE(QDir(program.file("NoSuchFolder")).exists());

    program.dialogs.clear();
    program.setting("BasicConfiguration", "AutoBackup", "0");
    ICSystem w;
    ASSERT_TRUE(w.FormCreate());
    w.close();
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

// Runs without the fixture. acquireInstanceGuard returns an owning handle that is false when
// another holder has the lock. run() in that state shows one notice, returns 0 and does not touch
// the program folder.
TEST(InstanceGuard, SecondStartSaysSoAndTouchesNothing)
{
    QTemporaryDir runtime;
    QTemporaryDir folder;
    auto first = ICProject::acquireInstanceGuard(runtime.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(ICProject::acquireInstanceGuard(runtime.path()));

    ScriptedDialogs dialogs;
    // Without the fixture, a scripted hook records the dialogs; it is removed before the checks.
    Dialogs::setHook(&dialogs);
    ProgramFolder::setPath(folder.path());
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int code = ICProject::run();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    ProgramFolder::setPath(QString());
    Dialogs::setHook(nullptr);

    EXPECT_EQ(code, 0);
    ASSERT_EQ(dialogs.records().size(), 1);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("悦卡通-悦卡连锁版已经运行！"));
    EXPECT_EQ(dialogs.records()[0].caption, QStringLiteral("提示"));
    // An empty folder shows the second start stopped before laying out any files.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // Releasing the first handle frees the lock, so the next acquire succeeds.
    first.reset();
    EXPECT_TRUE(ICProject::acquireInstanceGuard(runtime.path()));
}
