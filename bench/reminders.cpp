// The four member reminders on a shop of 100,000 members, one in five with a
// 40 KB photo: the time from opening each window until it lists, and the
// peak memory of the process meanwhile, each opening on the database opened
// afresh as the program opens it. Target: under 1 s and 200 MB each.
// Usage: reminders [samples]   (runs headless)
#include "ShopGenerator.h"

#include "foundation/grid/DataGrid.h"
#include "reports/MemberReminder.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace ShopGenerator;

namespace {

template <class Window>
void measure(const char *name, int samples)
{
    const QString file = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    std::vector<double> wall, cpu, memory;
    int rows = 0;
    for (int i = 0; i < samples; ++i) {
        Db::close();
        Db::open(file);
        resetPeak();
        Stopwatch watch;
        watch.start();
        {
            Window window;
            window.show(); // lists as it is shown
            rows = window.DBGridEh1->rowCount();
            wall.push_back(watch.wallMs());
            cpu.push_back(watch.cpuMs());
        }
        memory.push_back(peakMB());
    }
    const double w = median(wall), m = median(memory);
    std::printf("| %-24s | %9.1f | %9.1f | %7.0f | %6d | %s |\n", name, w, median(cpu), m, rows,
                w < 1000 && m < 200 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    YesHook hook;
    Dialogs::setHook(&hook);
    QTemporaryDir dir;
    if (!make(dir, {100000, 200, 100, 5}))
        return 1;
    // A day inside the generated validity dates; every reminder on with its
    // own default condition (the settings file as shipped).
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));

    std::printf("100,000 members, 20,000 with a 40 KB photo; %d samples each; medians\n", samples);
    std::printf("| %-24s | %9s | %9s | %7s | %6s | %s |\n", "reminder", "wall ms", "cpu ms", "MB", "rows", "target");
    measure<MemberBirthdayReminder>("会员生日提醒", samples);
    measure<MemberBalanceReminder>("会员余额不足提醒", samples);
    measure<MemberTimesReminder>("会员余次不足提醒", samples);
    measure<MemberValidReminder>("会员即将到期提醒", samples);
    Db::close();
    Dialogs::setHook(nullptr);
    return 0;
}
