/*
 * Installs a key filter on an amount box that refuses a second digit after a lone "0", so a
 * leading zero can only be followed by a decimal point.
 */
#include "ZeroGuard.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class ZeroGuardFilter : public QObject
{
public:
    explicit ZeroGuardFilter(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace carries a text of its own, so it and the other control keys are named here to
        // let them through; keys without text, such as arrows, pass as well.
        if (key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab)
            return false;
        // With "0" in the box, typing "5" is refused and "." gives "0."; with the "0" selected,
        // any key replaces it.
        if (m_edit->text() == QLatin1String("0") && !m_edit->hasSelectedText() && key->text() != QLatin1String("."))
            return true;
        return false;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void AttachZeroGuard(QLineEdit *edit)
{
    edit->installEventFilter(new ZeroGuardFilter(edit));
}
