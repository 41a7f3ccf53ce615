#pragma once
#include <QString>

// A note for the operator that the core hands back to the window that
// called it: the core shows nothing, the window says it (Dialogs::tell).
struct OperatorNote
{
    enum class Kind {
        None,        // nothing to say
        Information, // "信息", stays until closed
        SelfClosing, // "信息", counts down and closes itself
        Warning      // "警告", stays until closed
    };
    Kind kind = Kind::None;
    QString text;
    QString caption; // empty: the kind's own

    bool isEmpty() const { return kind == Kind::None; }
};
