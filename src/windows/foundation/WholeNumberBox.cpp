/*
 * Turns a line edit into a whole-count box with three guards. A digits filter comes first, then a
 * key filter that drops a 0 that would lead the text. A textEdited handler then strips leading
 * zeros from text that arrives another way.
 */
#include "WholeNumberBox.h"

#include "foundation/FunctionLibrary.h"
#include "InputFilters.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

class NoLeadingZero : public QObject
{
public:
    // Parented to the edit, so it is deleted with it.
    explicit NoLeadingZero(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // textAfterKey gives the text as it would read after the key: a 0 typed into an empty box
        // would read "0" and is swallowed.
        return key->text() == QLatin1String("0")
               && FunctionLibrary::textAfterKey(m_edit, key->text()).startsWith(QLatin1Char('0'));
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void attachWholeNumberBox(QLineEdit *edit)
{
    FunctionLibrary::attachDigitsFilter(edit);
    edit->installEventFilter(new NoLeadingZero(edit));
    // Digits that arrive otherwise (paste, drag and drop, an input method)
    // are taken as typing takes them: no 0 leads.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        // Counts the leading zeros; all-zero text such as "00" ends up empty.
        qsizetype zeros = 0;
        while (zeros < text.size() && text.at(zeros) == QLatin1Char('0'))
            ++zeros;
        if (zeros == 0)
            return;
        // The caret moves left by the zeros removed, never below 0: "007" with the caret at 3
        // becomes "7" with the caret at 1.
        const int caret = std::max(0, edit->cursorPosition() - int(zeros));
        edit->setText(text.mid(zeros));
        edit->setCursorPosition(caret);
        // setText resets the modified flag, so it is set again to keep the edit counted as the
        // user's.
        edit->setModified(true);
    });
}
