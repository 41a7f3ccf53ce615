#pragma once
// A shop's program folder with a database grown for years, for benchmarks:
// members, products and past sales with their lines, deposits and
// counted-times uses, written fast in one transaction per table.
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/ProgramFolder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ShopGenerator {

struct Size
{
    int members = 100;
    int products = 200;
    int sales = 100; // each with two lines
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

inline void exec(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw Db::Error(q.lastError().text());
}

// Lays out a program folder in `dir` and fills its database. Returns false
// with a reason on stderr.
inline bool make(const QTemporaryDir &dir, const Size &size)
{
    QString error;
    if (!ProgramFolder::layOut(dir.path(), QStringLiteral(ICSYSTEM_SHIPPED_DIR), QStringLiteral(ICSYSTEM_SCHEMA_FILE),
                               &error)) {
        std::fprintf(stderr, "cannot lay out: %s\n", qPrintable(error));
        return false;
    }
    ProgramFolder::setPath(dir.path());
    if (!Db::open(ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db")))) {
        std::fprintf(stderr, "cannot open the database\n");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    Db::exec(QStringLiteral("PRAGMA synchronous=OFF"));
    try {
        Db::Transaction t;
        QSqlQuery m(Db::connection());
        m.prepare(QStringLiteral("insert into CustomerInfo(CardsName1,CardsType1,Levels,CName1,sex1,TEL1,Birthday1,"
                                 "ActivationDate1,Validity1,Balance,Budget1,Discount,Points1,Operator1) "
                                 "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < size.members; ++i)
            exec(m, {memberNumber(i), QStringLiteral("储值/折扣/计次卡"), QStringLiteral("普通会员"),
                     QStringLiteral("会员%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                     QStringLiteral("13%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("1980/1/1"),
                     QStringLiteral("2020/01/01"), QStringLiteral("2099/12/31"), 1000.0, 10.0, QStringLiteral("1"),
                     QStringLiteral("0"), QStringLiteral("admin")});
        QSqlQuery p(Db::connection());
        p.prepare(QStringLiteral("insert into ProductInfo(ProCode,ProName,PinyinCode,Barcode,ProType,Inventory,"
                                 "MeasurementUnit,Cost,Price,MemberPrice) values(?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < size.products; ++i)
            exec(p, {QStringLiteral("P%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                     QStringLiteral("SP%1").arg(i), barcode(i), QStringLiteral("食品"), 100000.0, QStringLiteral("个"),
                     1.0, QStringLiteral("3.5"), QStringLiteral("3")});
        QSqlQuery s(Db::connection());
        s.prepare(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                                 "PaidMoney,Points,CashPay,MCardPay,CreditCardPay,Cashier,QueryDate,AddDatetime) "
                                 "values(?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QSqlQuery l(Db::connection());
        l.prepare(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,Barcode,MeasurementUnit,Qs,"
                                 "UnitPrice,QueryDate) values(?,?,?,?,?,?,?,?)"));
        const QDateTime start(QDate(2019, 1, 1), QTime(8, 0));
        for (int i = 0; i < size.sales; ++i) {
            // spread over six years, one sale a few minutes apart
            const QDateTime at = start.addSecs(qint64(i) * (6LL * 365 * 24 * 3600 / std::max(1, size.sales)));
            const QString stamp = at.toString(QStringLiteral("yyyyMMddHHmmss"));
            const QString serial = QStringLiteral("CP") + stamp;
            const QString day = at.toString(QStringLiteral("yyyy/MM/dd"));
            const int member = size.members ? i % size.members : 0;
            exec(s, {serial, memberNumber(member), QStringLiteral("会员%1").arg(member), QStringLiteral("6.5"),
                     QStringLiteral("0"), QStringLiteral("6.5"), QStringLiteral("6"), QStringLiteral("0"),
                     QStringLiteral("6.5"), QStringLiteral("0"), QStringLiteral("admin"), day, stamp});
            for (int k = 0; k < 2; ++k) {
                const int product = size.products ? (i * 2 + k) % size.products : 0;
                exec(l, {serial, QStringLiteral("P%1").arg(product, 12, 10, QLatin1Char('0')),
                         QStringLiteral("商品%1").arg(product), barcode(product), QStringLiteral("个"), 1.0,
                         k ? 3.5 : 3.0, day});
            }
        }
        t.commit();
    } catch (const Db::Error &e) {
        std::fprintf(stderr, "cannot fill the database: %s\n", e.what());
        return false;
    }
    std::fprintf(stderr, "database with %d members, %d products, %d sales made in %.1f s\n", size.members,
                 size.products, size.sales, timer.elapsed() / 1000.0);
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

} // namespace ShopGenerator
