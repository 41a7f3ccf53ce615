// The list grid's footer row: one cell under each column, drawn where the
// column is shown (frozen columns included, also after columns are resized,
// moved or scrolled), with a static text, the row count, a column's sum or
// "未能计算" for a figure that could not be made. The figures come from the
// grid (GridFigures); a click on footers without their figures asks for them
// again (recountAsked).
#pragma once
#include "GridColumn.h"
#include "GridFigures.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QTableView;

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    // A bar under `view`, both children of `grid`.
    GridFooter(QTableView *view, QWidget *grid);

    // The columns frozen at the left of the view.
    void setFrozenCount(int count);
    // Shows the footers of the columns for the figures and the rows shown.
    void showFigures(const QList<GridColumn> &columns, const GridFigures &figures, int rows);
    // The text of a column's footer ("" when none).
    QString text(int column) const { return m_texts.value(column); }
    // The cell of a column in this bar's coordinates (empty when the column
    // is hidden or scrolled out of sight).
    QRect cellRect(int column) const;

signals:
    // The operator clicked footers whose figures could not be made.
    void recountAsked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    // Where the view's columns start, in this bar's coordinates.
    int left() const;
    // The whole cell of a column, also where the frozen columns cover it.
    QRect fullCell(int column) const;

    QTableView *m_view;
    int m_frozenCount = 0;
    bool m_missing = false;
    QStringList m_texts;
    QList<Qt::Alignment> m_alignments;
};
