#include "ZeroGuard.h"

#include "InputFilters.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool typesCharacter(const QKeyEvent *key)
{
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

class ZeroGuardFilter : public QObject
{
public:
    explicit ZeroGuardFilter(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // A click places the cursor itself; a closing menu gives the
            // focus back as it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
                m_edit->selectAll();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!typesCharacter(key) || key->text() == QLatin1String("."))
            return false;
        // A lone "0" is replaced only when selected: nothing goes in before
        // or after it but the point.
        if (m_edit->text() == QLatin1String("0") && !m_edit->hasSelectedText())
            return true;
        const QString left = FunctionLibrary::textAfterKey(m_edit, key->text());
        return left.size() > 1 && left.at(0) == QLatin1Char('0') && left.at(1).isDigit();
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void attachZeroGuard(QLineEdit *edit)
{
    edit->installEventFilter(new ZeroGuardFilter(edit));
}

bool typesText(const QKeyEvent *key)
{
    return typesCharacter(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
}
