// The member browser's speed: the time from opening the window until its
// grid shows with the member count and the sums in the footers, on a shop
// with 100 members and on one with 100,000; beside it the same grid loaded
// with every row at once, a search for the last member and a jump to the
// last row, and a click on the balance's title (time until the sorted rows
// show, the longest pause of the event loop meanwhile, the memory added).
// One member in five has a 40 KB photo, which no step reads.
// The click on the title goes to the window as the display's own events do
// (QTest on the window) and is timed until the view has painted the sorted
// rows; on a display (xcb under Xvfb) when there is one, else headless.
// Usage: xvfb-run -a member_browser [samples]
#include "ShopGenerator.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Session.h"
#include "members/MemberManagement2014.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace {

// The moment a widget has painted once `shows` holds at its paint, once the
// paint is flushed to the screen.
class PaintAfter : public QObject
{
public:
    PaintAfter(QWidget *widget, const QElapsedTimer &clock, std::function<bool()> shows)
        : m_widget(widget), m_clock(clock), m_shows(std::move(shows))
    {
        widget->installEventFilter(this);
    }
    ~PaintAfter() override { m_widget->removeEventFilter(this); }
    double at = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_scheduled && m_shows()) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] { at = m_clock.nsecsElapsed() / 1e6; });
        }
        return false;
    }

private:
    QWidget *m_widget;
    const QElapsedTimer &m_clock;
    std::function<bool()> m_shows;
    bool m_scheduled = false;
};

struct Result
{
    ShopGenerator::Figures open, loadAll, search, last, searchSorted, sort, sortPause, sortMemory;
    QString footers;
};

Result run(int members, int samples)
{
    QTemporaryDir dir;
    Result result;
    if (!ShopGenerator::make(dir, {members, 200, 100, 5}))
        return result;
    Session::LoginUser = QStringLiteral("admin");
    std::vector<double> open, loadAll, search, last, searchSorted, sort, sortPause, sortMemory;
    QElapsedTimer timer;
    for (int i = 0; i < samples; ++i) {
        timer.start();
        {
            MemberManagement2014 window;
            window.show();
            window.activateWindow();
            if (!QTest::qWaitForWindowExposed(&window))
                std::fprintf(stderr, "the window is not shown\n");
            QApplication::processEvents(); // painted
            while (window.DBGridEh1->totalsPending()) // the footers, counted beside the window
                QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            open.push_back(timer.nsecsElapsed() / 1e6);
            if (i == 0) {
                const DataGrid &grid = *window.DBGridEh1;
                result.footers = grid.footerText(1) + QStringLiteral(" members, balance ") + grid.footerText(5)
                                 + QStringLiteral(", times ") + grid.footerText(6);
            }

            timer.start();
            window.btn4->click();
            QApplication::processEvents();
            last.push_back(timer.nsecsElapsed() / 1e6);

            window.edt3->setText(ShopGenerator::memberNumber(members - 1));
            timer.start();
            window.btn1->click();
            QApplication::processEvents();
            search.push_back(timer.nsecsElapsed() / 1e6);

            // A click on the balance's title: sorted beside the window.
            {
                QHeaderView *header = window.DBGridEh1->view()->horizontalHeader();
                const QPoint at(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2);
                const double before = ShopGenerator::rssMB();
                ShopGenerator::resetPeak();
                ShopGenerator::PauseWatch pauses;
                // The first paint of the rows in their new order, once flushed.
                PaintAfter painted(window.DBGridEh1->view()->viewport(), timer,
                                   [header] { return header->sortIndicatorSection() == 5; });
                pauses.start();
                timer.start();
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                  header->viewport()->mapTo(&window, at));
                while (painted.at < 0)
                    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
                sort.push_back(painted.at);
                sortPause.push_back(pauses.stop());
                sortMemory.push_back(ShopGenerator::peakMB() - before);
            }
            timer.start();
            window.btn1->click(); // the same member, in the sorted rows
            QApplication::processEvents();
            searchSorted.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The same grid with every row read at once.
        DataGrid grid;
        grid.setColumns(MemberManagement2014().DBGridEh1->columns());
        grid.show();
        timer.start();
        grid.load(QStringLiteral("select CardsName1, CName1, sex1, Levels, CardsType1, Balance, Budget1, Discount, "
                                 "Points1, TEL1, Birthday1, IDNumber1, Email1, ActivationDate1, Validity1, Add1, "
                                 "Description1, Operator1 from CustomerInfo"));
        QApplication::processEvents();
        loadAll.push_back(timer.nsecsElapsed() / 1e6);
    }
    Db::close();
    ProgramFolder::setPath(QString());
    result.open = ShopGenerator::figures(open);
    result.loadAll = ShopGenerator::figures(loadAll);
    result.search = ShopGenerator::figures(search);
    result.last = ShopGenerator::figures(last);
    result.sort = ShopGenerator::figures(sort);
    result.searchSorted = ShopGenerator::figures(searchSorted);
    result.sortPause = ShopGenerator::figures(sortPause);
    result.sortMemory = ShopGenerator::figures(sortMemory);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    ShopGenerator::YesHook hook;
    Dialogs::setHook(&hook);

    const Result small = run(100, samples);
    const Result big = run(100000, samples);
    std::printf("footers: %s | %s\n", qPrintable(small.footers), qPrintable(big.footers));
    std::printf("%-36s %22s %22s %8s\n", "operation (ms)", "100 members: med/p95", "100,000: med/p95", "ratio");
    const auto line = [](const char *name, const ShopGenerator::Figures &a, const ShopGenerator::Figures &b) {
        std::printf("%-36s %10.2f / %9.2f %10.2f / %9.2f %8.2f\n", name, a.median, a.p95, b.median, b.p95,
                    a.median > 0 ? b.median / a.median : 0.0);
    };
    line("open until grid and footers show", small.open, big.open);
    line("jump to the last row", small.last, big.last);
    line("search the last member (1st search)", small.search, big.search);
    line("sort by a title (click until shown)", small.sort, big.sort);
    line("  its longest pause", small.sortPause, big.sortPause);
    line("  memory it adds at the peak (MB)", small.sortMemory, big.sortMemory);
    line("search the last member, sorted", small.searchSorted, big.searchSorted);
    line("same grid, every row read at once", small.loadAll, big.loadAll);
    Dialogs::setHook(nullptr);
    return 0;
}
