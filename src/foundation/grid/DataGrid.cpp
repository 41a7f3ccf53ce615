// The list grid itself: its view and footer put together, the columns, the
// loads (whole or lazy) and clear, the rows and the current row, and sorting
// by a title. The model is in GridModel.cpp, the footers' figures in
// GridCount.cpp, the footer bar in GridFooter.cpp, frozen columns and sizing
// in GridColumns.cpp, find in GridFind.cpp, the export in SheetExport.cpp.
#include "DataGrid.h"

#include "GridCells.h"
#include "GridCount.h"
#include "GridFooter.h"
#include "GridModel.h"
#include "GridSort.h"
#include "foundation/Database.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using GridCells::fieldNames;
using GridCells::readRow;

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
    m_view->installEventFilter(this);
    connect(m_view->verticalScrollBar(), &QScrollBar::actionTriggered, this, &DataGrid::noteScrollAction);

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
    // A count or a sort under way stops.
    stopCounting();
    stopSorting();
    // The views go first: hidden while the grid is destroyed, they would still
    // ask the model for titles of columns already gone.
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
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

void DataGrid::loadLazily(const QString &sql, const QVariantList &params, const QString &key, const QString &keys)
{
    clear();
    // A new list starts at its top, wherever the last one was scrolled to.
    m_view->scrollToTop();
    m_model->resetWaiting(sql, params, key);
    m_keysSelect = keys;
    m_totalsPending = true;
    startCounting(true);
    const QScopedValueRollback<bool> loading(m_loading, true);
    if (waitForFirstPage() && m_counting->pageFailure) {
        const std::exception_ptr failure = m_counting->pageFailure;
        clear();
        std::rethrow_exception(failure);
    }
    applyRead(m_loads, false);
    // A short list is whole: its figures, when they are there, show with it.
    if (!m_model->isLazy() && m_counting && m_counting->hasReached(Counting::Finished))
        applyRead(m_loads, true);
    refreshFooter();
}

void DataGrid::showFirstPage(const QStringList &fields, QList<QVariantList> page)
{
    if (page.size() < Model::kPageRows) // every row is here already
        m_model->reset(fields, std::move(page), m_model->select(), m_model->parameters());
    else
        m_model->resetLazily(fields, std::move(page));
    fitColumns();
}

void DataGrid::clear()
{
    stopCounting();
    stopSorting();
    m_sortTerms.clear();
    m_keysSelect.clear();
    m_totalsPending = false;
    m_uncounted = false;
    m_endAsked = false;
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

int DataGrid::rowOfKey(qint64 key) const
{
    return m_model->key().isEmpty() ? -1 : m_model->rowOfKey(key);
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return value(currentRow(), field);
}

void DataGrid::setSortingByTitle(bool on)
{
    m_sortByTitle = on;
    m_view->horizontalHeader()->setSortIndicatorShown(on);
    if (m_frozen)
        m_frozen->horizontalHeader()->setSortIndicatorShown(on);
}

void DataGrid::noteOperator(QObject *watched, QEvent *event)
{
    // Ctrl+End goes to the last row known; the rest follows with the end.
    // Any other key, click or wheel in the rows means the operator went on
    // from there.
    const bool inRows = watched == m_view || watched == m_view->viewport() || (m_frozen && watched == m_frozen->viewport());
    if (!inRows)
        return;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            m_endAsked = !m_model->endKnown();
        else if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt
                 && key->key() != Qt::Key_Meta)
            m_endAsked = false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_endAsked = false;
        break;
    default:
        break;
    }
}

void DataGrid::noteScrollAction(int action)
{
    // The handle dragged (or sent) to the end of the bar asks for the end;
    // any other move of the bar drops it.
    const QScrollBar *bar = m_view->verticalScrollBar();
    const bool toEnd = (action == QAbstractSlider::SliderToMaximum
                        || (action == QAbstractSlider::SliderMove && bar->isSliderDown()))
                       && bar->sliderPosition() >= bar->maximum();
    m_endAsked = toEnd && !m_model->endKnown();
}

void DataGrid::goToAskedEnd()
{
    if (!m_endAsked || !m_model->endKnown())
        return;
    m_endAsked = false;
    if (rowCount() == 0)
        return;
    setCurrentRow(rowCount() - 1);
    m_view->scrollToBottom();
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
    // Rows still to come have no order to change.
    if (m_model->waiting()) {
        showSortOrder();
        return;
    }
    // A long list read by keys is sorted by the database beside the window.
    if (m_model->isLazy() && !m_model->key().isEmpty()) {
        startSorting(column, order);
        return;
    }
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
