#include "DataGrid.h"

#include "Database.h"
#include "Decimal.h"
#include "Dialogs.h"
#include "SharedLibrary.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <xlsxwriter.h>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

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

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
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
        if (row < 0 || row >= rows.size() || f < 0)
            return {};
        fetchPageOf(row);
        return rows.at(row).value(f);
    }
    QVariant cell(int row, int column) const { return value(row, m_grid->m_columns.at(column).field); }

    void reset(const QStringList &newFields, QList<QVariantList> newRows)
    {
        beginResetModel();
        fields.clear();
        for (const QString &f : newFields)
            fields << f.toLower();
        rows = std::move(newRows);
        m_lazySql.clear();
        m_lazyParams.clear();
        pages.clear();
        endResetModel();
    }
    // Rows of a select read a page at a time: `count` rows, the first page given.
    void resetLazily(const QString &sql, const QVariantList &params, int count, const QStringList &newFields,
                     const QList<QVariantList> &firstPage)
    {
        reset(newFields, QList<QVariantList>(count));
        m_lazySql = sql;
        m_lazyParams = params;
        pages = QList<bool>((count + kPageRows - 1) / kPageRows, false);
        storePage(0, firstPage);
    }
    bool isLazy() const { return !pages.isEmpty(); }
    const QString &lazySql() const { return m_lazySql; }
    const QVariantList &lazyParameters() const { return m_lazyParams; }
    // A lazy load whose count was not known at first: now `count` rows.
    void growTo(int count)
    {
        if (count <= rows.size())
            return;
        beginInsertRows({}, int(rows.size()), count - 1);
        rows.resize(count);
        pages.resize((count + kPageRows - 1) / kPageRows, false);
        endInsertRows();
    }
    // Reads every row not read yet; the grid then holds all rows in memory.
    // When the database refuses, the rows read so far stay and the others are
    // still read a page at a time; the refusal is thrown (Db::Error).
    void fetchAll() const
    {
        if (!isLazy())
            return;
        QSqlQuery query = Db::readOnce(m_lazySql, m_lazyParams);
        for (int r = 0; query.next(); ++r) {
            if (r >= rows.size())
                break;
            QVariantList &row = rows[r];
            if (row.isEmpty())
                row = readRow(query, int(fields.size()));
        }
        pages.clear();
    }
    // Sorts the rows (all read) by a field. The current row, the selection and
    // every other index the views keep follow their rows.
    void sortRows(const QString &field, Qt::SortOrder order)
    {
        const int f = fieldIndex(field);
        if (f < 0)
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
    void refreshHeaders() { emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1)); }
    void columnsChanged()
    {
        beginResetModel();
        endResetModel();
    }

    QStringList fields;
    // In lazy mode a row not read yet is an empty list.
    mutable QList<QVariantList> rows;

    static constexpr int kPageRows = 200;

private:

    void storePage(int page, const QList<QVariantList> &pageRows) const
    {
        for (int i = 0; i < pageRows.size(); ++i) {
            const int r = page * kPageRows + i;
            if (r < rows.size())
                rows[r] = pageRows.at(i);
        }
        if (page < pages.size()) // a select without rows has no page
            pages[page] = true;
    }
    // Reads the page that holds a row, when it is not read yet. Each page is
    // a statement of its own, finished at once.
    void fetchPageOf(int row) const
    {
        const int page = row / kPageRows;
        if (page >= pages.size() || pages.at(page))
            return;
        QList<QVariantList> pageRows;
        try {
            QSqlQuery query = Db::exec(QStringLiteral("select * from (") + m_lazySql + QStringLiteral(") limit ? offset ?"),
                                       m_lazyParams + QVariantList{kPageRows, page * kPageRows});
            while (query.next())
                pageRows << readRow(query, int(fields.size()));
        } catch (const Db::Error &) {
            // The rows of a page that cannot be read show empty.
        }
        storePage(page, pageRows);
    }

    DataGrid *m_grid;
    QString m_lazySql;
    QVariantList m_lazyParams;
    mutable QList<bool> pages; // lazy mode: which pages are read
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
    m_model->reset(fields, std::move(rows));
    refreshFooter();
    fitColumns();
}

void DataGrid::loadLazily(const QString &sql, const QVariantList &params, Totals totals)
{
    clear();
    int count = -1;
    QList<double> sums;
    if (totals == Totals::Now)
        count = countTotals(sql, params, sums);
    QSqlQuery query = Db::exec(QStringLiteral("select * from (") + sql + QStringLiteral(") limit ?"),
                               params + QVariantList{Model::kPageRows});
    const QStringList fields = fieldNames(query);
    QList<QVariantList> firstPage;
    while (query.next())
        firstPage << readRow(query, int(fields.size()));
    if (count < 0 && firstPage.size() < Model::kPageRows) {
        // Every row is here already: nothing needs to follow.
        m_model->reset(fields, std::move(firstPage));
        refreshFooter();
        fitColumns();
        return;
    }
    m_model->resetLazily(sql, params, count < 0 ? int(firstPage.size()) : count, fields, firstPage);
    if (count < 0) {
        m_totalsPending = true;
        const int load = m_loads;
        QTimer::singleShot(0, this, [this, load] {
            if (load == m_loads)
                countRows();
        });
    } else {
        setLazySums(sums);
    }
    refreshFooter();
    fitColumns();
}

// The row count and the footers' sums over the whole select.
int DataGrid::countTotals(const QString &sql, const QVariantList &params, QList<double> &sums) const
{
    QString totals = QStringLiteral("select count(*)");
    for (const Column &c : std::as_const(m_columns))
        if (c.footer == Sum)
            totals += QStringLiteral(", ") + Decimal::Sum::sql(QLatin1Char('"') + c.field + QLatin1Char('"'));
    QSqlQuery counted = Db::exec(totals + QStringLiteral(" from (") + sql + QStringLiteral(")"), params);
    sums.clear();
    if (!counted.first())
        return 0;
    for (int i = 1; i < counted.record().count(); ++i)
        sums << Decimal::Sum::fromSql(counted.value(i)).value();
    return counted.value(0).toInt();
}

void DataGrid::setLazySums(const QList<double> &sums)
{
    m_lazySums.clear();
    int next = 0;
    for (const Column &c : std::as_const(m_columns))
        m_lazySums << (c.footer == Sum ? sums.value(next++) : 0.0);
}

void DataGrid::countRows()
{
    if (!m_totalsPending)
        return;
    try {
        applyTotals();
    } catch (const Db::Error &) {
        // The rows read stay shown; footers that cannot be counted show 0
        // until a scan of all rows counts again.
        m_totalsPending = false;
        m_uncounted = true;
        setLazySums({});
        refreshFooter();
        fitColumns();
    }
}

void DataGrid::applyTotals()
{
    QList<double> sums;
    const int count = countTotals(m_model->lazySql(), m_model->lazyParameters(), sums);
    m_totalsPending = false;
    m_uncounted = false;
    m_model->growTo(count);
    setLazySums(sums);
    refreshFooter();
    fitColumns();
}

void DataGrid::readAll()
{
    if (m_model->isLazy() && (m_totalsPending || m_uncounted))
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

void DataGrid::setRows(const QList<QVariantMap> &rows)
{
    QStringList fields;
    for (const QVariantMap &row : rows)
        for (auto it = row.begin(); it != row.end(); ++it)
            if (!fields.contains(it.key(), Qt::CaseInsensitive))
                fields << it.key();
    QList<QVariantList> values;
    for (const QVariantMap &row : rows) {
        QVariantList line;
        for (const QString &f : fields)
            line << row.value(f);
        values << line;
    }
    m_totalsPending = false;
    m_uncounted = false;
    ++m_loads;
    m_model->reset(fields, std::move(values));
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    refreshFooter();
    fitColumns();
}

void DataGrid::clear()
{
    m_totalsPending = false;
    m_uncounted = false;
    ++m_loads;
    m_model->reset({}, {});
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
    if (!fetchAll())
        return;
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

bool DataGrid::findNext(const QString &text)
{
    if (text.isEmpty() || rowCount() == 0 || !fetchAll())
        return false;
    const int start = currentRow();
    for (int step = 1; step <= rowCount(); ++step) {
        const int row = (start + step + rowCount()) % rowCount();
        for (int c = 0; c < m_columns.size(); ++c) {
            if (cellText(row, c).contains(text, Qt::CaseInsensitive)) {
                setCurrentRow(row);
                m_view->scrollTo(m_model->index(row, c));
                return true;
            }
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
    // rows that cannot be read are told, not searched
    if (!fetchAll())
        return;
    if (!findNext(text))
        Dialogs::information(this, QStringLiteral("没有找到\"") + text + QStringLiteral("\""));
}

namespace {

// The spreadsheet writer, opened at the first export.
struct XlsxLibrary
{
    decltype(&workbook_new) newBook = nullptr;
    decltype(&workbook_add_worksheet) addSheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
};

const XlsxLibrary *xlsxLibrary()
{
    static const std::optional<XlsxLibrary> loaded = []() -> std::optional<XlsxLibrary> {
        void *handle = SharedLibrary::open("libxlsxwriter.so.4");
        XlsxLibrary x;
        if (handle && SharedLibrary::find(handle, x.newBook, "workbook_new")
            && SharedLibrary::find(handle, x.addSheet, "workbook_add_worksheet")
            && SharedLibrary::find(handle, x.writeString, "worksheet_write_string")
            && SharedLibrary::find(handle, x.writeNumber, "worksheet_write_number")
            && SharedLibrary::find(handle, x.close, "workbook_close")
            && SharedLibrary::find(handle, x.errorText, "lxw_strerror"))
            return x;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace

bool DataGrid::exportTo(const QString &fileName, QString *error) const
{
    const XlsxLibrary *xlsx = xlsxLibrary();
    if (!xlsx) {
        if (error)
            *error = QStringLiteral("无法加载表格库 libxlsxwriter.so.4");
        return false;
    }
    // Every row is written, also those of totals still to come: without all
    // of them no file is written.
    try {
        const_cast<DataGrid *>(this)->readAll();
    } catch (const Db::Error &e) {
        if (error)
            *error = e.reason();
        return false;
    }
    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toLocal8Bit();
    lxw_workbook *book = xlsx->newBook(path.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建文件 ") + fileName;
        return false;
    }
    lxw_worksheet *sheet = xlsx->addSheet(book, nullptr);
    // Columns in the order shown (the operator may have moved them).
    const QHeaderView *header = m_view->horizontalHeader();
    QList<int> order;
    for (int visual = 0; visual < m_columns.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            order << logical;
    }
    for (int c = 0; c < order.size(); ++c)
        xlsx->writeString(sheet, 0, lxw_col_t(c), m_columns.at(order.at(c)).title.toUtf8().constData(), nullptr);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < order.size(); ++c) {
            const QVariant v = m_model->cell(r, order.at(c));
            if (v.isNull() || !v.isValid())
                continue;
            // A summed column holds amounts, also where they are stored as text.
            bool amount = false;
            const double number = v.toString().trimmed().toDouble(&amount);
            if (m_columns.at(order.at(c)).footer == Sum && !isNumber(v) && amount)
                xlsx->writeNumber(sheet, lxw_row_t(r + 1), lxw_col_t(c), number, nullptr);
            else if (isNumber(v))
                xlsx->writeNumber(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else
                xlsx->writeString(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(),
                                       nullptr);
        }
    }
    const lxw_error result = xlsx->close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(xlsx->errorText(result));
        return false;
    }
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
    QString error;
    if (!exportTo(file, &error))
        Dialogs::note(window(), QStringLiteral("对不起, 导出失败! ") + error);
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
                text = QString::number(rowCount());
            break;
        case Sum: {
            if (m_totalsPending)
                break;
            double sum = 0;
            if (m_model->isLazy()) {
                sum = m_lazySums.value(c);
            } else {
                Decimal::Sum rows;
                for (int r = 0; r < rowCount(); ++r)
                    rows += Decimal::value(display(m_model->cell(r, c), -1));
                sum = rows.value();
            }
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
    m_footer->update();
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
        m_frozen->horizontalHeader()->setSortIndicatorShown(true);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setSortIndicator(m_view->horizontalHeader()->sortIndicatorSection(),
                                                       m_view->horizontalHeader()->sortIndicatorOrder());
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
        m_view->viewport()->stackUnder(m_frozen);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
            if (m_sortByTitle)
                titleClick(logical);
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
