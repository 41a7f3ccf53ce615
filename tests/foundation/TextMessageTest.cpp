// Text messages: template filling, when a message goes, the exact request a
// gateway on 127.0.0.1 receives, the daily log and calls that fail.

#include "TestGateway.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/TextMessage.h"
#include "foundation/TextMessageWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using namespace TextMessage;

namespace {

// A port on 127.0.0.1 where nobody listens.
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class TextMessageTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,Balance,Budget1) values(?,?,?)"),
                 {QStringLiteral("5201"), 11.8, 7});
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7)));
    }
    void sms(const QString &key, const QString &value) { program.setting(QStringLiteral("SMS"), key, value); }
    void useGateway(const Gateway &gateway) { sms(QStringLiteral("SMSHost"), gateway.host()); }
    // Sending of sale messages switched on, without a question.
    void sendSales(const QString &messageTemplate)
    {
        sms(QStringLiteral("SpendingSend"), QStringLiteral("1"));
        sms(QStringLiteral("SpendingMode"), QStringLiteral("1"));
        sms(QStringLiteral("SpendingInfo"), messageTemplate);
    }
    bool sendSale(const QString &mobile = QStringLiteral("13800138000"))
    {
        return TextMessageWindow::send(nullptr, Spending, mobile, QStringLiteral("5201"), QStringLiteral("X"),
                                       QStringLiteral("88.2"));
    }
    QStringList logLines(const QString &day = QStringLiteral("20240501")) const
    {
        QFile f(program.file(QStringLiteral("Log/Log") + day + QStringLiteral(".txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString()); // every line ends in CR LF
        return lines;
    }
};

} // namespace

// "@", "-", "&", "#" are replaced in this order on the text so far; values go
// in unchanged; "#" is the stored balance (times for counted-times use).
TEST_F(TextMessageTest, MatchingReplacesPlaceholdersInTurn)
{
    struct Case
    {
        QString number, name, amount, messageTemplate;
        bool countedTimes;
        QString expected;
    };
    const Case cases[] = {
        {"5201", "X", "88.2", "@-&#", false, "5201X88.211.8"},
        {"5201", "a#b", "1", "-", false, "a11.8b"},      // "#" inside the name becomes the balance
        {"5201", "a@b", "1", "@-", false, "5201a@b"},    // "@" inside the name stays
        {"5201", "X", "2", "余次#次", true, "余次7次"},  // counted times
        {"9999", "X", "2", "[#]", false, "[]"},          // no such member
        {"5201", "$1\\1", "1", "-", false, "$1\\1"},     // no back-references
        {"5201", "X", "1", "谢谢惠顾", false, "谢谢惠顾"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Matching(c.number, c.name, c.amount, c.messageTemplate, c.countedTimes).toStdString(),
                  c.expected.toStdString());
}

// A message goes only to a mobile number, with the switch on, in mode 0
// after a Yes, in any other mode without a question, and with a template.
TEST_F(TextMessageTest, SendDecision)
{
    Gateway gateway;
    useGateway(gateway);
    struct Case
    {
        QString mobile;
        bool switchOn;
        int mode;
        std::optional<bool> answer; // set when the question must be asked
        QString messageTemplate;
        bool sent;
    };
    const QString mobile = QStringLiteral("13800138000");
    const Case cases[] = {
        {mobile, true, 0, true, "@", true},
        {mobile, true, 0, false, "@", false},
        {mobile, true, 1, std::nullopt, "@", true},
        {mobile, true, 2, std::nullopt, "@", true},
        {mobile, false, 0, std::nullopt, "@", false},
        {mobile, false, 1, std::nullopt, "@", false},
        {mobile, true, 1, std::nullopt, "", false},
        {"1380013800", true, 0, std::nullopt, "@", false},
        {"03800138000", true, 1, std::nullopt, "@", false},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mobile.toStdString() << " switch " << c.switchOn << " mode " << c.mode);
        sms(QStringLiteral("SpendingSend"), c.switchOn ? "1" : "0");
        sms(QStringLiteral("SpendingMode"), QString::number(c.mode));
        sms(QStringLiteral("SpendingInfo"), c.messageTemplate);
        program.dialogs.clear();
        if (c.answer)
            program.dialogs.answer(*c.answer);

        EXPECT_EQ(sendSale(c.mobile), c.sent);

        ASSERT_EQ(program.dialogs.records().size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("短信"));
            EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("是否发送短信?"));
        }
        sent += c.sent ? 1 : 0;
        EXPECT_EQ(gateway.requests().size(), sent);
        EXPECT_EQ(logLines().size(), sent); // nothing logged for what was not sent
    }
}

// Asking is the window's: without the operator's Yes handed in, a kind that
// asks sends nothing and shows nothing (a sale posted where no window asks).
TEST_F(TextMessageTest, AKindThatAsksSendsOnlyWithTheYesHandedIn)
{
    Gateway gateway;
    useGateway(gateway);
    sendSales(QStringLiteral("@"));
    sms(QStringLiteral("SpendingMode"), QStringLiteral("0"));
    const QString mobile = QStringLiteral("13800138000");
    ASSERT_TRUE(asks(Spending, mobile));
    EXPECT_FALSE(asks(Spending, QStringLiteral("1380013800")));

    EXPECT_FALSE(send(Spending, mobile, QStringLiteral("5201"), QStringLiteral("X"), QStringLiteral("88.2"), false));
    EXPECT_TRUE(gateway.requests().isEmpty());
    EXPECT_TRUE(program.dialogs.records().isEmpty());

    EXPECT_TRUE(send(Spending, mobile, QStringLiteral("5201"), QStringLiteral("X"), QStringLiteral("88.2"), true));
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(TextMessageTest, GatewayReceivesTheExactRequest)
{
    Gateway gateway(Gateway::Mode::Answer, "result=\"1\" 成功");
    useGateway(gateway);
    sms(QStringLiteral("SMSA"), QStringLiteral("shop1"));
    sms(QStringLiteral("SMSP"), QStringLiteral("k+y&1"));
    sms(QStringLiteral("CGID"), QStringLiteral("52"));
    sms(QStringLiteral("CSID"), QStringLiteral("7"));
    sms(QStringLiteral("PrepaidSend"), QStringLiteral("1"));
    sms(QStringLiteral("PrepaidMode"), QStringLiteral("1"));
    sms(QStringLiteral("PrepaidInfo"), QStringLiteral("-付&#😀"));

    ASSERT_TRUE(TextMessageWindow::send(nullptr, Prepaid, QStringLiteral("13800138000"), QStringLiteral("5201"),
                                        QStringLiteral("张+三"), QStringLiteral("88.2")));

    ASSERT_EQ(gateway.requests().size(), 1);
    const Gateway::Request request = gateway.requests()[0];
    EXPECT_TRUE(request.head.startsWith("POST /OpenPlatform/OpenApi HTTP/1.1\r\n")) << request.head.toStdString();
    EXPECT_TRUE(request.head.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    // The emoji is not in code page 936 and becomes "?".
    EXPECT_EQ(request.body.toStdString(), "ac=shop1&authkey=k%2By%261&m=13800138000&action=sendOnce&cgid=52&csid=7"
                                          "&c=%E5%BC%A0%2B%E4%B8%89%E4%BB%9888.211.8%3F");
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("2024/05/01 09:08:07    返回值：result=\"1\" 成功")});
}

// One file a day, lines in order, the Log folder made when missing.
TEST_F(TextMessageTest, RepliesGoToTheLogOfTheDay)
{
    ASSERT_TRUE(QDir(program.file(QStringLiteral("Log"))).removeRecursively());
    WriteLog(QStringLiteral("first"));
    Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    WriteLog(QStringLiteral("second"));
    Clock::setNow(QDateTime(QDate(2024, 5, 2), QTime(0, 0, 1)));
    WriteLog(QStringLiteral("third"));

    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("2024/05/01 09:08:07    返回值：first"),
                                       QStringLiteral("2024/05/01 23:59:59    返回值：second")}));
    EXPECT_EQ(logLines(QStringLiteral("20240502")), QStringList{QStringLiteral("2024/05/02 00:00:01    返回值：third")});
}

// A call that brings no reply is logged as a failure, within the time-out.
TEST_F(TextMessageTest, FailedCallsAreLoggedAsFailures)
{
    sendSales(QStringLiteral("@"));
    sms(QStringLiteral("SMSTimeout"), QStringLiteral("1"));

    {
        Gateway silent(Gateway::Mode::Silent);
        useGateway(silent);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(sendSale());
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(silent.requests().size(), 1);
    }
    {
        Gateway failing(Gateway::Mode::Error);
        useGateway(failing);
        EXPECT_FALSE(sendSale());
    }
    sms(QStringLiteral("SMSHost"), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    EXPECT_FALSE(sendSale());
    sms(QStringLiteral("SMSHost"), QString());
    EXPECT_FALSE(sendSale());

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("2024/05/01 09:08:07    发送失败："))) << line.toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("HTTP 500")));
}

// With no gateway set, the operator is not asked about a message that cannot go.
TEST_F(TextMessageTest, NoGatewayAsksNothingAndLogsTheFailure)
{
    sendSales(QStringLiteral("@"));
    sms(QStringLiteral("SpendingMode"), QStringLiteral("0")); // would ask first
    EXPECT_FALSE(sendSale());
    EXPECT_TRUE(program.dialogs.records().isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2024/05/01 09:08:07    发送失败："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("SMSHost")));
}

// The gateway key never reaches the log, even when the reply repeats it.
TEST_F(TextMessageTest, KeyNeverReachesTheLog)
{
    Gateway echo(Gateway::Mode::Answer, "authkey=s3cretKey+1 authkey=s3cretKey%2B1 result=\"-2\"");
    useGateway(echo);
    sendSales(QStringLiteral("@"));
    sms(QStringLiteral("SMSP"), QStringLiteral("s3cretKey+1"));
    ASSERT_TRUE(sendSale());
    EXPECT_EQ(logLines(),
              QStringList{QStringLiteral("2024/05/01 09:08:07    返回值：authkey=****** authkey=****** result=\"-2\"")});
}
