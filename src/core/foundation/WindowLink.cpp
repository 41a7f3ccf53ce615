#include "WindowLink.h"

#include <QtGlobal>

namespace WindowLink {

std::function<void(QObject *parent, Note kind, const QString &text, const QString &caption)> tell;
std::function<bool(QObject *parent, const QString &text, const QString &caption)> ask;
std::function<void()> beep;
std::function<void(bool shown)> waitCursor;
std::function<void()> paint;
std::function<bool(QObject *parent, QString &memberNo)> cardToWrite;

void Tell(QObject *parent, Note kind, const QString &text, const QString &caption)
{
    if (tell)
        tell(parent, kind, text, caption);
    else
        qWarning("%s", qPrintable(text));
}

bool Ask(QObject *parent, const QString &text, const QString &caption)
{
    return ask && ask(parent, text, caption);
}

void Beep()
{
    if (beep)
        beep();
}

bool CardToWrite(QObject *parent, QString &memberNo)
{
    return cardToWrite && cardToWrite(parent, memberNo);
}

} // namespace WindowLink
