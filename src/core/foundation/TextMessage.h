#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Text messages to members through the SMS gateway: a template from
// Sysconfig.ini filled with the operation's values, posted as form fields to
// "http://" + [SMS] SMSHost + "/OpenPlatform/OpenApi", and the gateway's reply
// appended to the day's log file Log/Logyyyymmdd.txt.
namespace TextMessage {

// The [SMS] keys of one kind of message.
struct Kind
{
    QString sendKey;     // switch: off never sends
    QString modeKey;     // 0 asks "是否发送短信?", anything else sends without asking
    QString templateKey; // the message template
    bool countedTimes;   // "#" takes the remaining counted times instead of the balance
};
extern const Kind Adding, Prepaid, Spending, TimeSpending;

// Fills a template: every "@" becomes the member number, then every "-" the
// name, then every "&" the amount, then every "#" the member's stored balance
// (or remaining counted times), each step working on the text produced so
// far. "#" becomes the empty text when no member has the number.
QString Matching(const QString &number, const QString &name, const QString &amount, const QString &messageTemplate,
                 bool countedTimes = false);

// Whether the message of one operation asks the operator first ("是否发送短信?",
// caption "短信"): the mobile number passes the test, the kind's switch is
// on, a gateway is set and the kind's mode is 0. The window asks before
// send().
bool asks(const Kind &kind, const QString &mobile);

// Sends the message of one operation when the mobile number passes the test,
// the kind's switch is on, the mode or the operator's answer (`answeredYes`,
// to the question of asks()) allows it and the template is not empty. True
// when the gateway answered.
bool send(const Kind &kind, const QString &mobile, const QString &number, const QString &name, const QString &amount,
          bool answeredYes);

// Appends one line to the day's log file Log/Logyyyymmdd.txt, after the date
// and time (the text's line breaks become " / ").
void log(const QString &text);

// ---- The gateway -------------------------------------------------------------

using Fields = QList<QPair<QString, QString>>;

// "name=value&..." with every value percent-encoded from its UTF-8 bytes.
QByteArray formBody(const Fields &fields);

struct Reply
{
    bool ok = false;
    QString text;  // the reply body when ok
    QString error; // why the call failed when not ok
};
// Posts the fields to the gateway and waits at most [SMS] SMSTimeout seconds
// (default 5) for the whole exchange. An HTTP error status counts as a failure.
Reply post(const Fields &fields);

// Appends "yyyy/MM/dd HH:mm:ss    返回值：" + reply to the day's log.
void WriteLog(const QString &reply);
// Appends a line for a call that brought no reply.
void writeFailure(const QString &reason);

} // namespace TextMessage
