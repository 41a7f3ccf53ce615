/*
 * Posts one sale. The SalePosting::check checks run first. A walk-in sale then goes straight
 * through SalePosting::postWalkIn, and a member sale runs as a card operation that writes the
 * member's card and records the sale together. Each non-posted result is returned for the caller
 * to act on, with its note already shown over parent.
 */
#include "SalePostingWindow.h"

#include "foundation/Clock.h"
#include "foundation/Dialogs.h"
#include "shared/CardOperation.h"

#include <QDateTime>

namespace SalePostingWindow {

using SalePosting::Result;

Result post(QWidget *parent, const SalePosting::Sale &sale, QString &serial, QList<QVariantMap> &sold)
{
    OperatorNote note;
    const Result checked = SalePosting::check(sale, note);
    // A failed check shows its note and returns the check's own result, before the clock is read
    // or anything is posted.
    if (checked != Result::Posted) {
        Dialogs::tell(parent, note);
        return checked;
    }
    // One moment serves the whole posting and is passed to whichever path runs.
    const QDateTime moment = Clock::now();
    if (sale.memberNo.isEmpty()) {
        const Result posted = SalePosting::postWalkIn(sale, moment, serial, sold, note);
        Dialogs::tell(parent, note);
        return posted;
    }

    // The counter asked before; the payment window's OK is the answer.
    QString sn;
    QList<QVariantMap> lines;
    CardOperation::Steps steps;
    steps.title = QStringLiteral("收银结算");
    // The member number on the card is checked only when SalePosting::changesCard says the sale
    // changes the card.
    steps.checkNumber = SalePosting::changesCard(sale);
    steps.mismatch = {OperatorNote::Kind::Information,
                      QStringLiteral("对不起, 结算失败, 读取会员编号不符, 请检查后重新读卡！"), QStringLiteral("警告")};
    // memberChange is given sn and lines, and they reach serial and sold only after Done, so every
    // other outcome leaves the caller's values as they were.
    steps.change = SalePosting::memberChange(sale, moment, sn, lines);
    // Nothing recorded otherwise, and the cart is whole.
    switch (CardOperation::run(parent, steps).outcome) {
    case CardOperation::Outcome::Done:
        break;
    // Declining and cancelling in the card dialog both reach the caller as Cancelled.
    case CardOperation::Outcome::Declined:
    case CardOperation::Outcome::Cancelled:
        return Result::Cancelled;
    case CardOperation::Outcome::Mismatch:
        return Result::Mismatch;
    case CardOperation::Outcome::CardFailed:
        return Result::CardFailed;
    case CardOperation::Outcome::DatabaseFailed:
        return Result::Refused;
    }
    serial = sn;
    sold = lines;
    return Result::Posted;
}

} // namespace SalePostingWindow
