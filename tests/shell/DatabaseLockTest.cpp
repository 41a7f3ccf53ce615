#include "DatabaseLock.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/DesktopShell.h"
#include "foundation/Session.h"
#include "shell/ICProject.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Answers every question Yes and every prompt with a text, so that each
// button goes as far as the database; pickers are cancelled.
class YesToEverything : public Dialogs::Hook
{
public:
    bool handle(const Dialogs::Record &record, QVariant &answer) override
    {
        records.append(record);
        if (record.kind == Dialogs::Kind::Question)
            answer = true;
        else if (record.kind == Dialogs::Kind::Input)
            answer = QStringLiteral("1");
        return true;
    }
    QList<Dialogs::Record> records;
};

class DatabaseLockTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2014, 3, 1), QTime(9, 30, 0)));
        ICSystem::LoginOverride = [] { return true; };
        Session::LoginUser = QStringLiteral("admin");
        Session::DeptName = QStringLiteral("超级用户");
        DesktopShell::setOpener([](const QUrl &) { return true; });
        Dialogs::setHook(&hook);
        // something in the tables the windows list and change
        Db::exec("insert into Suppliers(SupplierCode,VendorName,Contacts) values('S1','供应商甲','张三')");
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price,"
                 "MemberPrice) values('P000000000001','可乐','690','全部类别','10','瓶','2','3','2.5')");
        for (const char *table : {"CommodityWarehousing", "CommodityOutOfLibrary"})
            Db::exec(QStringLiteral("insert into %1(RKCode,RKMode,RKTate,Notes,Audit,Buyers,PurchaseMoney) "
                                    "values('X1','采购入库','2014/03/01','','未审核','admin','0')")
                         .arg(QLatin1String(table)));
        Db::exec("insert into CommodityWarehousingList(RKCode,ProCode,ProName,ProType,Inventory,MeasurementUnit,Cost,"
                 "VendorName,ProductionDate) values('X1','P000000000001','可乐','全部类别','5','瓶','2','供应商甲',"
                 "'2014/03/01')");
        Db::exec("insert into CustomerReturn(THCode,MCode,CName,RefundAmount,THdate,THDateTimt,Audit,Operator,Notes) "
                 "values('TH1','','','0','2014/03/01','2014/03/01 09:00:00','未审核','admin','')");
        Db::exec("insert into CustomerInfo(CardsName1,CName1,CardsType1,Balance) values('1001','会员','储值卡','10')");
        Db::exec("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values('P000000000001','可乐','1','3')");
    }
    void TearDown() override
    {
        Dialogs::setHook(&program.dialogs);
        DesktopShell::setOpener({});
        ICSystem::LoginOverride = nullptr;
    }

    // Opens the item's window through the menu, as a click would, and presses
    // every button of it, each once (the window is opened again when a button
    // closed it). Windows a button opens on top are closed again.
    void pressEveryButton(QAction *item)
    {
        QSet<QString> pressed;
        for (int opening = 0; opening < 12; ++opening) {
            QPointer<QWidget> tested;
            bool driven = false;
            bool closedByButton = false;
            // a timer is not run again while its own handler runs: one drives
            // the window, the other closes what its buttons open
            QTimer driver, closer;
            driver.setInterval(5);
            closer.setInterval(5);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                QWidget *top = QApplication::activeModalWidget();
                if (top && tested && top != tested)
                    shut(top);
            });
            QObject::connect(&driver, &QTimer::timeout, [&] {
                QWidget *top = QApplication::activeModalWidget();
                if (!top || driven)
                    return;
                driven = true;
                tested = top;
                for (QAbstractButton *button : tested->findChildren<QAbstractButton *>()) {
                    if (!tested || !tested->isVisible())
                        break;
                    const QString key = button->objectName() + button->text();
                    if (pressed.contains(key) || !button->isVisible() || !button->isEnabled())
                        continue;
                    pressed.insert(key);
                    QTest::mouseClick(button, Qt::LeftButton);
                }
                if (tested && tested->isVisible())
                    shut(tested);
                else
                    closedByButton = true;
            });
            driver.start();
            closer.start();
            // the menu's click arrives as an event, as the operator's does
            QTimer::singleShot(0, item, &QAction::trigger);
            QTest::qWait(20);
            driver.stop();
            closer.stop();
            if (!driven || !closedByButton)
                break;
        }
    }

    static void shut(QWidget *window)
    {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
        if (window->isVisible())
            window->hide();
    }

    YesToEverything hook;
};

} // namespace

TEST_F(DatabaseLockTest, EveryMenuWindowUnderAnotherProgramsLockKeepsTheProgramRunningAndWritesNothing)
{
    ICSystem window;
    ASSERT_TRUE(window.FormCreate());
    window.show();
    QApplication::processEvents();
    const QString before = DatabaseLock::dump();

    // Every item of the menu that opens a window or works on the database;
    // leaving and the help file are not among them.
    const QStringList skipped = {QStringLiteral("N68"), QStringLiteral("N12")};
    // Every failure told says why, in the program's sentence: a refused write
    // as the window's failure text with the reason on a line of its own, a
    // refused read (a query, a reading) with the sentence after it.
    const QString sentence = QStringLiteral("另一程序正在使用数据库, 请稍后再试.");
    const auto saysWhy = [&](const QString &text) {
        const bool read = text.contains(QStringLiteral("查询失败")) || text.contains(QStringLiteral("读取"));
        return !text.contains(QStringLiteral("失败")) || text.contains(QStringLiteral("\n原因: ") + sentence)
               || (read && text.endsWith(sentence));
    };
    QStringList unexplained;
    // The other program holds the writes (the database's reads go on), or
    // everything (a database in the rollback journal, where reads stop too).
    for (const DatabaseLock::Kind kind : {DatabaseLock::Writes, DatabaseLock::All}) {
        SCOPED_TRACE(kind == DatabaseLock::All ? "everything locked" : "writes locked");
        DatabaseLock lock(kind);
        ASSERT_TRUE(lock.held());
        ASSERT_THROW(Db::exec("delete from ConsumerTempTable"), Db::Error);
        int items = 0;
        for (QAction *item : window.mm1->findChildren<QAction *>()) {
            if (item->objectName().isEmpty() || item->menu() || skipped.contains(item->objectName()))
                continue;
            SCOPED_TRACE(item->objectName().toStdString() + " " + item->text().toStdString());
            ++items;
            const qsizetype seen = hook.records.size();
            pressEveryButton(item);
            // each window tells its own failures: none is left to the guard
            for (qsizetype i = seen; i < hook.records.size(); ++i) {
                EXPECT_NE(hook.records[i].text, ICProject::failureText(sentence));
                if (!saysWhy(hook.records[i].text))
                    unexplained << item->objectName() + QStringLiteral(": ") + hook.records[i].text;
            }
            ASSERT_TRUE(window.isVisible());
            ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        EXPECT_GT(items, 70);
        lock.release();
        EXPECT_EQ(DatabaseLock::dump(), before);
    }
    unexplained.removeDuplicates();
    EXPECT_TRUE(unexplained.isEmpty()) << "failures told without the reason:\n"
                                       << unexplained.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DatabaseLockTest, AFailureAHandlerLetsOutIsToldAndTheCloseStillEmptiesTheCartAndBacksUp)
{
    ICSystem window;
    ASSERT_TRUE(window.FormCreate());
    window.show();
    QApplication::processEvents();
    {
        DatabaseLock lock;
        ASSERT_TRUE(lock.held());
        QTimer::singleShot(0, [] { Db::exec("delete from ConsumerTempTable"); });
        QTimer::singleShot(0, [] { throw std::runtime_error("disk full"); });
        QTest::qWait(20);
        QTimer::singleShot(0, [] { throw 42; });
        QTest::qWait(20);
    }
    QStringList told;
    for (const Dialogs::Record &record : hook.records)
        told << record.text;
    // failures one after another are told once, until that box is closed
    EXPECT_EQ(told, QStringList({ICProject::failureText("另一程序正在使用数据库, 请稍后再试."), ICProject::failureText(QString())}));
    EXPECT_EQ(told.first(), "对不起, 操作失败!\n原因: 另一程序正在使用数据库, 请稍后再试.");
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(Db::scalar("select count(*) from ConsumerTempTable").toInt(), 1);

    window.close();
    EXPECT_EQ(Db::scalar("select count(*) from ConsumerTempTable").toInt(), 0);
    EXPECT_TRUE(QFile::exists(program.file("Backup/QuillmarkIC_20140301093000.bak")));
    EXPECT_EQ(hook.records.last().text, "恭喜, 数据库备份成功, 系统即将退出！");
}

// An older database opened while another program writes for longer than the
// busy time-out: the record of card changes cannot be created yet. The start
// says so before the login and waits for the operator: tried again once the
// other program is done, the table is there; told no, the program ends.
TEST_F(DatabaseLockTest, AStartThatCannotCreateTheRecordOfCardChangesSaysSoAndWaits)
{
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    for (const bool tryAgain : {true, false}) {
        SCOPED_TRACE(tryAgain ? "tried again" : "ended");
        ASSERT_TRUE(Db::open(file));
        Db::exec(QStringLiteral("drop table if exists PendingCardChange"));
        Db::close();
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("OtherWriter"));
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(q.exec(QStringLiteral("update AdminInfo set UserName=UserName")));

        class Operator : public Dialogs::Hook
        {
        public:
            bool handle(const Dialogs::Record &record, QVariant &answer) override
            {
                records.append(record);
                if (record.kind == Dialogs::Kind::Question) {
                    if (otherDone)
                        otherDone();
                    answer = yes;
                }
                return true;
            }
            QList<Dialogs::Record> records;
            std::function<void()> otherDone;
            bool yes = true;
        } answers;
        answers.yes = tryAgain;
        answers.otherDone = [&] {
            QSqlQuery end(other);
            end.exec(QStringLiteral("ROLLBACK"));
        };
        Dialogs::setHook(&answers);
        bool loggedIn = false;
        ICSystem::LoginOverride = [&] { return loggedIn = true; };
        QElapsedTimer clock;
        clock.start();
        const bool started = ICSystem::startUp(nullptr);
        EXPECT_GE(clock.elapsed(), Db::BusyTimeoutMs - 100) << "the program's own busy time-out was waited out";
        Dialogs::setHook(&hook);
        q.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("OtherWriter"));

        ASSERT_EQ(answers.records.size(), 1);
        EXPECT_EQ(answers.records.first().kind, Dialogs::Kind::Question);
        EXPECT_TRUE(answers.records.first().text.contains(QStringLiteral("原因: 另一程序正在使用数据库, 请稍后再试.")))
            << answers.records.first().text.toStdString();
        EXPECT_EQ(started, tryAgain);
        EXPECT_EQ(loggedIn, tryAgain) << "no login before the table is there";
        EXPECT_EQ(Db::isOpen(), tryAgain);
        if (tryAgain) {
            EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from PendingCardChange")).toInt(), 0);
            Db::close();
        }
    }
    ASSERT_TRUE(Db::open(file));
}
