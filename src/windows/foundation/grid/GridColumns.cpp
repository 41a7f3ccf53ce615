// The list grid's column widths and frozen columns (see GridColumns.h).
#include "GridColumns.h"

#include "GridCells.h"
#include "GridFooter.h"
#include "GridModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>

using GridCells::isNumber;

// Wires the grid's header to this object: a resize or move of a column goes through columnResized
// or columnMoved, and the footer repaints whenever the header's geometry or the sideways scroll
// changes, which keeps each footer cell under its column. The viewport's resizes reach eventFilter
// so the spare width can be spread again.
GridColumns::GridColumns(QTableView *view, GridModel *model, GridFooter *footer, QObject *parent)
    : QObject(parent), m_view(view), m_model(model), m_footer(footer)
{
    const QHeaderView *header = m_view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { columnResized(logical, newSize); });
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { columnMoved(logical, from, to); });
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    m_view->viewport()->installEventFilter(this);
}

// Called for a new list: the fitted widths are forgotten and widths set by hand no longer hold, so
// the next fit measures afresh. A frozen view that exists is laid out again for the new columns.
void GridColumns::restart()
{
    m_fitted.clear();
    m_sizedByHand = false;
    if (m_frozen)
        setFrozen(m_frozenCount);
}

// A negative count counts as 0, and 0 deletes the frozen view. Otherwise the frozen view is made
// only once, then sized and placed by layOutFrozen on every call.
void GridColumns::setFrozen(int count)
{
    m_frozenCount = qMax(0, count);
    if (m_frozenCount == 0) {
        delete m_frozen;
        m_frozen = nullptr;
        m_footer->setFrozenCount(0);
        return;
    }
    if (!m_frozen) {
        // A second view over the same rows and selection, laid over the left of
        // the grid's viewport and showing only the frozen columns.
        m_frozen = new QTableView(m_view);
        // The name follows the grid's object name, e.g. "DBGridEh1Frozen".
        m_frozen->setObjectName(parent()->objectName() + QStringLiteral("Frozen"));
        m_frozen->setModel(m_model);
        // Sharing the grid's selection model makes a row selected in either view selected in both.
        m_frozen->setSelectionModel(m_view->selectionModel());
        m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setWordWrap(false);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        // The same row height as the grid, so the frozen rows line up with the grid's rows.
        m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->horizontalHeader()->setSectionsMovable(false);
        m_frozen->horizontalHeader()->setSectionsClickable(true);
        m_frozen->horizontalHeader()->setSortIndicatorShown(m_view->horizontalHeader()->isSortIndicatorShown());
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setSortIndicator(m_view->horizontalHeader()->sortIndicatorSection(),
                                                       m_view->horizontalHeader()->sortIndicatorOrder());
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
        // The grid's viewport goes under the frozen view, so the frozen columns paint over the
        // scrolled columns beneath them.
        m_view->viewport()->stackUnder(m_frozen);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, &GridColumns::titleClicked);
        // A frozen column resized by its title resizes the grid's column too; the size check stops
        // the echo, since the grid's resize lays out the frozen view again.
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_view->horizontalHeader()->sectionSize(logical) != size)
                m_view->horizontalHeader()->resizeSection(logical, size);
        });
        // The two vertical scroll bars follow each other; setting a value a bar already holds
        // emits nothing, so the pair does not loop.
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
        // Whenever the grid's titles change geometry (resizes, moves, hides) the frozen view is
        // laid out again.
        connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, this, &GridColumns::layOutFrozen);
        m_frozen->viewport()->installEventFilter(this);
        m_frozen->show();
    }
    m_footer->setFrozenCount(m_frozenCount);
    layOutFrozen();
}

// Only the columns whose visual place is below the frozen count, and not hidden, show in the
// frozen view. For a count of 2 with widths 80 and 120, the view is 201 pixels wide (one more for
// its right border), never wider than the grid's viewport.
void GridColumns::layOutFrozen()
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
    // A title row of the same height keeps the frozen rows level with the grid's rows.
    frozenHeader->setFixedHeight(header->height());
    const QRect viewport = m_view->viewport()->geometry();
    m_frozen->setGeometry(viewport.left(), m_view->frameWidth(), qMin(width + 1, viewport.width()),
                          viewport.bottom() + 1 - m_view->frameWidth());
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    m_footer->update();
}

// A move out of the frozen places or into them is undone: the column goes back to `from`. For
// example, with 2 frozen columns, a column dragged from place 4 to place 1 returns to 4. Signals
// are blocked so the undo does not come back here.
void GridColumns::columnMoved(int logical, int from, int to)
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

// A resize that setSectionWidth did not make, once the grid shows, is taken as the operator's, and
// from then on fit and spreadSpareWidth leave the widths alone. Resizes before the grid is visible
// do not count.
void GridColumns::columnResized(int logical, int newSize)
{
    if (!m_sizing && m_view->isVisible())
        m_sizedByHand = true;
    if (m_frozen && m_frozen->horizontalHeader()->sectionSize(logical) != newSize)
        layOutFrozen();
    m_footer->update();
}

// m_sizing marks this resize as the grid's own, so columnResized does not take it for the
// operator's.
void GridColumns::setSectionWidth(int column, int width)
{
    m_sizing = true;
    m_view->horizontalHeader()->resizeSection(column, width);
    m_sizing = false;
}

// Each column's width is the largest of its title's size hint plus 8, the text of each of its
// first 50 rows plus the margin, and its footer text plus the margin, capped at 360. It never
// shrinks below its earlier fit. With a margin of 16, a 200-pixel cell text gives 216.
void GridColumns::fit()
{
    if (m_sizedByHand)
        return;
    // Titles, the rows first shown and the footers, each with the cell's margins.
    constexpr int kRowsMeasured = 50;
    constexpr int kMostWidth = 360;
    const QFontMetrics metrics(m_view->font());
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 12;
    const QHeaderView *header = m_view->horizontalHeader();
    const int rows = qMin(m_model->rowCount(), kRowsMeasured);
    // Columns added since the last fit start at 0.
    while (m_fitted.size() < m_model->columns().size())
        m_fitted << 0;
    for (int c = 0; c < m_model->columns().size(); ++c) {
        int width = header->sectionSizeHint(c) + 8;
        for (int r = 0; r < rows; ++r)
            width = qMax(width, metrics.horizontalAdvance(m_model->text(r, c)) + margin);
        width = qMax(width, metrics.horizontalAdvance(m_footer->text(c)) + margin);
        m_fitted[c] = qMax(m_fitted.at(c), qMin(width, kMostWidth));
    }
    spreadSpareWidth();
}

// Does nothing until every column has a fitted width. The spare width is the viewport's width less
// the fitted widths of the shown columns, never below 0.
void GridColumns::spreadSpareWidth()
{
    if (m_sizedByHand || m_model->columns().isEmpty() || m_fitted.size() < m_model->columns().size())
        return;
    const QHeaderView *header = m_view->horizontalHeader();
    int total = 0;
    for (int c = 0; c < m_model->columns().size(); ++c)
        if (!header->isSectionHidden(c))
            total += m_fitted.at(c);
    const int spare = qMax(0, m_view->viewport()->width() - total);
    // The spare width goes to the last column when it holds text, else to the
    // widest column holding text, else to the last.
    auto holdsText = [this](int c) {
        return m_model->columns().at(c).footer != GridColumn::Sum
               && !(m_model->rowCount() > 0 && isNumber(m_model->cell(0, c)));
    };
    int last = -1, widestText = -1;
    // Walking in visual order leaves `last` on the rightmost shown column, even after columns were
    // moved.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || c >= m_model->columns().size() || header->isSectionHidden(c))
            continue;
        last = c;
        if (holdsText(c) && (widestText < 0 || m_fitted.at(c) > m_fitted.at(widestText)))
            widestText = c;
    }
    // For example, when the rightmost shown column holds numbers and two text columns are fitted
    // at 90 and 150, the 150 one gets the spare width; with no text column, the last one takes it.
    const int stretch = (last >= 0 && holdsText(last)) || widestText < 0 ? last : widestText;
    // Hidden columns get their fitted width too; only the chosen column gets more.
    for (int c = 0; c < m_model->columns().size(); ++c)
        setSectionWidth(c, m_fitted.at(c) + (c == stretch ? spare : 0));
    layOutFrozen();
    m_footer->update();
}

// The positions are mapped through global coordinates into the grid's viewport, so the grid
// handles the click as if it were on its own cells. Returning true keeps the frozen view from
// handling the click itself.
bool GridColumns::eventFilter(QObject *watched, QEvent *event)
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
    return QObject::eventFilter(watched, event);
}
