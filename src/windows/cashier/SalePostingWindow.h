#pragma once
#include "cashier/SalePosting.h"

class QWidget;

// Posting a sale of the counter's cart as the window does it, shared by the
// counter's own checkout and the payment window: the checks, then for a
// member sale the write-wait dialog and the member's card written and the
// sale recorded together (SalePosting), every note said over `parent`. The
// same results as SalePosting::Result; the cart stays whole for another try
// whenever the sale was not posted.
namespace SalePostingWindow {

SalePosting::Result post(QWidget *parent, const SalePosting::Sale &sale, QString &serial, QList<QVariantMap> &sold);

} // namespace SalePostingWindow
