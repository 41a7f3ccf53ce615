#pragma once
// LogCapture: what the program writes to its log, kept for the test.

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps what the program writes to its log (qWarning and the like) while it
// lives, instead of writing it out. One at a time.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    // The lines that hold `text`.
    QStringList with(const QString &text) const { return m_lines.filter(text); }
    void clear() { m_lines.clear(); }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->m_lines << message;
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};
