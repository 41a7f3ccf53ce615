// What the operator feels of "会员消费查询明细表" on a large shop (100,000
// members, 20,000 products, 1 or 3 million sales), on a real display, for
// each step an operator takes, on shops whose sales carry dates in the order
// of their numbers and on shops whose dates are not (entered late, imported):
// - open: from the moment the window is asked for;
// - 查询 over every date, over the last three months of sales, over an old
//   month, and for one member over every date (a real click on the button);
// - Ctrl+End, and a drag of the scroll bar's handle to the end in ten moves;
// - Ctrl+F to the oldest sale, the last row of the list;
// - 查询 of an old month while the list before is at its end (Ctrl+End);
// - Ctrl+End pressed 50 ms after the click on 查询 (over every date, the last
//   three months, an old month), before the keys and the count have come:
//   until the last row of the list is painted;
// and for each: the first rows painted (ms from the step's start until the
// grid has painted rows of the step on the screen), done (until the count and
// the footers show, the last row is painted, or the row found is painted),
// the longest pause of the event loop meanwhile (a timer ticking every
// millisecond notes the longest gap between two ticks; the count's arrival
// falls within it), and the memory the step adds at its peak. Each warm (the
// database in the page cache; the median of the samples) and cold (its pages
// dropped from the page cache right before the step). On a shop of 1.1
// million sales the export of every sale (time, memory added, rows in the
// file, the longest pause while the progress window shows).
//
// Targets: longest pause under 150 ms, first rows under 300 ms, memory added
// under 200 MB; the export under 30 s and 200 MB with every row.
// Every click and key goes to the window as the display's own events do
// (through the window system's queue, QTest on the window), not to a widget.
// Usage: xvfb-run -a sales_list [samples] [what...]
//        what: 1m 3m (shops, both kinds of dates), ordered shuffled (one kind
//        only), export; steps: open query end drag find atend early (the
//        steps named only); all of them when none is given
// (needs an X server: run under xvfb-run; python3 counts the rows of the file)
#include "ScrollBarHandle.h"
#include "ShopGenerator.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "reports/ConsumerQueries.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace ShopGenerator;

namespace {

// The moment the grid has painted what a step shows (`shows` true at the
// paint), once the paint is flushed to the display.
class PaintWatch : public QObject
{
public:
    PaintWatch(DataGrid *grid, const QElapsedTimer &clock, std::function<bool()> shows)
        : m_grid(grid), m_clock(clock), m_shows(std::move(shows))
    {
        grid->view()->viewport()->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (m_grid)
            m_grid->view()->viewport()->removeEventFilter(this);
    }
    double at = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0 && !m_scheduled && m_shows()) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] { at = m_clock.nsecsElapsed() / 1e6; });
        }
        return false;
    }

private:
    QPointer<DataGrid> m_grid;
    const QElapsedTimer &m_clock;
    std::function<bool()> m_shows;
    bool m_scheduled = false;
};

void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Drops the database's pages from the page cache; the connection stays open
// (its log folded back first, so that the pages are clean).
void dropCache()
{
    Db::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString file = Db::fileName();
    for (const QString &name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// What one step showed.
struct Step
{
    double rows = -1, done = 0, pause = 0, memory = 0;
};

// Runs a step from a turn of the event loop: `act` starts it, `shows` tells
// that a paint shows its rows, `done` that it has ended.
Step measure(const std::function<DataGrid *()> &grid, const std::function<void()> &act,
             const std::function<bool()> &shows, const std::function<bool()> &done,
             const std::function<bool()> &gaveUp = {})
{
    QApplication::processEvents();
    Step step;
    PauseWatch pauses;
    QElapsedTimer clock;
    std::unique_ptr<PaintWatch> paint;
    const double before = rssMB();
    resetPeak();
    pauses.start();
    bool acted = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        if (grid())
            paint = std::make_unique<PaintWatch>(grid(), clock, shows);
        act();
        if (!paint)
            paint = std::make_unique<PaintWatch>(grid(), clock, shows);
        acted = true;
    });
    // A step that never shows (`gaveUp`) ends without rows (-1).
    waitFor([&] { return acted && ((done() && paint->at >= 0) || (gaveUp && gaveUp())); });
    step.done = clock.nsecsElapsed() / 1e6;
    step.pause = pauses.stop();
    step.rows = paint->at;
    step.memory = peakMB() - before;
    return step;
}

// Answers the find prompt with the text to find, the save picker with the
// file, and notes the rest.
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

using Window = std::unique_ptr<DateRangeList>;

// The last row of the grid is on the screen.
bool lastRowShown(DataGrid *grid)
{
    const QTableView *view = grid->view();
    const int count = grid->rowCount();
    if (count == 0)
        return false;
    const int bottom = view->rowAt(view->viewport()->height() - 2);
    return (bottom < 0 ? view->rowAt(0) >= 0 : bottom == count - 1) && !grid->cellText(count - 1, 0).isEmpty();
}

// The steps of one shop, each run `samples` times warm and once cold.
struct Runner
{
    int samples;
    QString shop;
    Window window;

    DataGrid *grid() const { return window ? window->DBGridEh1 : nullptr; }
    // A click and a key as the display sends them: to the window, at a place.
    void click(QWidget *widget)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window.get(), widget->rect().center()));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    QPoint inWindow(QWidget *widget, const QPoint &at) const { return widget->mapTo(window.get(), at); }
    void openWindow()
    {
        window = std::make_unique<DateRangeList>(ConsumerQueries::MemberConsumerQuery());
        window->show();
        window->activateWindow(); // its short-cuts answer the keys
    }
    void settle()
    {
        waitFor([&] { return window && !grid()->totalsPending(); });
        if (!QTest::qWaitForWindowActive(window.get(), 2000))
            std::fprintf(stderr, "the window is not active: its short-cuts may not answer\n");
        QApplication::processEvents();
    }
    void print(const char *what, const char *run, const Step &s) const
    {
        std::printf("| %-14s | %-30s | %-15s | %8.0f | %8.0f | %6.0f | %6.0f |\n", qPrintable(shop), what, run, s.rows,
                    s.done, s.pause, s.memory);
        std::fflush(stdout);
    }
    // `prepare` readies the window (untimed), `step` measures.
    void row(const char *what, const std::function<void()> &prepare, const std::function<Step()> &step)
    {
        std::vector<double> rows, done, pause, memory;
        for (int i = 0; i < samples + 1; ++i) {
            prepare();
            const Step s = step();
            if (i == 0)
                continue; // the first run after the start is not counted
            rows.push_back(s.rows);
            done.push_back(s.done);
            pause.push_back(s.pause);
            memory.push_back(s.memory);
        }
        print(what, qPrintable(QStringLiteral("warm, median of %1").arg(samples)),
              {median(rows), median(done), median(pause), median(memory)});
        prepare();
        dropCache();
        print(what, "cold", step());
    }

    void open()
    {
        row("open", [&] { window.reset(); }, [&] {
            return measure([&] { return grid(); }, [&] { openWindow(); },
                           [&] { return grid()->rowCount() > 0; }, [&] { return !grid()->totalsPending(); });
        });
    }
    void query(const char *what, const QDate &from, const QDate &to, const QString &member)
    {
        const auto prepare = [&] {
            if (!window) {
                openWindow();
            }
            settle();
            window->dtp1->setDate(from);
            window->dtp2->setDate(to);
            window->edt1->setText(member);
            QApplication::processEvents();
        };
        row(what, prepare, [&] { return clickQuery(); });
    }
    // A click on 查询 until its first rows are painted, and its count and footers.
    Step clickQuery()
    {
        // The rows shown before the click are not its rows: only a paint
        // after the grid has started again on the new rows counts.
        bool restarted = false;
        const QMetaObject::Connection watch = QObject::connect(
            grid()->view()->model(), &QAbstractItemModel::modelReset, [&restarted] { restarted = true; });
        const Step step =
            measure([&] { return grid(); }, [&] { click(window->btn1); },
                    [&] { return restarted && grid()->rowCount() > 0; }, [&] { return !grid()->totalsPending(); });
        QObject::disconnect(watch);
        return step;
    }
    // Back to the top of the whole list, counted.
    void top()
    {
        if (!window)
            openWindow();
        window->dtp1->setDate(QDate(2000, 1, 1));
        window->dtp2->setDate(QDate(2030, 12, 31));
        window->edt1->clear();
        window->btn1Click();
        settle();
        grid()->setCurrentRow(0);
        grid()->view()->scrollToTop();
        QApplication::processEvents();
    }
    void end()
    {
        row("Ctrl+End", [&] { top(); }, [&] {
            return measure([&] { return grid(); },
                           [&] { key(Qt::Key_End, Qt::ControlModifier); },
                           [&] { return lastRowShown(grid()); }, [&] { return true; });
        });
    }
    // The handle pressed, moved down in ten moves to the end and let go.
    void drag()
    {
        row("drag the bar to the end", [&] { top(); }, [&] {
            QScrollBar *bar = grid()->view()->verticalScrollBar();
            const QRect handle = scrollBarHandle(bar);
            const QPoint from = handle.center();
            const int travel = bar->height() - handle.bottom();
            return measure([&] { return grid(); },
                           [&] {
                               QWindow *shown = window->windowHandle();
                               QTest::mousePress(shown, Qt::LeftButton, {}, inWindow(bar, from));
                               for (int i = 1; i <= 10; ++i) {
                                   QTest::mouseMove(shown, inWindow(bar, from + QPoint(0, travel * i / 10)));
                                   QApplication::processEvents();
                               }
                               QTest::mouseRelease(shown, Qt::LeftButton, {}, inWindow(bar, from + QPoint(0, travel)));
                           },
                           [&] { return lastRowShown(grid()); }, [&] { return true; });
        });
    }
    void find()
    {
        row("Ctrl+F to the oldest sale", [&] { top(); }, [&] {
            return measure([&] { return grid(); },
                           [&] { key(Qt::Key_F, Qt::ControlModifier); },
                           [&] { return grid()->currentRow() == grid()->rowCount() - 1; },
                           [&] { return grid()->currentRow() == grid()->rowCount() - 1; });
        });
    }
    // The list of every date at its end (Ctrl+End, its last row painted).
    void atItsEnd()
    {
        top();
        key(Qt::Key_End, Qt::ControlModifier);
        waitFor([&] { return lastRowShown(grid()); });
    }
    // 查询 of a range while the list before is at its end.
    void queryAtEnd(const char *what, const QDate &from, const QDate &to)
    {
        const auto prepare = [&] {
            atItsEnd();
            window->dtp1->setDate(from);
            window->dtp2->setDate(to);
            QApplication::processEvents();
        };
        row(what, prepare, [&] { return clickQuery(); });
    }
    // Ctrl+End 50 ms after the click on 查询: until the list's last row is
    // painted (rows -1: the list's end was never shown).
    void endRightAfterQuery(const char *what, const QDate &from, const QDate &to)
    {
        int rows = 0; // the rows of the list, from a 查询 before
        const auto prepare = [&] {
            if (!window)
                openWindow();
            window->dtp1->setDate(from);
            window->dtp2->setDate(to);
            window->edt1->clear();
            window->btn1Click();
            settle();
            rows = grid()->rowCount();
            grid()->setCurrentRow(0);
            QApplication::processEvents();
        };
        row(what, prepare, [&] {
            bool restarted = false;
            const QMetaObject::Connection watch = QObject::connect(
                grid()->view()->model(), &QAbstractItemModel::modelReset, [&restarted] { restarted = true; });
            const auto atEnd = [&] {
                return restarted && grid()->rowCount() == rows && grid()->currentRow() == rows - 1
                       && lastRowShown(grid());
            };
            QElapsedTimer since;
            const Step step = measure([&] { return grid(); },
                                      [&] {
                                          since.start();
                                          click(window->btn1);
                                          QTimer::singleShot(50, [&] { key(Qt::Key_End, Qt::ControlModifier); });
                                      },
                                      atEnd, atEnd,
                                      [&] { return !grid()->totalsPending() && since.elapsed() > 60 && !atEnd(); });
            QObject::disconnect(watch);
            if (!atEnd())
                std::printf("| %-14s | %-30s | the last row was not reached: row %d of %d |\n", qPrintable(shop), what,
                            grid()->currentRow(), rows);
            return step;
        });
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

bool shop(QTemporaryDir &dir, int sales, bool shuffled)
{
    Size size;
    size.members = 100000;
    size.products = 20000;
    size.sales = sales;
    size.shuffledDates = shuffled;
    return make(dir, size);
}

void steps(int samples, int sales, bool shuffled, FindHook &hook, const std::function<bool(const char *)> &step)
{
    QTemporaryDir dir;
    if (!shop(dir, sales, shuffled))
        return;
    Runner r{samples, QStringLiteral("%1M, %2").arg(sales / 1000000).arg(shuffled ? "shuffled" : "in order"), {}};
    const QDate first(2022, 1, 1), last(2025, 12, 31), month(2022, 3, 1), threeMonths(2025, 10, 1);
    if (step("open"))
        r.open();
    if (step("query")) {
        r.query("查询 every date", first, last, QString());
        r.query("查询 last three months", threeMonths, last, QString());
        r.query("查询 an old month", month, month.addMonths(1).addDays(-1), QString());
        r.query("查询 one member, every date", first, last, memberNumber(123));
    }
    if (step("atend"))
        r.queryAtEnd("查询 an old month, list at end", month, month.addMonths(1).addDays(-1));
    if (step("early")) {
        r.endRightAfterQuery("Ctrl+End 50 ms after 查询 all", first, last);
        r.endRightAfterQuery("Ctrl+End 50 ms after 查询 3 mo", threeMonths, last);
        r.endRightAfterQuery("Ctrl+End 50 ms after 查询 month", month, month.addMonths(1).addDays(-1));
    }
    if (step("end"))
        r.end();
    if (step("drag"))
        r.drag();
    // The oldest sale is the last row of the list (newest first).
    hook.text = Db::scalar(QStringLiteral("select SerialNO from ConsumerRecord where MemberName <> '计次消费' "
                                          "order by ID limit 1"))
                    .toString();
    if (step("find"))
        r.find();
    if (!hook.told.isEmpty())
        std::printf("told: %s\n", qPrintable(hook.told.join(u'/')));
    hook.told.clear();
    r.window.reset();
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QStringList what;
    for (int i = 2; i < argc; ++i)
        what << QString::fromLocal8Bit(argv[i]);
    const auto asked = [&](const char *name) { return what.isEmpty() || what.contains(QLatin1String(name)); };
    const bool ordered = asked("ordered") || !(what.contains(QStringLiteral("shuffled")));
    const bool shuffled = asked("shuffled") || !(what.contains(QStringLiteral("ordered")));
    const QStringList stepNames = {QStringLiteral("open"), QStringLiteral("query"), QStringLiteral("atend"),
                                   QStringLiteral("early"), QStringLiteral("end"), QStringLiteral("drag"),
                                   QStringLiteral("find")};
    const bool someSteps = std::any_of(stepNames.cbegin(), stepNames.cend(), [&](const QString &n) { return what.contains(n); });
    const auto step = [&](const char *name) { return !someSteps || what.contains(QLatin1String(name)); };
    FindHook hook;
    Dialogs::setHook(&hook);
    std::printf("platform %s; milliseconds from the start of each step; memory added at the peak in MB\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("| %-14s | %-30s | %-15s | %8s | %8s | %6s | %6s |\n", "sales, dates", "step", "run", "rows", "done",
                "pause", "MB");
    const bool someShops = what.contains(QStringLiteral("1m")) || what.contains(QStringLiteral("3m"));
    for (const int sales : {1000000, 3000000}) {
        if (someShops && !what.contains(QLatin1String(sales == 1000000 ? "1m" : "3m")))
            continue;
        if (ordered)
            steps(samples, sales, false, hook, step);
        if (shuffled)
            steps(samples, sales, true, hook, step);
    }
    if (asked("export") && !someSteps) {
        QTemporaryDir dir;
        if (!shop(dir, 1100000, false))
            return 1;
        Runner r{1, QStringLiteral("1.1M"), {}};
        r.openWindow();
        r.settle();
        hook.saveAs = dir.filePath(QStringLiteral("sales.xlsx"));
        hook.told.clear();
        QApplication::processEvents();
        const double before = rssMB();
        resetPeak();
        PauseWatch pauses;
        pauses.start();
        Stopwatch watch;
        watch.start();
        r.grid()->exportAsked();
        const double ms = watch.wallMs(), cpu = watch.cpuMs();
        const double pause = pauses.stop();
        const double added = peakMB() - before;
        std::printf("export of %s sales, 1,100,000 sales: %.1f s (processor %.1f s), %.0f MB added at the peak, "
                    "longest pause %.0f ms, %.0f MB file, rows in its sheets (titles included): %s%s\n",
                    qPrintable(r.grid()->footerText(1)), ms / 1000, cpu / 1000, added, pause,
                    QFileInfo(hook.saveAs).size() / 1e6, qPrintable(sheetRows(hook.saveAs)),
                    hook.told.isEmpty() ? "" : qPrintable(QStringLiteral("; told: ") + hook.told.join(u'/')));
        r.window.reset();
        Db::close();
    }
    Dialogs::setHook(nullptr);
    return 0;
}
