#pragma once
#include "foundation/DataGrid.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QTimer>

// The caption of the modal window that a main-menu item opens (the window is
// closed again at once); empty when none opened.
inline QString captionOpenedBy(ICSystem &window, const QString &item)
{
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = dialog->windowTitle();
            dialog->reject();
        }
    });
    window.mainMenu->item(item)->trigger();
    return opened;
}

// The rows of a grid as shown, the cells of each joined by "|".
inline QStringList gridRows(const DataGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columns().size(); ++c)
            cells << grid->cellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Where the title of a grid's column is drawn, in the grid's coordinates: in
// the frozen view when the column is frozen, else in the grid's own view.
inline QRect gridTitleRect(const DataGrid &grid, int column)
{
    const QTableView *view = grid.frozenView() && !grid.frozenView()->isColumnHidden(column) ? grid.frozenView()
                                                                                             : grid.view();
    const QHeaderView *header = view->horizontalHeader();
    const QPoint at = header->viewport()->mapTo(&grid, QPoint(header->sectionViewportPosition(column), 0));
    return QRect(at.x(), 0, header->sectionSize(column), 1);
}
