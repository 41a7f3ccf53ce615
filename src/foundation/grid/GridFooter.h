// The list grid's footer bar (DataGrid::FooterBar), private to the grid's
// files: the grid makes it, the column sizing redraws it. It takes the
// places of its cells from the view's header, frozen columns included; its
// texts are set by DataGrid::refreshFooter() (GridFooter.cpp).
#pragma once
#include "DataGrid.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

// The footer row: one cell under each column, drawn where the column is shown.
class DataGrid::FooterBar : public QWidget
{
public:
    explicit FooterBar(DataGrid *grid);

    QStringList texts;
    QList<Qt::Alignment> alignments;

    // The cell of a column in this bar's coordinates.
    QRect cellRect(int column) const;

protected:
    // A click on footers whose figures could not be made makes them again.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    DataGrid *m_grid;
};
