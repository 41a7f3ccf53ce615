#pragma once
// Looks at windows as shown: the grid's rows, a menu item's window, pictures, larger fonts, the wheel, what cannot be
// reached, windows shown by a process of their own.

#include "foundation/grid/DataGrid.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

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

// The items of the main menu that open a window, in menu order: all but the
// separators and the items that do something else (the counter, the
// unattended terminal, which asks first, leaving, the help file, the
// password prompt).
inline QList<QAction *> itemsOpeningAWindow(ICSystem &window)
{
    static const QStringList elsewhere = {QStringLiteral("N78"), QStringLiteral("N104"), QStringLiteral("N68"),
                                          QStringLiteral("N12"), QStringLiteral("N16")};
    QList<QAction *> items;
    for (QAction *top : window.mm1->actions()) {
        for (QAction *item : top->menu()->actions()) {
            if (!item->isSeparator() && !elsewhere.contains(item->objectName()))
                items << item;
        }
    }
    return items;
}

// Calls `look` on the window that `open` shows: a modal window once it runs,
// another (only a dialog when `dialogsOnly`) once `open` returns; the window
// is closed then. False when no window opened.
inline bool lookAtWhatOpens(const std::function<void()> &open, const std::function<void(QWidget *)> &look,
                            bool dialogsOnly = false)
{
    bool opened = false;
    const auto see = [&](QWidget *window) {
        opened = true;
        QApplication::processEvents();
        look(window);
    };
    const QWidgetList before = QApplication::topLevelWidgets();
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            see(dialog);
            dialog->reject();
        }
    });
    open();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (opened || before.contains(window) || !window->isVisible()
            || (dialogsOnly && !qobject_cast<QDialog *>(window)))
            continue;
        see(window);
        window->close();
        window->deleteLater();
    }
    QApplication::processEvents();
    return opened;
}

// Runs `test` of this test executable (a suite whose name ends in Child) in
// a process of its own, with `env` and, under `reportVariable`, the name of a
// file for its report, for at most `ms` milliseconds; the lines it reported.
// The process must end by itself, and well.
inline QStringList reportOfChild(const QString &test, QProcessEnvironment env, const char *reportVariable, int ms)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    env.insert(QLatin1String(reportVariable), report);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForFinished(ms)) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << test.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << test.toStdString();
    QFile out(report);
    if (!out.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << test.toStdString() << " reported nothing";
        return {};
    }
    return QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

// Turns the mouse wheel by `notches` (away from the operator when positive)
// with the pointer over the middle of `widget`, as the window system hands a
// turn to the application: to the widget under the pointer (the line edit of
// a number box), then, while none takes it, to each parent in turn.
inline void turnWheelOver(const QWidget *widget, int notches)
{
    QWidget *window = widget->window();
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    QWidget *under = window->childAt(window->mapFromGlobal(global));
    for (QWidget *w = under ? under : window; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QPointF at = w->mapFromGlobal(QPointF(global));
        QWheelEvent wheel(at, QPointF(global), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.ignore();
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted())
            return;
    }
}

// A rectangle as "x,y w x h".
inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether the operator can bring `widget` into view in its window: it lies
// whole within each of its parents up to the window's client area, where a
// scroll area's contents count whole (the area scrolls to any part of them)
// and the scroll area's view must lie within the window in turn.
inline bool reachableInWindow(const QWidget *widget)
{
    QRect at = widget->rect();
    const QWidget *w = widget;
    while (!w->isWindow()) {
        const QWidget *parent = w->parentWidget();
        const auto *scroll = qobject_cast<const QScrollArea *>(parent->parentWidget());
        if (scroll && scroll->viewport() == parent && scroll->widget() == w) {
            at = parent->rect();
            w = parent;
            continue;
        }
        at.translate(w->pos());
        if (!parent->rect().contains(at))
            return false;
        w = parent;
    }
    return true;
}

// What of a shown window the operator cannot reach: its frame where it leaves
// the free area of its screen, and each enabled button or box that does not
// lie within the window's visible area or a scroll area's contents, as
// "name (class) at x,y w x h". Boxes that belong to a list, a grid, a spin box
// or a drop-down list are their owner's parts and go with it.
inline QStringList unreachableParts(const QWidget &window)
{
    QStringList found;
    const QRect area = window.screen()->availableGeometry();
    if (!area.contains(window.frameGeometry()))
        found << QStringLiteral("frame %1 beyond the screen's %2")
                     .arg(rectText(window.frameGeometry()), rectText(area));
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        const bool control = qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
                             || qobject_cast<const QComboBox *>(widget)
                             || qobject_cast<const QAbstractSpinBox *>(widget)
                             || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
                             || (qobject_cast<const QAbstractItemView *>(widget)
                                 && !qobject_cast<const QHeaderView *>(widget));
        if (!control || !widget->isVisible() || !widget->isEnabled() || widget->window() != &window)
            continue;
        bool part = false;
        for (const QWidget *owner = widget->parentWidget(); owner && !part; owner = owner->parentWidget())
            part = qobject_cast<const QAbstractItemView *>(owner) || qobject_cast<const QAbstractSpinBox *>(owner)
                   || qobject_cast<const QComboBox *>(owner);
        if (part || reachableInWindow(widget))
            continue;
        found << QStringLiteral("%1 (%2) at %3")
                     .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()),
                          rectText(QRect(widget->mapTo(&window, QPoint()), widget->size())));
    }
    return found;
}

// Where `window` stands when it is centred on `opener` as far as the screen
// allows: its frame centred on the opener's, then moved wholly onto the free
// area of the opener's screen.
inline QRect placeCentredOn(const QWidget &window, const QWidget &opener)
{
    QRect at(QPoint(), window.frameGeometry().size());
    at.moveCenter(opener.frameGeometry().center());
    const QRect area = opener.screen()->availableGeometry();
    at.moveLeft(qBound(area.left(), at.left(), area.right() + 1 - at.width()));
    at.moveTop(qBound(area.top(), at.top(), area.bottom() + 1 - at.height()));
    return at;
}
