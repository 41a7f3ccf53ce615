#pragma once
#include "foundation/TextMessage.h"

class QWidget;

// The text message of an operation as the window sends it: the question
// "是否发送短信?" over `parent` first when the kind asks (TextMessage::asks),
// then TextMessage::send with the answer. True when the gateway answered.
namespace TextMessageWindow {

bool send(QWidget *parent, const TextMessage::Kind &kind, const QString &mobile, const QString &number,
          const QString &name, const QString &amount);

} // namespace TextMessageWindow
