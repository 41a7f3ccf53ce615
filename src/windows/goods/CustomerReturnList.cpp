#include "CustomerReturnList.h"

#include "CustomerReturn.h"
#include "CustomerReturnListAdd.h"

// The customer-return product picker: the base picker on the return kind and
// CustomerReturn::THCode. It offers the sale price and the member price fields, and each pick
// opens the return line dialog with the chosen price.
CustomerReturnList::CustomerReturnList(QWidget *parent)
    : StockDocument::PickerWindow(StockDocument::customerReturns(),
                                  {QStringLiteral("顾客退货明细(退货商品)"),
                                   {{QStringLiteral("售价"), QStringLiteral("Price")},
                                    {QStringLiteral("会员售价"), QStringLiteral("MemberPrice")}}},
                                  CustomerReturn::THCode, parent)
{
    setObjectName(QStringLiteral("CustomerReturnList"));
}

void CustomerReturnList::openLineDialog(const QVariantMap &product, const QString &price)
{
    CustomerReturnListAdd::run(this, product, price);
}
