#pragma once
// ProgramTest: a temporary program folder with a fresh database, the boxes shown scripted, Qt texts printed readably.

#include "foundation/Dialogs.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << texts.join(QStringLiteral(" | ")).toStdString();
}

// Records every box the program shows and answers questions, prompts and
// pickers from a script, in order.
class ScriptedDialogs : public Dialogs::Hook
{
public:
    bool handle(const Dialogs::Record &record, QVariant &answer) override;

    // Queues the next answer: a bool for a question, a QString for a prompt or
    // picker, an invalid QVariant for cancel.
    void answer(const QVariant &value) { m_answers.append(value); }
    // Called for each box as it is shown (before it is answered), e.g. to
    // check the state of the program at that moment.
    std::function<void(const Dialogs::Record &)> onShow;

    const QList<Dialogs::Record> &records() const { return m_records; }
    QStringList texts() const;
    bool shown(const QString &text) const { return texts().contains(text); }
    void clear() { m_records.clear(); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

private:
    QList<Dialogs::Record> m_records;
    QList<QVariant> m_answers;
};

// A temporary program folder with a fresh database made from db/schema.sql,
// the shipped files, and the test seams in place (dialogs scripted, clock
// reset). The database connection is open on it.
class TestProgram
{
public:
    TestProgram();
    ~TestProgram();

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    void setting(const QString &section, const QString &key, const QString &value);
    QString setting(const QString &section, const QString &key) const;

    ScriptedDialogs dialogs;
    // What the program handed to the desktop to open (no browser starts).
    QList<QUrl> opened;

private:
    QTemporaryDir m_dir;
};

// Runs the event loop until `done` holds, at most `ms` milliseconds; whether
// it held.
bool waitUntil(const std::function<bool()> &done, int ms = 10000);

// Base of tests that need a program folder.
class ProgramTest : public ::testing::Test
{
protected:
    TestProgram program;
};
