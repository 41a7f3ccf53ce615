#include "SalePosting.h"

#include "cards/CardEdit.h"
#include "cards/MemberRow.h"
#include "cards/QXKVU.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>

namespace SalePosting {

namespace {

qint64 wholePoints(const QString &text)
{
    return static_cast<qint64>(std::floor(Decimal::value(text)));
}

// Records the sale, its lines and the emptying of the cart, inside the
// caller's transaction. Gives the lines sold: the cart as the transaction
// found it; and the sale's serial, free from `moment` on. The sale is stamped
// with `moment` itself, which the shift hand-over counts by.
QList<QVariantMap> record(const Sale &sale, const QDateTime &moment, QString &serial)
{
    const bool member = !sale.memberNo.isEmpty();
    const QString today = Clock::todayText();
    const QString sn = Db::freeSerial({{QStringLiteral("ConsumerRecord"), QStringLiteral("SerialNO")}},
                                      QStringLiteral("CP"), Clock::SerialFormat, moment);
    const QList<QVariantMap> lines = ReceiptPrinting::cartLines();
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                            "PaidMoney,Points,CashPay,MCardPay,CreditCardPay,Cashier,QueryDate,AddDatetime) "
                            "values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {sn, member ? sale.memberNo : QStringLiteral("-"),
              member ? sale.memberName : QStringLiteral("非会员制"), sale.total, sale.favourable, sale.paid,
              member ? sale.points : QStringLiteral("0"), sale.cash, sale.memberCard, sale.bankCard,
              Session::LoginUser, today, moment.toString(Clock::SerialFormat)});
    Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,Barcode,MeasurementUnit,Qs,"
                            "UnitPrice,QueryDate) select ?,ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice,? "
                            "from ConsumerTempTable order by rowid"),
             {sn, today});
    // The sold cart goes with its sale: either both are written or neither.
    Db::exec(QStringLiteral("delete from ConsumerTempTable"));
    serial = sn.mid(2);
    return lines;
}

// Whether the cart's lines sum exactly within the range of amounts: a line
// beyond it would be recorded beside a total that leaves it out (a total box
// may also be typed over). A cart that cannot be read now is read again by
// the sale's own transaction, which says why it fails.
bool cartSumsExactly()
{
    QList<double> amounts;
    try {
        for (const QVariantMap &line : ReceiptPrinting::cartLines())
            amounts << line.value(QStringLiteral("SAM")).toDouble();
    } catch (const Db::Error &) {
        return true;
    }
    return cartTotal(amounts).has_value();
}

} // namespace

std::optional<double> cartTotal(const QList<double> &amounts)
{
    Decimal::Sum total;
    for (double amount : amounts)
        total += amount;
    if (total.overflowed() || !Decimal::withinAmountRange(total.value()))
        return std::nullopt;
    return total.value();
}

Result check(const Sale &sale, OperatorNote &note)
{
    if (!cartSumsExactly()) {
        note = {OperatorNote::Kind::SelfClosing, Decimal::beyondAmountRange(), QString()};
        return Result::BeyondRange;
    }
    if (sale.memberNo.isEmpty())
        return Result::Posted;
    const auto cents = QXKVU::cents(Decimal::value(sale.memberCard));
    const qint64 points = wholePoints(sale.points);
    if (!cents || *cents < 0 || points < 0 || points > std::numeric_limits<qint32>::max()) {
        note = {OperatorNote::Kind::SelfClosing, QStringLiteral("对不起, 金额超出会员卡可记录的范围!"), QString()};
        return Result::CardFailed;
    }
    return Result::Posted;
}

Result postWalkIn(const Sale &sale, const QDateTime &moment, QString &serial, QList<QVariantMap> &sold,
                  OperatorNote &note)
{
    try {
        Db::Transaction transaction;
        QString sn;
        const QList<QVariantMap> lines = record(sale, moment, sn);
        transaction.commit();
        serial = sn;
        sold = lines;
    } catch (const Db::Error &e) {
        note = {OperatorNote::Kind::Warning, e.saveFailure(sale.walkInFailure), QString()};
        return Result::DatabaseFailed;
    }
    return Result::Posted;
}

bool changesCard(const Sale &sale)
{
    const auto cents = QXKVU::cents(Decimal::value(sale.memberCard));
    return (cents && *cents > 0) || wholePoints(sale.points) > 0;
}

MemberRow::Change memberChange(const Sale &sale, const QDateTime &moment, QString &serial, QList<QVariantMap> &sold)
{
    // Within range: check() refused any other sale.
    const qint32 cents = QXKVU::cents(Decimal::value(sale.memberCard)).value_or(0);
    const qint32 points = qint32(wholePoints(sale.points));
    MemberRow::Change change;
    change.member = sale.memberNo;
    change.what = QStringLiteral("结算");
    if (changesCard(sale)) {
        // Points added, the tender taken off, each step checked.
        change.writeCard = [cents, points](QXKVU::CardEdit &edit) {
            return edit.add(QXKVU::MemberCard::Points, points) && edit.add(QXKVU::MemberCard::Balance, -cents);
        };
    }
    change.statements = [sale, moment, &serial, &sold] { sold = record(sale, moment, serial); };
    change.writeFailed = QStringLiteral("对不起, 写卡失败, 本次结算未记录, 请重新读卡后再试!");
    change.figures = QStringLiteral("会员卡支付: %1 元, 本次积分: %2").arg(sale.memberCard, sale.points);
    return change;
}

QString recordCountedUse(const CountedUse &use, const QDateTime &moment)
{
    const QString serial = Db::freeSerial({{QStringLiteral("ConsumerTimeRecord"), QStringLiteral("SerialNO")}},
                                          QStringLiteral("TCP"), Clock::SerialFormat, moment);
    Db::exec(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,MemberName,CardType,CTimes,"
                            "Operator1,QueryDate,AddDateTime) values(?,?,?,?,?,?,?,?)"),
             {serial, use.member, use.name, use.cardType, use.times, Session::LoginUser, Clock::todayText(),
              moment.toString(Clock::SerialFormat)});
    return serial;
}

} // namespace SalePosting
