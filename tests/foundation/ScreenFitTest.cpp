// Windows larger than the screen, or placed beyond it, as the program shows
// them (every window it shows is fitted to its screen).

#include "TestProgram.h"
#include "WindowProbe.h"

#include "foundation/ScreenFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

// Qt's way in for the window system's input (QtGui exports it; its header is
// not installed): an event handed in here reaches the application as the
// window system's own, through all of Qt's handling of input.
class QWindowSystemInterface
{
public:
    static bool handleWheelEvent(QWindow *window, const QPointF &local, const QPointF &global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

namespace {

QRect screenArea()
{
    return QApplication::primaryScreen()->availableGeometry();
}

// A dialog of `rows` rows of `columns` buttons ("b<row>_<column>"), each
// button at least `button` large, with a hidden box and a label placed by
// hand, as windows are made.
std::unique_ptr<QDialog> dialogOfButtons(int rows, int columns, QSize button)
{
    auto dialog = std::make_unique<QDialog>();
    auto *layout = new QVBoxLayout(dialog.get());
    for (int r = 0; r < rows; ++r) {
        auto *row = new QHBoxLayout;
        for (int c = 0; c < columns; ++c) {
            auto *b = new QPushButton(QStringLiteral("%1/%2").arg(r).arg(c), dialog.get());
            b->setObjectName(QStringLiteral("b%1_%2").arg(r).arg(c));
            b->setMinimumSize(button);
            row->addWidget(b);
        }
        layout->addLayout(row);
    }
    auto *hidden = new QLineEdit(dialog.get());
    hidden->setObjectName(QStringLiteral("hidden"));
    hidden->hide();
    layout->addWidget(hidden);
    auto *placed = new QLabel(QStringLiteral("placed"), dialog.get());
    placed->setObjectName(QStringLiteral("placed"));
    placed->setGeometry(5, 5, 60, 20);
    return dialog;
}

QStringList focusChain(QWidget *window)
{
    QStringList names;
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (qobject_cast<QPushButton *>(w))
            names << w->objectName();
    return names;
}

// The wheel turned by `notches` (a touchpad's share of one when a fraction)
// with the pointer over the middle of `widget`, in `phase` of a touchpad's
// gesture or a mouse's turn (NoScrollPhase), as the window system hands it
// to the application.
void wheelFromTheWindowSystem(const QWidget *widget, double notches, Qt::ScrollPhase phase)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF global = widget->mapToGlobal(QPointF(widget->rect().center()));
    const QPoint delta(0, qRound(120 * notches));
    QWindowSystemInterface::handleWheelEvent(window, window->mapFromGlobal(global), global,
                                             phase == Qt::NoScrollPhase ? QPoint() : delta, delta, Qt::NoModifier,
                                             phase, Qt::MouseEventNotSynthesized);
    QApplication::processEvents();
}

// Shows the window and leaves it as it is put on the screen, before any
// event that the showing posted.
void show(QWidget &window)
{
    window.show();
}

} // namespace

// Larger than the screen in either direction, or both: a window whose
// layout can be smaller is made as large as the screen's free area, frame
// included; one whose layout needs more scrolls its contents, in the
// direction it needs only; every button can be reached either way, and the
// widgets keep their order, names and state.
TEST(ScreenFit, ALargerWindowShrinksOrScrollsWithinTheScreen)
{
    const QRect area = screenArea();
    struct Case
    {
        const char *name;
        int rows, columns;
        QSize button;      // the least size of each button
        QSize opening;     // the size the window asks for
        bool down, across; // its contents scroll that way
    };
    const int high = area.height() / 4 + 1; // four rows need more than the screen's height
    const int wide = area.width() / 4 + 1;
    const Case cases[] = {
        {"shrinks", 2, 2, QSize(50, 30), area.size() + QSize(300, 300), false, false},
        {"scrolls down", 4, 2, QSize(80, high), QSize(300, 300), true, false},
        {"scrolls across", 2, 4, QSize(wide, 30), QSize(300, 300), false, true},
        {"scrolls both ways", 4, 4, QSize(wide, high), QSize(300, 300), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = dialogOfButtons(c.rows, c.columns, c.button);
        dialog->resize(c.opening);
        const QStringList chain = focusChain(dialog.get());
        auto *placed = dialog->findChild<QLabel *>(QStringLiteral("placed"));
        show(*dialog);

        EXPECT_TRUE(area.contains(dialog->frameGeometry()))
            << rectText(dialog->frameGeometry()).toStdString() << " within " << rectText(area).toStdString();
        EXPECT_EQ(unreachableParts(*dialog), QStringList());
        auto *scroll = dialog->findChild<QScrollArea *>();
        ASSERT_EQ(scroll != nullptr, c.down || c.across);
        if (!scroll) {
            EXPECT_EQ(dialog->frameGeometry().size(), area.size());
            continue;
        }
        EXPECT_EQ(scroll->geometry(), dialog->rect());
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.down);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, c.across);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.down);
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.across);
        EXPECT_EQ(focusChain(dialog.get()), chain);
        EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("hidden"))->isHidden());
        EXPECT_TRUE(placed->isVisible());
        EXPECT_EQ(placed->geometry(), QRect(5, 5, 60, 20));
        EXPECT_TRUE(scroll->widget()->isAncestorOf(placed));

        // The last button comes into view.
        auto *last = dialog->findChild<QWidget *>(QStringLiteral("b%1_%2").arg(c.rows - 1).arg(c.columns - 1));
        scroll->ensureWidgetVisible(last);
        EXPECT_TRUE(
            scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint()), last->size())));
    }
}

// A window of a fixed size larger than the screen (a photo shown as it is)
// scrolls.
TEST(ScreenFit, AFixedSizeLargerThanTheScreenScrolls)
{
    const QRect area = screenArea();
    QDialog dialog;
    auto *picture = new QLabel(&dialog);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(area.size() + QSize(500, 400));
    (new QVBoxLayout(&dialog))->addWidget(picture);
    dialog.setFixedSize(picture->size());
    show(dialog);
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << rectText(dialog.frameGeometry()).toStdString();
    ASSERT_NE(dialog.findChild<QScrollArea *>(), nullptr);
    EXPECT_EQ(dialog.findChild<QScrollArea *>()->widget(), picture->parentWidget());
}

// A window that fits keeps its size, its place and its widgets where they
// are; one the program places partly beyond the screen is moved onto it,
// whole, with its frame, as it shows and again when the program asks.
TEST(ScreenFit, AWindowThatFitsStaysWhereItIsOnTheScreen)
{
    const QRect area = screenArea();
    const struct
    {
        QPoint place;
        bool onScreen;
    } cases[] = {
        {area.topLeft() + QPoint(100, 80), true},
        {area.topLeft() - QPoint(50, 40), false},
        {area.bottomRight() - QPoint(100, 100), false},
        {QPoint(area.center().x(), area.bottom() - 20), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rectText(QRect(c.place, QSize())).toStdString());
        auto dialog = dialogOfButtons(3, 3, QSize(80, 30));
        QWidget *button = dialog->findChild<QWidget *>(QStringLiteral("b2_2"));
        dialog->resize(600, 400);
        dialog->move(c.place);
        show(*dialog);
        EXPECT_EQ(dialog->size(), QSize(600, 400));
        EXPECT_TRUE(area.contains(dialog->frameGeometry())) << rectText(dialog->frameGeometry()).toStdString();
        if (c.onScreen) {
            EXPECT_EQ(dialog->pos(), c.place);
        }
        EXPECT_EQ(dialog->findChild<QScrollArea *>(), nullptr);
        EXPECT_EQ(button->parentWidget(), dialog.get());

        dialog->move(c.place);
        dialog->resize(area.width() + 100, 300);
        ScreenFit::fit(dialog.get());
        EXPECT_TRUE(area.contains(dialog->frameGeometry())) << rectText(dialog->frameGeometry()).toStdString();
        EXPECT_EQ(dialog->height(), 300);
    }
}

// In a window whose contents scroll, the wheel over a list box, a number box
// or a date box without the focus scrolls the window and leaves the box as
// it is; with the focus in the box, the box takes it. In a window that fits,
// the boxes take the wheel as they always do.
TEST(ScreenFit, TheWheelScrollsTheWindowUnlessTheBoxHasTheFocus)
{
    const int high = screenArea().height() / 4 + 1;
    for (const bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls ? "scrolls" : "fits");
        auto dialog = dialogOfButtons(4, 2, QSize(80, scrolls ? high : 30));
        auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
        auto *list = new QComboBox(dialog.get());
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto *typed = new QComboBox(dialog.get()); // its line edit has the wheel first
        typed->setEditable(true);
        typed->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        auto *number = new QSpinBox(dialog.get());
        number->setValue(5);
        auto *date = new QDateEdit(QDate(2024, 1, 10), dialog.get());
        const QList<QWidget *> boxes{list, typed, number, date};
        for (QWidget *box : boxes)
            layout->insertWidget(0, box);
        const auto value = [](const QWidget *box) {
            const auto *combo = qobject_cast<const QComboBox *>(box);
            return (combo ? combo->currentText() : static_cast<const QAbstractSpinBox *>(box)->text()).toStdString();
        };
        dialog->show();
        QApplication::processEvents();
        ASSERT_TRUE(dialog->isActiveWindow());
        QScrollBar *bar = nullptr;
        if (auto *scroll = dialog->findChild<QScrollArea *>())
            bar = scroll->verticalScrollBar();
        ASSERT_EQ(bar != nullptr, scrolls);

        for (QWidget *box : boxes) {
            SCOPED_TRACE(box->metaObject()->className());
            dialog->findChild<QWidget *>(QStringLiteral("b0_0"))->setFocus();
            const std::string before = value(box);
            turnWheelOver(box, -1);
            if (scrolls) {
                EXPECT_EQ(value(box), before);
                EXPECT_GT(bar->value(), 0) << "the window scrolled";
                bar->setValue(0);
            } else {
                EXPECT_NE(value(box), before);
            }

            box->setFocus();
            ASSERT_TRUE(box->hasFocus());
            const std::string focused = value(box);
            turnWheelOver(box, -1);
            EXPECT_NE(value(box), focused) << "the box with the focus takes the wheel";
            if (bar) {
                EXPECT_EQ(bar->value(), 0) << "the window stays";
            }
        }
    }
}

// A window whose contents are moved into a scroll area as it shows keeps the
// box it put the focus in, and so the default button that Enter presses
// there: the first button after the box, as in a window that fits.
TEST(ScreenFit, AScrollingWindowKeepsItsFocusAndDefaultButton)
{
    const int high = screenArea().height() / 4 + 1;
    for (const bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls ? "scrolls" : "fits");
        auto dialog = dialogOfButtons(4, 2, QSize(80, scrolls ? high : 30));
        auto *box = new QLineEdit(dialog.get());
        static_cast<QVBoxLayout *>(dialog->layout())->insertWidget(2, box);
        auto *before = dialog->findChild<QWidget *>(QStringLiteral("b1_1"));
        auto *after = dialog->findChild<QPushButton *>(QStringLiteral("b2_0"));
        QWidget::setTabOrder(before, box);
        box->setFocus();
        dialog->show();
        QApplication::processEvents();
        ASSERT_EQ(dialog->findChild<QScrollArea *>() != nullptr, scrolls);

        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(after->isDefault());
        QSignalSpy pressed(after, &QPushButton::clicked);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        EXPECT_EQ(pressed.count(), 1);
    }
}

// A touchpad scrolls with a gesture: its begin, updates and end. Qt hands
// the whole gesture to the widget it began over and lets go of that widget
// at its end, also when the end comes over a list box without the focus; a
// mouse's wheel afterwards goes where it points, into the number box that
// has the focus. A gesture that begins over the list box scrolls the window
// and neither turns the box nor gives it the focus.
TEST(ScreenFit, ATouchpadsScrollEndsWhereverItEnds)
{
    const int high = screenArea().height() / 4 + 1;
    auto dialog = dialogOfButtons(4, 2, QSize(80, high));
    auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
    auto *list = new QComboBox(dialog.get());
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto *number = new QSpinBox(dialog.get());
    number->setValue(5);
    layout->insertWidget(2, list); // below two rows of buttons, in view as the window scrolls a little
    layout->insertWidget(3, number);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto *scroll = dialog->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    QWidget *button = dialog->findChild<QWidget *>(QStringLiteral("b1_0"));
    number->setFocus();

    // Begun over a button, moved over the list box, ended there.
    wheelFromTheWindowSystem(button, 0, Qt::ScrollBegin);
    wheelFromTheWindowSystem(list, -0.5, Qt::ScrollUpdate);
    wheelFromTheWindowSystem(list, -0.5, Qt::ScrollUpdate);
    wheelFromTheWindowSystem(list, 0, Qt::ScrollEnd);
    EXPECT_GT(bar->value(), 0) << "the window scrolled";
    EXPECT_EQ(list->currentIndex(), 0);
    ASSERT_TRUE(number->hasFocus());

    const int scrolled = bar->value();
    wheelFromTheWindowSystem(number, -1, Qt::NoScrollPhase);
    EXPECT_EQ(number->value(), 4) << "the mouse's wheel turns the box it points at, which has the focus";
    EXPECT_EQ(bar->value(), scrolled);

    // Begun over the list box.
    wheelFromTheWindowSystem(list, 0, Qt::ScrollBegin);
    wheelFromTheWindowSystem(list, -0.5, Qt::ScrollUpdate);
    wheelFromTheWindowSystem(list, -0.5, Qt::ScrollMomentum);
    wheelFromTheWindowSystem(list, 0, Qt::ScrollEnd);
    EXPECT_GT(bar->value(), scrolled) << "the window scrolled";
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(number->hasFocus()) << "the wheel gave the list box no focus";
    wheelFromTheWindowSystem(number, 1, Qt::NoScrollPhase);
    EXPECT_EQ(number->value(), 5);
}
