/*
 * Small widget helpers: chooseOnly stops typing from changing a combo box, and setupNote makes a
 * hidden, wrapping red note label for a window to show later.
 */
#include "Widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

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
            // A space still passes. Letters, digits and other printable keys are swallowed before
            // the combo box or its popup can jump to a matching entry.
            if (!text.isEmpty() && text.at(0).isPrint() && text != QLatin1String(" "))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void chooseOnly(QComboBox *list)
{
    // One filter, owned by the combo box, serves both the box and its popup view.
    auto *filter = new TypingIgnored(list);
    list->installEventFilter(filter);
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

} // namespace Widgets
