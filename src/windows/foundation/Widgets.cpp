/*
 * Helpers that build and adjust window controls. They make combo boxes choose-only, create a
 * hidden red note, set a minimum width from digit widths, and give a window the height its wrapped
 * text needs.
 */
#include "Widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

namespace Widgets {

namespace {

// Drops key presses that carry a printable character.
class TypingIgnored : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Space is let through because it opens the combo's list; returning true eats the key.
            if (!text.isEmpty() && text.at(0).isPrint() && text != QLatin1String(" "))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void chooseOnly(QComboBox *list)
{
    // Parented to the list, so it is deleted with it.
    auto *filter = new TypingIgnored(list);
    list->installEventFilter(filter);
    // One filter watches both the box and its popup view, because keys typed while the list is
    // open go to the view.
    list->view()->installEventFilter(filter);
}

QLabel *setupNote(QWidget *parent, const char *name, const QString &text)
{
    auto *note = new QLabel(text, parent);
    note->setObjectName(QString::fromLatin1(name));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red"));
    note->hide();
    return note;
}

void keepWidthFor(QLineEdit *box, int chars)
{
    const QFontMetrics metrics(box->font());
    // Its frame and margins: what its size hint adds to the 17 'x' it is made for.
    const int frame = box->sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
    // Example: 10 digits of 7 px each plus a 20 px frame gives a minimum width of 90.
    box->setMinimumWidth(metrics.horizontalAdvance(QString(chars, QLatin1Char('0'))) + frame);
}

void fitWrappedLines(QWidget *window)
{
    // Activating the layout first makes heightForWidth answer for the current contents.
    if (window->layout())
        window->layout()->activate();
    // The window only grows: a window that is already taller keeps its height.
    if (const int needed = window->heightForWidth(window->width()); needed > window->height())
        window->resize(window->width(), needed);
}

} // namespace Widgets
