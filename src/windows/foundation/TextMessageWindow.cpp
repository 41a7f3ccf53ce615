/*
 * Puts the confirmation question in front of an operation's text message and passes whether it was
 * asked on to the sender.
 */
#include "TextMessageWindow.h"

#include "Dialogs.h"

namespace TextMessageWindow {

bool send(QWidget *parent, const TextMessage::Kind &kind, const QString &mobile, const QString &number,
          const QString &name, const QString &amount)
{
    const bool asks = TextMessage::asks(kind, mobile);
    // A No answer returns false before anything is sent.
    if (asks && !Dialogs::question(parent, QStringLiteral("是否发送短信?"), QStringLiteral("短信")))
        return false;
    return TextMessage::send(kind, mobile, number, name, amount, asks);
}

} // namespace TextMessageWindow
