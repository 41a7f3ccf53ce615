// SMS account: saving the account, the balance query posted to a gateway on
// loopback and the reading of its replies.

#include "TestGateway.h"
#include "TestProgram.h"

#include "admin/SMSAccount.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture for the SMS account window. Each test sets settings through `program` before calling
// open(), so the window it builds sees those values.
class SMSAccountTest : public ProgramTest
{
protected:
    // Each call builds a new window. Reassigning the unique_ptr destroys the one from an earlier
    // call, so a loop that opens once per case always tests a single fresh window.
    void open()
    {
        window = std::make_unique<SMSAccount>();
        window->show();
    }
    // Points the SMS host setting at the loopback gateway. Every test calls it before open().
    void useGateway(const Gateway &gateway)
    {
        program.setting(QStringLiteral("SMS"), QStringLiteral("SMSHost"), gateway.host());
    }
    std::unique_ptr<SMSAccount> window;
};

} // namespace

// The account and key are read from SMS/SMSA and SMSP. Clicking btn3 writes the edited texts back
// and shows one plain dialog. Unlike SystemConfiguration, the window stays open after saving.
TEST_F(SMSAccountTest, SavesAccountAndKeyWithTheKeyMasked)
{
    program.setting(QStringLiteral("SMS"), QStringLiteral("SMSA"), QStringLiteral("shop1"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("SMSP"), QStringLiteral("k1"));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("短信帐号配置"));
    EXPECT_EQ(window->edt1->text(), QStringLiteral("shop1"));
    EXPECT_EQ(window->edt2->text(), QStringLiteral("k1"));
    EXPECT_EQ(window->edt2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->edt1->maxLength(), 24);
    EXPECT_EQ(window->edt2->maxLength(), 32);

    window->edt1->setText(QStringLiteral("shop2"));
    window->edt2->setText(QStringLiteral("secret"));
    window->btn3->click();
    EXPECT_EQ(program.setting(QStringLiteral("SMS"), QStringLiteral("SMSA")), QStringLiteral("shop2"));
    EXPECT_EQ(program.setting(QStringLiteral("SMS"), QStringLiteral("SMSP")), QStringLiteral("secret"));
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Plain);
    EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("悦卡通-悦卡连锁版"));
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("保存成功！"));
    EXPECT_TRUE(window->isVisible());
}

// Codes 1 and 0 down to -11 each have their own text. Any code outside that range gets the
// unknown-code text, whether it is above it (5) or below it (-12).
TEST_F(SMSAccountTest, StatusTexts)
{
    const QList<QPair<int, QString>> table = {
        {1, QStringLiteral("认证成功！")},     {0, QStringLiteral("帐户格式不正确！")},
        {-1, QStringLiteral("服务器拒绝(速度过快、限时或绑定IP不对等)！")},
        {-2, QStringLiteral("密钥不正确！")},  {-3, QStringLiteral("密钥已锁定！")},
        {-4, QStringLiteral("参数不正确！")},  {-5, QStringLiteral("无此帐户！")},
        {-6, QStringLiteral("帐户已锁定或已过期！")}, {-7, QStringLiteral("帐户未开启接口发送！")},
        {-8, QStringLiteral("不可使用该通道组！")}, {-9, QStringLiteral("帐户余额不足!")},
        {-10, QStringLiteral("内部错误！")},   {-11, QStringLiteral("扣费失败！")},
        {5, QStringLiteral("对不起，未知错误码!")}, {-12, QStringLiteral("对不起，未知错误码!")},
    };
    for (const auto &[code, text] : table)
        EXPECT_EQ(SMSAccount::SMSStatus(code), text) << code;
}

TEST_F(SMSAccountTest, BalanceRepliesFromTheGateway)
{
    struct Case
    {
        QByteArray reply;
        // Expected text of Label3 after the reply. `untouched` means the label keeps the text it
        // opened with.
        QString label;   // the label afterwards
        QString box;     // the box shown, empty for none
    };
    const QString untouched = QStringLiteral("剩余信息量：");
    // Traced numbers: remain="56.70" shows 567 and remain="5.00" shows 50, while remain="100" with
    // no decimal point leaves the label unchanged. The order of the attributes does not matter. A
    // bare "-2" is still read as a code, and a reply with no code shows no dialog at all.
    const QList<Case> table = {
        {R"(<xml result="1" remain="56.70"/>)", QStringLiteral("剩余信息量：567 条"), QStringLiteral("认证成功！")},
        {R"(<xml result="1" remain="100"/>)", untouched, QStringLiteral("认证成功！")},
        {R"(<xml remain="5.00" result="1"/>)", QStringLiteral("剩余信息量：50 条"), QStringLiteral("认证成功！")},
        {R"(<xml result="-9"/>)", untouched, QStringLiteral("帐户余额不足!")},
        {R"(<xml result="5"/>)", untouched, QStringLiteral("对不起，未知错误码!")},
        {"-2", untouched, QStringLiteral("密钥不正确！")},
        {"no code here", untouched, QString()},
    };
    for (const Case &c : table) {
        // The gateway is made anew for each case, so requests() counts only this case's click.
        Gateway gateway(Gateway::Mode::Answer, c.reply);
        useGateway(gateway);
        program.dialogs.clear();
        open();
        window->btn1->click();
        EXPECT_EQ(window->Label3->text(), c.label) << c.reply.constData();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(program.dialogs.records().isEmpty()) << c.reply.constData();
        } else {
            ASSERT_EQ(program.dialogs.records().size(), 1) << c.reply.constData();
            EXPECT_EQ(program.dialogs.records()[0].text, c.box);
            EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("信息"));
            EXPECT_EQ(program.dialogs.records()[0].countdownMs, 0);
        }
        // Each click sends exactly one request, even when the reply cannot be read.
        EXPECT_EQ(gateway.requests().size(), 1);
    }
}

// Spaces around the edit texts are trimmed. An inner space is sent as %20 and "&" as %26, so the
// key cannot add a field. The body carries only action, ac and authkey.
TEST_F(SMSAccountTest, PostsTheTrimmedAccountAndKeyOnly)
{
    Gateway gateway(Gateway::Mode::Answer, "result=\"1\"");
    useGateway(gateway);
    open();
    window->edt1->setText(QStringLiteral("  shop 1 "));
    window->edt2->setText(QStringLiteral(" k&y "));
    window->btn1->click();
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].head.startsWith("POST /OpenPlatform/OpenApi "));
    EXPECT_EQ(requests[0].body, QByteArray("action=getBalance&ac=shop%201&authkey=k%26y"));
}

// A gateway that errors and one that never answers are both reported as a failed connection. The
// label keeps its opening text even though the reply would have carried a balance.
TEST_F(SMSAccountTest, GatewayFailureIsReportedAndTheLabelKept)
{
    for (auto mode : {Gateway::Mode::Error, Gateway::Mode::Silent}) {
        Gateway gateway(mode, "result=\"1\" remain=\"56.70\"");
        useGateway(gateway);
        // The Silent gateway never replies. With SMSTimeout set to 1 the click still returns and
        // leaves one failure dialog.
        program.setting(QStringLiteral("SMS"), QStringLiteral("SMSTimeout"), QStringLiteral("1"));
        program.dialogs.clear();
        open();
        window->btn1->click();
        EXPECT_EQ(window->Label3->text(), QStringLiteral("剩余信息量："));
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_TRUE(program.dialogs.records()[0].text.startsWith(QStringLiteral("对不起, 无法连接短信服务器")));
    }
}
