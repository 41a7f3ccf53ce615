#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ScreenFit {

namespace {

// The room the window system's frame takes around `window`, across and
// down: its own once the window system has drawn it; before that, the frame
// of another window of the program on the screen (the window system draws
// them alike), or else what Qt reckons for a dialog it places, 10 pixels
// across and 40 down.
QSize frameOf(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return QSize(0, 0);
    const auto drawn = [](const QWidget *w) { return w->frameGeometry().size() - w->size(); };
    if (!drawn(window).isNull())
        return drawn(window);
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !drawn(other).isNull())
            return drawn(other);
    }
    return QSize(10, 40);
}

// Windows and dialogs the program places; not menus, lists' pop-ups, tool
// tips, nor a window the operator maximised or minimised.
bool placed(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)
           && !(widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Puts the window's contents (its layout with the widgets in it, and any
// widget placed by hand) into a scroll area that fills the window, so that
// the window can be smaller than its layout needs. The widgets keep their
// names, order and state; only their parent changes.
QScrollArea *scrollContents(QWidget *window)
{
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Made inside the window, so that the widgets moved into it stay in the
    // window's focus chain.
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("screenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget(window);
    contents->setObjectName(QStringLiteral("screenFitContents"));
    contents->setLayout(window->layout()); // takes the layout's widgets along
    for (QWidget *child : children) {
        if (child->isWindow() || child->parentWidget() != window)
            continue;
        const QRect at = child->geometry();
        const bool hidden = child->isHidden();
        child->setParent(contents);
        child->setGeometry(at);
        child->setHidden(hidden);
    }
    scroll->setWidget(contents);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The window's size is no longer bound by what its contents need.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    scroll->show();
    return scroll;
}

} // namespace

void delivered(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType())
        fit(static_cast<QWidget *>(receiver));
}

void fit(QWidget *window)
{
    if (!placed(window))
        return;
    QScreen *screen = QApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameOf(window);
    const QSize room = area.size() - frame;
    if (window->width() > room.width() || window->height() > room.height()) {
        QSize size = window->size();
        const QSize least = window->minimumSize();
        if ((least.width() > room.width() || least.height() > room.height()) && window->layout()
            && !qobject_cast<QMainWindow *>(window)) {
            QScrollArea *scroll = scrollContents(window);
            // Where the contents scroll one way only, the window leaves room
            // beside them for that way's scroll bar, and they do not scroll
            // the other way.
            const QSize needed = scroll->widget()->minimumSizeHint();
            const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
            const int barHeight = scroll->horizontalScrollBar()->sizeHint().height();
            if (needed.height() > room.height() && needed.width() + barWidth <= room.width()) {
                size.setWidth(qMax(size.width(), needed.width() + barWidth));
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            if (needed.width() > room.width() && needed.height() + barHeight <= room.height()) {
                size.setHeight(qMax(size.height(), needed.height() + barHeight));
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
        }
        window->resize(size.boundedTo(room));
    }
    // The frame starts where the window's position says, whether the window
    // system already drew it or will.
    const QRect outer(window->pos(), window->size() + frame);
    const QPoint at(qMax(area.left(), qMin(outer.left(), area.right() + 1 - outer.width())),
                    qMax(area.top(), qMin(outer.top(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft())
        window->move(at);
}

} // namespace ScreenFit
