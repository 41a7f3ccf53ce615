// The list grid's column widths and frozen columns. Columns are fitted to
// their titles, the first rows and the footers when rows are shown (they
// only grow) and the width they leave free goes to one column, until the
// operator sizes a column by hand. Frozen columns are shown by a second view
// laid over the left of the grid's view and kept in step with it (rows,
// scroll, widths, sort arrow); they stay in place, and no column moves in
// among them. Double-clicks and the context menu over them are the view's.
#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>

class GridFooter;
class GridModel;

class GridColumns : public QObject
{
    Q_OBJECT
public:
    // The columns of `view`, showing `model`, with `footer` under them.
    GridColumns(QTableView *view, GridModel *model, GridFooter *footer, QObject *parent);

    // Freezes the first `count` columns (0: none).
    void setFrozen(int count);
    int frozenCount() const { return m_frozenCount; }
    // The view of the frozen columns (null while none is frozen).
    QTableView *frozenView() const { return m_frozen; }
    // New columns: they are fitted anew, sizes set by hand forgotten.
    void restart();
    // Fits the columns to what they show now.
    void fit();

signals:
    // A title of the frozen view was clicked.
    void titleClicked(int logical);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void spreadSpareWidth();
    void setSectionWidth(int column, int width);
    void layOutFrozen();
    void columnMoved(int logical, int from, int to);
    void columnResized(int logical, int newSize);

    QTableView *m_view;
    GridModel *m_model;
    GridFooter *m_footer;
    QPointer<QTableView> m_frozen;
    int m_frozenCount = 0;
    QList<int> m_fitted;   // widths the contents ask for, by column
    bool m_sizing = false; // the grid itself is sizing columns
    bool m_sizedByHand = false;
};
