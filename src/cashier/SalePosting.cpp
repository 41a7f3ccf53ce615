#include "SalePosting.h"

#include "cards/QXKVU.h"
#include "cards/SetCardInfo.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/Session.h"

#include <cmath>

namespace SalePosting {

namespace {

qint64 wholePoints(const QString &text)
{
    return static_cast<qint64>(std::floor(Decimal::value(text)));
}

QString newPoints(const Sale &sale)
{
    return QString::number(wholePoints(sale.cardPoints) + wholePoints(sale.points));
}

void record(const Sale &sale, const QString &serial)
{
    const bool member = !sale.memberNo.isEmpty();
    const QString sn = QStringLiteral("CP") + serial;
    const QString today = Clock::todayText();
    Db::Transaction transaction;
    if (member)
        Db::exec(QStringLiteral("update CustomerInfo set Balance=?,Points1=? where CardsName1=?"),
                 {newBalance(sale), newPoints(sale), sale.memberNo});
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                            "PaidMoney,Points,CashPay,MCardPay,CreditCardPay,Cashier,QueryDate,AddDatetime) "
                            "values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {sn, member ? sale.memberNo : QStringLiteral("-"),
              member ? sale.memberName : QStringLiteral("非会员制"), sale.total, sale.favourable, sale.paid,
              member ? sale.points : QStringLiteral("0"), sale.cash, sale.memberCard, sale.bankCard,
              Session::LoginUser, today, serial});
    Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,Barcode,MeasurementUnit,Qs,"
                            "UnitPrice,QueryDate) select ?,ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice,? "
                            "from ConsumerTempTable order by rowid"),
             {sn, today});
    transaction.commit();
}

// Takes the tender off the card and adds the points; false (with the card
// as it was, as far as the reader allows) when a step failed.
bool writeCard(QWidget *parent, qint32 cents, qint32 points)
{
    using namespace QXKVU;
    const auto failed = [parent] {
        Dialogs::plain(parent, QStringLiteral("对不起, 写卡失败, 本次结算未记录, 请重新读卡后再试!"));
        return false;
    };
    if (!Authenticate(SectorOf(MemberCard::Points)))
        return failed();
    if (points > 0 && !Increment(MemberCard::Points, points))
        return failed();
    if (cents > 0 && !Decrement(MemberCard::Balance, cents)) {
        if (points > 0)
            Decrement(MemberCard::Points, points);
        return failed();
    }
    return true;
}

} // namespace

QString newSerial()
{
    return Clock::serial();
}

QString newBalance(const Sale &sale)
{
    return Decimal::text(Decimal::exact(Decimal::value(sale.cardBalance) - Decimal::value(sale.memberCard)));
}

Result Post(QWidget *parent, const Sale &sale, const QString &serial)
{
    if (sale.memberNo.isEmpty()) {
        try {
            record(sale, serial);
        } catch (const Db::Error &) {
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
    const bool cardUsed = *cents > 0 || points > 0;
    if (cardUsed) {
        if (SetCardInfo::Set_ICUID != sale.memberNo) {
            QXKVU::Beep();
            Dialogs::information(parent, QStringLiteral("对不起, 结算失败, 读取会员编号不符, 请检查后重新读卡！"),
                                 QStringLiteral("警告"));
            return Result::Mismatch;
        }
        if (!writeCard(parent, *cents, qint32(points)))
            return Result::CardFailed;
        QXKVU::Beep();
    }
    try {
        record(sale, serial);
    } catch (const Db::Error &e) {
        Dialogs::plain(parent,
                       QStringLiteral("会员卡已写入, 但结算记录保存失败! 会员编号: %1, 会员卡支付: %2 元, 卡内余额: %3 元, "
                                      "本次积分: %4。请记下以上信息并联系管理员。\n%5")
                           .arg(sale.memberNo, sale.memberCard, newBalance(sale), sale.points,
                                QString::fromUtf8(e.what())));
        return Result::DatabaseFailed;
    }
    return Result::Posted;
}

} // namespace SalePosting
