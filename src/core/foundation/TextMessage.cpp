/*
 * Sends member text messages through an HTTP gateway and logs the outcome. A caller asks asks()
 * whether the operator must be asked first, then calls send() with the answer; send checks the
 * mobile number and the kind's switch and mode, builds the text from the kind's template with
 * Matching, limits it to what GBK can hold and posts the form fields with post(). post loads
 * libcurl on first use through curlLibrary. WriteLog and writeFailure add a line to the day's file
 * in Log/, where writeLine masks the gateway key.
 */
#include "TextMessage.h"

#include "Clock.h"
#include "Database.h"
#include "Decimal.h"
#include "FolderFile.h"
#include "FunctionLibrary.h"
#include "ProgramFolder.h"
#include "SharedLibrary.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace TextMessage {

// Each kind names its send switch, its mode key (0 asks first), its template key, and whether "#"
// reads remaining times instead of the balance.
const Kind Adding{QStringLiteral("AddingSend"), QStringLiteral("AddingMode"), QStringLiteral("AddingInfo"), false};
const Kind Prepaid{QStringLiteral("PrepaidSend"), QStringLiteral("PrepaidMode"), QStringLiteral("PrepaidInfo"), false};
const Kind Spending{QStringLiteral("SpendingSend"), QStringLiteral("SpendingMode"), QStringLiteral("SpendingInfo"),
                    false};
// Shares the Spending switch and mode, but has its own template and reads remaining times.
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
    // The card number is the key; Budget1 holds remaining times, Balance the money.
    const QString sql = countedTimes ? QStringLiteral("select Budget1 from CustomerInfo where CardsName1=?")
                                     : QStringLiteral("select Balance from CustomerInfo where CardsName1=?");
    QVariant v;
    // A database error gives empty text, so "#" becomes empty instead of stopping the send.
    try {
        v = Db::scalar(sql, {number});
    } catch (const Db::Error &) {
        return QString();
    }
    if (!v.isValid() || v.isNull())
        return QString();
    return v.typeId() == QMetaType::Double ? Decimal::text(v.toDouble()) : v.toString();
}

// libcurl's write callback: returning the full byte count tells curl that everything was taken,
// and a smaller count would abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QString decodeReply(const QByteArray &body, const QString &contentType)
{
    // The charset is matched as a substring without case; any other type, or none at all, is read
    // as UTF-8.
    const QString type = contentType.toLower();
    if (type.contains(QLatin1String("gbk")) || type.contains(QLatin1String("gb2312"))
        || type.contains(QLatin1String("gb18030")))
        return TextCodec::fromGbk(body);
    return QString::fromUtf8(body);
}

// One line of the day's log. The gateway key never reaches the file, even
// when a reply repeats the request.
void writeLine(const QString &label, QString text)
{
    // Both the raw key and its percent-encoded form are masked, since formBody sends the key
    // percent-encoded and a reply may echo the body; an empty key masks nothing.
    const QString key = FunctionLibrary::SysconfigRun()->readString(kSms, QStringLiteral("SMSP"), QString());
    if (!key.isEmpty()) {
        text.replace(key, QStringLiteral("******"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("******"));
    }
    const QDateTime moment = Clock::now();
    // One file per day, named Log plus the date as yyyyMMdd with a .txt extension.
    const QString name = QStringLiteral("Log") + moment.date().toString(QStringLiteral("yyyyMMdd"))
                         + QStringLiteral(".txt");
    // Made by root, the folder and the day's file stay the program folder's
    // owner's, who writes them at the next start. Neither is reached through
    // a link, and a file there that the program may not take (FolderFile.h)
    // is not written: the log goes on without it.
    const FolderFile::Folder program(ProgramFolder::path());
    const FolderFile::Folder folder(program, QStringLiteral("Log"), true);
    int error = 0;
    bool made = false;
    const int fd = FolderFile::openOrMake(folder, name, O_WRONLY | O_APPEND, 0666, error, made);
    if (fd < 0) {
        // The warning names the day's file when the folder could be opened, otherwise the folder.
        const QString refused = folder.isOpen() ? folder.filePath(name) : folder.path();
        qWarning("log: %s not written: %s", qPrintable(QDir::toNativeSeparators(refused)),
                 qPrintable(FunctionLibrary::fileErrorText(error)));
        return;
    }
    // Only a file made just now gets the folder's owner; an existing file keeps its own.
    if (made)
        FunctionLibrary::keepOwner(fd, folder.info().st_uid, folder.info().st_gid);
    QFile file;
    // QFile takes over the descriptor and closes it; when the open fails, the descriptor is closed
    // by hand. Each line ends in CR LF.
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        file.write((Clock::dateTimeText(moment) + QStringLiteral("    ") + label + text).toUtf8() + "\r\n");
    else
        ::close(fd);
}

} // namespace

void log(const QString &text)
{
    QString line = text;
    // A message of several lines stays on one log line: "a\nb" is logged as "a / b", without a
    // label.
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    writeLine(QString(), line);
}

namespace {

// Every place of the one-character placeholder is replaced by the value, which
// goes in as it is: a backslash or "$" in a name is no back-reference.
QString replaceAll(const QString &text, QChar placeholder, const QString &value)
{
    // The placeholder is escaped so that any character matches literally.
    const QRegularExpression pattern(QRegularExpression::escape(QString(placeholder)));
    QString out;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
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
    // Worked example: the template "Card @ balance #" for card 1001 with a stored balance of 50
    // gives "Card 1001 balance 50".
    QString text = replaceAll(messageTemplate, QLatin1Char('@'), number);
    text = replaceAll(text, QLatin1Char('-'), name);
    text = replaceAll(text, QLatin1Char('&'), amount);
    return replaceAll(text, QLatin1Char('#'), storedValue(number, countedTimes));
}

bool asks(const Kind &kind, const QString &mobile)
{
    // A mobile that FunctionLibrary::IsPhoen refuses is never asked about or sent to.
    if (!FunctionLibrary::IsPhoen(mobile))
        return false;
    auto ini = FunctionLibrary::SysconfigRun();
    // The question is due only when the switch is on, a gateway is set and the mode is 0; any
    // other mode sends without asking.
    return ini->readBool(kSms, kind.sendKey, false)
           && !ini->readString(kSms, QStringLiteral("SMSHost"), QString()).isEmpty()
           && ini->readInteger(kSms, kind.modeKey, 0) == 0;
}

bool send(const Kind &kind, const QString &mobile, const QString &number, const QString &name, const QString &amount,
          bool answeredYes)
{
    if (!FunctionLibrary::IsPhoen(mobile))
        return false;
    auto ini = FunctionLibrary::SysconfigRun();
    if (!ini->readBool(kSms, kind.sendKey, false))
        return false;
    // Without a gateway the message cannot go: no question, only the failure
    // line in the log (Post below says why).
    const bool gateway = !ini->readString(kSms, QStringLiteral("SMSHost"), QString()).isEmpty();
    // In ask mode a "no" or no answer stops the send; with no gateway this step is skipped and
    // post fails with its reason logged.
    if (gateway && ini->readInteger(kSms, kind.modeKey, 0) == 0 && !answeredYes)
        return false;
    const QString messageTemplate = ini->readString(kSms, kind.templateKey, QString());
    // An empty template sends nothing and writes nothing to the log.
    if (messageTemplate.isEmpty())
        return false;
    // The gateway takes only what code page 936 can hold.
    const QString message =
        TextCodec::fromGbk(TextCodec::toGbk(Matching(number, name, amount, messageTemplate, kind.countedTimes)));
    // authkey carries SMSP, the key that writeLine masks in the log.
    const Fields fields{{QStringLiteral("ac"), ini->readString(kSms, QStringLiteral("SMSA"), QString())},
                        {QStringLiteral("authkey"), ini->readString(kSms, QStringLiteral("SMSP"), QString())},
                        {QStringLiteral("m"), mobile.trimmed()},
                        {QStringLiteral("action"), QStringLiteral("sendOnce")},
                        {QStringLiteral("cgid"), ini->readString(kSms, QStringLiteral("CGID"), QString())},
                        {QStringLiteral("csid"), ini->readString(kSms, QStringLiteral("CSID"), QString())},
                        {QStringLiteral("c"), message}};
    const Reply reply = post(fields);
    // ok means only that the transfer worked and the status was below 400; the gateway's reply
    // text is logged as it came.
    if (reply.ok)
        WriteLog(reply.text);
    else
        writeFailure(reply.error);
    return reply.ok;
}

QByteArray formBody(const Fields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Names go in as UTF-8 without escaping, values percent-encoded: ac=x with c="a b" gives
        // "ac=x&c=a%20b".
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

namespace {

// libcurl, with the two dozen libraries it brings, is loaded when the first
// message is sent instead of at every start of the program.
struct CurlLibrary
{
    // The pointer types come from the curl header, so calls through them are checked against the
    // real signatures.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The loaded library, initialised once; nullptr when it cannot be loaded.
const CurlLibrary *curlLibrary()
{
    // The function-local static is initialised only once, even with several threads; a failure is
    // kept too, so a missing library is not tried again during the run.
    static const std::optional<CurlLibrary> loaded = []() -> std::optional<CurlLibrary> {
        void *handle = SharedLibrary::open("libcurl.so.4");
        if (!handle)
            return std::nullopt;
        CurlLibrary c;
        // All nine functions must be found before curl_global_init is called, and that call is
        // made only once.
        const bool ok = SharedLibrary::find(handle, c.globalInit, "curl_global_init")
                        && SharedLibrary::find(handle, c.init, "curl_easy_init")
                        && SharedLibrary::find(handle, c.cleanup, "curl_easy_cleanup")
                        && SharedLibrary::find(handle, c.setopt, "curl_easy_setopt")
                        && SharedLibrary::find(handle, c.perform, "curl_easy_perform")
                        && SharedLibrary::find(handle, c.getinfo, "curl_easy_getinfo")
                        && SharedLibrary::find(handle, c.strerror, "curl_easy_strerror")
                        && SharedLibrary::find(handle, c.slistAppend, "curl_slist_append")
                        && SharedLibrary::find(handle, c.slistFreeAll, "curl_slist_free_all");
        if (!ok || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return std::nullopt;
        return c;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace

Reply post(const Fields &fields)
{
    Reply reply;
    auto ini = FunctionLibrary::SysconfigRun();
    const QString host = ini->readString(kSms, QStringLiteral("SMSHost"), QString());
    int timeout = ini->readInteger(kSms, QStringLiteral("SMSTimeout"), kDefaultTimeoutSeconds);
    // A stored 0 or a negative value falls back to 5 seconds.
    if (timeout < 1)
        timeout = kDefaultTimeoutSeconds;
    if (host.isEmpty()) {
        reply.error = QStringLiteral("未设置短信网关地址 ([SMS] SMSHost)");
        return reply;
    }

    const CurlLibrary *c = curlLibrary();
    if (!c) {
        reply.error = QStringLiteral("无法加载网络库 libcurl");
        return reply;
    }
    // The easy handle is freed through the loaded cleanup pointer on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(c->init(), c->cleanup);
    if (!curl) {
        reply.error = QStringLiteral("无法创建网络连接");
        return reply;
    }
    curl_slist *list = c->slistAppend(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // An empty "Expect:" header stops curl from sending "Expect: 100-continue" and waiting for the
    // server's go-ahead.
    list = c->slistAppend(list, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, c->slistFreeAll);

    // Plain HTTP on a fixed path; SMSHost is put in as it stands, so it may carry a port.
    const QByteArray url = (QStringLiteral("http://") + host + QStringLiteral("/OpenPlatform/OpenApi")).toUtf8();
    const QByteArray body = formBody(fields);
    QByteArray received;
    // curl writes its detailed error text here; the buffer must stay alive until perform returns.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *h = curl.get();
    c->setopt(h, CURLOPT_URL, url.constData());
    c->setopt(h, CURLOPT_POST, 1L);
    // curl does not copy the body, so it has to live until perform returns, as this local does.
    c->setopt(h, CURLOPT_POSTFIELDS, body.constData());
    c->setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    c->setopt(h, CURLOPT_HTTPHEADER, headers.get());
    c->setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    c->setopt(h, CURLOPT_WRITEDATA, &received);
    // The total time allowed for the request, in milliseconds.
    c->setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    // Stops curl from using signals for its timeouts.
    c->setopt(h, CURLOPT_NOSIGNAL, 1L);
    c->setopt(h, CURLOPT_PROXY, ""); // straight to the gateway, as configured
    c->setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = c->perform(h);
    long status = 0;
    // The status stays 0 when no response arrived.
    c->getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char *contentType = nullptr;
    // The content-type text belongs to the curl handle, so it is converted before the handle is
    // freed.
    c->getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    if (rc != CURLE_OK) {
        // curl's detailed error text is preferred; the generic text for the code is used only when
        // that buffer is empty.
        reply.error = QString::fromUtf8(errorText[0] ? errorText : c->strerror(rc));
    } else if (status >= 400) {
        reply.error = QStringLiteral("HTTP %1").arg(status);
    } else {
        reply.ok = true;
        reply.text = decodeReply(received, contentType ? QString::fromLatin1(contentType) : QString());
    }
    return reply;
}

void WriteLog(const QString &reply)
{
    // The reply goes into the day's log with this label in front of it.
    writeLine(QStringLiteral("返回值："), reply);
}

void writeFailure(const QString &reason)
{
    // The reason for the failure goes into the day's log with this label in front of it.
    writeLine(QStringLiteral("发送失败："), reason);
}

} // namespace TextMessage
