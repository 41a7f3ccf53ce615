// The list grid's footers: the bar drawn under the columns, and the texts it
// shows (static text, the row count, a column's sum, or "未能计算" for a
// figure that could not be made). Relies on the figures GridCount.cpp makes
// (m_sums, m_totalsPending, m_uncounted) and on the view's header for places.
#include "GridFooter.h"

#include "GridCells.h"
#include "foundation/Decimal.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include <cmath>

using GridCells::kNoFigure;

DataGrid::FooterBar::FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    // The bar keeps one fixed height and never takes focus, so clicks on it leave the grid's
    // current cell and keyboard focus where they were.
    setFixedHeight(24);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

QRect DataGrid::FooterBar::cellRect(int column) const
{
    // An empty rect for a column out of range or hidden tells callers there is nothing to draw or
    // no place to report.
    const QHeaderView *header = m_grid->m_view->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // The viewport's left edge in this bar's coordinates: its origin mapped into the grid, less
    // the bar's own x in the grid.
    const int left = m_grid->m_view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    const bool frozen = header->visualIndex(column) < m_grid->m_frozenCount;
    // Frozen columns keep their unscrolled place; scrolled columns use the viewport position,
    // which already subtracts the horizontal scroll.
    const int from = frozen ? header->sectionPosition(column) : header->sectionViewportPosition(column);
    QRect cell(left + from, 0, header->sectionSize(column), height());
    if (!frozen) {
        // Scrolled columns pass under the frozen ones and end at the viewport's edge.
        int frozenRight = left;
        // The right edge of the frozen band is the sum of the first m_frozenCount visual sections,
        // e.g. left 10 with widths 80 and 60 gives 150.
        for (int v = 0; v < m_grid->m_frozenCount && v < header->count(); ++v)
            frozenRight += header->sectionSize(header->logicalIndex(v));
        const int right = left + m_grid->m_view->viewport()->width();
        // A column scrolled wholly under the frozen band or past the viewport comes out empty and
        // is skipped by paintEvent() and footerRect().
        cell = cell.intersected(QRect(QPoint(frozenRight, 0), QPoint(right - 1, height() - 1)));
    }
    return cell;
}

void DataGrid::FooterBar::mousePressEvent(QMouseEvent *event)
{
    // Only figures that failed are made again; while totals are pending a click does nothing.
    if (event->button() == Qt::LeftButton && m_grid->figuresMissing())
        m_grid->makeTotals();
}

void DataGrid::FooterBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
    const QHeaderView *header = m_grid->m_view->horizontalHeader();
    // Bounded by both lists, so texts left from an earlier set of columns never index past the
    // header.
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
        // The border sits on the full cell's right edge, so a cut cell loses it with the clip
        // instead of drawing one at the cut.
        painter.drawLine(full.right(), full.top(), full.right(), full.bottom());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(full.adjusted(4, 0, -5, 0), int(alignments.value(column)), texts.at(column));
        painter.restore();
    }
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
            // While totals are pending the count cell stays blank; afterwards it shows kNoFigure
            // if the rows could not be counted.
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
            // A NaN sum is shown as Decimal::BeyondRange rather than as a number.
            if (std::isnan(sum)) {
                text = Decimal::BeyondRange;
                break;
            }
            // With set decimals a sum is rounded and padded, e.g. 3 with 2 decimals shows "3.00";
            // otherwise it is rounded to 6 places and written by Decimal::text.
            text = column.decimals >= 0 ? QString::number(Decimal::round(sum, column.decimals), 'f', column.decimals)
                                        : Decimal::text(Decimal::round(sum, 6));
            break;
        }
        }
        texts << text;
        // Counts and sums are right-aligned like numbers; static and blank texts sit left.
        alignments << (column.footer == Sum || column.footer == Count ? Qt::AlignRight | Qt::AlignVCenter
                                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_footer->texts = texts;
    m_footer->alignments = alignments;
    // The failure reason heads the tooltip only when the count failed and a message was kept.
    const QString why = m_uncounted && !m_figuresFailure.isEmpty() ? m_figuresFailure + QLatin1Char('\n') : QString();
    m_footer->setToolTip(figuresMissing() ? why + QStringLiteral("单击重新计算") : QString());
    m_footer->update();
}

bool DataGrid::figuresMissing() const
{
    // Pending totals never count as missing.
    return !m_totalsPending && (m_uncounted || !m_sums);
}

QString DataGrid::footerText(int column) const
{
    // An out-of-range column gives an empty text.
    return m_footer->texts.value(column);
}

QRect DataGrid::footerRect(int column) const
{
    if (m_footer->isHidden())
        return {};
    const QRect cell = m_footer->cellRect(column);
    // Translated by the bar's position into the grid's coordinates.
    return cell.isEmpty() ? QRect() : cell.translated(m_footer->pos());
}
