/*
 * Builds and sends member SMS messages. Send checks the [SMS] settings for the given Kind, asks
 * the operator when the mode calls for it, fills the template through Matching and hands the form
 * fields to Post. Post makes one blocking HTTP POST with libcurl to the configured gateway. The
 * outcome of each post, reply text or failure reason, becomes one line in the day's file under
 * Log, with the gateway key masked. Each Kind names the settings keys a message type reads, and
 * whether '#' shows remaining times or the balance.
 */
#include "TextMessage.h"

#include "Clock.h"
#include "Database.h"
#include "Decimal.h"
#include "Dialogs.h"
#include "FunctionLibrary.h"
#include "ProgramFolder.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace TextMessage {

const Kind Adding{QStringLiteral("AddingSend"), QStringLiteral("AddingMode"), QStringLiteral("AddingInfo"), false};
const Kind Prepaid{QStringLiteral("PrepaidSend"), QStringLiteral("PrepaidMode"), QStringLiteral("PrepaidInfo"), false};
const Kind Spending{QStringLiteral("SpendingSend"), QStringLiteral("SpendingMode"), QStringLiteral("SpendingInfo"),
                    false};
// Spending and TimeSpending share the send switch and mode keys; they differ only in the template
// key and in reading remaining times (Budget1) instead of Balance for '#'.
const Kind TimeSpending{QStringLiteral("SpendingSend"), QStringLiteral("SpendingMode"),
                        QStringLiteral("TimeSpendingInfo"), true};

namespace {

const QString kSms = QStringLiteral("SMS");
// Used when SMSTimeout is missing or below 1.
constexpr int kDefaultTimeoutSeconds = 5;

// The member's stored balance or remaining times as text; empty when there
// is no such member.
QString storedValue(const QString &number, bool countedTimes)
{
    const QString sql = countedTimes ? QStringLiteral("select Budget1 from CustomerInfo where CardsName1=?")
                                     : QStringLiteral("select Balance from CustomerInfo where CardsName1=?");
    QVariant v;
    try {
        v = Db::scalar(sql, {number});
    } catch (const Db::Error &) {
        return QString();
    }
    if (!v.isValid() || v.isNull())
        return QString();
    // A double goes through Decimal::text, and any other stored type becomes Qt's own text for it.
    // A failed query and a missing member both give empty text, so '#' simply disappears from the
    // message.
    return v.typeId() == QMetaType::Double ? Decimal::text(v.toDouble()) : v.toString();
}

// libcurl write callback: appends each chunk to the QByteArray given as CURLOPT_WRITEDATA.
// Returning the full byte count tells curl every byte was taken; a smaller value would abort the
// transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QString decodeReply(const QByteArray &body, const QString &contentType)
{
    const QString type = contentType.toLower();
    // The charset comes from the Content-Type header: GBK, GB2312 and GB18030 are all decoded as
    // GBK, and anything else, including no header at all, as UTF-8.
    if (type.contains(QLatin1String("gbk")) || type.contains(QLatin1String("gb2312"))
        || type.contains(QLatin1String("gb18030")))
        return TextCodec::fromGbk(body);
    return QString::fromUtf8(body);
}

// One line of the day's log. The gateway key never reaches the file, even
// when a reply repeats the request.
void writeLine(const QString &label, QString text)
{
    const QString key = FunctionLibrary::SysconfigRun()->ReadString(kSms, QStringLiteral("SMSP"), QString());
    if (!key.isEmpty()) {
        text.replace(key, QStringLiteral("******"));
        // FormBody percent-encodes the key, so a reply or error that echoes the request holds it
        // in that form; both forms are masked.
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("******"));
    }
    const QDateTime moment = Clock::now();
    QDir folder(ProgramFolder::file(QStringLiteral("Log")));
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    // One file per day, named Log plus the day as yyyyMMdd and opened for appending; a folder or
    // file that cannot be opened drops the line silently.
    QFile file(folder.filePath(QStringLiteral("Log") + moment.date().toString(QStringLiteral("yyyyMMdd"))
                               + QStringLiteral(".txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((Clock::dateTimeText(moment) + QStringLiteral("    ") + label + text).toUtf8() + "\r\n");
}

} // namespace

namespace {

// Every place of the one-character placeholder is replaced by the value, which
// goes in as it is: a backslash or "$" in a name is no back-reference.
QString replaceAll(const QString &text, QChar placeholder, const QString &value)
{
    // The placeholder is escaped so it is matched literally, whatever character it is.
    const QRegularExpression pattern(QRegularExpression::escape(QString(placeholder)));
    QString out;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the stretch before each match and then the value, so the value's own characters
        // are never read as pattern syntax.
        out += text.mid(last, match.capturedStart() - last);
        out += value;
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

} // namespace

QString Matching(const QString &number, const QString &name, const QString &amount, const QString &messageTemplate,
                 bool countedTimes)
{
    // Placeholders are replaced in this order: '@' number, '-' name, '&' amount, '#' stored value.
    // The template "Card @: & used, # times left", with number 1001, amount 1 and a stored value
    // whose text is 7, gives "Card 1001: 1 used, 7 times left".
    QString text = replaceAll(messageTemplate, QLatin1Char('@'), number);
    text = replaceAll(text, QLatin1Char('-'), name);
    text = replaceAll(text, QLatin1Char('&'), amount);
    return replaceAll(text, QLatin1Char('#'), storedValue(number, countedTimes));
}

bool Send(QWidget *parent, const Kind &kind, const QString &mobile, const QString &number, const QString &name,
          const QString &amount)
{
    // The checks run in order: a valid mobile, the kind's send switch, the operator's consent, a
    // non-empty template. If any fails, the function returns false without posting or logging.
    if (!FunctionLibrary::IsPhoen(mobile))
        return false;
    auto ini = FunctionLibrary::SysconfigRun();
    if (!ini->ReadBool(kSms, kind.sendKey, false))
        return false;
    // Without a gateway the message cannot go: no question, only the failure
    // line in the log (Post below says why).
    const bool gateway = !ini->ReadString(kSms, QStringLiteral("SMSHost"), QString()).isEmpty();
    // Mode 0 means ask first, and any other mode sends without a question; declining returns false
    // with nothing logged.
    if (gateway && ini->ReadInteger(kSms, kind.modeKey, 0) == 0
        && !Dialogs::question(parent, QStringLiteral("是否发送短信?"), QStringLiteral("短信")))
        return false;
    const QString messageTemplate = ini->ReadString(kSms, kind.templateKey, QString());
    if (messageTemplate.isEmpty())
        return false;
    // The gateway takes only what code page 936 can hold.
    const QString message =
        TextCodec::fromGbk(TextCodec::toGbk(Matching(number, name, amount, messageTemplate, kind.countedTimes)));
    // Fields of the gateway's sendOnce action: the SMSA, SMSP, CGID and CSID settings, the trimmed
    // mobile and the message.
    const Fields fields{{QStringLiteral("ac"), ini->ReadString(kSms, QStringLiteral("SMSA"), QString())},
                        {QStringLiteral("authkey"), ini->ReadString(kSms, QStringLiteral("SMSP"), QString())},
                        {QStringLiteral("m"), mobile.trimmed()},
                        {QStringLiteral("action"), QStringLiteral("sendOnce")},
                        {QStringLiteral("cgid"), ini->ReadString(kSms, QStringLiteral("CGID"), QString())},
                        {QStringLiteral("csid"), ini->ReadString(kSms, QStringLiteral("CSID"), QString())},
                        {QStringLiteral("c"), message}};
    const Reply reply = Post(fields);
    // Send's result is the post's success; a reply that arrived is logged with its text even when
    // its body reports a refusal.
    if (reply.ok)
        WriteLog(reply.text);
    else
        WriteFailure(reply.error);
    return reply.ok;
}

QByteArray FormBody(const Fields &fields)
{
    QByteArray body;
    // Names go in as UTF-8 without encoding, and values are percent-encoded. {{"m","138"},{"c","a
    // b"}} gives "m=138&c=a%20b", and no fields give an empty body.
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

Reply Post(const Fields &fields)
{
    Reply reply;
    auto ini = FunctionLibrary::SysconfigRun();
    const QString host = ini->ReadString(kSms, QStringLiteral("SMSHost"), QString());
    // The setting is in seconds: 5 becomes 5000 ms at CURLOPT_TIMEOUT_MS, and 0 or a negative
    // value falls back to 5.
    int timeout = ini->ReadInteger(kSms, QStringLiteral("SMSTimeout"), kDefaultTimeoutSeconds);
    if (timeout < 1)
        timeout = kDefaultTimeoutSeconds;
    if (host.isEmpty()) {
        reply.error = QStringLiteral("未设置短信网关地址 ([SMS] SMSHost)");
        return reply;
    }

    static std::once_flag curlReady;
    // curl_global_init must run once per process before handles are made; call_once keeps to that
    // even when posts start from several threads.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        reply.error = QStringLiteral("无法创建网络连接");
        return reply;
    }
    curl_slist *list = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // An empty "Expect:" header stops curl from waiting for a 100-continue answer before it sends
    // the body.
    list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, &curl_slist_free_all);

    const QByteArray url = (QStringLiteral("http://") + host + QStringLiteral("/OpenPlatform/OpenApi")).toUtf8();
    const QByteArray body = FormBody(fields);
    QByteArray received;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so body must outlive curl_easy_perform; as a local of this
    // function, it does.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    // Keeps curl from using signals for its timeouts, which matters when a post runs off the main
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // straight to the gateway, as configured
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char *contentType = nullptr;
    // The content-type text belongs to the handle and is valid only until curl_easy_cleanup, so it
    // is decoded below while the handle still lives.
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    // A transport failure gives curl's own message, preferring the filled error buffer. A finished
    // exchange with status 400 or above gives "HTTP 404" and the like. Anything else counts as
    // sent.
    if (rc != CURLE_OK) {
        reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    } else if (status >= 400) {
        reply.error = QStringLiteral("HTTP %1").arg(status);
    } else {
        reply.ok = true;
        reply.text = decodeReply(received, contentType ? QString::fromLatin1(contentType) : QString());
    }
    return reply;
}

// The two labels tell a gateway reply apart from a failure in the day's file.
void WriteLog(const QString &reply)
{
    writeLine(QStringLiteral("返回值："), reply);
}

void WriteFailure(const QString &reason)
{
    writeLine(QStringLiteral("发送失败："), reason);
}

} // namespace TextMessage
