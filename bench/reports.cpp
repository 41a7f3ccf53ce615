// Speed of the reports and of the sales query on a shop database grown for
// four years (100,000 members, 20,000 products, 1,000,000 sales in time order,
// a fifth of them walk-in, with their lines, deposits and counted times),
// beside the same statements run by the sqlite3 shell on the same file.
//
// Each sample opens the database afresh as the program does (Db::open, syncs
// on) and then runs the window's step, so the first query after opening is
// part of it; the shell runs each sample in a process of its own with
// ".timer on" (its start left out, its first statement included). Figures are
// medians in milliseconds, wall time and processor time (the processor time
// tells the step's cost when other work shares the machine).
//
// Targets: year report, member ranking and one member's sales each under
// 300 ms and within 1.5 x of the shell; the sales query's first rows under
// 300 ms with the process under 150 MB.
// Usage: reports [samples]   (runs headless; needs the sqlite3 shell on the PATH)
#include "ShopGenerator.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "reports/ConsumerQueries.h"
#include "reports/Ranking.h"
#include "reports/YearReport.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>

#include <cstdio>
#include <functional>

using namespace ShopGenerator;

namespace {

struct Row
{
    const char *what;
    double wall = 0, cpu = 0, shellWall = 0, shellCpu = 0, memory = 0;
    int rows = 0;
    double limit = 300, ratio = 1.5, memoryLimit = 0;
};

// Runs `step` on a freshly opened database `samples` times; `prepare` runs
// before each (not timed).
Row measure(const char *what, int samples, const std::function<void()> &prepare, const std::function<int()> &step,
            const QString &shellScript)
{
    const QString file = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    Row row{what};
    std::vector<double> wall, cpu, shellWall, shellCpu, memory;
    for (int i = 0; i < samples; ++i) {
        Db::close();
        Db::open(file);
        if (prepare)
            prepare();
        resetPeak();
        Stopwatch watch;
        watch.start();
        row.rows = step();
        wall.push_back(watch.wallMs());
        cpu.push_back(watch.cpuMs());
        memory.push_back(peakMB());
        if (!shellScript.isEmpty()) {
            const ShellRun run = shell(file, shellScript);
            shellWall.push_back(run.wall);
            shellCpu.push_back(run.cpu);
        }
    }
    row.wall = median(wall);
    row.cpu = median(cpu);
    row.shellWall = median(shellWall);
    row.shellCpu = median(shellCpu);
    row.memory = median(memory);
    return row;
}

void print(const Row &r)
{
    const bool withShell = r.shellWall > 0;
    const bool fast = r.wall < r.limit;
    const bool near = !withShell || r.wall <= r.ratio * r.shellWall;
    const bool small = r.memoryLimit <= 0 || r.memory < r.memoryLimit;
    std::printf("| %-40s | %9.1f | %9.1f | %9.1f | %9.1f | %6.2f | %7.0f | %8d | %s |\n", r.what, r.wall, r.cpu,
                r.shellWall, r.shellCpu, withShell ? r.wall / r.shellWall : 0.0, r.memory, r.rows,
                fast && near && small ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    YesHook boxes;
    Dialogs::setHook(&boxes);

    QTemporaryDir dir;
    Size size;
    size.members = 100000;
    size.products = 20000;
    size.sales = 1000000;
    if (!make(dir, size))
        return 1;
    const QDate from(2024, 1, 1), to(2024, 12, 31);
    const QVariantList year{Clock::dateText(from), Clock::dateText(to)};
    std::vector<Row> rows;

    {
        // The sales query lists every sale when it opens: its first rows,
        // then the count and the sums that follow. Measured first, before
        // the other steps have grown the process.
        const DateRangeList::Description &d = ConsumerQueries::MemberConsumerQuery();
        std::unique_ptr<DateRangeList> window;
        Row first = measure(
            "会员消费查询明细表 opened: first rows", samples, [&] { window.reset(); },
            [&] {
                window = std::make_unique<DateRangeList>(d);
                return window->DBGridEh1->rowCount();
            },
            QStringLiteral("select * from (select * from ConsumerRecord where MemberName <> '计次消费' order by ID desc) "
                           "limit 200;\n"));
        first.memoryLimit = 150;
        first.ratio = 1e9; // the shell reads one page; the window also builds itself
        rows.push_back(first);
        Row all = measure(
            "会员消费查询明细表 opened: count and sums", samples,
            [&] { window = std::make_unique<DateRangeList>(d); },
            [&] {
                window->DBGridEh1->countRows();
                return window->DBGridEh1->rowCount();
            },
            [] {
                QString sums;
                for (const char *column :
                     {"SumMoney", "FavorableMoney", "PaidMoney", "CashPay", "MCardPay", "CreditCardPay", "Points"})
                    sums += QStringLiteral(", ") + Decimal::Sum::sql(QString::fromLatin1(column));
                return QStringLiteral("select count(*)") + sums
                       + QStringLiteral(" from (select * from ConsumerRecord "
                                        "where MemberName <> '计次消费' order by ID desc);\n");
            }());
        all.limit = 1e9; // no target: the footers follow the rows
        rows.push_back(all);
        window.reset();
    }

    {
        const YearReport::Description &d = YearReport::SalesMonthList();
        QString script;
        for (int m = 1; m <= 12; ++m) {
            const QDate first(from.year(), m, 1);
            const QVariantList range{Clock::dateText(first), Clock::dateText(first.addMonths(1).addDays(-1))};
            for (const YearReport::Total &total : d.totals)
                script += literal(total.sum, range) + QStringLiteral(";\n");
        }
        std::unique_ptr<YearReport> window;
        rows.push_back(measure(
            "year report of money taken, one year", samples,
            [&] {
                window = std::make_unique<YearReport>(d);
                window->edt1->setText(QString::number(from.year()));
            },
            [&] {
                window->query();
                return window->DBGridEh1->rowCount();
            },
            script));
    }
    {
        const Ranking::Description &d = Ranking::MemberConsumerRanking();
        const QString script = QStringLiteral("begin;\ndelete from MemberConsumerRanking;\n%1;\ncommit;\n"
                                              "select * from MemberConsumerRanking order by PaidMoney desc;\n")
                                   .arg(literal(d.insert(), year));
        std::unique_ptr<Ranking> window;
        rows.push_back(measure(
            "member ranking, one year", samples,
            [&] {
                window = std::make_unique<Ranking>(d);
                window->dtp1->setDate(from);
                window->dtp2->setDate(to);
            },
            [&] {
                window->btn1Click();
                return window->DBGridEh1->rowCount();
            },
            script));
    }
    {
        const DateRangeList::Description &d = ConsumerQueries::MemberConsumerQuery();
        const QString who = memberNumber(1234);
        QVariantList values;
        const QString sql = DateRangeList::statement(d, who, from, to, values);
        std::unique_ptr<DateRangeList> window;
        rows.push_back(measure(
            "sales query, one member, one year", samples,
            [&] {
                window = std::make_unique<DateRangeList>(d);
                window->dtp1->setDate(from);
                window->dtp2->setDate(to);
                window->edt1->setText(who);
            },
            [&] {
                window->btn1Click();
                return window->DBGridEh1->rowCount();
            },
            literal(sql, values) + QStringLiteral(";\n")));
    }
    std::printf("1,000,000 sales, %d samples each; medians in ms (wall and processor), peak memory of the process in MB\n",
                samples);
    std::printf("| %-40s | %9s | %9s | %9s | %9s | %6s | %7s | %8s | %s |\n", "step", "ours", "ours cpu", "sqlite3",
                "sql3 cpu", "ratio", "MB", "rows", "target");
    for (const Row &r : rows)
        print(r);
    Db::close();
    Dialogs::setHook(nullptr);
    return 0;
}
