// The schema's indexes that an existing database lacks are made when the
// program opens it; tables and rows stay as they are.

#include "TestProgram.h"
#include "foundation/Database.h"
#include "foundation/IndexBuild.h"
#include "foundation/IndexBuildWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <optional>

namespace {

// Reads the schema file and collects the name of each `CREATE INDEX IF NOT EXISTS <name> ON`
// statement. It sorts the names so they line up with queries ordered by name. If the file cannot
// be opened, it returns an empty list.
QStringList schemaIndexNames()
{
    QFile file(QStringLiteral(ICSYSTEM_SCHEMA_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // MultilineOption makes `^` match at the start of every line, so only statements that begin a
    // line are counted. The expression is static, so it is compiled once.
    static const QRegularExpression index(QStringLiteral("^CREATE INDEX IF NOT EXISTS (\\w+) ON "),
                                          QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = index.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
        names << it.next().captured(1);
    names.sort();
    return names;
}

// Runs the statement on the program's own connection and gathers the first column of every row as
// text.
QStringList column(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Db::exec(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Runs statements on the file through a connection of its own, as another
// (older) program would have left the database.
void onFile(const QString &file, const QStringList &statements)
{
    const QString name = QStringLiteral("older");
    {
        // The inner block destroys `db` and `q` before removeDatabase runs. Removing a Qt
        // connection that is still referenced leaves it in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The `sql is not null` condition leaves out the indexes SQLite makes on its own for UNIQUE and
// PRIMARY KEY constraints, because those have no SQL text. Ordering by name lets the result be
// compared directly with the sorted list from schemaIndexNames.
const QString IndexNames = QStringLiteral("select name from sqlite_master where type='index' and sql is not null "
                                          "order by name");

// The program's database without the schema's indexes, closed.
QString olderDatabase(const TestProgram &program)
{
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    // The program's connection is closed first, so the separate connection can drop the indexes
    // without competing for the file.
    Db::close();
    QStringList drops;
    for (const QString &name : schemaIndexNames())
        drops << QStringLiteral("drop index ") + name;
    onFile(file, drops);
    return file;
}

// Returns nullptr when no IndexBuild window is showing. A test uses this after Db::open returns to
// tell that the window has gone.
QWidget *buildWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("IndexBuild") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

TEST_F(ProgramTest, OpeningCreatesTheMissingIndexes)
{
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    const QStringList wanted = schemaIndexNames();
    // If the schema file were unread or unparsed, `wanted` would be empty, and the index checks
    // below would pass without testing anything.
    ASSERT_GT(wanted.size(), 40);
    const QString indexes = QStringLiteral("select name from sqlite_master where type='index' and sql is not null "
                                           "order by name");
    EXPECT_EQ(column(indexes), wanted) << "a new database has exactly the schema's indexes";

    // This row is written before the indexes are dropped. The checks after reopening use it to
    // show that rows survive the build.
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,PaidMoney,QueryDate) values('CP1','77','9.5',"
                            "'2024/01/02')"));
    // Each entry joins a table's name with its CREATE statement, so any change to a table's
    // definition alters the list.
    const QString tables = QStringLiteral("select name || sql from sqlite_master where type='table' order by name");
    const QStringList tablesBefore = column(tables);
    Db::close();

    // A database of an older program: none of today's indexes, and an index
    // that is not the program's.
    QStringList drops;
    for (const QString &name : wanted)
        drops << QStringLiteral("drop index ") + name;
    // ShopOwn is not a schema index. Keeping it in `expected` shows that opening adds missing
    // indexes and drops none.
    onFile(file, drops + QStringList{QStringLiteral("create index ShopOwn on Deposit(Operator)")});

    ASSERT_TRUE(Db::open(file));
    QStringList expected = wanted;
    expected << QStringLiteral("ShopOwn");
    expected.sort();
    EXPECT_EQ(column(indexes), expected);
    EXPECT_EQ(column(tables), tablesBefore);
    // The columns join as "CP1" + "77" + "9.5" + "2024/01/02".
    EXPECT_EQ(column(QStringLiteral("select SerialNO || MemberCode || PaidMoney || QueryDate from ConsumerRecord")),
              QStringList{QStringLiteral("CP1779.52024/01/02")});

    // Opening again changes nothing.
    Db::close();
    ASSERT_TRUE(Db::open(file));
    EXPECT_EQ(column(indexes), expected);
}

TEST_F(ProgramTest, AWindowSaysWhatIsDoneWhileTheIndexesAreBuilt)
{
    const QString file = olderDatabase(program);
    // Another program writing holds the build up for a moment, with its window up.
    const QString name = QStringLiteral("writer");
    QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    writer.setDatabaseName(file);
    ASSERT_TRUE(writer.open());
    QSqlQuery lock(writer);
    // The update inside BEGIN IMMEDIATE keeps this connection holding the write lock. Building an
    // index needs that lock, so the build waits on it.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(lock.exec(QStringLiteral("update AdminInfo set UserName=UserName")));

    struct Seen
    {
        QString title, work, step;
        int progress;
        bool modal;
    };
    // `seen` stays empty until the window is found. Each timer tick then overwrites it with the
    // window's latest state.
    std::optional<Seen> seen;
    // The window is looked at until it tells the step the build waits in (it
    // refreshes beside the build), and the other program lets go then: well
    // within the build's own busy time-out.
    QElapsedTimer held;
    held.start();
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QWidget *w = buildWindow())
            seen = Seen{w->windowTitle(), w->findChild<QLabel *>(QStringLiteral("lblWork"))->text(),
                        w->findChild<QLabel *>(QStringLiteral("lblStep"))->text(),
                        w->findChild<QProgressBar *>(QStringLiteral("pbWork"))->value(), w->isModal()};
        // The lock is released once the window names the first index. As a fallback, it is
        // released one second before the build's busy time-out, so the build is never refused
        // either way.
        if ((seen && seen->step.startsWith(QStringLiteral("第 1 个索引")))
            || held.elapsed() > Db::BusyTimeoutMs - 1000) {
            look.stop();
            lock.exec(QStringLiteral("ROLLBACK"));
        }
    });
    look.start();
    const int delay = IndexBuildWindow::DelayMs;
    // A zero delay makes the window show at once. The old value is put back afterwards so other
    // tests keep their delay.
    IndexBuildWindow::DelayMs = 0;
    const bool opened = Db::open(file);
    IndexBuildWindow::DelayMs = delay;
    look.stop();
    lock.finish();
    writer.close();
    // Dropping this last handle lets removeDatabase remove the connection without it still being
    // in use.
    writer = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);

    ASSERT_TRUE(opened);
    ASSERT_TRUE(seen) << "the window was up while the build waited";
    EXPECT_EQ(seen->title, Dialogs::applicationTitle() + QStringLiteral(" - 正在建立索引"));
    EXPECT_TRUE(seen->work.startsWith(QStringLiteral("正在为数据库建立索引"))) << seen->work.toStdString();
    EXPECT_EQ(seen->step, QStringLiteral("第 1 个索引, 共 %1 个").arg(schemaIndexNames().size()));
    // No index is finished while the build waits, so the bar stays at 0.
    EXPECT_EQ(seen->progress, 0);
    EXPECT_TRUE(seen->modal);
    EXPECT_EQ(buildWindow(), nullptr) << "gone once the indexes are made";
    EXPECT_EQ(column(IndexNames), schemaIndexNames());
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(ProgramTest, TooLittleDiskSpaceForTheIndexesIsSaidBeforeAnyIsBuilt)
{
    const QString file = olderDatabase(program);
    QStringList asked;
    // The replacement reports 0 free bytes and records each folder asked about. The saved function
    // is restored right after opening.
    const auto free = IndexBuild::freeSpace;
    IndexBuild::freeSpace = [&asked](const QString &folder) {
        asked << folder;
        return qint64(0);
    };
    const bool opened = Db::open(file);
    IndexBuild::freeSpace = free;

    ASSERT_TRUE(opened) << "the program goes on without the indexes";
    // The list is empty because the space check comes before any index is built.
    EXPECT_EQ(column(IndexNames), QStringList());
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), folder);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    const QString text = program.dialogs.records().first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("磁盘空间不足, 无法为数据库建立索引.\n需要约 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" MB 可用空间 (%1), 现只有 0 MB.").arg(folder))) << text.toStdString();

    // With the room there, the next start builds them.
    Db::close();
    // With the real freeSpace back, the build goes ahead. The dialog count stays 1 because a
    // successful build adds no dialog.
    ASSERT_TRUE(Db::open(file));
    EXPECT_EQ(column(IndexNames), schemaIndexNames());
    EXPECT_EQ(program.dialogs.records().size(), 1);
}

TEST(IndexBuildText, NeededRoundsUpAndFreeDown)
{
    // A MB here is 1048576 bytes. The need of 3 MB + 1 byte rounds up to 4 MB, and the free 2 MB −
    // 1 byte rounds down to 1 MB.
    EXPECT_EQ(IndexBuild::noSpaceText(QStringLiteral("/shop/DataBase"), 3 * 1048576 + 1, 2 * 1048576 - 1),
              QStringLiteral("磁盘空间不足, 无法为数据库建立索引.\n需要约 4 MB 可用空间 (/shop/DataBase), 现只有 1 MB.\n"
                             "程序照常运行, 只是查询较慢. 请腾出磁盘空间后重新启动程序, 索引会在启动时建立."));
}
