#pragma once
// A shop's program folder with a database grown for years, for benchmarks:
// members (some with a photo), products, and four years of history in the
// order a shop writes it: sales with their lines (a fifth of them walk-in,
// a few walk-in counted-times sales), deposits and withdrawals, counted-times
// recharges and uses.
//
// The database is generated once per size into a cache folder
// (ICSYSTEM_BENCH_CACHE, else <temp>/icsystem-bench) through a connection of
// its own, then copied into each benchmark's program folder and opened
// exactly as the program opens it (Db::open): what is timed runs with the
// program's own settings, syncs included.
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace ShopGenerator {

struct Size
{
    int members = 100;
    int products = 200;
    int sales = 100;     // one to three lines each
    int photoEvery = 0;  // every n-th member has a photo of photoBytes (0: none)
    int photoBytes = 40000;
    // Sales whose dates are not in the order of their numbers (entered late,
    // imported): the dates of the sales are dealt out among them at random.
    bool shuffledDates = false;
};

// Answers every question Yes and every prompt with nothing: a benchmark
// never waits for a person.
class YesHook : public Dialogs::Hook
{
public:
    bool handle(const Dialogs::Record &record, QVariant &answer) override
    {
        if (record.kind == Dialogs::Kind::Question)
            answer = true;
        return true;
    }
};

// The member number of the i-th generated member.
inline QString memberNumber(int i)
{
    return QString::number(100000000 + i);
}
inline QString barcode(int i)
{
    return QStringLiteral("69%1").arg(i, 10, 10, QLatin1Char('0'));
}

// The history runs over four years, from the first day of 2022.
inline QDateTime historyStart()
{
    return QDateTime(QDate(2022, 1, 1), QTime(8, 0));
}
inline QDateTime historyEnd()
{
    return QDateTime(QDate(2025, 12, 31), QTime(21, 0));
}

inline void exec(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw Db::Error(q.lastError().text());
}

namespace detail {

// One kind of history row: `count` of them spread evenly over the history.
struct Stream
{
    int count;
    std::function<void(int i, const QDateTime &at)> write;
};

inline QString money(double value)
{
    return Decimal::text(Decimal::round(value, 2));
}

// Fills a database made from the schema, through a connection of its own.
inline void fill(QSqlDatabase &db, const Size &size)
{
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // Filled without indexes; the program makes them when it opens the file.
    QStringList indexes;
    pragma.exec(QStringLiteral("select name from sqlite_master where type='index' and sql is not null"));
    while (pragma.next())
        indexes << pragma.value(0).toString();
    for (const QString &name : indexes)
        pragma.exec(QStringLiteral("drop index \"%1\"").arg(name));
    if (!db.transaction())
        throw Db::Error(db.lastError().text());

    QRandomGenerator random(20260101);
    const QString memberType = QStringLiteral("储值/折扣/计次卡");
    QByteArray photo(size.photoBytes, '\0');
    for (char &c : photo)
        c = char(random.bounded(256)); // a JPEG does not compress either

    QSqlQuery m(db);
    m.prepare(QStringLiteral("insert into CustomerInfo(CardsName1,CardsType1,Levels,CName1,sex1,IDNumber1,TEL1,Email1,"
                             "Add1,Description1,Birthday1,ActivationDate1,Validity1,Balance,Budget1,Discount,Points1,"
                             "Operator1,MPhoto) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < size.members; ++i) {
        const QDate active = historyStart().date().addDays(random.bounded(4 * 365));
        const QString birthday = QStringLiteral("%1/%2/%3")
                                     .arg(1950 + random.bounded(55))
                                     .arg(1 + random.bounded(12))
                                     .arg(1 + random.bounded(29));
        const bool hasPhoto = size.photoEvery > 0 && i % size.photoEvery == 0;
        exec(m, {memberNumber(i), memberType, QStringLiteral("普通会员"), QStringLiteral("会员%1").arg(i),
                 i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("1101011990%1").arg(i, 8, 10, QLatin1Char('0')),
                 QStringLiteral("13%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("m%1@shop.cn").arg(i),
                 QStringLiteral("幸福路%1号").arg(i), QString(), birthday, Clock::dateText(active),
                 Clock::dateText(active.addYears(1 + random.bounded(5))), double(random.bounded(100000)) / 100,
                 double(random.bounded(30)), QStringLiteral("1"), QString::number(random.bounded(5000)),
                 QStringLiteral("admin"), hasPhoto ? QVariant(photo) : QVariant(QMetaType(QMetaType::QByteArray))});
    }

    QSqlQuery p(db);
    p.prepare(QStringLiteral("insert into ProductInfo(ProCode,ProName,PinyinCode,Barcode,ProType,Inventory,"
                             "MeasurementUnit,Cost,Price,MemberPrice) values(?,?,?,?,?,?,?,?,?,?)"));
    std::vector<double> prices;
    for (int i = 0; i < size.products; ++i) {
        const double price = double(10 + random.bounded(20000)) / 100;
        prices.push_back(price);
        exec(p, {QStringLiteral("P%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                 QStringLiteral("SP%1").arg(i), barcode(i), QStringLiteral("食品"), 100000.0, QStringLiteral("个"),
                 price * 0.7, money(price), money(price * 0.9)});
    }

    QSqlQuery s(db);
    s.prepare(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                             "PaidMoney,Points,CashPay,MCardPay,CreditCardPay,Cashier,QueryDate,AddDatetime) "
                             "values(?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    QSqlQuery l(db);
    l.prepare(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,Barcode,MeasurementUnit,Qs,"
                             "UnitPrice,QueryDate) values(?,?,?,?,?,?,?,?)"));
    QSqlQuery d(db);
    d.prepare(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                             "adddatetime) values(?,?,?,?,?,'admin',?,?)"));
    QSqlQuery r(db);
    r.prepare(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1,RechargeWay1,Times1,Amounts1,Points1,Operator,"
                             "QueryDate,datetimes1) values(?,?,'10次套餐','10','100','0','admin',?,?)"));
    QSqlQuery u(db);
    u.prepare(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,MemberName,CardType,CTimes,Operator1,"
                             "QueryDate,AddDateTime) values(?,?,?,?,'1','admin',?,?)"));

    const auto member = [&] { return size.members ? int(random.bounded(size.members)) : 0; };
    const auto stamp = [](const QDateTime &at) { return at.toString(QStringLiteral("yyyyMMddHHmmss")); };
    const auto dateTime = [](const QDateTime &at) { return at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); };
    std::vector<Stream> streams;
    streams.push_back({size.sales, [&](int, const QDateTime &at) {
        const QString serial = QStringLiteral("CP") + stamp(at);
        const QString day = Clock::dateText(at.date());
        const bool walkIn = random.bounded(5) == 0;
        const int who = member();
        double total = 0;
        const int lines = 1 + int(random.bounded(3));
        for (int k = 0; k < lines; ++k) {
            const int product = size.products ? int(random.bounded(size.products)) : 0;
            const double price = prices.empty() ? 1.0 : prices[product];
            const double quantity = double(1 + random.bounded(3));
            total += quantity * price;
            exec(l, {serial, QStringLiteral("P%1").arg(product, 12, 10, QLatin1Char('0')),
                     QStringLiteral("商品%1").arg(product), barcode(product), QStringLiteral("个"), quantity, price, day});
        }
        const QString sum = money(total);
        const bool byCard = !walkIn && random.bounded(2) == 0;
        exec(s, {serial, walkIn ? QStringLiteral("-") : memberNumber(who),
                 walkIn ? QStringLiteral("非会员制") : QStringLiteral("会员%1").arg(who), sum, QStringLiteral("0"), sum,
                 walkIn ? QStringLiteral("0") : QString::number(int(total / 10)), byCard ? QStringLiteral("0") : sum,
                 byCard ? sum : QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("admin"), day, stamp(at)});
    }});
    // A walk-in counted-times sale for every hundred sales.
    streams.push_back({size.sales / 100, [&](int, const QDateTime &at) {
        const QString serial = QStringLiteral("TCP") + stamp(at);
        const QString day = Clock::dateText(at.date());
        exec(s, {serial, QStringLiteral("-"), QStringLiteral("计次消费"), QStringLiteral("10"), QStringLiteral("0"),
                 QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0"),
                 QStringLiteral("0"), QStringLiteral("admin"), day, stamp(at)});
        exec(u, {serial, QStringLiteral("-"), QStringLiteral("非会员制"), QStringLiteral("计次卡"), day, stamp(at)});
    }});
    // Deposits, one in ten a withdrawal.
    streams.push_back({size.sales / 10, [&](int, const QDateTime &at) {
        const bool withdrawal = random.bounded(10) == 0;
        const double cash = withdrawal ? -50.0 : 100.0 * (1 + random.bounded(10));
        exec(d, {stamp(at), memberNumber(member()), cash, withdrawal ? QStringLiteral("0") : money(cash),
                 withdrawal ? QStringLiteral("0") : QString::number(int(cash / 10)), Clock::dateText(at.date()),
                 dateTime(at)});
    }});
    // Counted-times recharges and uses of members.
    streams.push_back({size.sales / 20, [&](int, const QDateTime &at) {
        exec(r, {stamp(at), memberNumber(member()), Clock::dateText(at.date()), dateTime(at)});
    }});
    streams.push_back({size.sales / 20, [&](int, const QDateTime &at) {
        const int who = member();
        exec(u, {QStringLiteral("TCP") + stamp(at), memberNumber(who), QStringLiteral("会员%1").arg(who),
                 memberType, Clock::dateText(at.date()), stamp(at)});
    }});

    // Every stream in time order, the streams interleaved as a day goes.
    const qint64 days = historyStart().date().daysTo(historyEnd().date()) + 1;
    const qint64 span = days * 86400;
    std::vector<int> next(streams.size(), 0);
    for (;;) {
        int pick = -1;
        double earliest = 2.0;
        for (size_t k = 0; k < streams.size(); ++k) {
            if (next[k] >= streams[k].count)
                continue;
            const double at = (next[k] + 0.5) / streams[k].count;
            if (at < earliest) {
                earliest = at;
                pick = int(k);
            }
        }
        if (pick < 0)
            break;
        // Shop hours only: each day's share of the span is laid over 8:00 to 21:00.
        const qint64 offset = qint64(earliest * double(span));
        const QDateTime at(historyStart().date().addDays(offset / 86400),
                           QTime(8, 0).addSecs(int((offset % 86400) * 13 / 24)));
        streams[pick].write(next[pick]++, at);
    }
    if (size.shuffledDates) {
        QSqlQuery shuffle(db);
        const QStringList steps = {
            QStringLiteral("create temp table Dealt as select QueryDate, AddDatetime from ConsumerRecord "
                           "order by random()"),
            QStringLiteral("update ConsumerRecord set QueryDate=(select QueryDate from Dealt where rowid=ID), "
                           "AddDatetime=(select AddDatetime from Dealt where rowid=ID)"),
            QStringLiteral("drop table Dealt")};
        for (const QString &step : steps)
            if (!shuffle.exec(step))
                throw Db::Error(shuffle.lastError().text());
    }
    if (!db.commit())
        throw Db::Error(db.lastError().text());
}

inline QString cacheFolder()
{
    const QString set = qEnvironmentVariable("ICSYSTEM_BENCH_CACHE");
    return set.isEmpty() ? QDir::temp().filePath(QStringLiteral("icsystem-bench")) : set;
}

} // namespace detail

// The generated database of a size, made on first use: through its own
// connection, then opened once as the program opens it (which makes its
// indexes), timed.
inline QString cached(const Size &size)
{
    const QString folder = detail::cacheFolder();
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("shop-v3-m%1-p%2-s%3-f%4x%5%6.db")
                                                   .arg(size.members)
                                                   .arg(size.products)
                                                   .arg(size.sales)
                                                   .arg(size.photoEvery)
                                                   .arg(size.photoBytes)
                                                   .arg(size.shuffledDates ? QStringLiteral("-shuffled") : QString()));
    if (QFileInfo::exists(file))
        return file;
    const QString temp = file + QStringLiteral(".new");
    QFile::remove(temp);
    QString error;
    if (!Db::createFromSchema(temp, QStringLiteral(ICSYSTEM_SCHEMA_FILE), &error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(temp), qPrintable(error));
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    const QString name = QStringLiteral("ShopGenerator");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        try {
            if (!db.open())
                throw Db::Error(db.lastError().text());
            detail::fill(db, size);
        } catch (const Db::Error &e) {
            std::fprintf(stderr, "cannot fill the database: %s\n", e.what());
            ok = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return {};
    const double filled = timer.elapsed() / 1000.0;
    timer.start();
    if (!Db::open(temp)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(temp));
        return {};
    }
    Db::close();
    std::fprintf(stderr,
                 "database of %d members (a photo for one in %d), %d products, %d sales made in %.1f s; "
                 "its indexes made by the program's first opening in %.1f s\n",
                 size.members, size.photoEvery, size.products, size.sales, filled, timer.elapsed() / 1000.0);
    QFile::rename(temp, file);
    return file;
}

// Lays out a program folder in `dir` with the generated database of `size`
// and opens it as the program does. Returns false with a reason on stderr.
inline bool make(const QTemporaryDir &dir, const Size &size)
{
    const QString source = cached(size);
    if (source.isEmpty())
        return false;
    QString error;
    if (!ProgramFolder::layOut(dir.path(), QStringLiteral(ICSYSTEM_SHIPPED_DIR), QStringLiteral(ICSYSTEM_SCHEMA_FILE),
                               &error)) {
        std::fprintf(stderr, "cannot lay out: %s\n", qPrintable(error));
        return false;
    }
    ProgramFolder::setPath(dir.path());
    const QString file = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    QFile::remove(file);
    if (!QFile::copy(source, file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return false;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    if (!Db::open(file)) {
        std::fprintf(stderr, "cannot open the database\n");
        return false;
    }
    return true;
}

// Median and 95th percentile of samples in milliseconds.
struct Figures
{
    double median = 0, p95 = 0;
};
inline Figures figures(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * (samples.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95)};
}
inline double median(const std::vector<double> &samples)
{
    return figures(samples).median;
}

// Wall and processor time of a step, in milliseconds. The processor time
// shows what the step costs when the machine is busy with other work.
struct Stopwatch
{
    QElapsedTimer wall;
    double cpuStart = 0;
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    void start()
    {
        cpuStart = cpuNow();
        wall.start();
    }
    double wallMs() const { return wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return cpuNow() - cpuStart; }
};

// The peak resident memory of this process since the last resetPeak(), in MB.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
// A figure of this process's /proc/self/status in MB ("VmHWM:", "VmRSS:").
inline double statusMB(const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
inline double peakMB()
{
    return statusMB("VmHWM:");
}
// The resident memory of this process now, in MB.
inline double rssMB()
{
    return statusMB("VmRSS:");
}

// The longest gap between two turns of the event loop while it runs.
class PauseWatch : public QObject
{
public:
    PauseWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        const double now = m_clock.nsecsElapsed() / 1e6;
        return std::max(m_longest, now - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0, m_longest = 0;
};

// The sqlite3 shell on a file: each run one process, the statements timed by
// its own ".timer on" (the process start left out, the first statement after
// opening the file included). Returns the wall and processor milliseconds of
// each run (the sum over its statements).
struct ShellRun
{
    double wall = 0, cpu = 0;
};
inline ShellRun shell(const QString &file, const QString &script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file});
    sqlite.write((QStringLiteral(".output /dev/null\n.timer on\n") + script).toUtf8());
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    if (sqlite.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite.readAllStandardError().constData());
    ShellRun run;
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput() + sqlite.readAllStandardError());
    static const QRegularExpression timer(
        QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    for (auto it = timer.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        run.wall += m.captured(1).toDouble() * 1000;
        run.cpu += (m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000;
    }
    return run;
}

// A statement with its values written in, for the shell.
inline QString literal(QString sql, const QVariantList &values)
{
    for (const QVariant &v : values) {
        const int at = sql.indexOf(QLatin1Char('?'));
        QString text = v.toString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        sql.replace(at, 1, QLatin1Char('\'') + text + QLatin1Char('\''));
    }
    return sql;
}

} // namespace ShopGenerator
