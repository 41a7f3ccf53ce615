// Speed of the reports on a big shop database: the sales query of one member
// over a year, the member ranking over a year and the year report of money
// taken, each beside the same statements run by the sqlite3 shell on the same
// file. Target: each under 1 s and within 1.5 x of the shell.
//
//   build/reports [schema.sql] [database file]
//
// Without a database file one is generated in a temporary folder (1,000,000
// sales over three years with one goods line each, deposits, recharges and
// counted-times uses of 20,000 members); a given file that exists is used as
// it stands.
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "reports/ConsumerQueries.h"
#include "reports/Ranking.h"
#include "reports/YearReport.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// No box may wait for an answer during a measurement.
class NoBoxes : public Dialogs::Hook
{
public:
    bool handle(const Dialogs::Record &record, QVariant &) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(record.text));
        return true;
    }
};

const int Sales = 1000000;
const int Members = 20000;
const QDate FirstDay(2024, 1, 1);
const int Days = 3 * 365;

QString member(int n)
{
    return QString::number(100000 + n);
}

void generate()
{
    QRandomGenerator random(23);
    auto day = [&] { return Clock::dateText(FirstDay.addDays(random.bounded(Days))); };
    Db::Transaction transaction;
    QSqlQuery customer(Db::connection());
    customer.prepare(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,CardsType1,Balance) values(?,?,?,0)"));
    for (int m = 0; m < Members; ++m) {
        customer.addBindValue(member(m));
        customer.addBindValue(QStringLiteral("会员%1").arg(m));
        customer.addBindValue(QStringLiteral("储值/折扣/计次卡"));
        customer.exec();
    }
    // Sales in date order, as the counter writes them.
    QList<QString> saleDays;
    saleDays.reserve(Sales);
    for (int i = 0; i < Sales; ++i)
        saleDays << day();
    std::sort(saleDays.begin(), saleDays.end());
    QSqlQuery sale(Db::connection());
    sale.prepare(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                                "PaidMoney,CashPay,MCardPay,CreditCardPay,Points,Cashier,QueryDate,AddDatetime) "
                                "values(?,?,?,?,'0',?,'0',?,'0','0','admin',?,?)"));
    QSqlQuery line(Db::connection());
    line.prepare(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,MeasurementUnit,Qs,UnitPrice,"
                                "QueryDate) values(?,?,?,'个',?,?,?)"));
    for (int i = 0; i < Sales; ++i) {
        const QString date = saleDays.at(i);
        const QString serial = QStringLiteral("CP%1%2").arg(QString(date).remove(QLatin1Char('/'))).arg(i, 7, 10, QLatin1Char('0'));
        const int kind = random.bounded(100);
        const QString code = kind < 10 ? QStringLiteral("-") : member(random.bounded(Members));
        const QString name = kind < 8 ? QStringLiteral("非会员制")
                             : kind < 10 ? QStringLiteral("计次消费")
                                         : QStringLiteral("会员");
        const int qs = 1 + random.bounded(5);
        const double price = (1 + random.bounded(2000)) / 10.0;
        const QString paid = QString::number(qs * price, 'f', 1);
        sale.addBindValue(serial);
        sale.addBindValue(code);
        sale.addBindValue(name);
        sale.addBindValue(paid);
        sale.addBindValue(paid);
        sale.addBindValue(paid);
        sale.addBindValue(date);
        sale.addBindValue(QString(date).remove(QLatin1Char('/')) + QStringLiteral("120000"));
        sale.exec();
        const int product = random.bounded(2000);
        line.addBindValue(serial);
        line.addBindValue(QStringLiteral("P%1").arg(product));
        line.addBindValue(QStringLiteral("商品%1").arg(product));
        line.addBindValue(qs);
        line.addBindValue(price);
        line.addBindValue(date);
        line.exec();
    }
    QSqlQuery deposit(Db::connection());
    deposit.prepare(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                                   "adddatetime) values('D',?,?,?,'0','admin',?,?)"));
    for (int i = 0; i < 100000; ++i) {
        const double cash = random.bounded(10) == 0 ? -50.0 : 100.0 * (1 + random.bounded(10));
        const QString date = day();
        deposit.addBindValue(member(random.bounded(Members)));
        deposit.addBindValue(cash);
        deposit.addBindValue(QString::number(cash));
        deposit.addBindValue(date);
        deposit.addBindValue(date + QStringLiteral(" 12:00:00"));
        deposit.exec();
    }
    QSqlQuery prepaid(Db::connection());
    prepaid.prepare(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1,RechargeWay1,Times1,Amounts1,Points1,"
                                   "Operator,QueryDate) values('R',?,'套餐','10','100','0','admin',?)"));
    QSqlQuery use(Db::connection());
    use.prepare(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,MemberName,CardType,CTimes,Operator1,"
                               "QueryDate) values('TCP',?,'会员','计次卡','1','admin',?)"));
    for (int i = 0; i < 50000; ++i) {
        prepaid.addBindValue(member(random.bounded(Members)));
        prepaid.addBindValue(day());
        prepaid.exec();
        use.addBindValue(random.bounded(10) == 0 ? QStringLiteral("-") : member(random.bounded(Members)));
        use.addBindValue(day());
        use.exec();
    }
    transaction.commit();
    Db::exec(QStringLiteral("analyze"));
}

// The statement with its values written in, for the shell.
QString literal(QString sql, const QVariantList &values)
{
    for (const QVariant &v : values) {
        const int at = sql.indexOf(QLatin1Char('?'));
        QString text = v.toString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        sql.replace(at, 1, QLatin1Char('\'') + text + QLatin1Char('\''));
    }
    return sql;
}

double shell(const QString &file, const QString &script)
{
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {file});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (sqlite.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite.readAllStandardError().constData());
    return ms;
}

double best(const std::function<void()> &run)
{
    double fastest = 1e12;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void report(const char *what, double ours, double theirs, int rows)
{
    std::printf("%-44s %8.1f ms  sqlite3 %8.1f ms  ratio %5.2f  (%d rows)%s\n", what, ours, theirs, ours / theirs, rows,
                ours < 1000 && ours <= 1.5 * theirs ? "" : "  MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NoBoxes boxes;
    Dialogs::setHook(&boxes);

    const QString schema =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/../db/schema.sql";
    QTemporaryDir dir;
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("SoftBase.db"));
    if (!QFileInfo::exists(file)) {
        QString error;
        if (!Db::createFromSchema(file, schema, &error) || !Db::open(file)) {
            std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        generate();
        std::printf("generated %d sales in %.1f s\n", Sales, timer.elapsed() / 1000.0);
    } else if (!Db::open(file)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    const QDate from(2025, 1, 1), to(2025, 12, 31);
    // Each run of the shell is one process over the file, as in the program.
    const QString quiet = QStringLiteral(".output /dev/null\n");

    {
        const DateRangeList::Description &d = ConsumerQueries::MemberConsumerQuery();
        const QString who = member(1234);
        QVariantList values;
        const QString sql = DateRangeList::statement(d, who, from, to, values);
        DateRangeList window(d);
        window.dtp1->setDate(from);
        window.dtp2->setDate(to);
        window.edt1->setText(who);
        const double ours = best([&] { window.btn1Click(); });
        const double theirs = best([&] { shell(file, quiet + literal(sql, values) + ";\n"); });
        report("sales query, one member, one year", ours, theirs, window.DBGridEh1->rowCount());
    }
    {
        const Ranking::Description &d = Ranking::MemberConsumerRanking();
        Ranking window(d);
        window.dtp1->setDate(from);
        window.dtp2->setDate(to);
        const double ours = best([&] { window.btn1Click(); });
        const QVariantList range{Clock::dateText(from), Clock::dateText(to)};
        const QString script = quiet + QStringLiteral("begin;\ndelete from MemberConsumerRanking;\n"
                                                      "insert into MemberConsumerRanking select MemberCode, MemberName, "
                                                      "s from (%1);\ncommit;\n"
                                                      "select * from MemberConsumerRanking order by PaidMoney desc;\n")
                                           .arg(literal(QString(d.source).replace(QStringLiteral("total(PaidMoney)"),
                                                                                  QStringLiteral("total(PaidMoney) as s")),
                                                        range));
        const double theirs = best([&] { shell(file, script); });
        report("member ranking, one year", ours, theirs, window.DBGridEh1->rowCount());
    }
    {
        const YearReport::Description &d = YearReport::SalesMonthList();
        YearReport window(d);
        window.edt1->setText(QString::number(from.year()));
        const double ours = best([&] { window.query(); });
        QString script = quiet;
        for (int m = 1; m <= 12; ++m) {
            const QDate first(from.year(), m, 1);
            const QVariantList range{Clock::dateText(first), Clock::dateText(first.addMonths(1).addDays(-1))};
            for (const YearReport::Total &total : d.totals)
                script += literal(total.sum, range) + QStringLiteral(";\n");
        }
        const double theirs = best([&] { shell(file, script); });
        report("year report of money taken, one year", ours, theirs, window.DBGridEh1->rowCount());
    }
    Db::close();
    return 0;
}
