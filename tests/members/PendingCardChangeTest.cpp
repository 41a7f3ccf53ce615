// A member card change cut off between the card and the books: the record
// written before the card is touched, and its settlement at the next read.
#include "MemberWindowFixture.h"

#include "FlakyReader.h"

#include "DatabaseLock.h"
#include "SecondTerminal.h"

#include "cards/CardEdit.h"
#include "cards/PendingCardChange.h"
#include "cards/ReadCard.h"
#include "cards/WriteCard.h"
#include "prepaid/MemberDeposit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <csignal>

namespace {

const char *const kChildFolder = "ICSYSTEM_KILLED_DEPOSIT_FOLDER";

class PendingCardChangeTest : public MemberWindowTest
{
protected:
    void TearDown() override
    {
        PendingCardChange::setBeforeCommit(nullptr);
        MemberWindowTest::TearDown();
    }
    static int pending()
    {
        return Db::scalar(QStringLiteral("select count(*) from PendingCardChange")).toInt();
    }
    // A deposit in the window, the card on the reader.
    void deposit(const QString &amount)
    {
        program.setting("FormAutoClose", "MemberDeposit", "0");
        auto w = open<MemberDeposit>();
        w->edt2->setText(amount);
        program.dialogs.answer(true);
        w->btn1->click();
        w->reject();
    }
    // The card read as the deposit window reads it on opening.
    void readInWindow()
    {
        auto w = open<MemberDeposit>();
        w->reject();
    }
    QString balanceRow() const { return member(number()).value(QStringLiteral("Balance")).toString(); }
    // A deposit of 100 and 10 points that reached the card while the program
    // stopped before its books: no undo, no record of the operation.
    static void cutOffDeposit()
    {
        QXKVU::CardEdit card(QStringLiteral("会员存款"));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Points, 10));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 10000));
    }
    static int openRecords()
    {
        return Db::scalar(QStringLiteral("select count(*) from PendingCardChange where coalesce(State,'')=''")).toInt();
    }
    QString warnings() const
    {
        QStringList out;
        for (const auto &r : program.dialogs.records())
            if (r.kind == Dialogs::Kind::Warning)
                out << r.text;
        return out.join(QStringLiteral("\n--\n"));
    }
};

TEST_F(PendingCardChangeTest, AnOlderDatabaseGetsTheTableWhenOpened)
{
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    Db::exec(QStringLiteral("drop table PendingCardChange"));
    Db::close();
    ASSERT_TRUE(Db::open(file));
    EXPECT_EQ(pending(), 0);
    Db::exec(QStringLiteral("insert into PendingCardChange(ChangeID,BlockNO) values('x',50)"));
    Db::close();
    ASSERT_TRUE(Db::open(file));
    EXPECT_EQ(pending(), 1) << "an existing table is left as it is";
}

// Each step is recorded, committed, before it reaches the card; the
// operation's own transaction or a checked undo ends the record; a record
// that cannot be stored stops the step before the card is touched.
TEST_F(PendingCardChangeTest, EveryChangeIsRecordedBeforeTheCardIsWritten)
{
    const QString path = issue();
    {
        QXKVU::CardEdit card(QStringLiteral("会员存款"));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Points, 5));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 1000));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 500)); // the same block again
        const auto rows = Db::rows(QStringLiteral("select CardSerial,MemberNO,Operation,BlockNO,OldData,NewData "
                                                  "from PendingCardChange order by ID"));
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value("CardSerial").toString(), QStringLiteral("12345678"));
        EXPECT_EQ(rows[0].value("MemberNO").toString(), number());
        EXPECT_EQ(rows[0].value("Operation").toString(), QStringLiteral("会员存款"));
        EXPECT_EQ(rows[1].value("BlockNO").toInt(), 50);
        EXPECT_EQ(MifareCard::valueOf(QByteArray::fromHex(rows[1].value("OldData").toByteArray())), 1250);
        EXPECT_EQ(MifareCard::valueOf(QByteArray::fromHex(rows[1].value("NewData").toByteArray())), 2750)
            << "what the block is about to hold after the last step";
        Db::Transaction transaction;
        card.recorded();
        transaction.commit();
        EXPECT_EQ(pending(), 0);
    }
    {
        QXKVU::CardEdit card;
        ASSERT_TRUE(card.writeText(QXKVU::MemberCard::Name, QStringLiteral("李四")));
        EXPECT_EQ(pending(), 1);
        ASSERT_TRUE(card.undo());
        EXPECT_EQ(pending(), 0) << "put back and checked: nothing left to settle";
    }
    {
        // Another program holds the database: the card is never touched.
        Db::exec(QStringLiteral("create trigger Busy before insert on PendingCardChange "
                                "begin select raise(abort, 'database is locked'); end"));
        const QByteArray before = dump(path).bytes();
        QXKVU::CardEdit card;
        EXPECT_FALSE(card.add(QXKVU::MemberCard::Balance, 1000));
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(dump(path).bytes(), before);
        EXPECT_EQ(card.failedNote(number(), QStringLiteral("操作")),
                  QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 本次操作未记录!\n会员编号: 305419896\n原因: 数据库出错 (错误代码 1811).\n请稍后重新操作."));
        Db::exec(QStringLiteral("drop trigger Busy"));
    }
}

// What a cut-off change left is settled at the next read, by what the card
// holds: the new value goes back, the old value only ends the record, any
// other value stays for the administrator with all three figures.
TEST_F(PendingCardChangeTest, TheNextReadSettlesByWhatTheCardHolds)
{
    struct Case
    {
        const char *what;
        qint32 cardNow; // balance on the card when it is read again; -1: as the cut-off change left it
        qint32 cardAfter;
        int pendingAfter;
        QString note;
    };
    const Case cases[] = {
        {"the change reached the card", -1, 1250, 0,
         QStringLiteral("会员 305419896 的上次操作 \"会员存款\" 未完成, 未记入账目:\n"
                        "余额: 已由 112.5 元 恢复为 12.5 元\n积分: 已由 130 恢复为 120\n卡片与账目现已一致.")},
        {"the balance never reached the card", 1250, 1250, 0,
         QStringLiteral("会员 305419896 的上次操作 \"会员存款\" 未完成, 未记入账目:\n"
                        "余额: 卡上仍为 12.5 元, 无需恢复\n积分: 已由 130 恢复为 120\n卡片与账目现已一致.")},
        {"the card was changed elsewhere since", 5000, 5000, 1,
         QStringLiteral("会员 305419896 的上次操作 \"会员存款\" 未完成, 未记入账目:\n"
                        "余额: 原为 12.5 元, 应写入 112.5 元, 卡上现为 50 元\n积分: 已由 130 恢复为 120\n"
                        "以上数值无法自动处理, 记录已保留, 请记下以上信息并联系管理员.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = issue();
        {
            // The program stops after the card write: no undo, no record of
            // the operation.
            QXKVU::CardEdit card(QStringLiteral("会员存款"));
            ASSERT_TRUE(card.add(QXKVU::MemberCard::Points, 10));
            ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 10000));
        }
        if (c.cardNow >= 0)
            edit(path, [&](MifareCard &card) { card.setBlock(50, MifareCard::valueBlock(c.cardNow, 50)); });
        program.dialogs.clear();
        readInWindow();
        EXPECT_EQ(value(path, 50), c.cardAfter);
        EXPECT_EQ(value(path, 48), 120);
        EXPECT_EQ(balanceRow(), QStringLiteral("12.5"));
        EXPECT_EQ(pending(), c.pendingAfter);
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_EQ(program.dialogs.records().first().text, c.note);
        EXPECT_EQ(program.dialogs.records().first().kind, Dialogs::Kind::Warning);
        QFile log(program.file(QStringLiteral("Log/Log20240506.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString(c.note).replace('\n', QStringLiteral(" / "))));
        log.close();
        QFile::remove(log.fileName());
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from PendingCardChange"));
    }
}

// Block by block, a settlement goes by what the card holds against the
// record (a value block by its value alone, whatever its address bytes), and
// for a record without the member's figures first by the member row, which
// must still hold what a value block held before.
TEST(PendingCardChangeBlock, WhatASettlementDoesWithABlock)
{
    using enum PendingCardChange::BlockAction;
    const auto value = [](qint32 v, quint8 address = 50) { return MifareCard::valueBlock(v, address); };
    const QByteArray name = QXKVU::textBlock(QStringLiteral("张三"));
    const QByteArray newName = QXKVU::textBlock(QStringLiteral("李四"));
    const QByteArray blank(16, '\0');
    const QByteArray issuer = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    struct Case
    {
        const char *what;
        QByteArray before, after, now;
        std::optional<qint32> books; // the member row's figure, for a record without the member's figures
        PendingCardChange::BlockAction action;
    };
    const Case cases[] = {
        {"the change never reached the card", value(1250), value(11250), value(1250), {}, EndRecord},
        {"the change reached the card", value(1250), value(11250), value(11250), {}, PutBack},
        {"a third figure", value(1250), value(11250), value(5000), {}, KeepCardChanged},
        {"the block holds no value any more", value(1250), value(11250), blank, {}, KeepCardChanged},
        {"the old value under other address bytes", value(1250), value(11250), value(1250, 0x30), {}, EndRecord},
        {"the new value under other address bytes", value(1250), value(11250), value(11250, 0x30), {}, PutBack},
        {"a change to the value the block held", value(1250), value(1250), value(1250), {}, EndRecord},
        {"row as the block held before", value(1250), value(11250), value(11250), 1250, PutBack},
        {"row at zero as the block held before", value(0), value(10), value(10), 0, PutBack},
        {"row moved", value(1250), value(11250), value(11250), 11250, KeepBooksMoved},
        {"row moved to zero", value(1250), value(11250), value(11250), 0, KeepBooksMoved},
        {"row moved, card changed since", value(1250), value(11250), value(5000), 11250, KeepBooksMoved},
        {"row moved, the change never reached the card", value(1250), value(11250), value(1250), 11250, EndRecord},
        {"text that never reached the card", name, newName, name, {}, EndRecord},
        {"text that reached the card", name, newName, newName, {}, PutBack},
        {"other text since", name, newName, QXKVU::textBlock(QStringLiteral("王五")), {}, KeepCardChanged},
        {"a row figure beside a text block", name, newName, newName, 1250, PutBack},
        {"a binding that reached a blank card", blank, issuer, issuer, {}, PutBack},
        {"a binding that never reached the card", blank, issuer, blank, {}, EndRecord},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PendingCardChange::blockAction(c.before, c.after, c.now, c.books), c.action);
    }
}

// A card cancel cut off after the wipe: the blank card would be taken by the
// issue dialog while the member row still holds the member. Read again, the
// card is the member's card again.
TEST_F(PendingCardChangeTest, AWipedCardWhoseCancelWasNotRecordedComesBack)
{
    auto content = sampleMember();
    content.balance = content.times = 0;
    const QString path = issue(content);
    const QByteArray before = dump(path).bytes();
    {
        QXKVU::CardEdit card(QStringLiteral("会员销卡"));
        ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
        for (int block : QXKVU::blankedBlocks())
            ASSERT_TRUE(card.keep(block));
        ASSERT_TRUE(card.blank());
    }
    EXPECT_EQ(dump(path).block(QXKVU::MemberCard::IssuerId), QByteArray(16, '\0')) << "blank as it lies";
    {
        WriteCard dialog;
        QTimer::singleShot(1500, &dialog, &QDialog::reject);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "the member's card is not taken for a new issue";
    }
    EXPECT_EQ(dump(path).bytes(), before);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(QXKVU::HexToDec(QXKVU::ReadUID()), number());
}

// The card leaves the reader right after the deposit reached it, before the
// edit could read it back or put it back: the window says it will be put
// right; laid down again and read, card and books agree, and the deposit
// made then is recorded once.
TEST_F(PendingCardChangeTest, CardTakenAwayBeforeTheUndoIsPutRightWhenLaidDownAgain)
{
    FlakyReaderScope flaky;
    const QString path = issue();
    program.setting("FormAutoClose", "MemberDeposit", "0");
    auto w = open<MemberDeposit>();
    flaky.reader->leaveAfter = 1;
    w->edt2->setText(QStringLiteral("100"));
    program.dialogs.answer(true);
    w->btn1->click();
    w->reject();
    EXPECT_EQ(value(path, 50), 11250) << "the deposit reached the card";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_TRUE(warnings().contains(PendingCardChange::settledAtNextRead())) << warnings().toStdString();

    lay(path);
    program.dialogs.clear();
    readInWindow();
    EXPECT_EQ(value(path, 50), 1250);
    EXPECT_EQ(balanceRow(), QStringLiteral("12.5"));
    EXPECT_TRUE(warnings().contains(QStringLiteral("余额: 已由 112.5 元 恢复为 12.5 元"))) << warnings().toStdString();
    EXPECT_EQ(pending(), 0);

    deposit(QStringLiteral("100"));
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
    EXPECT_EQ(value(path, 50), 11250);
    EXPECT_EQ(balanceRow(), QStringLiteral("112.5"));
    EXPECT_EQ(pending(), 0);
}

// A record that outlives its moment never undoes an operation recorded
// since: neither one kept for the administrator, nor one left open; any
// recorded operation on the card ends what was left open on it. A
// settlement whose end the database refuses leaves card and record as they
// were, and the card is not taken until a read settles it.
TEST_F(PendingCardChangeTest, ARecordNeverUndoesAnOperationRecordedSince)
{
    {
        SCOPED_TRACE("kept for the administrator");
        const QString path = issue();
        cutOffDeposit();
        // used since on a terminal of an older version: a third figure
        edit(path, [](MifareCard &card) { card.setBlock(50, MifareCard::valueBlock(5000, 50)); });
        readInWindow();
        EXPECT_TRUE(warnings().contains(QStringLiteral("卡上现为 50 元"))) << warnings().toStdString();
        EXPECT_EQ(pending(), 1);
        EXPECT_EQ(openRecords(), 0) << "kept, never to drive a card write again";
        // a recorded deposit brings the card to the figure the record meant
        deposit(QStringLiteral("62.5"));
        EXPECT_EQ(value(path, 50), 11250);
        EXPECT_EQ(balanceRow(), QStringLiteral("112.5"));
        program.dialogs.clear();
        readInWindow();
        EXPECT_EQ(value(path, 50), 11250) << warnings().toStdString();
        EXPECT_EQ(balanceRow(), QStringLiteral("112.5"));
        EXPECT_EQ(pending(), 1) << "still there for the administrator";
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from PendingCardChange"));
    }
    {
        SCOPED_TRACE("the settlement's end refused");
        const QString path = issue();
        cutOffDeposit();
        Db::exec(QStringLiteral("create trigger Busy before delete on PendingCardChange "
                                "begin select raise(abort, 'database is locked'); end"));
        program.dialogs.clear();
        {
            ReadCard dialog;
            QTimer::singleShot(1500, &dialog, &QDialog::reject);
            EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "the card is not taken";
        }
        Db::exec(QStringLiteral("drop trigger Busy"));
        EXPECT_EQ(value(path, 50), 11250) << "the change is on the card again, as its record says";
        EXPECT_EQ(value(path, 48), 130);
        EXPECT_TRUE(warnings().startsWith(QStringLiteral("对不起, 未能处理卡片上未完成的操作: ")))
            << warnings().toStdString();
        EXPECT_EQ(openRecords(), 2);
        readInWindow();
        EXPECT_EQ(value(path, 50), 1250) << "settled once the database takes it";
        EXPECT_EQ(value(path, 48), 120);
        EXPECT_EQ(openRecords(), 0);
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
    {
        SCOPED_TRACE("left open over a card that holds what it held before");
        const QString path = issue();
        cutOffDeposit();
        edit(path, [](MifareCard &card) {
            card.setBlock(50, MifareCard::valueBlock(1250, 50));
            card.setBlock(48, MifareCard::valueBlock(120, 48));
        });
        EXPECT_EQ(openRecords(), 2);
        // the next operation recorded on the card (here without a read that
        // settles it first) ends what was left
        {
            QXKVU::CardEdit card(QStringLiteral("会员存款"));
            ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 10000));
            Db::Transaction transaction;
            Db::exec(QStringLiteral("update CustomerInfo set Balance='112.5' where CardsName1=?"), {number()});
            card.recorded();
            transaction.commit();
        }
        EXPECT_EQ(openRecords(), 0);
        program.dialogs.clear();
        readInWindow();
        EXPECT_EQ(value(path, 50), 11250) << warnings().toStdString();
    }
}

// The books moved after the change was recorded (a deposit entered by hand
// afterwards, a terminal of an older version, a backup restored): the card
// is left as it is and the note says what was found. A record written
// before the member's figures were kept beside it compares the block with
// the member row.
TEST_F(PendingCardChangeTest, AMemberRowThatMovedSinceKeepsTheCardAsItIs)
{
    for (const bool olderRecord : {false, true}) {
        SCOPED_TRACE(olderRecord ? "record without the member's figures" : "record with them");
        const QString path = issue();
        cutOffDeposit();
        if (olderRecord)
            Db::exec(QStringLiteral("update PendingCardChange set MemberData=null"));
        Db::exec(QStringLiteral("update CustomerInfo set Balance='112.5',Points1='130'"));
        program.dialogs.clear();
        readInWindow();
        EXPECT_EQ(value(path, 50), 11250) << warnings().toStdString();
        EXPECT_EQ(value(path, 48), 130);
        EXPECT_EQ(openRecords(), 0);
        EXPECT_EQ(pending(), 2) << "kept for the administrator";
        EXPECT_TRUE(warnings().contains(olderRecord ? QStringLiteral("会员资料中现为 112.5 元, 卡片未作改动")
                                                    : QStringLiteral("会员资料在此后已有变动 (记录时: 余额 12.5 元, "
                                                                     "余次 5, 积分 120; 现在: 余额 112.5 元, 余次 5, "
                                                                     "积分 130), 卡片未作改动")))
            << warnings().toStdString();
        EXPECT_FALSE(warnings().contains(QStringLiteral("卡片与账目现已一致")));
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from PendingCardChange"));
    }
}

// Another card laid down while a settlement runs is neither read nor
// written: the card the record is for is settled when it comes back.
TEST_F(PendingCardChangeTest, ASettlementWritesOnlyTheCardItRead)
{
    const QString path = issue();
    cutOffDeposit();
    // another member's card, holding the same figures
    auto figures = sampleMember();
    figures.balance = 11250;
    figures.points = 130;
    const QString other = layIssued(QStringLiteral("other"), QByteArray::fromHex("87654321"));
    ASSERT_TRUE(QXKVU::writeMemberCard(figures).isEmpty());
    lay(path);
    {
        FlakyReaderScope flaky;
        flaky.reader->leaveAfter = 1; // right after the first block was put back
        flaky.reader->layInstead = other;
        program.dialogs.clear();
        ReadCard dialog;
        QTimer::singleShot(1500, &dialog, &QDialog::reject);
        dialog.exec();
    }
    EXPECT_EQ(value(other, 50), 11250) << "the other card is not touched";
    EXPECT_EQ(value(other, 48), 130);
    lay(path);
    readInWindow();
    EXPECT_EQ(value(path, 50), 1250);
    EXPECT_EQ(value(path, 48), 120);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(balanceRow(), QStringLiteral("12.5"));
}

// While another program holds the database past the busy time-out, a card
// dialog looks at the record briefly at each poll: it says the database is
// busy, takes no card whose record it cannot read, and Cancel answers at once.
TEST_F(PendingCardChangeTest, ACardDialogStaysQuickWhileTheDatabaseIsHeld)
{
    issue();
    DatabaseLock lock(DatabaseLock::All);
    ASSERT_TRUE(lock.held());
    Db::setBusyTimeout(Db::BusyTimeoutMs);
    program.dialogs.clear();
    ReadCard dialog;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(1000, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "no card is taken while its record cannot be read";
    EXPECT_LT(clock.elapsed(), Db::BusyTimeoutMs) << "no look waits out the busy time-out";
    EXPECT_EQ(warnings(), QStringLiteral("对不起, 未能查询卡片是否有未完成的操作: 另一程序正在使用数据库, 请稍后再试.\n"
                                         "此卡暂不能使用, 请稍后重新读卡."))
        << "said once";
    lock.release();
    EXPECT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
    ReadCard again;
    QTimer::singleShot(3000, &again, &QDialog::reject);
    EXPECT_EQ(again.exec(), QDialog::Accepted);
}

// The operation's own transaction finds the record of its change ended: the
// card was put back at another terminal meanwhile (one block of the change is
// enough) and may have been used there since. The operation records nothing
// and its edit leaves the card as it is.
TEST_F(PendingCardChangeTest, AChangePutBackAtAnotherTerminalIsNeitherRecordedNorTakenBackAgain)
{
    for (const bool wholly : {true, false}) {
        SCOPED_TRACE(wholly ? "put back and used since" : "one block put back");
        const QString path = issue();
        QXKVU::CardEdit card(QStringLiteral("会员存款"));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Points, 10));
        ASSERT_TRUE(card.add(QXKVU::MemberCard::Balance, 10000));
        if (wholly) {
            // put back to 12.5, then a sale of 2.5 recorded there
            edit(path, [](MifareCard &c) {
                c.setBlock(50, MifareCard::valueBlock(1000, 50));
                c.setBlock(48, MifareCard::valueBlock(120, 48));
            });
            Db::exec(QStringLiteral("delete from PendingCardChange"));
            Db::exec(QStringLiteral("update CustomerInfo set Balance='10'"));
        } else {
            edit(path, [](MifareCard &c) { c.setBlock(50, MifareCard::valueBlock(1250, 50)); });
            Db::exec(QStringLiteral("delete from PendingCardChange where BlockNO=50"));
        }
        const QString books = balanceRow();
        {
            Db::Transaction transaction;
            Db::exec(QStringLiteral("update CustomerInfo set Balance='112.5',Points1='130'"));
            EXPECT_THROW(card.recorded(), Db::Error);
        }
        EXPECT_EQ(balanceRow(), books);
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(value(path, 50), wholly ? 1000 : 1250) << "not taken back again";
        EXPECT_EQ(value(path, 48), wholly ? 120 : 130) << "what is left open is for the next read";
        EXPECT_EQ(openRecords(), wholly ? 0 : 1);
        EXPECT_EQ(card.undoneNote(number(), QStringLiteral("存款"), QStringLiteral("x")),
                  QStringLiteral("对不起, 此卡已在另一终端恢复原状, 本次存款未记录!\n会员编号: 305419896\n"
                                 "卡片现为本次存款之前的数值.\n请重新读卡后再存款."));
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from PendingCardChange"));
    }
}

// Two terminals on one card: the deposit has written the card and its
// transaction waits for another program; the card is read at a second
// terminal (a child process on the same database and card folder) within
// that wait. The card is put back there only under the database's lock: when
// that terminal gets it first, the deposit finds its record ended and records
// nothing, its input kept for another try; while the other program holds
// the database the card is not touched there, and the deposit recorded
// after leaves nothing to put back.
TEST_F(PendingCardChangeTest, ACardReadAtAnotherTerminalWhileTheDepositWaitsIsRecordedOrPutBackNeverBoth)
{
    program.setting("FormAutoClose", "MemberDeposit", "0");
    for (const bool putBackFirst : {true, false}) {
        SCOPED_TRACE(putBackFirst ? "the other terminal gets the database first" : "the deposit gets it first");
        const QString path = issue();
        auto w = open<MemberDeposit>();
        w->edt2->setText(QStringLiteral("100"));
        program.dialogs.clear();
        program.dialogs.answer(true);
        qint32 cardInTheWait = 0;
        const SecondTerminal::Read second = SecondTerminal::readInTheWait(
            program.path(), putBackFirst, [&] { w->btn1->click(); }, [&] { cardInTheWait = value(path, 50); });
        EXPECT_EQ(cardInTheWait, 11250) << "the card was written before the wait";
        ASSERT_TRUE(second.ran);
        if (putBackFirst) {
            EXPECT_TRUE(second.taken);
            EXPECT_TRUE(second.boxes.join('\n').contains(QStringLiteral("余额: 已由 112.5 元 恢复为 12.5 元")))
                << second.boxes.join('|').toStdString();
            EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
            EXPECT_EQ(value(path, 50), 1250);
            EXPECT_EQ(balanceRow(), QStringLiteral("12.5"));
            EXPECT_EQ(warnings(), QStringLiteral("对不起, 此卡已在另一终端恢复原状, 本次操作未记录!\n会员编号: 305419896\n"
                                                 "卡片现为本次操作之前的数值.\n请重新读卡后再操作."));
            EXPECT_EQ(w->edtTID->text(), number()) << "member and input stay for another try";
            EXPECT_EQ(w->edt2->text(), QStringLiteral("100"));
        } else {
            EXPECT_FALSE(second.taken);
            EXPECT_EQ(second.boxes, QStringList{QStringLiteral("对不起, 未能处理卡片上未完成的操作: 另一程序正在使用数据库, "
                                                               "请稍后再试.\n此卡暂不能使用, 请稍后重新读卡.")});
            EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
            EXPECT_EQ(value(path, 50), 11250);
            EXPECT_EQ(balanceRow(), QStringLiteral("112.5"));
            const SecondTerminal::Read again = SecondTerminal::read(program.path());
            EXPECT_TRUE(again.taken);
            EXPECT_TRUE(again.boxes.isEmpty()) << "nothing to put back: " << again.boxes.join('|').toStdString();
            EXPECT_EQ(value(path, 50), 11250);
        }
        EXPECT_EQ(pending(), 0);
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from Deposit"));
    }
}

TEST(SecondTerminalChild, ReadsTheCard)
{
    SecondTerminal::child();
}

// The program killed between the card write and the commit: a child process
// (this test executable) makes the deposit and is ended at that moment. The
// next start reads the card: card and books agree, nothing twice.
TEST_F(PendingCardChangeTest, ProgramKilledBetweenTheCardWriteAndTheCommit)
{
    const QString path = issue();
    Db::close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildFolder), program.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KilledDepositChild.DepositUntilTheCommit")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended at the commit";

    ASSERT_TRUE(Db::open(program.file(QStringLiteral("DataBase/SoftBase.db"))));
    EXPECT_EQ(value(path, 50), 11250) << "the card took the deposit";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0) << "the books did not";
    EXPECT_EQ(pending(), 1);

    lay(path);
    readInWindow();
    EXPECT_EQ(value(path, 50), 1250);
    EXPECT_EQ(balanceRow(), QStringLiteral("12.5"));
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(warnings().contains(QStringLiteral("会员 305419896 的上次操作 \"会员存款\" 未完成")))
        << warnings().toStdString();

    deposit(QStringLiteral("100"));
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
    EXPECT_EQ(value(path, 50), 11250);
    EXPECT_EQ(balanceRow(), QStringLiteral("112.5"));
}

// The child of the test above; skipped in any other run.
TEST(KilledDepositChild, DepositUntilTheCommit)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ProgramKilledBetweenTheCardWriteAndTheCommit";
    ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(SecondTerminal::start(folder, dialogs));
    PendingCardChange::setBeforeCommit([] { std::raise(SIGKILL); });

    MemberDeposit w;
    w.show();
    for (int waited = 0; w.edtTID->text().isEmpty() && waited < 4000; waited += 20)
        QTest::qWait(20);
    ASSERT_FALSE(w.edtTID->text().isEmpty());
    w.edt2->setText(QStringLiteral("100"));
    dialogs.answer(true);
    w.btn1->click();
    ADD_FAILURE() << "the deposit went past the commit: " << dialogs.texts().join('|').toStdString();
}

} // namespace
