/*
 * Tests the member renewal window MemberValidSet and its static renewed month arithmetic. The
 * fixture helper issues the sample member card with a chosen valid-until text. Each window test
 * opens MemberValidSet over that card, enters a month count in edtM, and then presses Return or
 * clicks btn1. It then checks the confirmation text, the date in card block 5, the member row's
 * Validity1 and the MembershipRenewalList row. Invalid counts and an unwritable card leave the
 * card and both tables unchanged.
 */
#include "MemberWindowFixture.h"

#include "members/MemberValidSet.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class MemberValidSetTest : public MemberWindowTest
{
protected:
    // Changes only validDate on the sample member. The returned card path is what dump reads
    // afterwards.
    QString issueValidUntil(const QString &date)
    {
        auto content = sampleMember();
        content.validDate = date;
        return issue(content);
    }
};

TEST(MemberValidSetRenewed, CalendarMonthsKeepTheDayOrEndTheMonth)
{
    // renewed adds whole calendar months and keeps the day when the target month has it, otherwise
    // it takes that month's last day. So the 15th stays the 15th, and the 31st plus one month
    // gives the 28th, or the 29th in a leap year. Ninety-nine months from the end of December is
    // eight years and three months later.
    const struct
    {
        QDate valid;
        int months;
        QDate renewed;
    } cases[] = {
        {QDate(2013, 3, 15), 12, QDate(2014, 3, 15)}, {QDate(2013, 1, 31), 1, QDate(2013, 2, 28)},
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},  {QDate(2013, 8, 31), 1, QDate(2013, 9, 30)},
        {QDate(2013, 12, 31), 99, QDate(2022, 3, 31)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MemberValidSet::renewed(c.valid, c.months), c.renewed) << c.valid.toString().toStdString();
}

TEST_F(MemberValidSetTest, RenewalCountsFromTheCardsDateOnCardRowAndHistory)
{
    const QString card = issueValidUntil(QStringLiteral("2013/03/15"));
    auto w = open<MemberValidSet>();
    EXPECT_EQ(w->edtMember->objectName(), QStringLiteral("edt2"));
    EXPECT_EQ(w->focusWidget(), w->edtM);
    EXPECT_EQ(w->edtNote->text(), QStringLiteral("老顾客"));
    w->edtM->setText(QStringLiteral("12"));
    // The queued yes answers the renewal question, so the renewal goes ahead once Return arrives.
    program.dialogs.answer(true);
    // Return is sent to edtM as a key event, covering the keyboard path to the same renewal that
    // btn1 runs.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->edtM, &press);

    EXPECT_EQ(program.dialogs.records().first().text,
              QStringLiteral("您正在为会员 ''") + number() + QStringLiteral("'' 进行续期，是否继续?"));
    // Twelve months are counted from the card's own date, not from today, and the result is
    // written back to block 5.
    EXPECT_EQ(QXKVU::blockText(dump(card).block(5)), QStringLiteral("2014/03/15"));
    EXPECT_EQ(member(number()).value(QStringLiteral("Validity1")).toString(), QStringLiteral("2014/03/15"));
    const auto row = Db::row(QStringLiteral("select * from MembershipRenewalList"));
    ASSERT_TRUE(row);
    // ValidDate carries the renewed card date, while QueryDate and SetDate carry the session's
    // current date and time.
    const std::pair<const char *, QString> expected[] = {
        {"MemberNO", number()},        {"MemberName", QStringLiteral("张三")},
        {"CardType", QStringLiteral("储值/折扣/计次卡")}, {"MemberLevel", QStringLiteral("金卡")},
        {"Renewal", QStringLiteral("12")}, {"ValidDate", QStringLiteral("2014/03/15")},
        {"operator", QStringLiteral("admin")}, {"QueryDate", QStringLiteral("2024/05/06")},
        {"SetDate", QStringLiteral("2024/05/06 10:20:30")},
    };
    for (const auto &[column, text] : expected)
        EXPECT_EQ(row->value(QString::fromLatin1(column)).toString(), text) << column;
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MemberValidSetTest, MonthsOutsideOneToNinetyNineEmptyTheBoxAndNothingElse)
{
    const QString card = issueValidUntil(QStringLiteral("2013/03/15"));
    auto w = open<MemberValidSet>();
    // Empty, 0 and 00 are each refused before any question dialog. The box is emptied and keeps
    // the focus.
    for (const QString &months : {QString(), QStringLiteral("0"), QStringLiteral("00")}) {
        w->edtM->setText(months);
        program.dialogs.clear();
        w->btn1->click();
        EXPECT_TRUE(program.dialogs.records().isEmpty()) << months.toStdString();
        EXPECT_TRUE(w->edtM->text().isEmpty());
        EXPECT_EQ(w->focusWidget(), w->edtM);
    }
    // A maximum length of 2 caps typed counts at 99, so the upper end of the range cannot be
    // exceeded from the keyboard.
    EXPECT_EQ(w->edtM->maxLength(), 2);
    EXPECT_EQ(QXKVU::blockText(dump(card).block(5)), QStringLiteral("2013/03/15"));
    EXPECT_EQ(count(QStringLiteral("MembershipRenewalList")), 0);
    w->reject();
}

TEST_F(MemberValidSetTest, NoRowIsSavedWhenTheCardCannotBeWritten)
{
    const QString card = issueValidUntil(QStringLiteral("2013/03/15"));
    auto w = open<MemberValidSet>();
    // The keys of sector 1, which holds block 5, are replaced after the window has read the card,
    // so the renewal's card write fails.
    edit(card, [](MifareCard &c) { c.setKeys(1, foreignKey(), foreignKey()); });
    w->edtM->setText(QStringLiteral("3"));
    program.dialogs.answer(true);
    w->btn1->click();
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
    // Validity1 keeps its issued value, so the member row is left alone when the card write fails.
    EXPECT_TRUE(member(number()).value(QStringLiteral("Validity1")).toString().isEmpty());
    EXPECT_EQ(count(QStringLiteral("MembershipRenewalList")), 0);
    w->reject();
}

} // namespace
