// A jump to the end of a lazy load asked for while the end is still to come
// (Ctrl+End in the rows, the scroll bar's handle dragged to its end) goes on
// to the last row as soon as the end is known, unless the operator moved
// elsewhere meanwhile (any other key, a click or the wheel in the rows, another
// move of the scroll bar).
#pragma once
#include <QObject>

class DataGrid;
class GridModel;
class QTableView;

class GridEndJump : public QObject
{
public:
    // Watches the rows of the grid's view.
    GridEndJump(DataGrid *grid, const GridModel *model);
    // Watches the rows of another view over the same rows (the frozen columns).
    void watch(QTableView *view);
    // No jump is asked for (a new load; a row found is where the operator goes).
    void drop() { m_asked = false; }
    // Goes to the last row when a jump was asked for and the end is known now.
    void goIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollAction(int action);

    DataGrid *m_grid;
    const GridModel *m_model;
    bool m_asked = false;
};
