#include "InputFilters.h"

#include "foundation/Decimal.h"
#include "Dialogs.h"
#include "foundation/FunctionLibrary.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QValidator>

#include <functional>
#include <utility>

namespace FunctionLibrary {

namespace {

// What a typed character replaces in a box: its selection, or nothing at the
// caret.
std::pair<int, int> keyPlace(const QLineEdit *edit)
{
    if (edit->hasSelectedText())
        return {edit->selectionStart(), edit->selectionEnd()};
    return {edit->cursorPosition(), edit->cursorPosition()};
}

class NumericFilter : public QObject
{
public:
    NumericFilter(QLineEdit *edit, int decimals) : QObject(edit), m_decimals(decimals) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *edit = static_cast<QLineEdit *>(watched);
        // Navigation, Enter, Delete and short-cuts (Ctrl+A selects all) pass.
        if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        QChar key;
        if (ke->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (!ke->text().isEmpty() && ke->text().at(0).isPrint())
            key = ke->text().at(0);
        else
            return false;
        const auto [from, to] = keyPlace(edit);
        MxFormatKeyPress(edit->text(), from, to, key, m_decimals);
        return key.isNull();
    }

private:
    int m_decimals;
};

// The same rules for text that arrives other than by a key press (paste,
// drag and drop, an input method's committed text): a change whose result the
// key filter could not have produced is undone by the box.
// A text the program itself put into the box stays acceptable (the box counts
// it as not modified), so Enter still works on it and the next change is
// checked against it; taking characters out of it is allowed too, so a stored
// value with a blank or a dash can still be corrected.
class KeyRuleValidator : public QValidator
{
public:
    KeyRuleValidator(QLineEdit *edit, std::function<bool(const QString &)> allowed)
        : QValidator(edit), m_edit(edit), m_allowed(std::move(allowed)), m_current(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_current = text; });
    }

    State validate(QString &input, int &) const override
    {
        if (!m_edit->isModified() || m_allowed(input) || input == m_current || deletedFromCurrent(input))
            return Acceptable;
        return Invalid;
    }

private:
    // `input` is the current text with one run of characters taken out.
    bool deletedFromCurrent(const QString &input) const
    {
        if (input.size() >= m_current.size())
            return false;
        qsizetype prefix = 0;
        while (prefix < input.size() && input.at(prefix) == m_current.at(prefix))
            ++prefix;
        return m_current.endsWith(QStringView(input).mid(prefix));
    }

    QLineEdit *m_edit;
    std::function<bool(const QString &)> m_allowed;
    QString m_current;
};

bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digit boxes: looks at printable keys only; navigation, Enter, Backspace and
// short-cuts pass.
class DigitsFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->text().isEmpty() || !ke->text().at(0).isPrint())
            return false;
        if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        const QChar key = ke->text().at(0);
        return key < QLatin1Char('0') || key > QLatin1Char('9');
    }
};

} // namespace

void attachNumericFilter(QLineEdit *edit, int decimals)
{
    edit->installEventFilter(new NumericFilter(edit, decimals));
    edit->setValidator(new KeyRuleValidator(edit, [decimals](const QString &text) {
        return numericTextAllowed(text, decimals);
    }));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
}

void attachDigitsFilter(QLineEdit *edit)
{
    edit->installEventFilter(new DigitsFilter(edit));
    edit->setValidator(new KeyRuleValidator(edit, digitsOnly));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
}

QString textAfterKey(const QLineEdit *edit, const QString &typed)
{
    const auto [from, to] = keyPlace(edit);
    return edit->text().left(from) + typed + edit->text().mid(to);
}

bool refuseBadAmount(QWidget *window, std::initializer_list<QLineEdit *> boxes, const QString &notANumber)
{
    for (QLineEdit *box : boxes) {
        bool number = false;
        const double amount = Decimal::value(box->text(), &number);
        if (number && Decimal::withinAmountRange(amount))
            continue;
        Dialogs::note(window, number ? Decimal::beyondAmountRange() : notANumber);
        box->setFocus();
        box->selectAll();
        return true;
    }
    return false;
}

namespace {

// A typed character goes in in its typed form at once, so the box's text
// changes once per key.
class TypedFormFilter : public QObject
{
public:
    TypedFormFilter(QLineEdit *edit, int form) : QObject(edit), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = static_cast<QLineEdit *>(watched);
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (edit->isReadOnly() || typed.size() != 1 || !typed.at(0).isPrint())
            return false;
        const QString kept = typedText(typed, m_form);
        if (kept == typed)
            return false;
        if (!kept.isEmpty())
            edit->insert(kept);
        return true;
    }

private:
    int m_form;
};

} // namespace

void attachTypedForm(QLineEdit *edit, int form)
{
    if (form != AsTyped)
        edit->installEventFilter(new TypedFormFilter(edit, form));
    // Whatever arrives otherwise: the box keeps its typed form.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, form](const QString &text) {
        const QString kept = typedText(text, form);
        if (kept == text)
            return;
        const int caret = int(typedText(text.left(edit->cursorPosition()), form).size());
        edit->setText(kept);
        edit->setCursorPosition(caret);
        edit->setModified(true);
    });
}

} // namespace FunctionLibrary
