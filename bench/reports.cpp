// Speed of the reports on a shop database grown for years (100,000 members,
// 20,000 products, 1,000,000 sales over six years with two lines each, and
// 100,000 deposits, 50,000 counted-times recharges and 50,000 uses): the sales
// query of one member over a year, the member ranking over a year and the year
// report of money taken, each beside the same statements run by the sqlite3
// shell (one process over the same file, output to /dev/null). Target: each
// under 1 s and within 1.5 x of the shell. Best of three runs.
// Usage: reports   (runs headless; needs the sqlite3 shell on the PATH)
#include "ShopGenerator.h"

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

const int Members = 100000;

// The rows the generated shop lacks for the year report: deposits (one in ten
// a withdrawal), counted-times recharges and uses (one in ten a walk-in).
void addDepositsAndCountedTimes()
{
    QRandomGenerator random(23);
    const QDate first(2019, 1, 1);
    auto day = [&] { return Clock::dateText(first.addDays(random.bounded(6 * 365))); };
    auto member = [&] { return ShopGenerator::memberNumber(random.bounded(Members)); };
    Db::Transaction transaction;
    QSqlQuery deposit(Db::connection());
    deposit.prepare(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                                   "adddatetime) values('D',?,?,?,'0','admin',?,?)"));
    for (int i = 0; i < 100000; ++i) {
        const double cash = random.bounded(10) == 0 ? -50.0 : 100.0 * (1 + random.bounded(10));
        const QString date = day();
        ShopGenerator::exec(deposit, {member(), cash, QString::number(cash), date, date + QStringLiteral(" 12:00:00")});
    }
    QSqlQuery prepaid(Db::connection());
    prepaid.prepare(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1,RechargeWay1,Times1,Amounts1,Points1,"
                                   "Operator,QueryDate) values('R',?,'套餐','10','100','0','admin',?)"));
    QSqlQuery use(Db::connection());
    use.prepare(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,MemberName,CardType,CTimes,Operator1,"
                               "QueryDate) values('TCP',?,'会员','计次卡','1','admin',?)"));
    for (int i = 0; i < 50000; ++i) {
        ShopGenerator::exec(prepaid, {member(), day()});
        ShopGenerator::exec(use, {random.bounded(10) == 0 ? QStringLiteral("-") : member(), day()});
    }
    transaction.commit();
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
    ShopGenerator::YesHook boxes;
    Dialogs::setHook(&boxes);

    QTemporaryDir dir;
    ShopGenerator::Size size;
    size.members = Members;
    size.products = 20000;
    size.sales = 1000000;
    if (!ShopGenerator::make(dir, size))
        return 1;
    try {
        addDepositsAndCountedTimes();
    } catch (const Db::Error &e) {
        std::fprintf(stderr, "cannot add deposits: %s\n", e.what());
        return 1;
    }
    const QString file = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    const QDate from(2022, 1, 1), to(2022, 12, 31);
    // Each run of the shell is one process over the file, as in the program.
    const QString quiet = QStringLiteral(".output /dev/null\n");

    {
        const DateRangeList::Description &d = ConsumerQueries::MemberConsumerQuery();
        const QString who = ShopGenerator::memberNumber(1234);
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
        const QString script = quiet + QStringLiteral("begin;\ndelete from MemberConsumerRanking;\n%1;\ncommit;\n"
                                                      "select * from MemberConsumerRanking order by PaidMoney desc;\n")
                                           .arg(literal(d.insert(), range));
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
    {
        // Opening the sales query lists every sale ever made (not a target of
        // the issue; shown for the size of what the window holds).
        const DateRangeList::Description &d = ConsumerQueries::MemberConsumerQuery();
        int rows = 0;
        const double ours = best([&] {
            DateRangeList window(d);
            rows = window.DBGridEh1->rowCount();
        });
        const double theirs = best([&] {
            shell(file, quiet + QStringLiteral("select * from ConsumerRecord where MemberName <> '计次消费' "
                                               "order by ID desc;\n"));
        });
        report("sales query opened: every sale", ours, theirs, rows);
    }
    Db::close();
    return 0;
}
