/*
 * The return line dialog: the base line dialog on the return kind and CustomerReturn::THCode,
 * shown modally through run. Its fourth text warns that the preset price is the sale price, not
 * what the customer paid.
 */
#include "CustomerReturnListAdd.h"

#include "CustomerReturn.h"

CustomerReturnListAdd::CustomerReturnListAdd(QWidget *parent)
    : StockDocument::LineDialog(
          StockDocument::customerReturns(),
          {QStringLiteral("顾客退货明细(退货商品信息)"), QStringLiteral("退货数量："), QStringLiteral("退货单价："),
           QStringLiteral("* 本处退货单价为商品售价，与顾客实际购买单价可能存在差异，请修改为正确的退货单价！")},
          CustomerReturn::THCode, parent)
{
    setObjectName(QStringLiteral("CustomerReturnListAdd"));
}

void CustomerReturnListAdd::run(QWidget *parent, const QVariantMap &product, const QString &price)
{
    CustomerReturnListAdd dialog(parent);
    dialog.showProduct(product, price);
    dialog.exec();
}
