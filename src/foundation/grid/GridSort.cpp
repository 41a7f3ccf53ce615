// Sorting a lazy load read by keys (see GridSort.h): the new order is made
// beside the window and shown when it is ready (at once when it takes less
// than a moment); a load, clear() or another sort cancels one under way.
// Relies on Db::Reader and the model's keys (GridModel.h).
#include "GridSort.h"

#include "GridModel.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>


namespace {

// How long a click waits for the new order before the window goes on and
// shows it when it is ready.
constexpr int kSortWaitMs = 100;

} // namespace

void DataGrid::startSorting(int column, Qt::SortOrder order)
{
    stopSorting();
    // The newest order first; an older order of the same column no longer counts.
    const QString field = m_columns.at(column).field;
    QList<QPair<QString, Qt::SortOrder>> terms = m_sortTerms;
    terms.removeIf([&field](const QPair<QString, Qt::SortOrder> &t) { return t.first.compare(field, Qt::CaseInsensitive) == 0; });
    terms.prepend({field, order});
    QString orderBy;
    QStringList carried{m_model->key()}; // what the keys' sort carries: the key and the sorted columns
    for (const auto &[name, direction] : std::as_const(terms)) {
        orderBy += QStringLiteral("[") + name + QStringLiteral("] collate nocase")
                   + (direction == Qt::AscendingOrder ? QStringLiteral(" asc, ") : QStringLiteral(" desc, "));
        if (!carried.contains(name, Qt::CaseInsensitive))
            carried << name;
    }
    // Rows of equal values stay in the order they were loaded in: that of
    // their keys when the list was in its key's order (the database may then
    // sort through an index of the column), else their places as loaded.
    const std::optional<Qt::SortOrder> keyOrder = m_model->loadedKeyOrder();
    const auto ordered = [this, &orderBy, keyOrder](const QString &columns) {
        if (keyOrder)
            return QStringLiteral("select ") + columns + QStringLiteral(" from (") + m_model->pageSelect()
                   + QStringLiteral(") order by ") + orderBy + QLatin1Char('[') + m_model->key()
                   + (*keyOrder == Qt::AscendingOrder ? QStringLiteral("] asc") : QStringLiteral("] desc"));
        return QStringLiteral("select * from (select ") + columns + QStringLiteral(", row_number() over () as [GridRow_] from (")
               + m_model->pageSelect() + QStringLiteral(")) order by ") + orderBy + QStringLiteral("[GridRow_]");
    };
    auto sorting = std::make_unique<Sorting>();
    Sorting *s = sorting.get();
    s->file = Db::fileName();
    s->busyTimeoutMs = Db::busyTimeout();
    s->sql = ordered(QStringLiteral("*"));
    // Every column of every row sorted would take the database four times as long.
    s->keysSql = QStringLiteral("select [") + m_model->key() + QStringLiteral("] from (")
                 + ordered(QLatin1Char('[') + carried.join(QStringLiteral("], [")) + QLatin1Char(']')) + QLatin1Char(')');
    s->params = m_model->parameters();
    s->key = m_model->key();
    s->column = column;
    s->order = order;
    s->load = m_loads;
    m_pendingTerms = terms;
    s->thread = QThread::create([s] { sortBeside(*s); });
    const int load = m_loads;
    connect(s->thread, &QThread::finished, this, [this, load] { sorted(load); });
    m_sorting = std::move(sorting);
    m_sorting->thread->start();
    // A quick sort is shown at once.
    QElapsedTimer waited;
    waited.start();
    while (!m_sorting->done && waited.elapsed() < kSortWaitMs)
        m_sorting->thread->wait(5);
    if (m_sorting->done)
        sorted(load);
    else
        showSortOrder(); // the arrow shows the order the rows are in until then
}

void DataGrid::stopSorting()
{
    m_sorting.reset(); // cancels and waits
}

void DataGrid::sortBeside(Sorting &s)
{
    try {
        Db::Reader reader(s.file, s.busyTimeoutMs, &s.cancelled);
        s.keys = readKeys(readBy(reader), s.keysSql, s.params);
        s.ok = true;
    } catch (const Db::Error &) {
        s.failure = std::current_exception();
    }
    s.done = true;
}

void DataGrid::sorted(int load)
{
    if (!m_sorting || m_sorting->load != load || load != m_loads || !m_sorting->done)
        return;
    // Rows shown in a wait for another program could not be read.
    if (Db::waiting()) {
        Db::afterWait(this, [this, load] { sorted(load); });
        return;
    }
    m_sorting->thread->wait();
    const std::unique_ptr<Sorting> sorting = std::move(m_sorting);
    if (!sorting->ok) {
        if (sorting->failure) {
            try {
                std::rethrow_exception(sorting->failure);
            } catch (const Db::Error &error) {
                Dialogs::note(window(), error.readFailure()); // the order stays
            }
        }
        showSortOrder();
        return;
    }
    // The current row goes with its record to its new place.
    const int row = currentRow();
    const QVariant current = row >= 0 ? m_model->value(row, m_model->key()) : QVariant();
    const int count = int(sorting->keys.size());
    m_model->setOrder(sorting->sql, std::move(sorting->keys));
    growRows(count, true);
    m_sortTerms = m_pendingTerms;
    m_sortColumn = sorting->column;
    m_sortOrder = sorting->order;
    showSortOrder();
    if (current.isValid()) {
        const int moved = m_model->rowOfKey(current.toLongLong());
        {
            const QSignalBlocker quiet(this); // told once, below
            setCurrentRow(moved);
        }
        if (moved >= 0)
            m_view->scrollTo(m_model->index(moved, 0));
        emit currentRowChanged(moved);
    }
}
