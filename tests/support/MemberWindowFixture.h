#pragma once
// MemberWindowTest: member card windows driven for real on issued member cards, receipts kept.

#include "CardFixture.h"
#include "ReceiptSink.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "shared/MemberCardWindow.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTest>

#include <memory>

// Member card windows driven for real: issued member cards laid on the
// simulated reader, their CustomerInfo rows, the receipts kept by a sink.
class MemberWindowTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Session::IsICCard = true;
        Session::LoginUser = QStringLiteral("admin");
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    }
    void TearDown() override
    {
        Session::IsICCard = false;
        CardTest::TearDown();
    }

    // An issued member card on the reader with `content`, and its member row.
    // Gives the card's dump file.
    QString issue(const QString &name, const QByteArray &serial, const QXKVU::MemberCardContent &content,
                  const QString &mobile = QStringLiteral("13800000000"))
    {
        const QString path = layIssued(name, serial);
        EXPECT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CardsType1,Levels,CName1,sex1,TEL1,Description1,"
                                "Balance,Budget1,Points1) values(?,?,?,?,?,?,?,?,?,?)"),
                 {QXKVU::memberNumber(serial), content.cardType, content.level, content.name, content.sex, mobile,
                  QStringLiteral("老顾客"), QXKVU::centsText(content.balance), content.times,
                  QString::number(content.points)});
        return path;
    }
    QString issue(const QXKVU::MemberCardContent &content = sampleMember())
    {
        return issue(QStringLiteral("member"), QByteArray::fromHex("12345678"), content);
    }
    static QString number() { return QStringLiteral("305419896"); } // serial 12 34 56 78

    // The window shown, its automatic read done (the card on the reader).
    template <class W> std::unique_ptr<W> open()
    {
        auto window = std::make_unique<W>();
        window->show();
        EXPECT_TRUE(waitUntil([&] { return !window->edtTID->text().isEmpty(); })) << "automatic read";
        return window;
    }
    static qint32 value(const QString &path, int block)
    {
        return MifareCard::valueOf(dump(path).block(block)).value_or(-999999);
    }
    static QVariantMap member(const QString &number)
    {
        return Db::row(QStringLiteral("select * from CustomerInfo where CardsName1=?"), {number}).value_or(QVariantMap());
    }
    static int count(const QString &table)
    {
        return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // Sector 12 of the card no longer opens with the reader's key.
    static void lockValues(const QString &path)
    {
        edit(path, [](MifareCard &card) { card.setKeys(12, foreignKey(), foreignKey()); });
    }

    ReceiptSink receipts;
};
