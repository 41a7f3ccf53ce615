// How the one database connection should journal and wait for locks, measured
// on a shop database grown for years, in the two journal modes that keep
// every committed sale after a power cut (synchronous=FULL):
//  - the commit of a checkout (a sale, its two lines, the member's balance);
//  - the exit backup (a consistent snapshot, VACUUM INTO);
//  - how long a checkout waits while another program (a backup tool, a second
//    copy) reads the whole database, and while it writes a large batch.
// Usage: journal [members products sales [samples]]   (default 100000 20000 1000000 40)
#include "ShopGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// One checkout's statements, committed.
void checkout(int i)
{
    Db::Transaction t;
    const QString serial = QStringLiteral("BENCH%1").arg(i, 9, 10, QLatin1Char('0'));
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,PaidMoney,MCardPay,"
                            "Cashier,QueryDate,AddDatetime) values(?,?,?,'6.5','6.5','6.5','admin','2026/01/01',"
                            "'20260101090000')"),
             {serial, ShopGenerator::memberNumber(i), QStringLiteral("会员")});
    for (int k = 0; k < 2; ++k)
        Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,Qs,UnitPrice,QueryDate) "
                                "values(?,?,'商品','1','3.5','2026/01/01')"),
                 {serial, QStringLiteral("P%1").arg(k, 12, 10, QLatin1Char('0'))});
    Db::exec(QStringLiteral("update CustomerInfo set Balance=Balance-6.5 where CardsName1=?"),
             {ShopGenerator::memberNumber(i)});
    t.commit();
}

// Another program on the same file, in a thread of its own, running `sql`.
struct OtherProgram
{
    std::thread thread;
    std::atomic<bool> started{false};
    double ms = 0;

    OtherProgram(const QString &file, const char *sql)
    {
        thread = std::thread([this, path = QFile::encodeName(file), sql] {
            sqlite3 *db = nullptr;
            sqlite3_open(path.constData(), &db);
            sqlite3_busy_timeout(db, 60000);
            QElapsedTimer t;
            t.start();
            started = true;
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            ms = msSince(t);
            sqlite3_close(db);
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it take its locks
    }
    // Waits for it to end; how long its statement took.
    double finish()
    {
        if (thread.joinable())
            thread.join();
        return ms;
    }
    ~OtherProgram() { finish(); }
};

void measure(const QString &source, const QString &mode, int samples)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SoftBase.db"));
    QFile::copy(source, file);
    if (!Db::open(file)) {
        std::fprintf(stderr, "cannot open the copy\n");
        return;
    }
    Db::exec(QStringLiteral("PRAGMA journal_mode=") + mode);
    Db::exec(QStringLiteral("PRAGMA synchronous=FULL"));
    Db::setBusyTimeout(60000);

    std::vector<double> commits;
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer t;
        t.start();
        checkout(i);
        commits.push_back(msSince(t));
    }
    const auto c = ShopGenerator::figures(commits);

    QElapsedTimer t;
    t.start();
    Db::snapshot(dir.filePath(QStringLiteral("exit.bak")));
    const double backup = msSince(t);

    double underBackup = 0, backupMs = 0;
    {
        const QByteArray into = "VACUUM INTO '" + QFile::encodeName(dir.filePath(QStringLiteral("other.bak"))) + "'";
        OtherProgram other(file, into.constData());
        QElapsedTimer w;
        w.start();
        checkout(samples + 1);
        underBackup = msSince(w);
        backupMs = other.finish();
    }
    double underBatch = 0, batchMs = 0;
    {
        OtherProgram other(file, "BEGIN IMMEDIATE; UPDATE ConsumerRecordList SET Qs=Qs WHERE rowid % 4 = 0; COMMIT;");
        QElapsedTimer w;
        w.start();
        Db::scalar(QStringLiteral("select count(*) from CustomerInfo where CardsName1=?"),
                   {ShopGenerator::memberNumber(1)});
        const double read = msSince(w);
        w.restart();
        checkout(samples + 2);
        underBatch = msSince(w);
        batchMs = other.finish();
        std::printf("%-6s a member read while another program writes a batch: %.1f ms\n", qPrintable(mode), read);
    }
    std::printf("%-6s checkout commit: median %.1f ms, p95 %.1f ms (%d samples)\n", qPrintable(mode), c.median, c.p95,
                samples);
    std::printf("%-6s exit backup: %.0f ms\n", qPrintable(mode), backup);
    std::printf("%-6s checkout while another program backs up (%.0f ms): waited %.0f ms\n", qPrintable(mode), backupMs,
                underBackup);
    std::printf("%-6s checkout while another program writes a batch (%.0f ms): waited %.0f ms\n", qPrintable(mode),
                batchMs, underBatch);
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ShopGenerator::Size size{100000, 20000, 1000000};
    int samples = 40;
    if (argc >= 4)
        size = {atoi(argv[1]), atoi(argv[2]), atoi(argv[3])};
    if (argc >= 5)
        samples = atoi(argv[4]);
    QTemporaryDir dir;
    if (!ShopGenerator::make(dir, size))
        return 1;
    Db::close();
    const QString source = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    std::printf("database: %.0f MB\n", QFileInfo(source).size() / 1e6);
    for (const char *mode : {"DELETE", "WAL"})
        measure(source, QString::fromLatin1(mode), samples);
    return 0;
}
