#pragma once
// Looks at windows as shown: the grid's rows, a menu item's window, pictures, larger fonts.

#include "foundation/grid/DataGrid.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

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

// Takes a picture of a window as shown; with ICSYSTEM_SCREENSHOTS set to a
// folder it is saved there as name.png, to be looked at.
inline void keepPicture(QWidget &window, const QString &name)
{
    const QByteArray folder = qgetenv("ICSYSTEM_SCREENSHOTS");
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull());
    if (!folder.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

// The width a line edit needs to show a text whole in its font, with its
// frame and margins (what its size hint adds to the 17 'x' it is made for).
inline int boxWidthFor(const QLineEdit &box, const QString &text)
{
    const QFontMetrics metrics(box.font());
    return metrics.horizontalAdvance(text) + box.sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
}

// Runs `look` with the application's font as it is (scale 1) and with one
// 1.5 times as large (scale 1.5), under a trace of the scale; the font is
// set back afterwards. Windows made inside `look` take the font.
inline void atDefaultAndLargerFont(const std::function<void(double scale)> &look)
{
    const QFont font = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(larger);
        look(scale);
    }
    QApplication::setFont(font);
}
