/*
 * The stock-in line dialog: the base line dialog on the stock-in kind and the document
 * CommodityWarehousing::RKCode, shown modally through run.
 */
#include "CommodityWarehousingListAdd.h"

#include "CommodityWarehousing.h"

CommodityWarehousingListAdd::CommodityWarehousingListAdd(QWidget *parent)
    : StockDocument::LineDialog(StockDocument::stockIn(),
                                {QStringLiteral("商品入库明细(选择商品)"), QStringLiteral("采购数量："),
                                 QStringLiteral("采购单价：")},
                                CommodityWarehousing::RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousingListAdd"));
}

void CommodityWarehousingListAdd::run(QWidget *parent, const QVariantMap &product, const QString &price)
{
    CommodityWarehousingListAdd dialog(parent);
    // Unlike the stock-out dialog, no stock limit is passed with the product.
    dialog.showProduct(product, price);
    dialog.exec();
}
