#include "DataGrid.h"

#include "Database.h"
#include "Decimal.h"
#include "Dialogs.h"
#include "SharedLibrary.h"
#include "SpreadsheetCheck.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlRecord>
#include <QStyle>
#include <QHash>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>

namespace {

// What a footer shows in place of a figure that could not be made.
const QString kNoFigure = QStringLiteral("未能计算");

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString display(const QVariant &v, int decimals)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (isNumber(v)) {
        if (decimals >= 0)
            return QString::number(Decimal::round(v.toDouble(), decimals), 'f', decimals);
        return Decimal::text(v.toDouble());
    }
    return v.toString();
}

// Order of two values of one column: empty first, numbers by value, text
// without case.
int compare(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// One row of a select, its columns in order.
QVariantList readRow(const QSqlQuery &query, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row << query.value(i);
    return row;
}

QStringList fieldNames(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    return fields;
}

} // namespace

class DataGrid::Model : public QAbstractTableModel
{
public:
    explicit Model(DataGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : (m_lazy ? m_count : int(rows.size()));
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
            return {};
        const QVariant v = cell(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return isNumber(v) || m_grid->m_columns.at(index.column()).footer == Sum
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant();
        return display(v, m_grid->m_columns.at(index.column()).decimals);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_grid->m_columns.size())
            return m_grid->m_columns.at(section).title;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    int fieldIndex(const QString &field) const { return fields.indexOf(field.toLower()); }
    QVariant value(int row, const QString &field) const
    {
        const int f = fieldIndex(field);
        if (row < 0 || row >= rowCount() || f < 0)
            return {};
        if (!m_lazy)
            return rows.at(row).value(f);
        fetchPageOf(row);
        return m_pages.value(row / kPageRows).value(row % kPageRows).value(f);
    }
    QVariant cell(int row, int column) const { return value(row, m_grid->m_columns.at(column).field); }

    // Rows held whole, read by a select.
    void reset(const QStringList &newFields, QList<QVariantList> newRows, const QString &sql = QString(),
               const QVariantList &params = {})
    {
        beginResetModel();
        fields.clear();
        for (const QString &f : newFields)
            fields << f.toLower();
        rows = std::move(newRows);
        m_lazy = false;
        m_select = sql;
        m_params = params;
        m_pages.clear();
        m_count = 0;
        endResetModel();
    }
    // Rows of a select read a page at a time, the first page given: the
    // rows of that page until growTo() tells the count. Only the pages read
    // are kept.
    void resetLazily(const QString &sql, const QVariantList &params, const QStringList &newFields,
                     const QList<QVariantList> &firstPage)
    {
        beginResetModel();
        fields.clear();
        for (const QString &f : newFields)
            fields << f.toLower();
        rows.clear();
        m_lazy = true;
        m_select = sql;
        m_params = params;
        m_pages.clear();
        m_pages.insert(0, firstPage);
        m_count = int(firstPage.size());
        m_counted = false;
        m_endSeen = false;
        endResetModel();
    }
    bool isLazy() const { return m_lazy; }
    // The select the rows come from (empty for none).
    const QString &select() const { return m_select; }
    const QVariantList &parameters() const { return m_params; }
    // A lazy load has at least `count` rows; all of them when `counted`. The
    // views start again on the new rows (a reset costs them nothing, while
    // inserting a million rows costs them a second): the grid puts back its
    // current row and scroll.
    void growTo(int count, bool counted)
    {
        m_counted = m_counted || counted;
        if (!m_lazy || count <= m_count)
            return;
        beginResetModel();
        m_count = count;
        endResetModel();
    }

    // While the count of a lazy load is to come, the view asks for the next
    // page as it is scrolled to the end of the rows known.
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_lazy && !m_counted && !m_endSeen;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!canFetchMore(parent))
            return;
        const int page = m_count / kPageRows;
        QList<QVariantList> pageRows;
        try {
            pageRows = readPage(page);
        } catch (const Db::Error &) {
            m_endSeen = true; // the count that follows tells the rows
            return;
        }
        if (pageRows.size() < kPageRows)
            m_endSeen = true;
        const int count = page * kPageRows + int(pageRows.size());
        m_pages.insert(page, pageRows);
        if (count > m_count) {
            beginInsertRows({}, m_count, count - 1);
            m_count = count;
            endInsertRows();
        }
    }

    // Reads every row of a lazy load; the grid then holds all rows in memory
    // (as many as were counted). When the database refuses, nothing changes
    // and the refusal is thrown (Db::Error).
    void fetchAll()
    {
        if (!m_lazy)
            return;
        QList<QVariantList> all;
        all.reserve(m_count);
        QSqlQuery query = Db::readOnce(m_select, m_params);
        while (all.size() < m_count && query.next())
            all << readRow(query, int(fields.size()));
        Db::checkRead(query);
        all.resize(m_count);
        rows = std::move(all);
        m_lazy = false;
        m_pages.clear();
    }
    // Sorts the rows (all read) by a field. The current row, the selection and
    // every other index the views keep follow their rows.
    void sortRows(const QString &field, Qt::SortOrder order)
    {
        const int f = fieldIndex(field);
        if (f < 0 || m_lazy)
            return;
        QList<int> sorted(rows.size());
        std::iota(sorted.begin(), sorted.end(), 0);
        std::stable_sort(sorted.begin(), sorted.end(), [this, f, order](int a, int b) {
            const int c = compare(rows.at(a).value(f), rows.at(b).value(f));
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<int> newRow(rows.size());
        QList<QVariantList> newRows;
        newRows.reserve(rows.size());
        for (int i = 0; i < sorted.size(); ++i) {
            newRow[sorted.at(i)] = i;
            newRows << rows.at(sorted.at(i));
        }
        rows = std::move(newRows);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &index : from)
            to << (index.row() < newRow.size() ? this->index(newRow.at(index.row()), index.column()) : QModelIndex());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Reads the page of a row and the pages on either side of it (what a view
    // centred on the row shows) in one statement, in place of any read
    // before. Throws Db::Error.
    void readAround(int row)
    {
        if (!m_lazy)
            return;
        const int first = std::max(0, row / kPageRows - 1);
        const int last = row / kPageRows + 1;
        const QList<QVariantList> read = readRows(first * kPageRows, (last - first + 1) * kPageRows);
        for (int page = first; page <= last; ++page) {
            const qsizetype at = qsizetype(page - first) * kPageRows;
            if (page > first && at >= read.size())
                break;
            m_pages.insert(page, read.mid(at, kPageRows));
        }
    }
    void refreshHeaders() { emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1)); }
    void columnsChanged()
    {
        beginResetModel();
        endResetModel();
    }

    QStringList fields;
    QList<QVariantList> rows; // all rows, when not lazy

    static constexpr int kPageRows = 200;

private:
    // Rows of a lazy load from the `first`, read by a statement of its own,
    // finished at once.
    QList<QVariantList> readRows(int first, int count) const
    {
        QList<QVariantList> read;
        QSqlQuery query = Db::readOnce(QStringLiteral("select * from (") + m_select + QStringLiteral(") limit ? offset ?"),
                                       m_params + QVariantList{count, first});
        while (query.next())
            read << readRow(query, int(fields.size()));
        Db::checkRead(query);
        return read;
    }
    QList<QVariantList> readPage(int page) const { return readRows(page * kPageRows, kPageRows); }
    // Reads the page that holds a row, when it is not read yet. The rows of a
    // page that cannot be read show empty.
    void fetchPageOf(int row) const
    {
        const int page = row / kPageRows;
        if (m_pages.contains(page))
            return;
        QList<QVariantList> pageRows;
        try {
            pageRows = readPage(page);
        } catch (const Db::Error &) {
        }
        m_pages.insert(page, pageRows);
    }

    DataGrid *m_grid;
    bool m_lazy = false;
    QString m_select;
    QVariantList m_params;
    int m_count = 0;        // lazy mode: the rows known
    bool m_counted = false; // lazy mode: m_count is the count of the select
    bool m_endSeen = false; // lazy mode: a page read past the end before the count came
    mutable QHash<int, QList<QVariantList>> m_pages; // lazy mode: the pages read, by number
};

// The footer row: one cell under each column, drawn where the column is shown.
class DataGrid::FooterBar : public QWidget
{
public:
    explicit FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(24);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
    }

    QStringList texts;
    QList<Qt::Alignment> alignments;

    // The cell of a column in this bar's coordinates.
    QRect cellRect(int column) const
    {
        const QHeaderView *header = m_grid->m_view->horizontalHeader();
        if (column < 0 || column >= header->count() || header->isSectionHidden(column))
            return {};
        const int left = m_grid->m_view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        const bool frozen = header->visualIndex(column) < m_grid->m_frozenCount;
        const int from = frozen ? header->sectionPosition(column) : header->sectionViewportPosition(column);
        QRect cell(left + from, 0, header->sectionSize(column), height());
        if (!frozen) {
            // Scrolled columns pass under the frozen ones and end at the viewport's edge.
            int frozenRight = left;
            for (int v = 0; v < m_grid->m_frozenCount && v < header->count(); ++v)
                frozenRight += header->sectionSize(header->logicalIndex(v));
            const int right = left + m_grid->m_view->viewport()->width();
            cell = cell.intersected(QRect(QPoint(frozenRight, 0), QPoint(right - 1, height() - 1)));
        }
        return cell;
    }

protected:
    // A click on footers whose figures could not be made makes them again.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_grid->figuresMissing())
            m_grid->makeTotals();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor line = palette().color(QPalette::Mid);
        painter.setPen(line);
        painter.drawLine(0, 0, width(), 0);
        const QHeaderView *header = m_grid->m_view->horizontalHeader();
        for (int column = 0; column < texts.size() && column < header->count(); ++column) {
            const QRect cell = cellRect(column);
            if (cell.isEmpty())
                continue;
            // The full cell, so that a cell cut at the frozen edge keeps its text where it belongs.
            const bool frozen = header->visualIndex(column) < m_grid->m_frozenCount;
            const int left = m_grid->m_view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
            const QRect full(left + (frozen ? header->sectionPosition(column) : header->sectionViewportPosition(column)),
                             0, header->sectionSize(column), height());
            painter.save();
            painter.setClipRect(cell);
            painter.setPen(line);
            painter.drawLine(full.right(), full.top(), full.right(), full.bottom());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(full.adjusted(4, 0, -5, 0), int(alignments.value(column)), texts.at(column));
            painter.restore();
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent, const QString &objectName) : QWidget(parent), m_model(new Model(this))
{
    setObjectName(objectName);
    m_view = new QTableView(this);
    m_view->setObjectName(objectName + QStringLiteral("View"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->verticalHeader()->hide();

    m_footer = new FooterBar(this);
    m_footer->setObjectName(objectName + QStringLiteral("Footer"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    QHeaderView *header = m_view->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (m_sortByTitle)
            titleClick(logical);
        else
            showSortOrder();
    });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { columnResized(logical, newSize); });
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { columnMoved(logical, from, to); });
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    m_view->viewport()->installEventFilter(this);

    auto *findAction = new QAction(this);
    findAction->setObjectName(objectName + QStringLiteral("Find"));
    findAction->setShortcut(QKeySequence::Find);
    findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findAction, &QAction::triggered, this, &DataGrid::find);
    addAction(findAction);
    setFocusProxy(m_view);
}

DataGrid::~DataGrid()
{
    // A count under way stops.
    stopCounting();
    // The views go first: hidden while the grid is destroyed, they would still
    // ask the model for titles of columns already gone.
    m_view->viewport()->removeEventFilter(this);
    delete m_frozen;
    m_frozen = nullptr;
    delete m_view;
}

void DataGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    m_model->columnsChanged();
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    bool anyFooter = false;
    for (const Column &c : columns)
        anyFooter = anyFooter || c.footer != None;
    m_footer->setVisible(anyFooter);
    m_fitted.clear();
    m_sizedByHand = false;
    if (m_frozen)
        setFrozenColumns(m_frozenCount);
    // The footers' figures follow the columns.
    if (rowCount() > 0)
        makeTotals();
    else
        refreshFooter();
    fitColumns();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

void DataGrid::load(const QString &sql, const QVariantList &params)
{
    clear();
    QSqlQuery query = Db::readOnce(sql, params);
    const QStringList fields = fieldNames(query);
    QList<QVariantList> rows;
    while (query.next())
        rows << readRow(query, int(fields.size()));
    m_model->reset(fields, std::move(rows), sql, params);
    makeTotals();
    fitColumns();
}

void DataGrid::loadLazily(const QString &sql, const QVariantList &params)
{
    clear();
    QSqlQuery query = Db::exec(QStringLiteral("select * from (") + sql + QStringLiteral(") limit ?"),
                               params + QVariantList{Model::kPageRows});
    const QStringList fields = fieldNames(query);
    QList<QVariantList> firstPage;
    while (query.next())
        firstPage << readRow(query, int(fields.size()));
    if (firstPage.size() < Model::kPageRows) {
        // Every row is here already: nothing needs to follow.
        m_model->reset(fields, std::move(firstPage), sql, params);
    } else {
        m_model->resetLazily(sql, params, fields, firstPage);
    }
    makeTotals();
    fitColumns();
}

void DataGrid::makeTotals()
{
    if (m_model->isLazy()) {
        m_totalsPending = true;
        startCounting();
    } else {
        sumWholeRows();
    }
    refreshFooter();
}

void DataGrid::sumWholeRows()
{
    m_sums = QList<double>(m_columns.size(), 0.0);
    const bool summed =
        std::any_of(m_columns.cbegin(), m_columns.cend(), [](const Column &c) { return c.footer == Sum; });
    if (!summed || rowCount() == 0)
        return;
    try {
        QList<double> sums;
        countTotals(Db::readOnce, m_columns, m_model->select(), m_model->parameters(), sums);
        m_sums = sums;
    } catch (const Db::Error &) {
        m_sums.reset(); // the footers say so
    }
}

// What a count in another thread reads and finds. The thread touches nothing
// else; the grid reads the findings once the thread has finished.
struct DataGrid::Counting
{
    QString file;
    int busyTimeoutMs = 0;
    QList<Column> columns;
    QString sql;
    QVariantList params;
    std::atomic<bool> cancelled{false};
    QThread *thread = nullptr;
    int load = 0;

    bool ok = false;
    int count = 0;
    QList<double> sums;

    ~Counting()
    {
        cancelled = true;
        thread->wait();
        delete thread;
    }
};

void DataGrid::startCounting()
{
    stopCounting();
    auto counting = std::make_unique<Counting>();
    Counting *c = counting.get();
    c->file = Db::fileName();
    c->busyTimeoutMs = Db::busyTimeout();
    c->columns = m_columns;
    c->sql = m_model->select();
    c->params = m_model->parameters();
    c->load = m_loads;
    c->thread = QThread::create([c] {
        try {
            Db::Reader reader(c->file, c->busyTimeoutMs, &c->cancelled);
            c->count = countTotals(readBy(reader), c->columns, c->sql, c->params, c->sums);
            c->ok = true;
        } catch (const Db::Error &) {
            // told by ok staying false
        }
    });
    const int load = m_loads;
    connect(c->thread, &QThread::finished, this, [this, load] { counted(load); });
    m_counting = std::move(counting);
    m_counting->thread->start();
}

void DataGrid::stopCounting()
{
    m_counting.reset(); // cancels and waits: the statement stops within milliseconds
}

void DataGrid::counted(int load)
{
    if (!m_counting || m_counting->load != load || load != m_loads)
        return;
    m_counting->thread->wait();
    const std::unique_ptr<Counting> counting = std::move(m_counting);
    m_totalsPending = false;
    if (counting->ok) {
        m_uncounted = false;
        growRows(counting->count, true);
        m_sums = counting->sums;
    } else {
        // The rows read stay shown; the footers say that their figures could
        // not be made, until a click on them or a scan of all rows counts again.
        m_uncounted = true;
        m_sums.reset();
    }
    refreshFooter();
    fitColumns();
    emit totalsCounted();
}

DataGrid::Read DataGrid::readBy(Db::Reader &reader)
{
    return [&reader](const QString &sql, const QVariantList &params) { return reader.readOnce(sql, params); };
}

int DataGrid::countTotals(const Read &read, const QList<Column> &columns, const QString &sql,
                          const QVariantList &params, QList<double> &sums)
{
    // Each summed column named in brackets: a name in double quotes that the
    // select lacks would be taken for a text, and sum to 0.
    QString totals = QStringLiteral("select count(*)");
    for (const Column &c : columns)
        if (c.footer == Sum)
            totals += QStringLiteral(", ") + Decimal::Sum::sql(QLatin1Char('[') + c.field + QLatin1Char(']'));
    QSqlQuery counted = read(totals + QStringLiteral(" from (") + sql + QStringLiteral(")"), params);
    const bool found = counted.next();
    Db::checkRead(counted);
    sums.clear();
    int next = 1;
    for (const Column &c : columns)
        sums << (c.footer == Sum && found ? Decimal::Sum::fromSql(counted.value(next++)).value() : 0.0);
    return found ? counted.value(0).toInt() : 0;
}

void DataGrid::growRows(int count, bool counted)
{
    if (count <= rowCount()) {
        m_model->growTo(count, counted);
        return;
    }
    // The views start again on the rows: the current row and the scroll stay.
    const int row = currentRow();
    const int top = m_view->verticalScrollBar()->value();
    const int left = m_view->horizontalScrollBar()->value();
    m_model->growTo(count, counted);
    if (row >= 0) {
        const QSignalBlocker quiet(this); // the same row: nothing to tell
        setCurrentRow(row);
    }
    m_view->verticalScrollBar()->setValue(top);
    m_view->horizontalScrollBar()->setValue(left);
}

void DataGrid::countRows()
{
    if (m_counting)
        counted(m_counting->load);
}

void DataGrid::applyTotals()
{
    stopCounting();
    QList<double> sums;
    int count = 0;
    {
        Db::Reader reader(Db::fileName(), Db::busyTimeout());
        count = countTotals(readBy(reader), m_columns, m_model->select(), m_model->parameters(), sums);
    }
    m_totalsPending = false;
    m_uncounted = false;
    growRows(count, true);
    m_sums = sums;
    refreshFooter();
    fitColumns();
    emit totalsCounted();
}

void DataGrid::readAll()
{
    if (m_model->isLazy() && m_totalsPending)
        countRows();
    if (m_model->isLazy() && m_uncounted)
        applyTotals();
    m_model->fetchAll();
}

bool DataGrid::fetchAll()
{
    try {
        readAll();
        return true;
    } catch (const Db::Error &error) {
        Dialogs::note(window(), error.readFailure());
        return false;
    }
}

void DataGrid::clear()
{
    stopCounting();
    m_totalsPending = false;
    m_uncounted = false;
    ++m_loads;
    m_model->reset({}, {});
    m_sums.emplace(); // an empty list sums to 0
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    refreshFooter();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

QVariant DataGrid::value(int row, const QString &field) const
{
    return m_model->value(row, field);
}

QString DataGrid::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

int DataGrid::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        m_view->setCurrentIndex({});
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, 0));
    m_view->selectRow(row);
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return value(currentRow(), field);
}

QString DataGrid::footerText(int column) const
{
    return m_footer->texts.value(column);
}

QRect DataGrid::footerRect(int column) const
{
    if (m_footer->isHidden())
        return {};
    const QRect cell = m_footer->cellRect(column);
    return cell.isEmpty() ? QRect() : cell.translated(m_footer->pos());
}

void DataGrid::setSortingByTitle(bool on)
{
    m_sortByTitle = on;
    m_view->horizontalHeader()->setSortIndicatorShown(on);
    if (m_frozen)
        m_frozen->horizontalHeader()->setSortIndicatorShown(on);
}

void DataGrid::showSortOrder()
{
    // The header turns its arrow at every click by itself: it shows the
    // order the rows are in, nothing else.
    for (QTableView *view : {m_view, m_frozen})
        if (view)
            view->horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void DataGrid::titleClick(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const Qt::SortOrder order = (column == m_sortColumn && m_sortOrder == Qt::DescendingOrder)
                                    ? Qt::AscendingOrder
                                    : Qt::DescendingOrder;
    sortBy(column, order);
}

void DataGrid::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A sort needs every row; when they cannot be read the order stays.
    if (!fetchAll()) {
        showSortOrder();
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    m_model->sortRows(m_columns.at(column).field, order);
    m_view->horizontalHeader()->setSortIndicator(column, order);
    if (m_frozen)
        m_frozen->horizontalHeader()->setSortIndicator(column, order);
    // The current row went with its record to its new place: what is shown
    // for the current row is shown again.
    const int row = currentRow();
    if (row >= 0) {
        m_view->scrollTo(m_model->index(row, 0));
        emit currentRowChanged(row);
    }
}

bool DataGrid::rowShows(int row, const QString &text) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (cellText(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool DataGrid::findNext(const QString &text)
{
    if (text.isEmpty() || rowCount() == 0)
        return false;
    if (m_model->isLazy()) {
        try {
            return findInDatabase(text);
        } catch (const Db::Error &error) {
            Dialogs::note(window(), error.readFailure());
            return false;
        }
    }
    const int start = currentRow();
    for (int step = 1; step <= rowCount(); ++step) {
        const int row = (start + step + rowCount()) % rowCount();
        if (rowShows(row, text)) {
            setCurrentRow(row);
            m_view->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

namespace {

// What Ctrl+F looks for in the rows of a lazy load as the database holds them:
// whether one of the shown values of a row shows the text, as
// DataGrid::rowShows() tells it: numbers as display() writes them, texts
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

} // namespace

// The list's own select is stepped on the program's connection from the first
// row, its shown columns looked at where the database holds them: from the
// row after the current one to the end, then from the first row to the
// current one. Only the pages around the row found are read.
bool DataGrid::findInDatabase(const QString &text)
{
    QList<int> decimals;
    for (const Column &column : std::as_const(m_columns))
        decimals << column.decimals;
    const ShowsText search(text, decimals);
    Db::Scan scan(m_model->select(), m_model->parameters());
    QList<int> shown; // the place of each shown column in the select, -1 when it has none
    for (const Column &column : std::as_const(m_columns))
        shown << scan.column(column.field);
    const auto rowOfScanShows = [&] {
        for (int i = 0; i < shown.size(); ++i)
            if (shown.at(i) >= 0 && search.shows(scan.value(shown.at(i)), i))
                return true;
        return false;
    };
    const int start = currentRow();
    for (const bool afterCurrent : {true, false}) {
        if (!afterCurrent)
            scan.restart();
        for (int row = 0; scan.next(); ++row) {
            if (!afterCurrent && row > start)
                break;
            if (afterCurrent && row <= start)
                continue;
            if (!rowOfScanShows())
                continue;
            growRows(row + 1, false);
            m_model->readAround(row);
            if (!rowShows(row, text)) // the row as the grid shows it
                continue;
            setCurrentRow(row);
            m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
            return true;
        }
    }
    return false;
}

void DataGrid::find()
{
    QString text = m_lastFind;
    if (!Dialogs::input(this, QStringLiteral("查找"), QStringLiteral("查找内容:"), text) || text.isEmpty())
        return;
    m_lastFind = text;
    bool found = false;
    if (m_model->isLazy()) {
        try {
            found = findInDatabase(text);
        } catch (const Db::Error &error) {
            // rows that cannot be read are told, not searched
            Dialogs::note(window(), error.readFailure());
            return;
        }
    } else {
        found = findNext(text);
    }
    if (!found)
        Dialogs::information(this, QStringLiteral("没有找到\"") + text + QStringLiteral("\""));
}

namespace {

// The spreadsheet writer, opened at the first export.
struct XlsxLibrary
{
    decltype(&workbook_new_opt) newBook = nullptr;
    decltype(&workbook_add_worksheet) addSheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_workbook_free) free = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
};

const XlsxLibrary *xlsxLibrary()
{
    static const std::optional<XlsxLibrary> loaded = []() -> std::optional<XlsxLibrary> {
        void *handle = SharedLibrary::open("libxlsxwriter.so.4");
        XlsxLibrary x;
        if (handle && SharedLibrary::find(handle, x.newBook, "workbook_new_opt")
            && SharedLibrary::find(handle, x.addSheet, "workbook_add_worksheet")
            && SharedLibrary::find(handle, x.writeString, "worksheet_write_string")
            && SharedLibrary::find(handle, x.writeNumber, "worksheet_write_number")
            && SharedLibrary::find(handle, x.close, "workbook_close")
            && SharedLibrary::find(handle, x.free, "lxw_workbook_free")
            && SharedLibrary::find(handle, x.errorText, "lxw_strerror"))
            return x;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// The format's last row is 1,048,576; the first holds the titles.
constexpr int kRowsPerSheet = 1048575;
int rowsPerSheetNow = kRowsPerSheet;
// The longest text a cell holds, in UTF-16 units as spreadsheet programs
// count them (the library counts characters, never more).
constexpr int kMostCellText = 32767;

// A workbook written row after row in the library's constant-memory mode
// (each row goes to a temporary file as the next begins), a new sheet under
// the same titles whenever one is full. Every write is checked: the first
// refusal ends the writing and is kept as the reason. A text longer than a
// cell holds is cut, and said in note().
class SheetWriter
{
public:
    SheetWriter(const XlsxLibrary &xlsx, const QString &file, const QStringList &titles)
        : m_xlsx(xlsx), m_file(file), m_titles(titles), m_folder(QFile::encodeName(QFileInfo(file).absolutePath()))
    {
        const QByteArray path = file.toLocal8Bit();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The temporary files lie beside the file, on the disk the operator
        // chose, not in a system folder that may be small; what they could
        // not hold, the check of the file read back finds.
        options.tmpdir = m_folder.data();
        m_book = m_xlsx.newBook(path.constData(), &options);
        if (!m_book)
            m_error = QStringLiteral("无法创建文件 ") + file;
    }
    ~SheetWriter()
    {
        if (!m_book)
            return;
        // Not closed: nothing is written. The library frees the book but
        // leaves each sheet's temporary file open, and its room on the disk
        // taken, until the program ends: they are closed here.
        for (lxw_worksheet *sheet : std::as_const(m_added)) {
            if (sheet->optimize_tmpfile)
                std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
        m_xlsx.free(m_book);
    }
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    // One row of the list, its cells in the order of the titles; numbers are
    // written as numbers, where `amounts` says so also texts that read as one.
    bool write(const QVariantList &cells, const QList<bool> &amounts)
    {
        if (!m_error.isEmpty())
            return false;
        if (!m_sheet || m_row > rowsPerSheetNow) {
            m_sheet = m_xlsx.addSheet(m_book, nullptr);
            if (!m_sheet)
                return fail(QStringLiteral("无法添加工作表"));
            m_added << m_sheet;
            m_sheets << SpreadsheetCheck::Sheet();
            m_row = 0;
            if (!writeRow(QVariantList(m_titles.cbegin(), m_titles.cend()), {}))
                return false;
        }
        ++m_listRow;
        return writeRow(cells, amounts);
    }
    // Writes the file and reads it back; false with the reason.
    bool close()
    {
        if (!m_error.isEmpty())
            return false;
        const lxw_error result = m_xlsx.close(m_book); // frees the workbook whatever it returns
        m_book = nullptr;
        if (!check(result))
            return false;
        const QString problem = SpreadsheetCheck::problem(m_file, m_sheets);
        return problem.isEmpty() || fail(problem);
    }
    const QString &error() const { return m_error; }
    // The texts that were cut, for the operator (empty when none was).
    QString note() const
    {
        if (m_cuts == 0)
            return QString();
        const QString where = QStringLiteral("第 %1 行 \"%2\"").arg(m_firstCutRow).arg(m_firstCutTitle);
        return m_cuts == 1 ? where + QStringLiteral(" 的内容超过 32767 个字符, 只导出了前 32767 个字符.")
                           : where + QStringLiteral(" 等 %1 个单元格的内容超过 32767 个字符, 各只导出了前 32767 个字符.")
                                         .arg(m_cuts);
    }

private:
    bool writeRow(const QVariantList &cells, const QList<bool> &amounts)
    {
        bool holdsCell = false;
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant &v = cells.at(c);
            if (v.isNull() || !v.isValid())
                continue;
            bool amount = false;
            const double number = isNumber(v) ? v.toDouble() : v.toString().trimmed().toDouble(&amount);
            lxw_error result = LXW_NO_ERROR;
            if (isNumber(v) || (amount && amounts.value(c))) {
                result = m_xlsx.writeNumber(m_sheet, lxw_row_t(m_row), lxw_col_t(c), number, nullptr);
            } else {
                const QString text = cut(v.toString(), c);
                if (text.isEmpty())
                    continue; // the library writes no empty text
                result = m_xlsx.writeString(m_sheet, lxw_row_t(m_row), lxw_col_t(c), text.toUtf8().constData(), nullptr);
            }
            if (!check(result))
                return false;
            holdsCell = true;
        }
        if (holdsCell) {
            ++m_sheets.last().rows;
            m_sheets.last().lastRow = m_row + 1;
        }
        ++m_row;
        return true;
    }
    // The text as far as a cell holds it, never parting the two halves of a
    // character.
    QString cut(QString text, int column)
    {
        if (text.size() <= kMostCellText)
            return text;
        if (m_cuts++ == 0) {
            m_firstCutRow = m_listRow;
            m_firstCutTitle = m_titles.value(column);
        }
        text.truncate(text.at(kMostCellText - 1).isHighSurrogate() ? kMostCellText - 1 : kMostCellText);
        return text;
    }
    bool check(lxw_error result)
    {
        if (result == LXW_NO_ERROR)
            return true;
        qWarning("export: %s", m_xlsx.errorText(result));
        switch (result) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return fail(QStringLiteral("内存不足"));
        case LXW_ERROR_CREATING_XLSX_FILE:
            return fail(QStringLiteral("无法创建文件 ") + m_file);
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return fail(QStringLiteral("无法写入临时文件, 可能是磁盘空间不足"));
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return fail(QStringLiteral("写入文件时出错, 可能是磁盘空间不足"));
        default:
            return fail(QStringLiteral("表格库错误 %1").arg(int(result)));
        }
    }
    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    const XlsxLibrary &m_xlsx;
    QString m_file;
    QStringList m_titles;
    QByteArray m_folder; // the folder of the temporary files, for the library
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QList<lxw_worksheet *> m_added; // every sheet, the last being m_sheet
    int m_row = 0;         // the next row of the sheet
    qint64 m_listRow = 0;  // the rows of the list given so far
    QList<SpreadsheetCheck::Sheet> m_sheets;
    int m_cuts = 0;
    qint64 m_firstCutRow = 0;
    QString m_firstCutTitle;
    QString m_error;
};

} // namespace

int DataGrid::rowsPerSheet()
{
    return rowsPerSheetNow;
}

void DataGrid::setRowsPerSheet(int rows)
{
    rowsPerSheetNow = rows > 0 ? rows : kRowsPerSheet;
}

bool DataGrid::exportTo(const QString &fileName, QString *error, const std::function<bool(qint64 rows)> &progress,
                        QString *note) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const XlsxLibrary *xlsx = xlsxLibrary();
    if (!xlsx)
        return fail(QStringLiteral("无法加载表格库 libxlsxwriter.so.4"));
    // Columns in the order shown (the operator may have moved them); a summed
    // column holds amounts, also where they are stored as text.
    const QHeaderView *header = m_view->horizontalHeader();
    QList<int> order;
    QStringList titles;
    QList<bool> amounts;
    for (int visual = 0; visual < m_columns.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical)) {
            order << logical;
            titles << m_columns.at(logical).title;
            amounts << (m_columns.at(logical).footer == Sum);
        }
    }
    // Written beside the file under a name of its own and renamed over it
    // once whole: a failed or cancelled export leaves nothing behind.
    const QFileInfo target(fileName);
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.completeBaseName()
                        + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return fail(QStringLiteral("无法创建文件 ") + fileName);
    part.close();
    SheetWriter sheets(*xlsx, part.fileName(), titles);
    qint64 written = 0;
    // Each row as shown; false ends the export (a refused write, a cancel).
    const auto write = [&](const QVariantList &cells) {
        if (!sheets.write(cells, amounts))
            return false;
        ++written;
        if (progress && written % Model::kPageRows == 0 && !progress(written))
            return fail(QStringLiteral("已取消"));
        return true;
    };
    if (m_model->isLazy()) {
        // Straight from the database in the list's order, through a
        // connection of its own that no page read or count disturbs.
        try {
            Db::Reader reader(Db::fileName(), Db::busyTimeout());
            QSqlQuery query = reader.readOnce(m_model->select(), m_model->parameters());
            QList<int> fields;
            const QSqlRecord record = query.record();
            for (int column : std::as_const(order))
                fields << record.indexOf(m_columns.at(column).field);
            QVariantList cells;
            while (query.next()) {
                cells.clear();
                for (int f : std::as_const(fields))
                    cells << (f >= 0 ? query.value(f) : QVariant());
                if (!write(cells))
                    return sheets.error().isEmpty() ? false : fail(sheets.error());
            }
            Db::checkRead(query);
        } catch (const Db::Error &e) {
            return fail(e.reason());
        }
    } else {
        QVariantList cells;
        for (int r = 0; r < rowCount(); ++r) {
            cells.clear();
            for (int column : std::as_const(order))
                cells << m_model->cell(r, column);
            if (!write(cells))
                return sheets.error().isEmpty() ? false : fail(sheets.error());
        }
    }
    if (progress && !progress(written))
        return fail(QStringLiteral("已取消"));
    if (written == 0 && !sheets.write({}, amounts)) // the titles of an empty list
        return fail(sheets.error());
    // The library packs the file in one long call, and the file is read back:
    // in another thread, while the progress goes on being told (a cancel then
    // drops what it wrote).
    bool closed = false, cancelled = false;
    std::unique_ptr<QThread> packing(QThread::create([&sheets, &closed] { closed = sheets.close(); }));
    packing->start();
    while (!packing->wait(50))
        cancelled = (progress && !progress(written)) || cancelled;
    if (cancelled)
        return fail(QStringLiteral("已取消"));
    if (!closed)
        return fail(sheets.error());
    const QString refused = SpreadsheetCheck::replace(part.fileName(), target.absoluteFilePath());
    if (!refused.isEmpty())
        return fail(refused);
    part.setAutoRemove(false); // renamed: nothing left to remove
    if (note)
        *note = sheets.note();
    return true;
}

void DataGrid::exportAsked(const QString &suggestedName)
{
    QString file = Dialogs::saveFile(window(), QStringLiteral("导出到EXCEL"), suggestedName,
                                     QStringLiteral("EXCEL文档 (*.xlsx)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    // The progress shows once the export takes a moment; its button cancels.
    QProgressDialog progress(QStringLiteral("正在导出到EXCEL文档..."), QStringLiteral("取消"), 0,
                             m_totalsPending ? 0 : rowCount(), window());
    progress.setObjectName(objectName() + QStringLiteral("Export"));
    progress.setWindowTitle(QStringLiteral("导出到EXCEL"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    QElapsedTimer started;
    started.start();
    const auto told = [&](qint64 rows) {
        if (!progress.isVisible() && started.elapsed() >= 100)
            progress.show();
        if (progress.isVisible()) {
            progress.setValue(progress.maximum() > 0 ? int(qMin<qint64>(rows, progress.maximum() - 1)) : 0);
            QCoreApplication::processEvents(); // the cancel button
        }
        return !progress.wasCanceled();
    };
    QString error, note;
    const bool written = exportTo(file, &error, told, &note);
    progress.hide();
    if (!written && !progress.wasCanceled())
        Dialogs::note(window(), QStringLiteral("对不起, 导出失败! ") + error);
    else if (written && !note.isEmpty())
        Dialogs::information(window(), note);
}

void DataGrid::refreshFooter()
{
    QStringList texts;
    QList<Qt::Alignment> alignments;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns.at(c);
        QString text;
        switch (column.footer) {
        case None:
            break;
        case Text:
            text = column.footerText;
            break;
        case Count:
            if (!m_totalsPending)
                text = m_uncounted ? kNoFigure : QString::number(rowCount());
            break;
        case Sum: {
            if (m_totalsPending)
                break;
            if (!m_sums) {
                text = kNoFigure;
                break;
            }
            const double sum = m_sums->value(c);
            text = column.decimals >= 0 ? QString::number(Decimal::round(sum, column.decimals), 'f', column.decimals)
                                        : Decimal::text(Decimal::round(sum, 6));
            break;
        }
        }
        texts << text;
        alignments << (column.footer == Sum || column.footer == Count ? Qt::AlignRight | Qt::AlignVCenter
                                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_footer->texts = texts;
    m_footer->alignments = alignments;
    m_footer->setToolTip(figuresMissing() ? QStringLiteral("单击重新计算") : QString());
    m_footer->update();
}

bool DataGrid::figuresMissing() const
{
    return !m_totalsPending && (m_uncounted || !m_sums);
}

void DataGrid::setFrozenColumns(int count)
{
    m_frozenCount = qMax(0, count);
    if (m_frozenCount == 0) {
        delete m_frozen;
        m_frozen = nullptr;
        m_footer->update();
        return;
    }
    if (!m_frozen) {
        // A second view over the same rows and selection, laid over the left of
        // the grid's viewport and showing only the frozen columns.
        m_frozen = new QTableView(m_view);
        m_frozen->setObjectName(objectName() + QStringLiteral("Frozen"));
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(m_view->selectionModel());
        m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setWordWrap(false);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->horizontalHeader()->setSectionsMovable(false);
        m_frozen->horizontalHeader()->setSectionsClickable(true);
        m_frozen->horizontalHeader()->setSortIndicatorShown(m_sortByTitle);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setSortIndicator(m_view->horizontalHeader()->sortIndicatorSection(),
                                                       m_view->horizontalHeader()->sortIndicatorOrder());
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
        m_view->viewport()->stackUnder(m_frozen);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
            if (m_sortByTitle)
                titleClick(logical);
            else
                showSortOrder();
        });
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_view->horizontalHeader()->sectionSize(logical) != size)
                m_view->horizontalHeader()->resizeSection(logical, size);
        });
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, this, &DataGrid::layOutFrozen);
        m_frozen->viewport()->installEventFilter(this);
        m_frozen->show();
    }
    layOutFrozen();
}

void DataGrid::layOutFrozen()
{
    if (!m_frozen)
        return;
    const QHeaderView *header = m_view->horizontalHeader();
    QHeaderView *frozenHeader = m_frozen->horizontalHeader();
    int width = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        const bool frozen = header->visualIndex(logical) < m_frozenCount;
        m_frozen->setColumnHidden(logical, !frozen || header->isSectionHidden(logical));
        if (frozen) {
            if (frozenHeader->sectionSize(logical) != header->sectionSize(logical))
                frozenHeader->resizeSection(logical, header->sectionSize(logical));
            width += header->sectionSize(logical);
        }
    }
    frozenHeader->setFixedHeight(header->height());
    const QRect viewport = m_view->viewport()->geometry();
    m_frozen->setGeometry(viewport.left(), m_view->frameWidth(), qMin(width + 1, viewport.width()),
                          viewport.bottom() + 1 - m_view->frameWidth());
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    m_footer->update();
}

void DataGrid::columnMoved(int logical, int from, int to)
{
    // Frozen columns keep their place, and no column moves in among them.
    if (from < m_frozenCount || to < m_frozenCount) {
        QHeaderView *header = m_view->horizontalHeader();
        const QSignalBlocker block(header);
        header->moveSection(header->visualIndex(logical), from);
    }
    layOutFrozen();
    m_footer->update();
}

void DataGrid::columnResized(int logical, int newSize)
{
    if (!m_sizing && m_view->isVisible())
        m_sizedByHand = true;
    if (m_frozen && m_frozen->horizontalHeader()->sectionSize(logical) != newSize)
        layOutFrozen();
    m_footer->update();
}

void DataGrid::setSectionWidth(int column, int width)
{
    m_sizing = true;
    m_view->horizontalHeader()->resizeSection(column, width);
    m_sizing = false;
}

void DataGrid::fitColumns()
{
    if (m_sizedByHand)
        return;
    // Titles, the rows first shown and the footers, each with the cell's margins.
    constexpr int kRowsMeasured = 50;
    constexpr int kMostWidth = 360;
    const QFontMetrics metrics(m_view->font());
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 12;
    const QHeaderView *header = m_view->horizontalHeader();
    const int rows = qMin(rowCount(), kRowsMeasured);
    while (m_fitted.size() < m_columns.size())
        m_fitted << 0;
    for (int c = 0; c < m_columns.size(); ++c) {
        int width = header->sectionSizeHint(c) + 8;
        for (int r = 0; r < rows; ++r)
            width = qMax(width, metrics.horizontalAdvance(cellText(r, c)) + margin);
        width = qMax(width, metrics.horizontalAdvance(footerText(c)) + margin);
        m_fitted[c] = qMax(m_fitted.at(c), qMin(width, kMostWidth));
    }
    spreadSpareWidth();
}

void DataGrid::spreadSpareWidth()
{
    if (m_sizedByHand || m_columns.isEmpty() || m_fitted.size() < m_columns.size())
        return;
    const QHeaderView *header = m_view->horizontalHeader();
    int total = 0;
    for (int c = 0; c < m_columns.size(); ++c)
        if (!header->isSectionHidden(c))
            total += m_fitted.at(c);
    const int spare = qMax(0, m_view->viewport()->width() - total);
    // The spare width goes to the last column when it holds text, else to the
    // widest column holding text, else to the last.
    auto holdsText = [this](int c) {
        return m_columns.at(c).footer != Sum && !(rowCount() > 0 && isNumber(m_model->cell(0, c)));
    };
    int last = -1, widestText = -1;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || c >= m_columns.size() || header->isSectionHidden(c))
            continue;
        last = c;
        if (holdsText(c) && (widestText < 0 || m_fitted.at(c) > m_fitted.at(widestText)))
            widestText = c;
    }
    const int stretch = (last >= 0 && holdsText(last)) || widestText < 0 ? last : widestText;
    for (int c = 0; c < m_columns.size(); ++c)
        setSectionWidth(c, m_fitted.at(c) + (c == stretch ? spare : 0));
    layOutFrozen();
    m_footer->update();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        spreadSpareWidth();
        layOutFrozen();
    } else if (m_frozen && watched == m_frozen->viewport()) {
        // Double-clicks and the context menu over the frozen columns are those of the grid.
        if (event->type() == QEvent::ContextMenu) {
            auto *menu = static_cast<QContextMenuEvent *>(event);
            QContextMenuEvent forwarded(menu->reason(), m_view->viewport()->mapFromGlobal(menu->globalPos()),
                                        menu->globalPos(), menu->modifiers());
            QApplication::sendEvent(m_view->viewport(), &forwarded);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPointF at = m_view->viewport()->mapFromGlobal(mouse->globalPosition());
            QMouseEvent forwarded(mouse->type(), at, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                  mouse->modifiers());
            QApplication::sendEvent(m_view->viewport(), &forwarded);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
