#pragma once
// CardTest: a program folder with the simulated card reader open, and cards made and changed in their dump files.

#include "TestProgram.h"

#include "cards/CardEdit.h"
#include "cards/MifareCard.h"
#include "cards/PendingCardChange.h"
#include "cards/QXKVU.h"
#include "cards/SimulatedReader.h"
#include "foundation/Database.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"

#include <functional>

// A program folder with the simulated reader open on its card folder, and
// cards made, changed and laid down straight through their dump files.
class CardTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::SDID = ProgramFolder::issuerId();
        Session::CardUID = 4;
        folder = SimulatedReader::cardFolder();
        ASSERT_TRUE(QXKVU::OpenDvr());
        SimulatedReader::resetBeeps();
    }
    void TearDown() override { QXKVU::CloseDvr(); }

    QString make(const QString &name, const QByteArray &serial = QByteArray::fromHex("12345678"))
    {
        const QString path = SimulatedReader::cardFile(folder, name);
        EXPECT_TRUE(MifareCard::blank(serial).save(path));
        return path;
    }
    void lay(const QString &path) { ASSERT_TRUE(SimulatedReader::layDown(folder, path)); }
    // A blank card on the reader.
    QString layBlank(const QString &name = QStringLiteral("card"),
                     const QByteArray &serial = QByteArray::fromHex("12345678"))
    {
        const QString path = make(name, serial);
        lay(path);
        return path;
    }
    // A member card of this installation, in use, on the reader.
    QString layIssued(const QString &name = QStringLiteral("card"),
                      const QByteArray &serial = QByteArray::fromHex("12345678"))
    {
        const QString path = layBlank(name, serial);
        EXPECT_FALSE(bind().isEmpty());
        return path;
    }
    // Binds the card on the reader as a finished issue leaves it: marked, and
    // the record of its binding ended. What WriteDogID gives.
    static QString bind()
    {
        QXKVU::Binding binding;
        const QString marked = QXKVU::WriteDogID(binding);
        PendingCardChange::endCard(binding.serial);
        return marked;
    }
    static MifareCard dump(const QString &path)
    {
        auto card = MifareCard::load(path);
        EXPECT_TRUE(card.has_value()) << path.toStdString();
        return card.value_or(MifareCard::blank(QByteArray(4, '\0')));
    }
    // Changes the card file as another program would.
    static void edit(const QString &path, const std::function<void(MifareCard &)> &change)
    {
        MifareCard card = dump(path);
        change(card);
        ASSERT_TRUE(card.save(path));
    }
    static QXKVU::MemberCardContent sampleMember()
    {
        QXKVU::MemberCardContent m;
        m.activeDate = QStringLiteral("2024/03/01");
        m.validDate = QStringLiteral("2026/02/28");
        m.password = QStringLiteral("4321");
        m.name = QStringLiteral("张三");
        m.sex = QStringLiteral("男");
        m.cardType = QStringLiteral("储值/折扣/计次卡");
        m.level = QStringLiteral("金卡");
        m.points = 120;
        m.times = 5;
        m.balance = *QXKVU::cents(12.5);
        return m;
    }
    static QByteArray foreignKey() { return QByteArray::fromHex("A0A1A2A3A4A5"); }
    // Card changes recorded and not yet ended by their operation.
    static int pendingChanges()
    {
        return Db::scalar(QStringLiteral("select count(*) from PendingCardChange")).toInt();
    }

    QString folder;
};
