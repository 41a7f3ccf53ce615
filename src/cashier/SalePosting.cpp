#include "SalePosting.h"

#include "cards/QXKVU.h"
#include "cards/SetCardInfo.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"

#include <cmath>
#include <limits>
#include <optional>

namespace SalePosting {

namespace {

qint64 wholePoints(const QString &text)
{
    return static_cast<qint64>(std::floor(Decimal::value(text)));
}

// The member's new balance and points as the card holds them after the
// write; none for a walk-in sale or when the card was not touched.
struct Stored
{
    QString balance, points;
};

// Gives the lines sold: the cart as the transaction found it; and the
// sale's serial, free from `moment` on. The sale is stamped with `moment`
// itself, which the shift hand-over counts by.
QList<QVariantMap> record(const Sale &sale, const QDateTime &moment, QString &serial,
                          const std::optional<Stored> &stored, QXKVU::CardEdit *card = nullptr)
{
    const bool member = !sale.memberNo.isEmpty();
    const QString today = Clock::todayText();
    Db::Transaction transaction;
    const QString sn = Db::freeSerial(QStringLiteral("ConsumerRecord"), QStringLiteral("SerialNO"),
                                      QStringLiteral("CP"), Clock::SerialFormat, moment);
    const QList<QVariantMap> lines = ReceiptPrinting::CartLines();
    if (stored)
        Db::exec(QStringLiteral("update CustomerInfo set Balance=?,Points1=? where CardsName1=?"),
                 {stored->balance, stored->points, sale.memberNo});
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
    if (card)
        card->recorded();
    transaction.commit();
    serial = sn.mid(2);
    return lines;
}

const QString kWhat = QStringLiteral("结算");

// Adds the points and takes the tender off the card, each step checked; on
// a failure the card is put back and the failure said. Gives the values the
// card holds after the write.
std::optional<Stored> writeCard(QWidget *parent, QXKVU::CardEdit &card, const QString &member, qint32 cents,
                                qint32 points)
{
    using namespace QXKVU;
    const bool written = card.add(MemberCard::Points, points) && card.add(MemberCard::Balance, -cents);
    Beep();
    if (written)
        return Stored{CentsText(*card.value(MemberCard::Balance)), QString::number(*card.value(MemberCard::Points))};
    card.undo();
    const QString note = card.failedNote(member, kWhat);
    Dialogs::warning(parent, note.isEmpty() ? QStringLiteral("对不起, 写卡失败, 本次结算未记录, 请重新读卡后再试!") : note);
    return std::nullopt;
}

// Whether the cart's lines sum exactly within the range of amounts: a line
// beyond it would be recorded beside a total that leaves it out (a total box
// may also be typed over). A cart that cannot be read now is read again by
// the sale's own transaction, which says why it fails.
bool cartSumsExactly()
{
    Decimal::Sum total;
    try {
        for (const QVariantMap &line : ReceiptPrinting::CartLines())
            total += line.value(QStringLiteral("SAM")).toDouble();
    } catch (const Db::Error &) {
        return true;
    }
    return !total.overflowed() && Decimal::withinAmountRange(total.value());
}

} // namespace

Result Post(QWidget *parent, const Sale &sale, QString &serial, QList<QVariantMap> &sold)
{
    if (!cartSumsExactly()) {
        Dialogs::note(parent, Decimal::beyondAmountRange());
        return Result::BeyondRange;
    }
    const QDateTime moment = Clock::now();
    if (sale.memberNo.isEmpty()) {
        try {
            sold = record(sale, moment, serial, std::nullopt);
        } catch (const Db::Error &e) {
            Dialogs::warning(parent, e.saveFailure(sale.walkInFailure));
            return Result::DatabaseFailed;
        }
        return Result::Posted;
    }

    const auto cents = QXKVU::Cents(Decimal::value(sale.memberCard));
    const qint64 points = wholePoints(sale.points);
    if (!cents || *cents < 0 || points < 0 || points > std::numeric_limits<qint32>::max()) {
        Dialogs::note(parent, QStringLiteral("对不起, 金额超出会员卡可记录的范围!"));
        return Result::CardFailed;
    }

    SetCardInfo dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return Result::Cancelled;
    // A sale paid wholly in cash or by bank card that earns no points leaves
    // the card, and the member's balance and points, as they are.
    const bool cardUsed = *cents > 0 || points > 0;
    QXKVU::CardEdit card(QStringLiteral("收银结算"));
    std::optional<Stored> stored;
    if (cardUsed) {
        if (SetCardInfo::Set_ICUID != sale.memberNo) {
            QXKVU::Beep();
            Dialogs::information(parent, QStringLiteral("对不起, 结算失败, 读取会员编号不符, 请检查后重新读卡！"),
                                 QStringLiteral("警告"));
            return Result::Mismatch;
        }
        stored = writeCard(parent, card, sale.memberNo, *cents, qint32(points));
        if (!stored)
            return Result::CardFailed;
    }
    try {
        sold = record(sale, moment, serial, stored, &card);
    } catch (const Db::Error &e) {
        // Nothing was recorded and the cart is whole. A card that cannot be
        // put back now is put back at its next read, which the next try
        // starts with.
        Dialogs::warning(parent, card.undo()
                                     ? card.undoneNote(sale.memberNo, kWhat, e.reason())
                                     : card.notPutBackNote(sale.memberNo, kWhat, e.reason(),
                                                           QStringLiteral("会员卡支付: %1 元, 本次积分: %2")
                                                               .arg(sale.memberCard, sale.points)));
        return Result::Refused;
    }
    return Result::Posted;
}

} // namespace SalePosting
