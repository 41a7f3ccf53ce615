/*
 * Runs the cardsim program as a child process on the fixture's card folder and checks what it
 * leaves there and what it prints. The commands covered are making card files, laying a card on
 * the simulated reader and taking it off, listing cards and showing them. Each test goes through
 * the cardsim helper, while QXKVU calls made in-process read and write the same files. The program
 * and the card library are therefore checked against each other. Bad files and bad arguments must
 * exit with status 1 and a message on stderr.
 */
#include "CardFixture.h"
#include "foundation/Session.h"

#include <QFile>
#include <QProcess>
#include <QSet>

namespace {

struct Result
{
    int status = -1;
    QString out, err;
};

class Cardsim : public CardTest
{
protected:
    // Prepends --folder and the fixture's folder to every call, so the program only sees this
    // test's cards. It waits up to 20 seconds and records a non-fatal failure if the run hangs or
    // does not exit normally.
    Result cardsim(QStringList args)
    {
        QProcess p;
        p.start(QStringLiteral(ICSYSTEM_PROGRAM_DIR "/cardsim"), QStringList{QStringLiteral("--folder"), folder} + args);
        EXPECT_TRUE(p.waitForFinished(20000)) << p.errorString().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        // Output is read only after the process ends and is decoded as UTF-8, which the Chinese
        // labels checked below need.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(Cardsim, MakesLaysDownAndShowsTheMemberWrittenByTheProgram)
{
    // An explicit --uid fixes the serial: the member number shown later, 168496141, is the first
    // four serial bytes 0A0B0C0D read as one big-endian number (0x0A0B0C0D).
    ASSERT_EQ(cardsim({QStringLiteral("new"), QStringLiteral("--uid"), QStringLiteral("0A0B0C0D"), QStringLiteral("alice")}).status, 0);
    ASSERT_EQ(cardsim({QStringLiteral("new"), QStringLiteral("bob")}).status, 0);
    // A new card file must equal, byte for byte, the blank card for its serial.
    EXPECT_EQ(dump(SimulatedReader::cardFile(folder, QStringLiteral("alice"))).bytes(),
              MifareCard::blank(QByteArray::fromHex("0A0B0C0D")).bytes());
    // Without --uid the program chooses a four-byte serial.
    EXPECT_EQ(dump(SimulatedReader::cardFile(folder, QStringLiteral("bob"))).serial().size(), 4);
    EXPECT_NE(cardsim({QStringLiteral("new"), QStringLiteral("alice")}).status, 0) << "never over a card";

    // put lays the file on the simulated reader, so the in-process library can mark it in use and
    // write a member onto it before cardsim reads it back.
    ASSERT_EQ(cardsim({QStringLiteral("put"), QStringLiteral("alice")}).status, 0);
    ASSERT_EQ(QXKVU::WriteDogID(), QStringLiteral("0A0B0C0D"));
    QXKVU::writeMemberCard(sampleMember());

    const Result shown = cardsim({QStringLiteral("show"), QStringLiteral("alice")});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    // Each expected line is a fixed-width label followed by a value; for the password only the
    // fact that one is set is printed.
    for (const QString &line :
         {QStringLiteral("member no.  168496141"), QStringLiteral("issuer id   ") + Session::SDID,
          QStringLiteral("in use      True"), QStringLiteral("activated   2024/03/01"),
          QStringLiteral("valid until 2026/02/28"), QStringLiteral("password    set"),
          QStringLiteral("name        张三"), QStringLiteral("sex         男"),
          QStringLiteral("card type   储值/折扣/计次卡"),
          QStringLiteral("level       金卡"), QStringLiteral("points      120"), QStringLiteral("times       5"),
          QStringLiteral("balance     12.5 yuan")})
        EXPECT_TRUE(shown.out.contains(line)) << line.toStdString() << "\n" << shown.out.toStdString();

    const Result listed = cardsim({QStringLiteral("list")});
    // The card on the reader is starred and listed with its serial; other cards carry no star.
    EXPECT_TRUE(listed.out.contains(QStringLiteral("* alice  0A0B0C0D"))) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("  bob  "))) << listed.out.toStdString();

    // take removes the card from the reader: ReadUID then finds nothing, and no line of the list
    // carries the star.
    ASSERT_EQ(cardsim({QStringLiteral("take")}).status, 0);
    EXPECT_EQ(QXKVU::ReadUID(), QString());
    EXPECT_FALSE(cardsim({QStringLiteral("list")}).out.contains(QLatin1Char('*')));
}

TEST_F(Cardsim, ShowsAStaffLoginCardsUser)
{
    // The staff card is written in-process; show must name its user and never print its password.
    lay(make(QStringLiteral("staff")));
    ASSERT_EQ(QXKVU::writeStaffCard(QStringLiteral("admin"), QStringLiteral("secret")), QXKVU::StaffCardWrite::Written);
    const Result shown = cardsim({QStringLiteral("show"), QStringLiteral("staff")});
    EXPECT_TRUE(shown.out.contains(QStringLiteral("staff login card"))) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("user        admin")));
    EXPECT_FALSE(shown.out.contains(QStringLiteral("secret")));
}

TEST_F(Cardsim, RefusesASerialAnotherCardHas)
{
    ASSERT_EQ(cardsim({QStringLiteral("new"), QStringLiteral("--uid"), QStringLiteral("0A0B0C0D"), QStringLiteral("alice")}).status, 0);
    // The same serial in lower case is still refused, so serials are compared without regard to
    // case; the error names the card that holds it.
    const Result twin =
        cardsim({QStringLiteral("new"), QStringLiteral("--uid"), QStringLiteral("0a0b0c0d"), QStringLiteral("twin")});
    EXPECT_EQ(twin.status, 1);
    EXPECT_TRUE(twin.err.contains(QStringLiteral("alice"))) << twin.err.toStdString();
    EXPECT_FALSE(QFile::exists(SimulatedReader::cardFile(folder, QStringLiteral("twin"))));

    // Random serials never repeat one of the folder's.
    for (const char *name : {"b1", "b2", "b3"})
        ASSERT_EQ(cardsim({QStringLiteral("new"), QLatin1String(name)}).status, 0);
    // Three random serials plus alice's fixed one must make four distinct values.
    QSet<QByteArray> serials;
    for (const char *name : {"alice", "b1", "b2", "b3"})
        serials.insert(dump(SimulatedReader::cardFile(folder, QLatin1String(name))).serial());
    EXPECT_EQ(serials.size(), 4);
}

TEST_F(Cardsim, BadCardFilesAndArgumentsGiveAnErrorAndStatusOne)
{
    // One file is 512 bytes, a wrong size; the other is 1024 bytes of one repeated byte, which
    // must fail with the garbled message rather than a size message.
    QFile shortFile(folder + QStringLiteral("/short.mfd"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(512, '\x11'));
    shortFile.close();
    QFile garbled(folder + QStringLiteral("/garbled.mfd"));
    ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
    garbled.write(QByteArray(1024, '\x11'));
    garbled.close();

    struct Case
    {
        QStringList args;
        const char *message;
    };
    // A serial of odd length and one with a non-hex digit both get the message about allowed
    // lengths; an unknown command and no arguments both get usage.
    const Case cases[] = {
        {{QStringLiteral("show"), QStringLiteral("nobody")}, "no card file"},
        {{QStringLiteral("put"), QStringLiteral("nobody")}, "no card file"},
        {{QStringLiteral("show"), QStringLiteral("short")}, "512 bytes"},
        {{QStringLiteral("put"), QStringLiteral("short")}, "512 bytes"},
        {{QStringLiteral("show"), QStringLiteral("garbled")}, "garbled"},
        {{QStringLiteral("new"), QStringLiteral("--uid"), QStringLiteral("123"), QStringLiteral("x")}, "4 or 7 bytes"},
        {{QStringLiteral("new"), QStringLiteral("--uid"), QStringLiteral("0A0B0C0G"), QStringLiteral("x")}, "4 or 7 bytes"},
        {{QStringLiteral("fly")}, "usage"},
        {{}, "usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = cardsim(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    // No refused put may leave a card on the reader, and the refused new makes no x.mfd file.
    EXPECT_TRUE(SimulatedReader::cardOnReader(folder).isEmpty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x.mfd")));
}

} // namespace
