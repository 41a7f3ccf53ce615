/*
 * Restricts a box to digits through AttachDigitsFilter, and adds a key filter that drops a "0"
 * typed into an empty box.
 */
#include "WholeNumberBox.h"

#include "FunctionLibrary.h"
#include "InputFilters.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class NoLeadingZero : public QObject
{
public:
    explicit NoLeadingZero(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // True swallows the key. The filter is a child of the box, so it is deleted with it.
        return key->text() == QLatin1String("0") && m_edit->text().isEmpty();
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void AttachWholeNumberBox(QLineEdit *edit)
{
    FunctionLibrary::AttachDigitsFilter(edit);
    edit->installEventFilter(new NoLeadingZero(edit));
}
