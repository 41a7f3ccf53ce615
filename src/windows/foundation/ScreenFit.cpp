#include "ScreenFit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace ScreenFit {

namespace {

// The window system's frame around `window`: none until the window system
// has drawn it. Qt has it from the window manager once the window is shown
// (_NET_FRAME_EXTENTS on X11); what the widget keeps of it may lag behind.
QMargins drawnFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (handle && handle->isExposed())
        return handle->frameMargins();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The window with its frame, as far as the frame is drawn: before, where
// the program put the window (Qt takes a window's position for its
// frame's).
QRect withFrame(const QWidget *window)
{
    return window->geometry().marginsAdded(drawnFrame(window));
}

bool frameless(const QWidget *window)
{
    return window->windowFlags() & Qt::FramelessWindowHint;
}

// The window system's frame around `window`: its own once the window system
// has drawn it; before that, the frame of another window of the program on
// the screen (the window system draws them alike), or else a title bar of
// 35 pixels and 5 pixels around the rest, 10 pixels across and 40 down in
// all, as Qt reckons for a dialog it places.
QMargins frameOf(const QWidget *window)
{
    if (frameless(window))
        return QMargins();
    if (!drawnFrame(window).isNull())
        return drawnFrame(window);
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !drawnFrame(other).isNull())
            return drawnFrame(other);
    }
    return QMargins(5, 35, 5, 5);
}

// Windows and dialogs the program places; not menus, lists' pop-ups, tool
// tips, nor a window the operator maximised or minimised.
bool placed(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)
           && !(widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// A window shown without a place of its own opens centred: a dialog Qt
// centres on its parent (on a frame it can only guess), the main window
// and any other window. It is centred on the window that opened it (its
// parent's window) while that is on the screen, else on its screen's free
// area.
QPoint openerCentre(const QWidget *window)
{
    const QWidget *opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (opener && opener->isVisible())
        return withFrame(opener).center();
    return window->screen()->availableGeometry().center();
}

// A window as it shows, until the window system has drawn its frame: then
// it is fitted once more, on that frame, centred or with its frame where
// the program put it.
struct Showing
{
    QPointer<QWidget> window;
    bool centred = false;
    QPoint given;
};

QList<Showing> &awaitingFrame()
{
    static QList<Showing> windows;
    return windows;
}

// Puts the window's frame at `at`, by placing its client area inside the
// frame: Qt takes a move for the frame's, but until the window system has
// drawn the frame Qt knows of none, and the client area would go there, the
// frame, title bar and all, above it, beyond the screen's edge.
void moveFrame(QWidget *window, const QPoint &at)
{
    const QMargins frame = frameOf(window);
    const QRect client(at + QPoint(frame.left(), frame.top()), window->size());
    if (client != window->geometry())
        window->setGeometry(client);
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

// Fits the window to the free area of its screen: its frame centred on what
// it opens over when `centred`, else starting at `given`.
void place(QWidget *window, bool centred, const QPoint &given)
{
    if (!placed(window))
        return;
    const QPoint centre = centred ? openerCentre(window) : window->geometry().center();
    QScreen *screen = QApplication::screenAt(centre);
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = frameOf(window);
    // At a scale such as 150 % the window and its frame each round to whole
    // pixels of the screen, which can make the frame a pixel larger than
    // reckoned: a pixel is kept for that.
    const qreal scale = screen->devicePixelRatio();
    const int rounding = scale == std::floor(scale) ? 0 : 1;
    const QSize frame(margins.left() + margins.right() + rounding, margins.top() + margins.bottom() + rounding);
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
    QRect outer(given, window->size() + frame);
    if (centred)
        outer.moveCenter(centre);
    const QPoint at(qMax(area.left(), qMin(outer.left(), area.right() + 1 - outer.width())),
                    qMax(area.top(), qMin(outer.top(), area.bottom() + 1 - outer.height())));
    moveFrame(window, at);
}

// As a window shows: fitted on the frame it will likely get, and once more
// when the window system has drawn it, then left where it is, to the
// operator. A window without a place of its own is centred (a dialog that
// Qt placed is not taken to have one).
void shown(QWidget *window)
{
    if (!placed(window))
        return;
    const bool centred = !window->testAttribute(Qt::WA_Moved);
    const QPoint given = withFrame(window).topLeft();
    place(window, centred, given);
    if (!frameless(window) && drawnFrame(window).isNull())
        awaitingFrame().append({window, centred, given});
}

// Fits the window that waits for its frame once more, on that frame, as
// soon as the window system shows it with the frame drawn: when its native
// window (`receiver`) is exposed, or, where the frame comes later, moved or
// resized. What the window system reports before it shows the window are
// the places and sizes asked for on the way, not where it is.
void frameDrawn(const QObject *receiver)
{
    QList<Showing> &awaiting = awaitingFrame();
    for (qsizetype i = 0; i < awaiting.size(); ++i) {
        QWidget *window = awaiting.at(i).window;
        if (!window || (window != receiver && window->windowHandle() != receiver) || !window->windowHandle()
            || !window->windowHandle()->isExposed() || drawnFrame(window).isNull())
            continue;
        const Showing showing = awaiting.takeAt(i);
        place(window, showing.centred, showing.given);
        return;
    }
}

// A window hidden before its frame was drawn waits no more.
void hidden(const QObject *receiver)
{
    awaitingFrame().removeIf(
        [receiver](const Showing &showing) { return !showing.window || showing.window.data() == receiver; });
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

// A list box, number box or date box in a scroll area without the focus
// declines the wheel: Qt hands it on to the box's parents, up to the scroll
// area, which scrolls, as Qt does with any wheel a widget declines.
bool declinesTheWheel(QObject *receiver)
{
    QWidget *box = boxTurnedBy(receiver);
    return box && !box->hasFocus() && !box->isAncestorOf(QApplication::focusWidget()) && scrollAreaAround(box);
}

class WheelRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !declinesTheWheel(watched))
            return false;
        event->ignore();
        return true;
    }
};

WheelRule *wheelRule()
{
    static QPointer<WheelRule> rule;
    if (!rule)
        rule = new WheelRule(qApp);
    return rule;
}

} // namespace

void arriving(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return;
    QWidget *box = boxTurnedBy(receiver);
    if (!box || !scrollAreaAround(box))
        return;
    // Qt gives the focus to a box the wheel turns (a list box's own way):
    // here the wheel gives none, so that it scrolls the window until the
    // operator clicks or tabs into the box.
    if (box->focusPolicy() == Qt::WheelFocus)
        box->setFocusPolicy(Qt::StrongFocus);
    // The box, and its line edit where the wheel came to that, decline the
    // wheel while the box has no focus. Qt delivers every wheel itself: a
    // touchpad's gesture (begin, updates, end) goes whole to the widget it
    // began over, and Qt lets go of that widget only when it sees the end.
    box->installEventFilter(wheelRule());
    if (receiver != box)
        receiver->installEventFilter(wheelRule());
}

void delivered(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (!event->spontaneous() && receiver->isWidgetType())
            shown(static_cast<QWidget *>(receiver));
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
        if (!awaitingFrame().isEmpty())
            frameDrawn(receiver);
        break;
    case QEvent::Hide:
        if (!awaitingFrame().isEmpty())
            hidden(receiver);
        break;
    default:
        break;
    }
}

void fit(QWidget *window)
{
    place(window, false, withFrame(window).topLeft());
}

} // namespace ScreenFit
