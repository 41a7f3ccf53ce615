// What the operator feels of "会员消费查询明细表" on a large shop (100,000
// members, 20,000 products, 1 or 3 million sales), on a real display:
// - the first rows painted: from the moment the window is asked for until its
//   grid has painted its rows on the screen;
// - the footers shown: until the count and the sums are in the footers;
// - the longest pause of the event loop from the moment the window is asked
//   for until its footers show (a timer ticking every millisecond notes the
//   longest gap between two ticks);
// each warm (the database file in the page cache) and cold (its pages dropped
// with posix_fadvise before the window opens); then, on the 1 million sales,
// Ctrl+F to the oldest sale (time and the memory it adds at its peak), and on
// a shop of 1.1 million sales the export of every sale (time, the memory it
// adds, the rows in the file, the longest pause while the progress window
// shows).
//
// Targets: longest pause under 150 ms, first rows under 300 ms; the find
// under 1 s and 100 MB; the export under 30 s and 200 MB with every row.
// Usage: xvfb-run -a sales_list [samples] [what...]
//        what: open1m open3m find export (all when none is given)
// (needs an X server: run under xvfb-run; python3 counts the rows of the file)
#include "ShopGenerator.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "reports/ConsumerQueries.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace ShopGenerator;

namespace {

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

// The moment a widget has painted itself with rows, once the paint is done.
class FirstPaint : public QObject
{
public:
    FirstPaint(DataGrid *grid, const QElapsedTimer &clock) : m_grid(grid), m_clock(clock)
    {
        grid->view()->viewport()->installEventFilter(this);
    }
    double at = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0 && m_grid->rowCount() > 0 && !m_scheduled) {
            m_scheduled = true;
            // after this paint and its flush to the display
            QTimer::singleShot(0, this, [this] { at = m_clock.nsecsElapsed() / 1e6; });
        }
        return false;
    }

private:
    QPointer<DataGrid> m_grid;
    const QElapsedTimer &m_clock;
    bool m_scheduled = false;
};

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Drops the database's pages from the page cache (the connection closed
// first, so that its log is folded back and the pages are clean).
void dropCache(const QString &file)
{
    Db::close();
    for (const QString &name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    Db::open(file);
}

struct Opening
{
    double firstRows = 0, footers = 0, pause = 0;
    QString count;
};

// Opens the window as its menu item does, from a turn of the event loop, and
// waits until the footers show.
Opening open(std::unique_ptr<DateRangeList> &window)
{
    window.reset();
    QApplication::processEvents();
    Opening o;
    PauseWatch pauses;
    QElapsedTimer clock;
    std::unique_ptr<FirstPaint> paint;
    pauses.start();
    QTimer::singleShot(0, [&] {
        clock.start();
        window = std::make_unique<DateRangeList>(ConsumerQueries::MemberConsumerQuery());
        paint = std::make_unique<FirstPaint>(window->DBGridEh1, clock);
        window->show();
    });
    waitFor([&] { return window && !window->DBGridEh1->totalsPending() && paint->at >= 0; });
    o.footers = clock.nsecsElapsed() / 1e6;
    o.pause = pauses.stop();
    o.firstRows = paint->at;
    o.count = window->DBGridEh1->footerText(1);
    return o;
}

void openings(const char *what, int samples, std::unique_ptr<DateRangeList> &window)
{
    const QString file = ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
    std::vector<double> first, footers, pauses;
    Opening o;
    open(window); // the first opening after the start is not counted
    for (int i = 0; i < samples; ++i) {
        o = open(window);
        first.push_back(o.firstRows);
        footers.push_back(o.footers);
        pauses.push_back(o.pause);
    }
    std::printf("| %-28s | warm, median of %2d | %8.0f | %8.0f | %8.0f | %s rows |\n", what, samples, median(first),
                median(footers), median(pauses), qPrintable(o.count));
    window.reset();
    dropCache(file);
    o = open(window);
    std::printf("| %-28s | cold, one run       | %8.0f | %8.0f | %8.0f | %s rows |\n", what, o.firstRows, o.footers,
                o.pause, qPrintable(o.count));
    std::fflush(stdout);
}

// Answers the find prompt with the text to find and notes the rest.
class FindHook : public Dialogs::Hook
{
public:
    QString text;
    QStringList told;
    QString saveAs;
    bool handle(const Dialogs::Record &record, QVariant &answer) override
    {
        if (record.kind == Dialogs::Kind::Input)
            answer = text;
        else if (record.kind == Dialogs::Kind::SaveFile)
            answer = saveAs;
        else
            told << record.text;
        return true;
    }
};

// The rows of every sheet of a workbook, counted by python3's zip reader.
QString sheetRows(const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import re,sys,zipfile\n"
                                 "z=zipfile.ZipFile(sys.argv[1])\n"
                                 "names=sorted((n for n in z.namelist() if n.startswith('xl/worksheets/sheet')),"
                                 "key=lambda n:int(re.findall(r'\\d+',n)[0]))\n"
                                 "print(' + '.join(str(z.read(n).count(b'<row ')) for n in names))"),
                  file});
    python.waitForFinished(-1);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

bool shop(QTemporaryDir &dir, int sales)
{
    Size size;
    size.members = 100000;
    size.products = 20000;
    size.sales = sales;
    return make(dir, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QStringList what;
    for (int i = 2; i < argc; ++i)
        what << QString::fromLocal8Bit(argv[i]);
    if (what.isEmpty())
        what = {QStringLiteral("open1m"), QStringLiteral("find"), QStringLiteral("open3m"), QStringLiteral("export")};
    FindHook hook;
    Dialogs::setHook(&hook);
    std::printf("platform %s; milliseconds from the moment the window is asked for\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("| %-28s | %-19s | %8s | %8s | %8s | %s |\n", "会员消费查询明细表", "run", "rows", "footers",
                "pause", "count");
    std::unique_ptr<DateRangeList> window;

    if (what.contains(QStringLiteral("open1m")) || what.contains(QStringLiteral("find"))) {
        QTemporaryDir dir;
        if (!shop(dir, 1000000))
            return 1;
        if (what.contains(QStringLiteral("open1m")))
            openings("opened, 1,000,000 sales", samples, window);
        if (what.contains(QStringLiteral("find"))) {
            // The oldest sale is the last row of the list (newest first).
            hook.text = Db::scalar(QStringLiteral("select SerialNO from ConsumerRecord where MemberName <> '计次消费' "
                                                  "order by ID limit 1"))
                            .toString();
            std::vector<double> times, cpu, memory;
            int row = -1;
            for (int i = 0; i < samples; ++i) {
                open(window);
                DataGrid *grid = window->DBGridEh1;
                grid->setCurrentRow(0);
                QApplication::processEvents();
                const double before = rssMB();
                resetPeak();
                Stopwatch watch;
                watch.start();
                grid->find();
                QApplication::processEvents(); // the rows around it painted
                times.push_back(watch.wallMs());
                cpu.push_back(watch.cpuMs());
                memory.push_back(peakMB() - before);
                row = grid->currentRow();
            }
            std::printf("Ctrl+F to the oldest sale (%s), 1,000,000 sales: median %.0f ms (processor %.0f ms), %.0f MB "
                        "added at the peak; row %d of %d%s\n",
                        qPrintable(hook.text), median(times), median(cpu), median(memory), row + 1,
                        window->DBGridEh1->rowCount(),
                        hook.told.isEmpty() ? "" : qPrintable(QStringLiteral("; told: ") + hook.told.join(u'/')));
            window.reset();
        }
    }
    if (what.contains(QStringLiteral("open3m"))) {
        QTemporaryDir dir;
        if (!shop(dir, 3000000))
            return 1;
        openings("opened, 3,000,000 sales", samples, window);
        window.reset();
    }
    if (what.contains(QStringLiteral("export"))) {
        QTemporaryDir dir;
        if (!shop(dir, 1100000))
            return 1;
        open(window);
        hook.saveAs = dir.filePath(QStringLiteral("sales.xlsx"));
        hook.told.clear();
        QApplication::processEvents();
        const double before = rssMB();
        resetPeak();
        PauseWatch pauses;
        pauses.start();
        Stopwatch watch;
        watch.start();
        window->DBGridEh1->exportAsked();
        const double ms = watch.wallMs(), cpu = watch.cpuMs();
        const double pause = pauses.stop();
        const double added = peakMB() - before;
        std::printf("export of %s sales, 1,100,000 sales: %.1f s (processor %.1f s), %.0f MB added at the peak, "
                    "longest pause %.0f ms, %.0f MB file, rows in its sheets (titles included): %s%s\n",
                    qPrintable(window->DBGridEh1->footerText(1)), ms / 1000, cpu / 1000, added, pause,
                    QFileInfo(hook.saveAs).size() / 1e6, qPrintable(sheetRows(hook.saveAs)),
                    hook.told.isEmpty() ? "" : qPrintable(QStringLiteral("; told: ") + hook.told.join(u'/')));
        window.reset();
    }
    Db::close();
    Dialogs::setHook(nullptr);
    return 0;
}
