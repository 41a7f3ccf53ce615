#include "CardFixture.h"

#include "cards/MemberRow.h"

using namespace QXKVU;

namespace {

using MemberRowTest = CardTest;

// The row records what the card holds after the change, whatever the row held
// meanwhile (another counter, a terminal of an older version); a figure whose
// block the change never read stays as the row holds it, so that a row that
// disagrees with the card is still told at the next read, not hidden.
TEST_F(MemberRowTest, RecordsWhatTheCardHoldsAfterTheChangeAndNothingItDidNotRead)
{
    layIssued();
    ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty()); // 120 points, 5 times, 12.5 yuan
    const QString member = memberNumber(QByteArray::fromHex("12345678"));
    struct Case
    {
        const char *what;
        std::function<bool(CardEdit &)> steps;
        const char *balance, *times, *points; // the row afterwards
    };
    const Case cases[] = {
        {"balance taken off", [](CardEdit &card) { return card.add(MemberCard::Balance, -250); }, "10", "9", "999"},
        {"points added, times taken off",
         [](CardEdit &card) { return card.add(MemberCard::Points, 30) && card.add(MemberCard::Times, -1); }, "99", "4",
         "150"},
        {"no points added: the figure read is recorded", [](CardEdit &card) { return card.add(MemberCard::Points, 0); },
         "99", "9", "150"},
        {"points set", [](CardEdit &card) { return card.setValue(MemberCard::Points, 7); }, "99", "9", "7"},
        {"a name written", [](CardEdit &card) { return card.writeText(MemberCard::Name, QStringLiteral("李四")); }, "99",
         "9", "999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,Balance,Budget1,Points1) values(?,99,9,'999')"),
                 {member});
        CardEdit card(QStringLiteral("测试"));
        MemberRow::Change change;
        change.member = member;
        change.what = QStringLiteral("操作");
        change.writeCard = c.steps;
        const MemberRow::Result result = MemberRow::change(card, change);
        ASSERT_EQ(result.outcome, MemberRow::Outcome::Done) << result.note.toStdString();
        const QVariantMap row = MemberRow::figures(member).value_or(QVariantMap());
        EXPECT_EQ(row.value(QStringLiteral("Balance")).toString(), QLatin1String(c.balance));
        EXPECT_EQ(row.value(QStringLiteral("Budget1")).toString(), QLatin1String(c.times));
        EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QLatin1String(c.points));
        EXPECT_EQ(pendingChanges(), 0) << "the record of the change ends with it";
    }
}

} // namespace
