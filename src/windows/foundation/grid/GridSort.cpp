// Sorting the grid by a title (see GridSort.h): the order of a lazy load
// read by keys made beside the window (Sorting, start, take), and the rows
// put in their new order, the current row with its record, the arrow set.
#include "GridSort.h"

#include "DataGrid.h"
#include "GridModel.h"
#include "GridReads.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>
#include <QThread>

#include <exception>

namespace {

// How long a click waits for the new order before the window goes on and
// shows it when it is ready.
constexpr int kSortWaitMs = 100;

} // namespace

struct GridSort::Sorting
{
    QString file;
    int busyTimeoutMs = 0;
    QString keysSql; // the keys alone in the new order: only the columns the order needs are carried
    QVariantList params;
    QList<QPair<QString, Qt::SortOrder>> terms; // with the new order first
    Order made;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread;

    ~Sorting()
    {
        cancelled = true;
        thread->wait();
    }
};

GridSort::GridSort(DataGrid *grid, GridModel *model, std::function<void(int rows)> grow,
                   std::function<void()> firstPage)
    : QObject(grid), m_grid(grid), m_model(model), m_grow(std::move(grow)), m_firstPage(std::move(firstPage))
{
    connect(this, &GridSort::ready, this, &GridSort::sorted);
}

GridSort::~GridSort() = default;

bool GridSort::start(int column, Qt::SortOrder order)
{
    const GridModel &model = *m_model;
    stop();
    // The newest order first; an older order of the same column no longer counts.
    const QString field = model.columns().at(column).field;
    QList<QPair<QString, Qt::SortOrder>> terms = m_terms;
    terms.removeIf([&field](const QPair<QString, Qt::SortOrder> &t) { return t.first.compare(field, Qt::CaseInsensitive) == 0; });
    terms.prepend({field, order});
    QString orderBy;
    QStringList carried{model.key()}; // what the keys' sort carries: the key and the sorted columns
    for (const auto &[name, direction] : std::as_const(terms)) {
        orderBy += QStringLiteral("[") + name + QStringLiteral("] collate nocase")
                   + (direction == Qt::AscendingOrder ? QStringLiteral(" asc, ") : QStringLiteral(" desc, "));
        if (!carried.contains(name, Qt::CaseInsensitive))
            carried << name;
    }
    // Rows of equal values stay in the order they were loaded in: that of
    // their keys when the list was in its key's order (the database may then
    // sort through an index of the column), else their places as loaded.
    const std::optional<Qt::SortOrder> keyOrder = model.loadedKeyOrder();
    const auto ordered = [&model, &orderBy, keyOrder](const QString &columns) {
        if (keyOrder)
            return QStringLiteral("select ") + columns + QStringLiteral(" from (") + model.pageSelect()
                   + QStringLiteral(") order by ") + orderBy + QLatin1Char('[') + model.key()
                   + (*keyOrder == Qt::AscendingOrder ? QStringLiteral("] asc") : QStringLiteral("] desc"));
        return QStringLiteral("select * from (select ") + columns
               + QStringLiteral(", row_number() over () as [GridRow_] from (") + model.pageSelect()
               + QStringLiteral(")) order by ") + orderBy + QStringLiteral("[GridRow_]");
    };
    auto sorting = std::make_unique<Sorting>();
    Sorting *s = sorting.get();
    s->file = Db::fileName();
    s->busyTimeoutMs = Db::busyTimeout();
    s->made.sql = ordered(QStringLiteral("*"));
    s->made.column = column;
    s->made.order = order;
    // Every column of every row sorted would take the database four times as long.
    s->keysSql = QStringLiteral("select [") + model.key() + QStringLiteral("] from (")
                 + ordered(QLatin1Char('[') + carried.join(QStringLiteral("], [")) + QLatin1Char(']'))
                 + QLatin1Char(')');
    s->params = model.parameters();
    s->terms = terms;
    s->thread.reset(QThread::create([this, s] {
        try {
            Db::Reader reader(s->file, s->busyTimeoutMs, &s->cancelled);
            s->made.keys = GridReads::keys(GridReads::through(reader), s->keysSql, s->params);
            s->made.ok = true;
        } catch (const Db::Error &error) {
            s->made.failure = s->cancelled ? QString() : error.readFailure();
        }
        s->done = true;
        emit ready();
    }));
    m_sorting = std::move(sorting);
    m_sorting->thread->start();
    // A quick sort is shown at once.
    QElapsedTimer waited;
    waited.start();
    while (!m_sorting->done && waited.elapsed() < kSortWaitMs)
        m_sorting->thread->wait(5);
    return m_sorting->done;
}

void GridSort::stop()
{
    m_sorting.reset(); // cancels and waits
}

void GridSort::forget()
{
    stop();
    m_terms.clear();
    clearOrder();
}

std::optional<GridSort::Order> GridSort::take()
{
    if (!m_sorting || !m_sorting->done)
        return std::nullopt;
    m_sorting->thread->wait();
    const std::unique_ptr<Sorting> sorting = std::move(m_sorting);
    if (sorting->made.ok)
        m_terms = sorting->terms;
    return std::move(sorting->made);
}

void GridSort::setByTitle(bool on)
{
    m_byTitle = on;
    for (QTableView *view : {m_grid->view(), m_grid->frozenView()})
        if (view)
            view->horizontalHeader()->setSortIndicatorShown(on);
}

void GridSort::showOrder()
{
    // The header turns its arrow at every click by itself: it shows the
    // order the rows are in, nothing else.
    for (QTableView *view : {m_grid->view(), m_grid->frozenView()})
        if (view)
            view->horizontalHeader()->setSortIndicator(m_column, m_order);
}

void GridSort::clearOrder()
{
    m_column = -1;
    showOrder();
}

void GridSort::titleClicked(int column)
{
    if (m_byTitle)
        titleClick(column);
    else
        showOrder();
}

void GridSort::titleClick(int column)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    const Qt::SortOrder order = (column == m_column && m_order == Qt::DescendingOrder) ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder;
    sortBy(column, order);
}

void GridSort::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    // The rows of a first page still to come are waited for; when they could
    // not be read (told) the order stays.
    m_firstPage();
    if (m_model->waiting()) {
        showOrder();
        return;
    }
    // A long list read by keys is sorted by the database beside the window.
    if (m_model->isLazy() && !m_model->key().isEmpty()) {
        if (start(column, order))
            sorted();
        else
            showOrder(); // the arrow shows the order the rows are in until then
        return;
    }
    // A sort needs every row; when they cannot be read the order stays.
    if (!m_grid->fetchAll()) {
        showOrder();
        return;
    }
    m_column = column;
    m_order = order;
    m_model->sortRows(m_model->columns().at(column).field, order);
    showOrder();
    // The current row went with its record to its new place: what is shown
    // for the current row is shown again.
    const int row = m_grid->currentRow();
    if (row >= 0) {
        m_grid->view()->scrollTo(m_model->index(row, 0));
        emit currentMoved(row);
    }
}

void GridSort::sorted()
{
    // Rows shown in a wait for another program could not be read.
    if (Db::waiting()) {
        Db::afterWait(this, [this] { sorted(); });
        return;
    }
    std::optional<Order> made = take();
    if (!made)
        return;
    if (!made->ok) {
        if (!made->failure.isEmpty())
            Dialogs::note(m_grid->window(), made->failure); // the order stays
        showOrder();
        return;
    }
    // The current row goes with its record to its new place.
    const int row = m_grid->currentRow();
    const QVariant current = row >= 0 ? m_model->value(row, m_model->key()) : QVariant();
    const int count = int(made->keys.size());
    m_model->setOrder(made->sql, std::move(made->keys));
    m_grow(count);
    m_column = made->column;
    m_order = made->order;
    showOrder();
    if (current.isValid()) {
        const int moved = m_model->rowOfKey(current.toLongLong());
        {
            const QSignalBlocker quiet(m_grid); // told once, below
            m_grid->setCurrentRow(moved);
        }
        if (moved >= 0)
            m_grid->view()->scrollTo(m_model->index(moved, 0));
        emit currentMoved(moved);
    }
}
