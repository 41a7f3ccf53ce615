#include "MemberWindowFixture.h"

#include "prepaid/MemberDeposit.h"
#include "prepaid/MemberMTDeposit.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using CardTypeRuleTest = MemberWindowTest;

// The deposit takes no counted-times card and the counted-times recharge no
// stored-value card: a card whose type could not be read is refused too, and
// passes once it is read again.
TEST_F(CardTypeRuleTest, CardTypeNotReadIsRefusedUntilTheCardIsReadAgain)
{
    Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values('100','12','充值100元赠送12次消费')"));
    struct Case
    {
        const char *window, *cardType, *refusal;
        std::function<std::unique_ptr<MemberCardWindow>()> open;
        std::function<void(MemberCardWindow &)> operate; // fills the input and clicks the operation button
    };
    const Case cases[] = {
        {"deposit", "计次卡", "对不起, 计次卡无存款功能!", [this] { return std::unique_ptr<MemberCardWindow>(open<MemberDeposit>()); },
         [](MemberCardWindow &w) {
             auto &deposit = static_cast<MemberDeposit &>(w);
             deposit.edt2->setText(QStringLiteral("100"));
             deposit.btn1->click();
         }},
        {"recharge", "储值/折扣卡", "对不起, 储值/折扣卡无计次功能!",
         [this] { return std::unique_ptr<MemberCardWindow>(open<MemberMTDeposit>()); },
         [](MemberCardWindow &w) { static_cast<MemberMTDeposit &>(w).btn1->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        auto content = sampleMember();
        content.cardType = QString::fromUtf8(c.cardType);
        const QString card = issue(content);
        const MifareCard original = dump(card);
        const QVariantMap row = member(number());
        edit(card, [](MifareCard &m) { m.setKeys(5, foreignKey(), foreignKey()); });
        auto w = c.open();
        w->chk1->setChecked(false);
        EXPECT_TRUE(w->edtCardType->text().isEmpty());
        // The sector opens again by the time the operator goes on.
        ASSERT_TRUE(original.save(card));
        program.dialogs.clear();
        program.dialogs.answer(true);
        c.operate(*w);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未能读取卡片类型, 请重新读卡后再操作!")});
        EXPECT_EQ(program.dialogs.records().value(0).countdownMs, 5000);
        EXPECT_EQ(w->edtTID->text(), number()) << "the member stays for the new read";
        for (int block : {48, 49, 50})
            EXPECT_EQ(value(card, block), MifareCard::valueOf(original.block(block)).value_or(-1)) << block;
        EXPECT_EQ(member(number()), row);
        EXPECT_EQ(count(QStringLiteral("Deposit")) + count(QStringLiteral("Prepaid")), 0);

        // Read again: the type is known and the window's rule refuses it.
        w->act1->trigger();
        program.dialogs.clear();
        c.operate(*w);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_TRUE(w->edtTID->text().isEmpty()) << "cleared";
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

} // namespace
