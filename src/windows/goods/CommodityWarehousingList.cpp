/*
 * The stock-in product picker: the base picker on the stock-in kind and
 * CommodityWarehousing::RKCode hands each pick, with its price, to the stock-in line dialog.
 */
#include "CommodityWarehousingList.h"

#include "CommodityWarehousing.h"
#include "CommodityWarehousingListAdd.h"

CommodityWarehousingList::CommodityWarehousingList(QWidget *parent)
    : StockDocument::PickerWindow(StockDocument::stockIn(), {QStringLiteral("商品入库明细(选择商品)"), {}},
                                  CommodityWarehousing::RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousingList"));
}

void CommodityWarehousingList::openLineDialog(const QVariantMap &product, const QString &price)
{
    CommodityWarehousingListAdd::run(this, product, price);
}
