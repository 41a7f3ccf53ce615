// The list grid's model (see GridModel.h): rows held whole, or the pages of a
// lazy load read as they are shown. A page the database refuses shows empty;
// sorting and a full read need the rows held whole.
#include "GridModel.h"

#include "GridCells.h"
#include "GridReads.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

using GridCells::compare;
using GridCells::display;
using GridCells::isNumber;
using GridCells::readRow;

// Every column changes at once, so the views are reset rather than told of columns added or
// removed.
void GridModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Any other role gets an empty value, so the views fall back on their defaults for it.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const QVariant v = cell(index.row(), index.column());
    // A column summed in its footer is right-aligned even where a cell is not a number, such as a
    // null, so it lines up with its sum.
    if (role == Qt::TextAlignmentRole)
        return isNumber(v) || m_columns.at(index.column()).footer == GridColumn::Sum
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    return display(v, m_columns.at(index.column()).decimals);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant GridModel::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= rowCount() || f < 0)
        return {};
    // In a lazy load a row is looked for in its page: row 450 is row 50 of page 2. A page not held
    // is read first, and a row missing from a short or empty page gives an empty value.
    if (!m_lazy)
        return m_rows.at(row).value(f);
    fetchPageOf(row);
    return m_pages.value(row / kPageRows).value(row % kPageRows).value(f);
}

QString GridModel::text(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

// It goes by the text shown, decimals included, not by the stored value; in a lazy load each row
// asked for reads its page.
bool GridModel::rowShows(int row, const QString &text) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (this->text(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

// The empty names keep the list in step with the columns, so countAndSums gives one sum per
// column.
QStringList GridModel::summedFields() const
{
    QStringList summed;
    for (const Column &c : m_columns)
        summed << (c.footer == GridColumn::Sum ? c.field : QString());
    return summed;
}

std::optional<QList<double>> GridModel::sumsOfRows() const
{
    // From the rows held, as the database sums them: the footers stand for
    // the rows shown, whatever another terminal recorded since they were read.
    QList<double> sums(m_columns.size(), 0.0);
    // With no rows the loop does not run: every sum stays 0 and a summed column missing from the
    // select is not reported.
    for (int c = 0; c < m_columns.size() && rowCount() > 0; ++c) {
        if (m_columns.at(c).footer != GridColumn::Sum)
            continue;
        const int field = fieldIndex(m_columns.at(c).field);
        if (field < 0)
            return std::nullopt; // no such column: the footers say so
        Decimal::Sum sum;
        for (const QVariantList &row : std::as_const(m_rows)) {
            if (sum.overflowed())
                break;
            const QVariant v = row.value(field); // none in a row padded to the count
            if (!v.isNull())
                sum += isNumber(v) ? v.toDouble() : Decimal::leadingNumber(v.toString());
        }
        sums[c] = sum.overflowed() ? qQNaN() : sum.value();
    }
    return sums;
}

void GridModel::reset(const QStringList &newFields, QList<QVariantList> newRows, const QString &sql,
                      const QVariantList &params)
{
    // The fields are kept in lower case so that fieldIndex() finds them whatever case it is given.
    beginResetModel();
    m_fields.clear();
    for (const QString &f : newFields)
        m_fields << f.toLower();
    m_rows = std::move(newRows);
    m_lazy = false;
    m_waiting = false;
    m_hasKeys = false;
    m_loadedKeyOrder.reset();
    m_keys = {};
    m_select = sql;
    m_params = params;
    m_pages.clear();
    m_count = 0;
    endResetModel();
}

// m_pageSelect keeps the select as loaded: setOrder() later changes m_select only, and the rows
// are still found by key in this one.
void GridModel::resetWaiting(const QString &sql, const QVariantList &params, const QString &key)
{
    beginResetModel();
    m_loadedKeyOrder.reset();
    m_fields.clear();
    m_rows.clear();
    m_lazy = true;
    m_waiting = true;
    m_select = sql;
    m_pageSelect = sql;
    m_params = params;
    m_key = key;
    m_hasKeys = false;
    m_keys = {};
    m_pages.clear();
    m_count = 0;
    m_counted = false;
    m_endSeen = false;
    endResetModel();
}

void GridModel::resetLazily(const QStringList &newFields, QList<QVariantList> firstPage)
{
    beginResetModel();
    m_fields.clear();
    for (const QString &f : newFields)
        m_fields << f.toLower();
    m_waiting = false;
    // Until growTo() tells more, the rows known are those of the first page. The other pages were
    // cleared by resetWaiting(), which comes first.
    m_count = int(firstPage.size());
    m_pages.insert(0, std::move(firstPage));
    endResetModel();
}

void GridModel::setKeys(std::vector<qint64> keys)
{
    // Pages read by place before stay: they are the same rows.
    m_keys = std::move(keys);
    // The keys are used only when the key column is among the fields read; otherwise pages are
    // still read by their place.
    m_hasKeys = fieldIndex(m_key) >= 0;
    // Keys tell the rows apart: rising all the way means never equal either.
    const auto end = m_keys.cend();
    m_loadedKeyOrder.reset();
    // adjacent_find finds the first pair not strictly rising: 3,5,9 is ascending, while 3,3,9 is
    // neither. An empty or one-key list counts as ascending.
    if (std::adjacent_find(m_keys.cbegin(), end, std::greater_equal<>()) == end)
        m_loadedKeyOrder = Qt::AscendingOrder;
    else if (std::adjacent_find(m_keys.cbegin(), end, std::less_equal<>()) == end)
        m_loadedKeyOrder = Qt::DescendingOrder;
}

void GridModel::setOrder(const QString &sql, std::vector<qint64> keys)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_select = sql;
    m_keys = std::move(keys);
    m_hasKeys = true;
    // The pages held are in the old order, so they are dropped and read again by the new keys.
    m_pages.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::rowOfKey(qint64 key) const
{
    if (m_hasKeys) {
        const auto found = std::find(m_keys.cbegin(), m_keys.cend(), key);
        return found == m_keys.cend() ? -1 : int(found - m_keys.cbegin());
    }
    const int f = fieldIndex(m_key);
    // Without keys only the rows held whole are scanned; a lazy load without keys holds none and
    // gives -1.
    for (int row = 0; f >= 0 && row < m_rows.size(); ++row)
        if (m_rows.at(row).value(f).toLongLong() == key)
            return row;
    return -1;
}

void GridModel::growTo(int count, bool counted)
{
    // The count is remembered even when it adds no rows, so canFetchMore() stops asking for pages.
    m_counted = m_counted || counted;
    if (!m_lazy || count <= m_count)
        return;
    beginResetModel();
    m_count = count;
    endResetModel();
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    // A load with a key waits for its keys, and one already counted or past its end has nothing
    // more to fetch.
    return !parent.isValid() && m_lazy && m_key.isEmpty() && !m_waiting && !m_counted && !m_endSeen;
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The next page starts at the first row not known: with 400 rows known it is page 2, rows 400
    // to 599.
    const int page = m_count / kPageRows;
    QList<QVariantList> pageRows;
    try {
        pageRows = readPage(page);
    } catch (const Db::Error &) {
        if (!Db::waiting()) // a refusal in a wait for another program is no end
            m_endSeen = true; // the count that follows tells the rows
        return;
    }
    // A short page is the last one.
    if (pageRows.size() < kPageRows)
        m_endSeen = true;
    // For example, page 2 with 150 rows gives 550 rows. Reading again a page already known adds
    // none, and then no rows are inserted.
    const int count = page * kPageRows + int(pageRows.size());
    m_pages.insert(page, pageRows);
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    }
}

void GridModel::fetchAll()
{
    if (!m_lazy)
        return;
    QList<QVariantList> all;
    all.reserve(m_count);
    // Nothing is changed until the whole read is checked, so a refusal thrown here leaves the lazy
    // load as it was.
    QSqlQuery query = Db::readOnce(m_select, m_params);
    // Rows beyond the count are not taken, and resize() pads with empty rows when fewer came, so
    // the row count the views know stays the same.
    while (all.size() < m_count && query.next())
        all << readRow(query, int(m_fields.size()));
    Db::checkRead(query);
    all.resize(m_count);
    m_rows = std::move(all);
    m_lazy = false;
    m_pages.clear();
    // Once the rows are held whole, rowOfKey() finds a key by scanning them.
    m_hasKeys = false;
    m_keys = {};
}

void GridModel::sortRows(const QString &field, Qt::SortOrder order)
{
    const int f = fieldIndex(field);
    if (f < 0 || m_lazy)
        return;
    QList<int> sorted(m_rows.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // sorted holds the old rows in their new order; the sort is stable, so equal values keep their
    // places. For the values c, a, b in ascending order it gives 1, 2, 0.
    std::stable_sort(sorted.begin(), sorted.end(), [this, f, order](int a, int b) {
        const int c = compare(m_rows.at(a).value(f), m_rows.at(b).value(f));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRow(m_rows.size());
    QList<QVariantList> newRows;
    newRows.reserve(m_rows.size());
    for (int i = 0; i < sorted.size(); ++i) {
        // newRow maps an old row to its new place: for the example, newRow[1] = 0, newRow[2] = 1
        // and newRow[0] = 2.
        newRow[sorted.at(i)] = i;
        newRows << m_rows.at(sorted.at(i));
    }
    m_rows = std::move(newRows);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex &index : from)
        to << (index.row() < newRow.size() ? this->index(newRow.at(index.row()), index.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::readAround(int row)
{
    if (!m_lazy)
        return;
    // Row 450 is on page 2, so pages 1 to 3 are read: 600 rows from row 200. Row 50 gives pages 0
    // and 1.
    const int first = std::max(0, row / kPageRows - 1);
    const int last = row / kPageRows + 1;
    const QList<QVariantList> read = readRows(first * kPageRows, (last - first + 1) * kPageRows);
    for (int page = first; page <= last; ++page) {
        const qsizetype at = qsizetype(page - first) * kPageRows;
        // The first page is stored even when empty, so it counts as read. The pages past the rows
        // read are left for fetchPageOf().
        if (page > first && at >= read.size())
            break;
        m_pages.insert(page, read.mid(at, kPageRows));
    }
}

QList<QVariantList> GridModel::readRows(int first, int count) const
{
    // The count is cut to the keys left: with 7 keys, first 0 and count 200, only 7 rows are read.
    if (m_hasKeys && first < int(m_keys.size()))
        return readByKeys(first, std::min(count, int(m_keys.size()) - first));
    QList<QVariantList> read;
    QSqlQuery query = Db::readOnce(QStringLiteral("select * from (") + m_select + QStringLiteral(") limit ? offset ?"),
                                   m_params + QVariantList{count, first});
    while (query.next())
        read << readRow(query, int(m_fields.size()));
    Db::checkRead(query);
    return read;
}

QList<QVariantList> GridModel::readByKeys(int first, int count) const
{
    // Keys are looked up in the select as loaded, whatever order setOrder() gave since.
    return GridReads::rowsByKeys(Db::readOnce, m_pageSelect, m_params, m_key, m_keys, first, count);
}

void GridModel::fetchPageOf(int row) const
{
    const int page = row / kPageRows;
    if (m_pages.contains(page))
        return;
    QList<QVariantList> pageRows;
    try {
        pageRows = readPage(page);
    } catch (const Db::Error &) {
        if (Db::waiting()) {
            auto *model = const_cast<GridModel *>(this);
            if (m_unread.isEmpty())
                Db::afterWait(model, [model] { model->readAgainAfterWait(); });
            m_unread.insert(page);
        }
    }
    // A page that failed is stored empty, so painting does not read it again on each pass. Only
    // pages refused during a wait are read again.
    m_pages.insert(page, pageRows);
}

void GridModel::readAgainAfterWait()
{
    // The set is emptied first, so a page refused again during this pass is waited for anew.
    for (const int page : std::exchange(m_unread, {})) {
        m_pages.remove(page);
        const int first = page * kPageRows;
        // The last page is cut to the rows known: page 2 of 450 rows covers rows 400 to 449.
        const int last = std::min(first + kPageRows, rowCount()) - 1;
        if (first <= last) // the views show the rows again, reading them
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
}
