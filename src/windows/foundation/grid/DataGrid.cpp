// The list grid itself: its parts put together, the loads (whole or lazy)
// and clear, what a read beside the window brings, the footers' figures, the
// rows and the current row.
#include "DataGrid.h"

#include "GridCells.h"
#include "GridColumns.h"
#include "GridEndJump.h"
#include "GridFind.h"
#include "GridFooter.h"
#include "GridLoader.h"
#include "GridModel.h"
#include "GridReads.h"
#include "GridSort.h"
#include "SheetExport.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QAction>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using GridCells::fieldNames;
using GridCells::readRow;

namespace {

// How long a load waits for its first page before it shows the window
// without rows: the rows then follow as soon as they are read.
constexpr int kFirstPageWaitMs = 100;

} // namespace

DataGrid::DataGrid(QWidget *parent, const QString &objectName) : QWidget(parent), m_model(new GridModel(this))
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

    m_footer = new GridFooter(m_view, this);
    m_footer->setObjectName(objectName + QStringLiteral("Footer"));
    connect(m_footer, &GridFooter::recountAsked, this, &DataGrid::makeTotals);
    m_sizes = new GridColumns(m_view, m_model, m_footer, this);
    m_sort = new GridSort(
        this, m_model, [this](int rows) { growRows(rows, true); }, [this] { awaitFirstPage(); });
    connect(m_sort, &GridSort::currentMoved, this, &DataGrid::currentRowChanged);
    m_find = std::make_unique<GridFind>(
        this, m_model, [this](int rows) { growRows(rows, false); }, [this] { return m_loads; },
        [this] { awaitFirstPage(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    // A title click sorts, over the frozen columns too.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, m_sort, &GridSort::titleClicked);
    connect(m_sizes, &GridColumns::titleClicked, m_sort, &GridSort::titleClicked);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    m_endJump = std::make_unique<GridEndJump>(this, m_model);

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
    // A read or a sort under way stops.
    m_loader.reset();
    m_sort->stop();
    // The views go first (unwatched): hidden while the grid is destroyed,
    // they would still ask the model for titles of columns already gone.
    m_endJump.reset();
    m_sizes->setFrozen(0);
    delete m_view;
}

void DataGrid::setColumns(const QList<Column> &columns)
{
    m_model->setColumns(columns);
    m_sort->clearOrder();
    bool anyFooter = false;
    for (const Column &c : columns)
        anyFooter = anyFooter || c.footer != None;
    m_footer->setVisible(anyFooter);
    m_sizes->restart();
    // The footers' figures follow the columns.
    if (rowCount() > 0)
        makeTotals();
    else
        refreshFooter();
    m_sizes->fit();
}

const QList<DataGrid::Column> &DataGrid::columns() const
{
    return m_model->columns();
}

void DataGrid::setFrozenColumns(int count)
{
    m_sizes->setFrozen(count);
    // A jump to the end is noted over the frozen columns too.
    if (QTableView *frozen = m_sizes->frozenView())
        m_endJump->watch(frozen);
}

int DataGrid::frozenColumns() const
{
    return m_sizes->frozenCount();
}

QTableView *DataGrid::frozenView() const
{
    return m_sizes->frozenView();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

void DataGrid::load(const QString &sql, const QVariantList &params)
{
    clear();
    try {
        QSqlQuery query = Db::readOnce(sql, params);
        const QStringList fields = fieldNames(query);
        QList<QVariantList> rows;
        while (query.next())
            rows << readRow(query, int(fields.size()));
        m_model->reset(fields, std::move(rows), sql, params);
        // A page the database could not read is no end of the list.
        Db::checkRead(query);
    } catch (const Db::Error &e) {
        // The rows before it show, the footers say their figures are missing
        // and why, and the caller tells the operator.
        showUncounted(e.reason());
        m_sizes->fit();
        throw;
    }
    makeTotals();
    m_sizes->fit();
}

bool DataGrid::loadOrTell(const QString &sql, const QVariantList &params, Telling telling)
{
    return readOrTell([&] { load(sql, params); }, telling);
}

bool DataGrid::loadLazilyOrTell(const QString &sql, const QVariantList &params, const QString &key,
                                const QString &keys)
{
    return readOrTell([&] { loadLazily(sql, params, key, keys); }, Telling::EachTime);
}

bool DataGrid::readOrTell(const std::function<void()> &read, Telling telling)
{
    if (telling == Telling::EachTime)
        m_toldFailure.clear();
    return Dialogs::readOrTell(window(), read, &m_toldFailure);
}

void DataGrid::showUncounted(const QString &reason)
{
    m_figures.sums.reset();
    m_figures.pending = false;
    m_figures.uncounted = true;
    m_figures.failure = reason;
    refreshFooter();
}

bool DataGrid::isWhole() const
{
    return !m_figures.pending && !m_figures.uncounted;
}

QString DataGrid::noFigure()
{
    return GridCells::kNoFigure;
}

void DataGrid::loadLazily(const QString &sql, const QVariantList &params, const QString &key, const QString &keys)
{
    clear();
    // A new list starts at its top, wherever the last one was scrolled to.
    m_view->scrollToTop();
    m_model->resetWaiting(sql, params, key);
    m_keysSelect = keys;
    m_figures.pending = true;
    startReading(true);
    const QScopedValueRollback<bool> loading(m_loading, true);
    if (m_loader->waitForFirstPage(kFirstPageWaitMs) && m_loader->pageFailure) {
        const std::exception_ptr failure = m_loader->pageFailure;
        clear();
        try {
            std::rethrow_exception(failure);
        } catch (const Db::Error &e) {
            showUncounted(e.reason());
            throw;
        }
    }
    applyRead(m_loader->number(), false);
    // A short list is whole: its figures, when they are there, show with it.
    if (!m_model->isLazy() && m_loader && m_loader->hasReached(GridLoader::Finished))
        applyRead(m_loader->number(), true);
    refreshFooter();
}

void DataGrid::showFirstPage(const QStringList &fields, QList<QVariantList> page)
{
    if (page.size() < GridModel::kPageRows) // every row is here already
        m_model->reset(fields, std::move(page), m_model->select(), m_model->parameters());
    else
        m_model->resetLazily(fields, std::move(page));
    m_sizes->fit();
}

void DataGrid::clear()
{
    m_loader.reset();
    m_sort->forget();
    m_keysSelect.clear();
    m_endJump->drop();
    ++m_loads;
    m_model->reset({}, {});
    m_figures = GridFigures(); // an empty list sums to 0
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
    return m_model->text(row, column);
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

void DataGrid::makeTotals()
{
    if (m_model->isLazy()) {
        m_figures.pending = true;
        startReading(m_model->waiting());
    } else {
        m_figures.sums = m_model->sumsOfRows();
    }
    refreshFooter();
}

void DataGrid::refreshFooter()
{
    m_footer->showFigures(columns(), m_figures, rowCount());
}

bool DataGrid::totalsPending() const
{
    return m_figures.pending;
}

void DataGrid::startReading(bool firstPage)
{
    m_loader.reset();
    GridLoader::Request request;
    request.sql = m_model->select();
    request.params = m_model->parameters();
    request.key = m_model->hasKeys() ? QString() : m_model->key();
    request.keysSql = m_keysSelect;
    request.summed = m_model->summedFields();
    request.firstPage = firstPage;
    const int number = ++m_reads;
    request.number = number;
    m_loader = std::make_unique<GridLoader>(std::move(request), nullptr);
    connect(m_loader.get(), &GridLoader::stepped, this, [this, number] { applyRead(number, false); });
    connect(m_loader.get(), &GridLoader::finished, this, [this, number] { applyRead(number, true); });
    m_loader->start();
}

void DataGrid::applyRead(int number, bool finished)
{
    // What a read stopped since tells (a new load, clear(), a recount) is no more.
    if (!m_loader || m_loader->number() != number)
        return;
    // Rows shown in a wait for another program could not be read.
    if (Db::waiting()) {
        Db::afterWait(this, [this, number, finished] { applyRead(number, finished); });
        return;
    }
    // At its end all it read is there: the first page and the keys show
    // before the count, in whatever order they are asked for.
    if (finished && !waitForRead(true))
        return; // loaded again meanwhile
    GridLoader &read = *m_loader;
    if (m_model->waiting() && read.hasReached(GridLoader::PageRead) && !read.pageTaken) {
        read.pageTaken = true;
        if (!read.pageFailure) {
            showFirstPage(read.fields, std::move(read.page));
            if (!m_loading)
                emit rowsLoaded();
            if (!m_loader || m_loader->number() != number)
                return; // loaded again meanwhile
        } else if (!m_readingAll) {
            // Told (a scan of all rows reads the page again, and tells why it could not)
            try {
                std::rethrow_exception(read.pageFailure);
            } catch (const Db::Error &error) {
                Dialogs::note(window(), error.readFailure());
            }
        }
    }
    // Within the load only the first page shows; the rest follows from the window's turn.
    if (!m_loading && read.hasReached(GridLoader::KeysRead) && read.keysRead && !m_model->hasKeys()
        && m_model->isLazy()) {
        const int count = int(read.keys.size());
        m_model->setKeys(std::move(read.keys));
        growRows(count, true);
    }
    if (!m_loading)
        m_endJump->goIfAsked();
    if (!finished)
        return;
    const std::unique_ptr<GridLoader> ended = std::move(m_loader);
    m_figures.pending = false;
    if (ended->ok) {
        m_figures.uncounted = false;
        growRows(ended->count, true);
        m_figures.sums = ended->sums;
    } else {
        // The rows read stay shown; the footers say that their figures could
        // not be made, until a click on them or a scan of all rows counts again,
        // and the operator reads why.
        m_figures.uncounted = true;
        m_figures.sums.reset();
        m_figures.failure = ended->failure;
        if (!m_figures.failure.isEmpty())
            Dialogs::note(window(), m_figures.failure);
    }
    refreshFooter();
    m_sizes->fit();
    m_endJump->goIfAsked();
    emit totalsCounted();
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
    if (m_loader)
        applyRead(m_loader->number(), true);
}

void DataGrid::applyTotals()
{
    m_loader.reset();
    QList<double> sums;
    int count = 0;
    {
        Db::Reader reader(Db::fileName(), Db::busyTimeout());
        count = GridReads::countAndSums(GridReads::through(reader), m_model->summedFields(), m_model->select(),
                                        m_model->parameters(), sums);
    }
    m_figures.pending = false;
    m_figures.uncounted = false;
    growRows(count, true);
    m_figures.sums = sums;
    refreshFooter();
    m_sizes->fit();
    emit totalsCounted();
}

void DataGrid::awaitFirstPage()
{
    if (!m_model->waiting())
        return;
    if (m_loader) {
        if (waitForRead(false))
            applyRead(m_loader->number(), false);
    } else if (readOrTell([this] { readFirstPage(); }, Telling::EachTime) && m_model->isLazy()) {
        makeTotals();
    }
}

bool DataGrid::waitForRead(bool toItsEnd)
{
    // The windows paint in the wait, and a call that comes in it may load
    // the list again.
    const int number = m_loader->number();
    const auto stillThis = [this, number] { return m_loader && m_loader->number() == number; };
    Db::waitBeside([&](int ms) {
        return !stillThis() || (toItsEnd ? m_loader->waitForEnd(ms) : m_loader->waitForPage(ms));
    });
    return stillThis();
}

void DataGrid::readFirstPage()
{
    QStringList fields;
    QList<QVariantList> page = GridReads::firstRows(Db::readOnce, m_model->select(), m_model->parameters(),
                                                    GridModel::kPageRows, fields);
    showFirstPage(fields, std::move(page));
    if (!m_model->isLazy()) { // the whole list: its figures are its rows'
        m_figures = GridFigures();
        m_figures.sums = m_model->sumsOfRows();
        refreshFooter();
    }
    emit rowsLoaded();
}

void DataGrid::readAll()
{
    const QScopedValueRollback<bool> scanning(m_readingAll, true);
    if (m_model->isLazy() && m_figures.pending)
        countRows();
    // A first page that could not be read is read here.
    if (m_model->waiting())
        readFirstPage();
    if (m_model->isLazy() && m_figures.uncounted)
        applyTotals();
    if (!m_model->isLazy())
        return;
    m_model->fetchAll();
    // A sort by the keys still under way no longer fits the rows held whole.
    m_sort->stop();
    // Read again: the footers stand for the rows now held.
    m_figures.sums = m_model->sumsOfRows();
    refreshFooter();
}

bool DataGrid::fetchAll()
{
    return readOrTell([this] { readAll(); }, Telling::EachTime);
}

void DataGrid::setFirstPageThroughKeysOnly(bool only)
{
    GridLoader::setThroughKeysOnly(only);
}

void DataGrid::holdReadAfterFirstPage(bool hold)
{
    GridLoader::holdAfterFirstPage(hold);
}

QString DataGrid::footerText(int column) const
{
    return m_footer->text(column);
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
    m_sort->titleClick(column);
}

void DataGrid::sortBy(int column, Qt::SortOrder order)
{
    m_sort->sortBy(column, order);
}

void DataGrid::setSortingByTitle(bool on)
{
    m_sort->setByTitle(on);
}

bool DataGrid::findNext(const QString &text)
{
    m_endJump->drop(); // the row found is where the operator goes, not the end
    return m_find->next(text);
}

void DataGrid::find()
{
    m_find->ask();
}

bool DataGrid::exportTo(const QString &fileName, QString *error, const std::function<bool(qint64 rows)> &progress,
                        QString *note) const
{
    return SheetExport(*m_model, m_view->horizontalHeader()).write(fileName, error, progress, note);
}

void DataGrid::exportAsked(const QString &suggestedName)
{
    SheetExport(*m_model, m_view->horizontalHeader()).ask(this, suggestedName);
}

int DataGrid::rowsPerSheet()
{
    return SheetExport::rowsPerSheet();
}

void DataGrid::setRowsPerSheet(int rows)
{
    SheetExport::setRowsPerSheet(rows);
}
