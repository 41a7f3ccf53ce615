/*
 * Checks an amount box step by step (empty, not whole, not above 0, then the shared range check),
 * stopping at the first step that fails.
 */
#include "WholeAmount.h"

#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"

#include <QLineEdit>

bool acceptWholeAmount(QWidget *window, QLineEdit *box)
{
    const QString text = box->text();
    if (text.isEmpty()) {
        box->setFocus();
        return false;
    }
    bool whole = false;
    const long long amount = text.toLongLong(&whole);
    if (!whole) {
        Dialogs::note(window, QStringLiteral("金额输入错误!"));
        return false;
    }
    if (amount <= 0) {
        box->clear();
        box->setFocus();
        return false;
    }
    // refuseBadAmount is true when it refuses, hence the negation.
    return !FunctionLibrary::refuseBadAmount(window, {box});
}
