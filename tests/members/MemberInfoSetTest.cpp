/*
 * Tests the member-info window. Opening it reads the laid card and its CustomerInfo row into the
 * boxes. Saving writes name, sex, card type and level back to card blocks 12, 13, 21 and 22,
 * updates the row and adds one MembershipInfoSetList history row. Each test issues cards through
 * fixture helpers, opens the window, drives its widgets and actions, and then checks the recorded
 * dialogs, the card bytes and the tables.
 */
#include "MemberWindowFixture.h"
#include "FlakyReader.h"

#include "members/MemberInfoSet.h"

#include <QAction>
#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

class MemberInfoSetTest : public MemberWindowTest
{
protected:
    void SetUp() override
    {
        MemberWindowTest::SetUp();
        // Listed newest first: 金卡 (0.8), then the shipped 普通会员 (1).
        Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values('02','金卡','0.8')"));
    }
    // Builds a solid 40x60 picture encoded as JPEG in memory, so a test can put photo bytes
    // straight into CustomerInfo.MPhoto.
    static QByteArray jpeg(Qt::GlobalColor color)
    {
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
        return bytes;
    }
    // Returns the stored photo of the member whose number is in CardsName1, or a null variant once
    // the photo has been cleared.
    static QVariant photoOf(const QString &number)
    {
        return Db::scalar(QStringLiteral("select MPhoto from CustomerInfo where CardsName1=?"), {number});
    }
    // Clears earlier dialog records so texts() shows only this save's messages, and answers yes in
    // advance to the confirmation question that a save asks.
    void save(MemberInfoSet &w)
    {
        program.dialogs.clear();
        program.dialogs.answer(true);
        w.btn3->click();
    }
};

// The card's level text is shown in the level box without selecting an entry, so the first save
// must be refused until a level is picked from the list.
TEST_F(MemberInfoSetTest, SavingIsRefusedUntilALevelIsPickedThenCardAndRowFollow)
{
    auto content = sampleMember();
    content.cardType = QStringLiteral("储值/折扣卡");
    const QString card = issue(content);
    auto w = open<MemberInfoSet>();
    EXPECT_EQ(w->edtMember->objectName(), QStringLiteral("edt2"));
    EXPECT_EQ(w->cbbCardType->currentText(), QStringLiteral("储值/折扣卡"));
    EXPECT_EQ(w->cbbLevels->currentText(), QStringLiteral("金卡"));
    EXPECT_EQ(w->cbbLevels->currentIndex(), -1) << "a text from the card picks nothing";
    EXPECT_EQ(w->edtTEL->text(), QStringLiteral("13800000000"));
    EXPECT_EQ(w->dtpValid->date(), QDate(2026, 2, 28));
    w->chk1->setChecked(false);

    w->edtTEL->setText(QStringLiteral("13900000000"));
    // This save is refused, so the phone change must reach neither the row nor the history table.
    save(*w);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 请重新选择会员级别！")});
    EXPECT_EQ(member(number()).value(QStringLiteral("TEL1")).toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 0);

    // Index 1 is 普通会员, because the level added in SetUp is listed first; picking it also sets the
    // discount box to that level's discount of 1.
    w->cbbLevels->setCurrentIndex(1);
    EXPECT_EQ(w->cbbDiscount->currentText(), QStringLiteral("1")) << "the discount follows the level";
    w->cbbCardType->setCurrentIndex(w->cbbCardType->findText(QStringLiteral("计次卡")));
    w->edtUserName->setText(QStringLiteral("张三丰"));
    save(*w);
    // The first dialog of an accepted save is the confirmation question that names the member
    // number.
    EXPECT_EQ(program.dialogs.records().first().text,
              QStringLiteral("您正在修改会员 ") + number() + QStringLiteral(" 的信息，是否继续?"));
    // Name and sex sit in blocks 12 and 13 of sector 3; card type and level sit in blocks 21 and
    // 22 of sector 5.
    const MifareCard after = dump(card);
    EXPECT_EQ(QXKVU::blockText(after.block(12)), QStringLiteral("张三丰"));
    EXPECT_EQ(QXKVU::blockText(after.block(13)), QStringLiteral("男"));
    EXPECT_EQ(QXKVU::blockText(after.block(21)), QStringLiteral("计次卡"));
    EXPECT_EQ(QXKVU::blockText(after.block(22)), QStringLiteral("普通会员"));
    // The value block and the row's Balance (12.5) must be left as they were, because this save
    // only rewrites the text blocks.
    EXPECT_EQ(value(card, 50), 1250) << "balances stay";
    const QVariantMap row = member(number());
    const std::pair<const char *, QString> expected[] = {
        {"CardsType1", QStringLiteral("计次卡")}, {"Levels", QStringLiteral("普通会员")},
        {"CName1", QStringLiteral("张三丰")},     {"TEL1", QStringLiteral("13900000000")},
        {"Discount", QStringLiteral("1")},        {"Validity1", QStringLiteral("2026/02/28")},
        {"Operator1", QStringLiteral("admin")},   {"Description1", QStringLiteral("老顾客")},
    };
    for (const auto &[column, text] : expected)
        EXPECT_EQ(row.value(QString::fromLatin1(column)).toString(), text) << column;
    EXPECT_EQ(row.value(QStringLiteral("Balance")).toDouble(), 12.5);
    const auto history = Db::row(QStringLiteral("select * from MembershipInfoSetList"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->value(QStringLiteral("MemberNO")).toString(), number());
    EXPECT_EQ(history->value(QStringLiteral("CardType")).toString(), QStringLiteral("计次卡"));
    EXPECT_EQ(history->value(QStringLiteral("MemberLevel")).toString(), QStringLiteral("普通会员"));
    EXPECT_EQ(history->value(QStringLiteral("SetDate")).toString(), QStringLiteral("2024/05/06 10:20:30"));
    // After a successful save the form is emptied, but the discount box keeps its selected entry.
    EXPECT_TRUE(w->edtTID->text().isEmpty()) << "cleared";
    EXPECT_EQ(w->cbbDiscount->currentIndex(), 1) << "the pick stays through the clear";
    w->reject();
}

// Covers two kinds of bad name: nine Han characters need 18 bytes, which is over the card's
// 16-byte limit, and the emoji has no encoding the card can store.
TEST_F(MemberInfoSetTest, ANameTheCardCannotHoldWholeIsRefusedAndNothingChanges)
{
    const QString card = issue(sampleMember());
    auto w = open<MemberInfoSet>();
    w->cbbLevels->setCurrentIndex(1);
    const QByteArray before = dump(card).bytes();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("欧阳明日上官司马燕"),
         QStringLiteral("对不起, 会员姓名超出卡片可存范围 (最多 16 个字节, 一个汉字占 2 个字节), 请重新输入!")},
        {QStringLiteral("张三🎉"), QStringLiteral("对不起, 会员姓名含有卡片无法保存的字符, 请重新输入!")},
    };
    // For each refusal, focus must go back to the name box and nothing may be written anywhere.
    for (const auto &[name, refusal] : cases) {
        SCOPED_TRACE(name.toStdString());
        w->edtUserName->setText(name);
        save(*w);
        EXPECT_EQ(program.dialogs.texts(), QStringList{refusal});
        EXPECT_EQ(w->focusWidget(), w->edtUserName);
    }
    // Compares the whole card dump, which proves that not even a partial write happened.
    EXPECT_EQ(dump(card).bytes(), before);
    EXPECT_EQ(member(number()).value(QStringLiteral("CName1")).toString(), sampleMember().name);
    EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 0);
    w->reject();
}

TEST_F(MemberInfoSetTest, TheLevelListIsWideEnoughForTheLevelNames)
{
    const QString longest = QStringLiteral("钻石至尊VIP会员卡");
    Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values('03',?,'0.7')"), {longest});
    issue(sampleMember());
    auto w = open<MemberInfoSet>();
    ASSERT_GE(w->cbbLevels->findText(longest), 0);
    // The level box must be wider than the rendered width of the longest level name.
    EXPECT_GT(w->cbbLevels->width(), w->cbbLevels->fontMetrics().horizontalAdvance(longest));
}

// FlakyReaderScope swaps in a reader whose writes can be made to fail. This test checks that a
// failure in sector 5, after sector 3 was written, either rolls the card back or reports exactly
// what the card now holds.
TEST_F(MemberInfoSetTest, SecondSectorFailingPutsTheFirstBackAndRecordsNothing)
{
    FlakyReaderScope flaky;
    const QString card = issue();
    auto blocks = [&] {
        const MifareCard now = dump(card);
        return QList<QByteArray>{now.block(12), now.block(13), now.block(21), now.block(22)};
    };
    // Snapshot of the four edited blocks and of the row, taken so the failed saves can be compared
    // against them.
    const auto before = blocks();
    const QVariantMap row = member(number());
    auto w = open<MemberInfoSet>();
    w->chk1->setChecked(false);
    // Reads the card, changes the name and level, then `meanwhile`, then saves.
    auto change = [&](const std::function<void()> &meanwhile) {
        w->act1->trigger();
        w->cbbLevels->setCurrentIndex(1);
        w->edtUserName->setText(QStringLiteral("张三丰"));
        meanwhile();
        save(*w);
    };

    // Sector 5 no longer opens once sector 3 holds the new name.
    change([&] { edit(card, [](MifareCard &c) { c.setKeys(5, foreignKey(), foreignKey()); }); });
    EXPECT_EQ(blocks(), before) << "the name is put back";
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 写卡失败, 本次操作未记录, 请重新读卡后再操作!"));
    EXPECT_EQ(member(number()), row);
    EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 0);

    // The card takes the two writes of sector 3 and nothing after: the name
    // cannot be put back, and the note says what the card holds.
    edit(card, [](MifareCard &c) {
        // Gives sector 5 keys the reader can open again, so the next failure comes only from the
        // write limit.
        c.setKeys(5, QByteArray::fromHex("FFFFFFFFFFFF"), QByteArray::fromHex("FFFFFFFFFFFF"));
    });
    // Allowing exactly two more writes lets blocks 12 and 13 through. The sector-5 writes and the
    // rollback writes then fail, so the name stays changed and the dialog lists the old and new
    // names.
    change([&] { flaky.reader->changesLeft = 2; });
    EXPECT_EQ(QXKVU::blockText(dump(card).block(12)), QStringLiteral("张三丰"));
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次操作未记录!\n会员编号: ") + number()
                  + QStringLiteral("\n卡片现有:\n会员姓名 张三丰 (原 张三)\n此卡下次读卡时将自动恢复原状.\n"
                                   "请重新读卡后再操作."));
    EXPECT_EQ(member(number()), row);
    EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 0);

    // The card takes changes again: its next read puts the name back.
    flaky.reader->changesLeft = -1;
    w->act1->trigger();
    EXPECT_EQ(QXKVU::blockText(dump(card).block(12)), QStringLiteral("张三"));
    EXPECT_EQ(w->edtUserName->text(), QStringLiteral("张三"));
    w->reject();
}

TEST_F(MemberInfoSetTest, PhotoIsStoredClearedAndNeverCarriedToTheNextMember)
{
    const QString a = issue();
    Db::exec(QStringLiteral("update CustomerInfo set MPhoto=? where CardsName1=?"), {jpeg(Qt::red), number()});
    auto content = sampleMember();
    content.name = QStringLiteral("李四");
    const QString b = issue(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"), content);
    // The member number that card b is expected to carry.
    const QString numberB = QStringLiteral("48059");

    lay(a);
    auto w = open<MemberInfoSet>();
    w->chk1->setChecked(false);
    EXPECT_FALSE(w->photo().isNull());
    // Reading card b after card a must drop a's photo from the window, and saving b must store no
    // photo.
    lay(b);
    w->act1->trigger();
    EXPECT_EQ(w->edtTID->text(), numberB);
    EXPECT_TRUE(w->photo().isNull()) << "A's photo is not shown for B";
    w->cbbLevels->setCurrentIndex(0);
    save(*w);
    EXPECT_TRUE(photoOf(numberB).isNull());

    // A photo loaded from a file is stored as JPEG; the clear removes it.
    const QString file = program.file(QStringLiteral("face.png"));
    QImage face(30, 30, QImage::Format_RGB32);
    face.fill(Qt::blue);
    ASSERT_TRUE(face.save(file));
    w->act1->trigger();
    // The file dialog is answered with the PNG path before N2 runs. The saved bytes must still
    // decode as JPEG.
    program.dialogs.answer(file);
    w->N2->trigger();
    EXPECT_FALSE(w->photo().isNull());
    save(*w);
    EXPECT_FALSE(QImage::fromData(photoOf(numberB).toByteArray(), "JPG").isNull());

    lay(a);
    w->act1->trigger();
    ASSERT_FALSE(w->photo().isNull());
    // N3 clears the photo, and saving stores null.
    w->N3->trigger();
    save(*w);
    EXPECT_TRUE(photoOf(number()).isNull());
    // One history row for each of the three accepted saves.
    EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 3);
    w->reject();
}

TEST_F(MemberInfoSetTest, ReadingAnotherMemberEmptiesTheBoxesTheNewRowDoesNotFill)
{
    const QString a = issue();
    Db::exec(QStringLiteral("update CustomerInfo set Email1='a@x.cn',Add1='A路1号',Birthday1='1990/01/02'"));
    auto content = sampleMember();
    content.name = QStringLiteral("王五");
    const QString b = layIssued(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"));
    // Writes member content onto card b without creating a CustomerInfo row for it.
    ASSERT_TRUE(QXKVU::writeMemberCard(content).isEmpty()); // no member row

    lay(a);
    auto w = open<MemberInfoSet>();
    EXPECT_EQ(w->edtEMail->text(), QStringLiteral("a@x.cn"));
    EXPECT_EQ(w->dtpBDate->date(), QDate(1990, 1, 2));
    lay(b);
    w->act1->trigger();
    EXPECT_EQ(w->edtUserName->text(), QStringLiteral("王五"));
    // Every box that a missing row would fill must be emptied instead of keeping a's values, and
    // the birthday falls back to today.
    for (QLineEdit *box : {w->edtTEL, w->edtEMail, w->edtAdd, w->edtNote, w->edtUID})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_EQ(w->dtpBDate->date(), Clock::today());
    w->reject();
}

TEST_F(MemberInfoSetTest, SaveIsRefusedWhenTheReadLeftAWrittenBoxEmpty)
{
    // Each case locks one sector while the window reads the card, so the boxes from that sector
    // stay unread; the expected text names those fields.
    const std::pair<int, const char *> cases[] = {
        {1, "有效期"},
        {3, "顾客姓名、顾客性别"},
        {5, "卡片类型、会员级别"},
    };
    for (const auto &[sector, unread] : cases) {
        SCOPED_TRACE(sector);
        const QString card = issue();
        const MifareCard original = dump(card);
        const QVariantMap row = member(number());
        edit(card, [sector](MifareCard &c) { c.setKeys(sector, foreignKey(), foreignKey()); });
        auto w = open<MemberInfoSet>();
        w->chk1->setChecked(false);
        // The sector opens again by the time the operator saves.
        ASSERT_TRUE(original.save(card));
        w->cbbLevels->setCurrentIndex(1);
        save(*w);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未能读取卡片的") + QString::fromUtf8(unread)
                                                       + QStringLiteral(", 请重新读卡后再操作!")});
        // The refusal dialog closes itself after a 5000 ms countdown.
        EXPECT_EQ(program.dialogs.records().value(0).countdownMs, 5000);
        const MifareCard after = dump(card);
        for (int block : {12, 13, 21, 22})
            EXPECT_EQ(after.block(block), original.block(block)) << block;
        EXPECT_EQ(member(number()), row);
        EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 0);

        // Read again, the save goes through.
        w->act1->trigger();
        save(*w);
        // Block 21 holds the issued card type after the second read and save.
        EXPECT_EQ(QXKVU::blockText(dump(card).block(21)), QStringLiteral("储值/折扣/计次卡"));
        EXPECT_EQ(member(number()).value(QStringLiteral("CName1")).toString(), QStringLiteral("张三"));
        EXPECT_EQ(count(QStringLiteral("MembershipInfoSetList")), 1);
        w->reject();
        // Empties both tables so the next case issues a fresh card and counts exactly one history
        // row again.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from MembershipInfoSetList"));
    }
}

} // namespace
