// The list grid's footer row (see GridFooter.h).
#include "GridFooter.h"

#include "GridCells.h"
#include "foundation/Decimal.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include <cmath>

GridFooter::GridFooter(QTableView *view, QWidget *grid) : QWidget(grid), m_view(view)
{
    // A fixed 24-pixel bar that never takes focus, so clicking it does not pull focus away from
    // the view.
    setFixedHeight(24);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void GridFooter::setFrozenCount(int count)
{
    m_frozenCount = count;
    // A repaint is needed because the clip of scrolled cells at the frozen columns' right edge
    // depends on this count.
    update();
}

void GridFooter::showFigures(const QList<GridColumn> &columns, const GridFigures &figures, int rows)
{
    // Texts and alignments are rebuilt together, one entry per logical column, so paintEvent can
    // index both by the same column.
    m_texts.clear();
    m_alignments.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &column = columns.at(c);
        QString text;
        switch (column.footer) {
        case GridColumn::None:
            break;
        case GridColumn::Text:
            text = column.footerText;
            break;
        case GridColumn::Count:
            // While a lazy load's count is pending the cell stays empty; a failed count shows
            // kNoFigure rather than the rows read so far.
            if (!figures.pending)
                text = figures.uncounted ? GridCells::kNoFigure : QString::number(rows);
            break;
        case GridColumn::Sum: {
            if (figures.pending)
                break;
            if (!figures.sums) {
                text = GridCells::kNoFigure;
                break;
            }
            // value(c) gives 0 when the list is shorter than the columns, as with the default
            // empty list.
            const double sum = figures.sums->value(c);
            if (std::isnan(sum)) {
                text = Decimal::BeyondRange;
                break;
            }
            // With decimals 2 and a sum of 12.345, the text is the rounded sum with exactly two
            // places; a negative decimals rounds to 6 places and leaves the writing to
            // Decimal::text.
            text = column.decimals >= 0 ? QString::number(Decimal::round(sum, column.decimals), 'f', column.decimals)
                                        : Decimal::text(Decimal::round(sum, 6));
            break;
        }
        }
        m_texts << text;
        // Counts and sums align right like numbers; static texts and empty cells align left.
        m_alignments << (column.footer == GridColumn::Sum || column.footer == GridColumn::Count
                             ? Qt::AlignRight | Qt::AlignVCenter
                             : Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_missing = figures.missing();
    // The failure's reason leads the tooltip only for a failed count that has one; the click hint
    // is shown whenever figures are missing.
    const QString why = figures.uncounted && !figures.failure.isEmpty() ? figures.failure + QLatin1Char('\n')
                                                                        : QString();
    setToolTip(m_missing ? why + QStringLiteral("单击重新计算") : QString());
    update();
}

int GridFooter::left() const
{
    // The viewport's origin is mapped into the shared parent, and this bar's own x is subtracted.
    return m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
}

QRect GridFooter::fullCell(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // Frozen columns use their absolute position because their view does not scroll; the others
    // use the viewport position, which follows the horizontal scroll.
    const bool frozen = header->visualIndex(column) < m_frozenCount;
    return QRect(left() + (frozen ? header->sectionPosition(column) : header->sectionViewportPosition(column)), 0,
                 header->sectionSize(column), height());
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // An out-of-range or hidden column gives an empty rect, which paintEvent skips.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    QRect cell = fullCell(column);
    if (header->visualIndex(column) >= m_frozenCount) {
        // Scrolled columns pass under the frozen ones and end at the viewport's edge.
        int frozenRight = left();
        for (int v = 0; v < m_frozenCount && v < header->count(); ++v)
            frozenRight += header->sectionSize(header->logicalIndex(v));
        const int right = left() + m_view->viewport()->width();
        // This may be empty when the column lies wholly under the frozen columns or past the
        // viewport's right edge.
        cell = cell.intersected(QRect(QPoint(frozenRight, 0), QPoint(right - 1, height() - 1)));
    }
    return cell;
}

void GridFooter::mousePressEvent(QMouseEvent *event)
{
    // Only a left click while figures are missing asks for a recount.
    if (event->button() == Qt::LeftButton && m_missing)
        emit recountAsked();
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
    const QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < m_texts.size() && column < header->count(); ++column) {
        const QRect cell = cellRect(column);
        if (cell.isEmpty())
            continue;
        // The full cell, so that a cell cut at the frozen edge keeps its text where it belongs.
        const QRect full = fullCell(column);
        painter.save();
        // The clip is the visible part, while the line and text are placed on the full cell.
        painter.setClipRect(cell);
        painter.setPen(line);
        painter.drawLine(full.right(), full.top(), full.right(), full.bottom());
        painter.setPen(palette().color(QPalette::WindowText));
        // The 4-pixel left and 5-pixel right insets keep the text off the separator lines.
        painter.drawText(full.adjusted(4, 0, -5, 0), int(m_alignments.value(column)), m_texts.at(column));
        painter.restore();
    }
}
