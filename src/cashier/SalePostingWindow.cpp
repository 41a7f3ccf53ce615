/*
 * Posts a sale from the cashier window. A refused check is shown and returned, and a walk-in sale
 * is recorded without a card. A member sale reads the card, then MemberRow::change applies the
 * card edit and the sale's member change together; any note is shown.
 */
#include "SalePostingWindow.h"

#include "cards/SetCardInfo.h"
#include "foundation/Clock.h"
#include "foundation/Dialogs.h"

#include <QDateTime>

namespace SalePostingWindow {

using SalePosting::Result;

Result Post(QWidget *parent, const SalePosting::Sale &sale, QString &serial, QList<QVariantMap> &sold)
{
    OperatorNote note;
    // Check fills note only when it refuses; any result other than Posted stops before the card is
    // read.
    const Result checked = SalePosting::Check(sale, note);
    if (checked != Result::Posted) {
        Dialogs::tell(parent, note);
        return checked;
    }
    const QDateTime moment = Clock::now();
    if (sale.memberNo.isEmpty()) {
        const Result posted = SalePosting::PostWalkIn(sale, moment, serial, sold, note);
        Dialogs::tell(parent, note);
        return posted;
    }

    {
        // The dialog is closed at the end of this scope; its static Set_ICUID is still read
        // afterwards.
        SetCardInfo dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return Result::Cancelled;
    }
    // A sale that leaves the card unchanged is posted even when a different card was read.
    if (SalePosting::ChangesCard(sale) && SetCardInfo::Set_ICUID != sale.memberNo) {
        QXKVU::Beep();
        Dialogs::information(parent, QStringLiteral("对不起, 结算失败, 读取会员编号不符, 请检查后重新读卡！"),
                             QStringLiteral("警告"));
        return Result::Mismatch;
    }
    QString sn;
    QList<QVariantMap> lines;
    QXKVU::CardEdit card(QStringLiteral("收银结算"));
    const MemberRow::Result result = MemberRow::change(card, SalePosting::MemberChange(sale, moment, sn, lines));
    if (result.outcome != MemberRow::Outcome::Done) {
        // Nothing was recorded and the cart is whole. A card that cannot be
        // put back now is put back at its next read, which the next try
        // starts with.
        Dialogs::warning(parent, result.note);
        return result.outcome == MemberRow::Outcome::CardFailed ? Result::CardFailed : Result::Refused;
    }
    // serial and sold are set only on success, so after a failure the caller's values are
    // untouched.
    serial = sn;
    sold = lines;
    return Result::Posted;
}

} // namespace SalePostingWindow
