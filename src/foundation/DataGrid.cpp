#include "DataGrid.h"

#include "Database.h"
#include "Decimal.h"
#include "Dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <xlsxwriter.h>

#include <algorithm>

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
            return isNumber(v) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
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
    void sortRows(const QString &field, Qt::SortOrder order)
    {
        const int f = fieldIndex(field);
        if (f < 0)
            return;
        fetchAll();
        emit layoutAboutToBeChanged();
        std::stable_sort(rows.begin(), rows.end(), [f, order](const QVariantList &a, const QVariantList &b) {
            const int c = compare(a.value(f), b.value(f));
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        emit layoutChanged();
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

DataGrid::DataGrid(QWidget *parent, const QString &objectName) : QWidget(parent), m_model(new Model(this))
{
    setObjectName(objectName);
    m_view = new QTableView(this);
    m_view->setObjectName(objectName + QStringLiteral("View"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->verticalHeader()->setDefaultSectionSize(22);

    m_footer = new QTableWidget(1, 0, this);
    m_footer->setObjectName(objectName + QStringLiteral("Footer"));
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->setFixedWidth(m_view->verticalHeader()->sizeHint().width());
    m_footer->verticalHeader()->hide();
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setFixedHeight(24);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (m_sortByTitle)
            titleClick(logical);
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFooterWidths(); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { syncFooterWidths(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });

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
    // The view goes first: hidden while the grid is destroyed, it would still
    // ask the model for titles of columns already gone.
    delete m_view;
}

void DataGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    m_model->columnsChanged();
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_footer->setColumnCount(int(columns.size()));
    bool anyFooter = false;
    for (const Column &c : columns)
        anyFooter = anyFooter || c.footer != None;
    m_footer->setVisible(anyFooter);
    refreshFooter();
    syncFooterWidths();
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
}

// The row count and the footers' sums over the whole select.
int DataGrid::countTotals(const QString &sql, const QVariantList &params, QList<double> &sums) const
{
    QString totals = QStringLiteral("select count(*)");
    for (const Column &c : std::as_const(m_columns))
        if (c.footer == Sum)
            totals += QStringLiteral(", total(\"") + c.field + QStringLiteral("\")");
    QSqlQuery counted = Db::exec(totals + QStringLiteral(" from (") + sql + QStringLiteral(")"), params);
    sums.clear();
    if (!counted.first())
        return 0;
    for (int i = 1; i < counted.record().count(); ++i)
        sums << counted.value(i).toDouble();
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
    m_totalsPending = false;
    QList<double> sums;
    int count = rowCount();
    try {
        count = countTotals(m_model->lazySql(), m_model->lazyParameters(), sums);
    } catch (const Db::Error &) {
        // The rows read stay shown; footers that cannot be counted show 0.
    }
    m_model->growTo(count);
    setLazySums(sums);
    refreshFooter();
}

void DataGrid::fetchAll()
{
    countRows();
    m_model->fetchAll();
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
    ++m_loads;
    m_model->reset(fields, std::move(values));
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    refreshFooter();
}

void DataGrid::clear()
{
    m_totalsPending = false;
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
    const QTableWidgetItem *item = m_footer->item(0, column);
    return item ? item->text() : QString();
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
    m_sortColumn = column;
    m_sortOrder = order;
    countRows();
    m_model->sortRows(m_columns.at(column).field, order);
    m_view->horizontalHeader()->setSortIndicator(column, order);
}

bool DataGrid::findNext(const QString &text)
{
    if (text.isEmpty() || rowCount() == 0)
        return false;
    fetchAll();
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
    if (!findNext(text))
        Dialogs::information(this, QStringLiteral("没有找到\"") + text + QStringLiteral("\""));
}

bool DataGrid::exportTo(const QString &fileName, QString *error) const
{
    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toLocal8Bit();
    lxw_workbook *book = workbook_new(path.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建文件 ") + fileName;
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // Every row is written, also those of totals still to come.
    const_cast<DataGrid *>(this)->fetchAll();
    // Columns in the order shown (the operator may have moved them).
    const QHeaderView *header = m_view->horizontalHeader();
    QList<int> order;
    for (int visual = 0; visual < m_columns.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            order << logical;
    }
    for (int c = 0; c < order.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), m_columns.at(order.at(c)).title.toUtf8().constData(), nullptr);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < order.size(); ++c) {
            const QVariant v = m_model->cell(r, order.at(c));
            if (v.isNull() || !v.isValid())
                continue;
            if (isNumber(v))
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(),
                                       nullptr);
        }
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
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
            if (m_model->isLazy())
                sum = m_lazySums.value(c);
            else
                for (int r = 0; r < rowCount(); ++r)
                    sum += Decimal::value(display(m_model->cell(r, c), -1));
            text = column.decimals >= 0 ? QString::number(Decimal::round(sum, column.decimals), 'f', column.decimals)
                                        : Decimal::text(Decimal::round(sum, 6));
            break;
        }
        }
        auto *item = m_footer->item(0, c);
        if (!item) {
            item = new QTableWidgetItem;
            m_footer->setItem(0, c, item);
        }
        item->setText(text);
        item->setTextAlignment(column.footer == Sum || column.footer == Count ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                              : int(Qt::AlignLeft | Qt::AlignVCenter));
    }
}

void DataGrid::syncFooterWidths()
{
    const QHeaderView *header = m_view->horizontalHeader();
    for (int c = 0; c < m_columns.size() && c < m_footer->columnCount(); ++c)
        m_footer->setColumnWidth(c, header->sectionSize(c));
    // Follow the visual order of the grid's columns.
    QHeaderView *footerHeader = m_footer->horizontalHeader();
    for (int visual = 0; visual < m_columns.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const int now = footerHeader->visualIndex(logical);
        if (now != visual && now >= 0)
            footerHeader->moveSection(now, visual);
    }
}
