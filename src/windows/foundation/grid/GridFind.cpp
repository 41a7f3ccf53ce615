// Find in the list grid (see GridFind.h): ShowsText matches the values of a
// row as the database holds them, Searching steps the list's select in
// another thread (Db::Reader, Db::Scan), Waiting keeps the window going
// meanwhile.
#include "GridFind.h"

#include "DataGrid.h"
#include "GridCells.h"
#include "GridModel.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <optional>

using GridCells::display;

namespace {

// What Ctrl+F looks for in the rows of a lazy load as the database holds them:
// whether one of the shown values of a row shows the text, as
// GridModel::rowShows() tells it: numbers as display() writes them, texts
// containing the text without case. A text made of ASCII characters and of
// characters without case (Chinese) is compared on the bytes of the values
// (a to z without case), the others as Qt compares them.
struct ShowsText
{
    QString text;
    QList<int> decimals; // of each shown column
    QByteArray bytes;    // the text in UTF-8, a to z in lower case, when the bytes can be compared
    bool byBytes = true;

    ShowsText(const QString &searched, const QList<int> &places) : text(searched), decimals(places)
    {
        for (const QChar c : searched) {
            // Only the letters a to z change with case among the characters
            // compared on bytes (k and s also stand for the Kelvin sign and
            // the long s, which fold to them).
            const bool ascii = c.unicode() < 0x80 && !QStringLiteral("kKsS").contains(c);
            const bool caseless = c.unicode() >= 0x80 && !c.isSurrogate() && c.toLower() == c && c.toUpper() == c
                                  && c.toCaseFolded() == c;
            byBytes = byBytes && (ascii || caseless);
        }
        bytes = searched.toUtf8();
        for (char &b : bytes)
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
    }

    bool inBytes(const unsigned char *value, int size) const
    {
        const int n = int(bytes.size());
        const auto lower = [](unsigned char b) { return b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : char(b); };
        const char first = bytes.at(0);
        for (int at = 0; at + n <= size; ++at) {
            if (lower(value[at]) != first)
                continue;
            int k = 1;
            while (k < n && lower(value[at + k]) == bytes.at(k))
                ++k;
            if (k == n)
                return true;
        }
        return false;
    }

    // Whether the value of the shown column `column` shows the text.
    bool shows(sqlite3_value *value, int column) const
    {
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return display(QVariant(sqlite3_value_double(value)), decimals.value(column, -1))
                .contains(text, Qt::CaseInsensitive);
        default: {
            const auto *data = sqlite3_value_text(value);
            const int size = sqlite3_value_bytes(value);
            return byBytes ? inBytes(data, size)
                           : QString::fromUtf8(reinterpret_cast<const char *>(data), size).contains(text, Qt::CaseInsensitive);
        }
        }
    }
};

// A search of a lazy load in another thread, on a connection of its own:
// the list's select is stepped from its first row, the shown columns looked
// at where the database holds them, for the first row that shows the text
// from the row `from` on, wrapping round to the first row up to the row
// `until` (when `from` is past it; else only the rows from `from` to
// `until`). The thread touches nothing else; the grid reads the findings once
// it has finished. Destroying the search cancels it and waits for the thread.
struct Searching
{
    Searching(const QString &select, const QVariantList &parameters, const QStringList &shownFields,
              const ShowsText &shows, int fromRow, int untilRow)
        : file(Db::fileName()), busyTimeoutMs(Db::busyTimeout()), sql(select), params(parameters),
          fields(shownFields), search(shows), from(fromRow), until(untilRow),
          thread(QThread::create([this] { run(); }))
    {
    }
    ~Searching()
    {
        cancelled = true;
        thread->wait();
    }

    const QString file;
    const int busyTimeoutMs;
    const QString sql;
    const QVariantList params;
    const QStringList fields; // of the shown columns
    const ShowsText search;
    const int from, until;
    std::atomic<bool> cancelled{false};
    std::atomic<int> looked{0}; // rows looked at so far
    const std::unique_ptr<QThread> thread; // started by the wait for it

    int found = -1; // the row, -1 when none shows the text
    std::optional<Db::Error> refusal;

private:
    void run()
    {
        try {
            Db::Reader reader(file, busyTimeoutMs, &cancelled);
            Db::Scan scan(reader, sql, params);
            QList<int> shown; // the place of each shown column in the select, -1 when it has none
            for (const QString &field : fields)
                shown << scan.column(field);
            const auto rowShows = [&] {
                for (int i = 0; i < shown.size(); ++i)
                    if (shown.at(i) >= 0 && search.shows(scan.value(shown.at(i)), i))
                        return true;
                return false;
            };
            const bool wraps = from > until;
            int wrapped = -1; // the first row up to `until` that shows, when none from `from` on does
            for (int row = 0; scan.next(); ++row) {
                looked.store(row + 1, std::memory_order_relaxed);
                const bool ahead = row >= from && (wraps || row <= until);
                const bool behind = wraps && row <= until && wrapped < 0;
                if ((ahead || behind) && rowShows()) {
                    if (ahead) {
                        found = row;
                        return;
                    }
                    wrapped = row;
                }
                if (!wraps && row >= until)
                    break;
            }
            found = wrapped;
        } catch (const Db::Error &error) {
            refusal = error;
        }
    }
};

// The window's side of a search: the event loop turns while the search runs
// (windows paint, timers fire); until it has run 150 ms the operator's input
// waits, then a modal progress window shows the rows looked at (out of the
// rows when they are counted, else a busy bar) and its button cancels. The
// window stays over the searches that follow one another (a row found that
// the grid shows otherwise) and goes with this.
class Waiting
{
public:
    Waiting(DataGrid *grid, const QString &text) : m_grid(grid), m_text(text) { m_started.start(); }
    ~Waiting()
    {
        delete m_window;
        // The window it stood over is the operator's again (its input, its
        // keys: the next Ctrl+F).
        if (m_gridWindowWasActive && m_grid)
            m_grid->window()->activateWindow();
    }
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

    // Starts the search and waits for its end. False when it was stopped:
    // cancelled, or the grid's end or `wanted` no longer holding (looked at
    // every 50 ms and at the end; `wanted` only while the grid is there).
    bool until(Searching &search, const std::function<bool()> &wanted)
    {
        QEventLoop loop;
        bool ended = false, stopped = false;
        const auto stop = [&] {
            stopped = true;
            search.cancelled = true;
            loop.quit();
        };
        QObject::connect(search.thread.get(), &QThread::finished, &loop, [&] {
            ended = true;
            loop.quit();
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!m_grid || !wanted())
                stop();
            else
                showProgress(search);
        });
        search.thread->start();
        tick.start(50);
        const qint64 left = 150 - m_started.elapsed();
        if (!m_window && left > 0) {
            QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // The grid gone, or the search no longer wanted, since the last look:
        // no window over it.
        if (!ended && !stopped && (!m_grid || !wanted()))
            stop();
        if (!ended && !stopped) {
            if (!m_window)
                makeWindow();
            QObject::connect(m_window, &QProgressDialog::canceled, &loop, stop);
            showProgress(search);
            loop.exec();
        }
        search.thread->wait();
        return !stopped && m_grid && wanted();
    }

private:
    void makeWindow()
    {
        m_gridWindowWasActive = m_grid->window()->isActiveWindow();
        m_window = new QProgressDialog(QStringLiteral("正在查找...\n\"") + m_text + QLatin1Char('"'),
                                       QStringLiteral("取消"), 0, 0, m_grid);
        m_window->setObjectName(m_grid->objectName() + QStringLiteral("Find"));
        m_window->setWindowTitle(QStringLiteral("查找"));
        m_window->setWindowModality(Qt::WindowModal);
        m_window->setAutoReset(false);
        m_window->setAutoClose(false);
        auto *bar = new QProgressBar(m_window);
        bar->setFormat(QStringLiteral("%v / %m"));
        m_window->setBar(bar);
        m_window->show();
    }
    void showProgress(const Searching &search)
    {
        if (!m_window)
            return;
        const int rows = m_grid->totalsPending() ? 0 : m_grid->rowCount();
        m_window->setMaximum(rows);
        m_window->setValue(qMin(search.looked.load(std::memory_order_relaxed), rows));
    }

    QPointer<DataGrid> m_grid;
    QString m_text;
    QElapsedTimer m_started;
    QPointer<QProgressDialog> m_window; // a child of the grid: gone with it
    bool m_gridWindowWasActive = false;
};

} // namespace

GridFind::GridFind(DataGrid *grid, GridModel *model, std::function<void(int rows)> grow, std::function<int()> loads,
                   std::function<void()> firstPage)
    : m_grid(grid), m_model(model), m_grow(std::move(grow)), m_loads(std::move(loads)),
      m_firstPage(std::move(firstPage))
{
}

bool GridFind::next(const QString &text)
{
    if (text.isEmpty())
        return false;
    m_firstPage(); // rows still to come are looked through once they are there
    const int rows = m_model->rowCount();
    if (rows == 0)
        return false;
    if (m_model->isLazy()) {
        try {
            return inDatabase(text) == End::Found;
        } catch (const Db::Error &error) {
            Dialogs::note(m_grid->window(), error.readFailure());
            return false;
        }
    }
    const int start = m_grid->currentRow();
    for (int step = 1; step <= rows; ++step) {
        const int row = (start + step + rows) % rows;
        if (m_model->rowShows(row, text)) {
            m_grid->setCurrentRow(row);
            m_grid->view()->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

// The list's own select is searched in another thread (Searching) while the
// window goes on (Waiting). The row found is read with the pages around it
// and selected when the grid shows the text in it; else the search goes on
// after it. A new load, clear() or the grid's end while it runs stops it and
// drops what it finds (nothing changed then, and the grid may be gone).
GridFind::End GridFind::inDatabase(const QString &text)
{
    QList<int> decimals;
    QStringList fields;
    for (const GridColumn &column : m_model->columns()) {
        decimals << column.decimals;
        fields << column.field;
    }
    const ShowsText shows(text, decimals);
    const int start = m_grid->currentRow();
    const int load = m_loads();
    Waiting waiting(m_grid, text);
    for (int from = start + 1;;) {
        Searching search(m_model->select(), m_model->parameters(), fields, shows, from, start);
        if (!waiting.until(search, [this, load] { return m_loads() == load; }))
            return End::Stopped;
        if (search.refusal)
            throw *search.refusal;
        const int row = search.found;
        if (row < 0)
            return End::NotFound;
        m_grow(row + 1);
        m_model->readAround(row);
        if (m_model->rowShows(row, text)) { // the row as the grid shows it
            m_grid->setCurrentRow(row);
            m_grid->view()->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
            return End::Found;
        }
        if (row == start)
            return End::NotFound;
        from = row + 1;
    }
}

void GridFind::ask()
{
    QString text = m_last;
    if (!Dialogs::input(m_grid, QStringLiteral("查找"), QStringLiteral("查找内容:"), text) || text.isEmpty())
        return;
    m_last = text;
    m_firstPage();
    if (m_model->waiting())
        return; // its rows could not be read (told)
    bool found = false;
    if (m_model->isLazy()) {
        End end = End::Stopped;
        try {
            end = inDatabase(text);
        } catch (const Db::Error &error) {
            // rows that cannot be read are told, not searched
            Dialogs::note(m_grid->window(), error.readFailure());
            return;
        }
        if (end == End::Stopped) // cancelled, or the rows (or the grid) are gone
            return;
        found = end == End::Found;
    } else {
        found = next(text);
    }
    if (!found)
        Dialogs::information(m_grid, QStringLiteral("没有找到\"") + text + QStringLiteral("\""));
}
