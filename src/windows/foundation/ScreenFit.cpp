#include "ScreenFit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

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
    // A widget given another parent loses the focus (Qt clears it), and the
    // window forgets the box it put the focus in: it would give the focus to
    // its first box as it becomes active, and a dialog without a default
    // button of its own would make its first button the default, not the one
    // after that box. The box gets the focus back once the widgets are moved.
    QWidget *focus = window->focusWidget();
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
    if (focus)
        focus->setFocus();
    return scroll;
}

// The list box, number box or date box that a wheel event sent to `receiver`
// turns: the receiver itself, or the box whose line edit it is.
QWidget *boxTurnedBy(QObject *receiver)
{
    const auto box = [](QObject *o) {
        return qobject_cast<QComboBox *>(o) || qobject_cast<QAbstractSpinBox *>(o) ? static_cast<QWidget *>(o)
                                                                                   : nullptr;
    };
    if (QWidget *turned = box(receiver))
        return turned;
    return qobject_cast<QLineEdit *>(receiver) ? box(receiver->parent()) : nullptr;
}

// The scroll area whose contents hold `widget`, when the nearest scrolling
// view around it is one (not a list, a grid or a text box).
QScrollArea *scrollAreaAround(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractScrollArea *>(w))
            return qobject_cast<QScrollArea *>(view);
    }
    return nullptr;
}

} // namespace

bool arriving(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *box = boxTurnedBy(receiver);
    if (!box || box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()))
        return false;
    QScrollArea *scroll = scrollAreaAround(box);
    if (!scroll)
        return false;
    // The scroll area's view passes the wheel on to its scroll bar.
    const auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *view = scroll->viewport();
    QWheelEvent passed(view->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(view, &passed);
    event->setAccepted(passed.isAccepted());
    return true;
}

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
