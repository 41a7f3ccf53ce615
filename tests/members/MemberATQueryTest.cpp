// Card view: every field of a card in use or stopped, the texts for no card,
// a blank card, a card of another installation and one whose keys are not
// this installation's, and a second read that fills only what it reads.

#include "CardFixture.h"
#include "LogCapture.h"

#include "members/MemberATQuery.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kNumber = QStringLiteral("305419896"); // serial 12 34 56 78

// Each test gets a new card view window, reading through the card reader set up by CardTest.
class MemberATQueryTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        window = std::make_unique<MemberATQuery>();
        window->show();
    }
    // A member card written as issued, holding `cents` on it.
    QString layMember(qint32 cents)
    {
        const QString path = layIssued();
        QXKVU::MemberCardContent content = sampleMember();
        content.balance = cents;
        EXPECT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
        return path;
    }
    // Returns the last dialog's text, or an empty string when none was shown.
    QString lastText() const
    {
        return program.dialogs.records().isEmpty() ? QString() : program.dialogs.records().last().text;
    }

    std::unique_ptr<MemberATQuery> window;
};

} // namespace

TEST_F(MemberATQueryTest, StoppedCardShowsAllItsData)
{
    struct Case
    {
        qint32 cents;
        const char *money;
        bool stopped;
    };
    // 1200 cents shows as "12" with no decimals, and 1234 shows as "12.34". The second card is
    // also stopped.
    const Case cases[] = {{1200, "12", false}, {1234, "12.34", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.money);
        const QString path = layMember(c.cents);
        if (c.stopped) {
            // The card must be selected with ReadUID before it can be stopped.
            ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
            ASSERT_TRUE(QXKVU::StopCard());
        }
        // btn2 empties the fields so each case starts blank, and the beep count is reset so
        // exactly one read beep is counted.
        window->btn2->click();
        SimulatedReader::resetBeeps();
        window->btnReadCard->click();
        EXPECT_TRUE(program.dialogs.records().isEmpty()) << lastText().toStdString();
        EXPECT_EQ(SimulatedReader::beeps(), 1);
        const std::pair<QLineEdit *, QString> expected[] = {
            {window->edtTID, kNumber},
            {window->edtEnabled, c.stopped ? QStringLiteral("已停用") : QStringLiteral("启用")},
            {window->edtActive, QStringLiteral("2024/03/01")},
            {window->edtValid, QStringLiteral("2026/02/28")},
            {window->edtPW, QStringLiteral("有")},
            {window->edtUserName, QStringLiteral("张三")},
            {window->edtSex, QStringLiteral("男")},
            {window->edtCardType, QStringLiteral("储值/折扣/计次卡")},
            {window->edtLevels, QStringLiteral("金卡")},
            {window->edtPoints, QStringLiteral("120")},
            {window->edtTimes, QStringLiteral("5")},
            {window->edtMoney, QString::fromLatin1(c.money)},
        };
        for (const auto &[box, text] : expected)
            EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
        // The money box is shown but disabled.
        EXPECT_FALSE(window->edtMoney->isEnabled());
        // The view writes nothing onto the card.
        EXPECT_EQ(dump(path).block(QXKVU::MemberCard::InUse).left(5),
                  c.stopped ? QByteArray("False") : QByteArray("True\0", 5));
    }
}

TEST_F(MemberATQueryTest, CardsThatAreNoMemberCardOfThisInstallation)
{
    struct Case
    {
        const char *what;
        std::function<void(MifareCard &)> state;
        QString text;
    };
    const QString otherIssuer = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const Case cases[] = {
        {"blank", [](MifareCard &) {}, QStringLiteral("卡片未经发卡！")},
        {"other installation",
         [&](MifareCard &c) { c.setBlock(1, QByteArray::fromHex(otherIssuer.toLatin1())); }, QStringLiteral("卡片异常！")},
        {"keys not this installation's", [](MifareCard &c) {
             // All 16 sectors get keys other than this installation's, so no sector opens.
             for (int sector = 0; sector < 16; ++sector)
                 c.setKeys(sector, foreignKey(), foreignKey());
         },
         QStringLiteral("该卡片的密钥与本机设置的卡片密钥不符, 无法读取!")},
    };
    // The log capture spans all three cases; only the foreign-key case writes a "card reader"
    // line.
    LogCapture log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window->btn2->click();
        program.dialogs.clear();
        // A blank card with the default serial, changed into each case's state before it is laid.
        const QString path = make(QStringLiteral("card"));
        edit(path, c.state);
        lay(path);
        window->btnReadCard->click();
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Plain);
        EXPECT_EQ(lastText(), c.text);
        // These refusals are plain dialogs with no countdown.
        EXPECT_EQ(program.dialogs.records()[0].countdownMs, 0);
        // The number comes from the card's serial and shows even when its contents cannot be read,
        // while the status field stays empty.
        EXPECT_EQ(window->edtTID->text(), kNumber) << "the member number stays shown";
        EXPECT_EQ(window->edtEnabled->text(), QString());
    }
    EXPECT_EQ(log.with(QStringLiteral("card reader")),
              QStringList({QStringLiteral("card reader: card 12345678: 该卡片的密钥与本机设置的卡片密钥不符, 无法读取!")}))
        << "the key refused, in the log too";

    // No card at all.
    SimulatedReader::takeAway(folder);
    // With nothing on the reader, the view says no card was found.
    program.dialogs.clear();
    window->btnReadCard->click();
    EXPECT_EQ(lastText(), QStringLiteral("未检测到卡片！"));
}

TEST_F(MemberATQueryTest, ASecondReadOverwritesOnlyWhatItReads)
{
    layMember(500);
    window->btnReadCard->click();
    ASSERT_EQ(window->edtUserName->text(), QStringLiteral("张三"));

    // A second card whose name sector does not open and without a password.
    const QString other = layIssued(QStringLiteral("other"), QByteArray::fromHex("00000102"));
    QXKVU::MemberCardContent content = sampleMember();
    content.password.clear();
    content.name = QStringLiteral("李四");
    content.balance = 0;
    ASSERT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
    // Sector 3 gets foreign keys, so this read cannot open the name. There is no btn2 before the
    // read, so the first card's name stays in its box.
    edit(other, [](MifareCard &c) { c.setKeys(3, foreignKey(), foreignKey()); });
    lay(other);
    window->btnReadCard->click();
    EXPECT_EQ(window->edtTID->text(), QStringLiteral("258"));
    EXPECT_EQ(window->edtUserName->text(), QStringLiteral("张三")) << "kept from the first card";
    // An empty password shows as "无" and a zero balance as "0".
    EXPECT_EQ(window->edtPW->text(), QStringLiteral("无"));
    EXPECT_EQ(window->edtMoney->text(), QStringLiteral("0"));

    // F2 reads only with the reader in use.
    window->btn2->click();
    Session::IsICCard = false;
    // With the reader flag off, the action leaves the cleared number box empty; with it on, the
    // same action reads the card.
    window->act1->trigger();
    EXPECT_EQ(window->edtTID->text(), QString());
    Session::IsICCard = true;
    window->act1->trigger();
    EXPECT_EQ(window->edtTID->text(), QStringLiteral("258"));
    // The flag is left off when the test ends.
    Session::IsICCard = false;
}
