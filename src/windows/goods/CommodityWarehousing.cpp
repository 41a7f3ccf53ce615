/*
 * Binds the generic stock document list window to the stock-in kind with purchase texts. It opens
 * the stock-in header dialog, picker and line dialog on the base window's request.
 */
#include "CommodityWarehousing.h"

#include "CommodityWarehousingList.h"
#include "CommodityWarehousingListAdd.h"
#include "CommodityWarehousingReceipt.h"

QString CommodityWarehousing::RKCode;

CommodityWarehousing::CommodityWarehousing(QWidget *parent)
    : StockDocument::ListWindow(StockDocument::stockIn(),
                                StockDocument::goodsListTexts(QStringLiteral("入库"), QStringLiteral("采购员"),
                                                              QStringLiteral("采购数量"), QStringLiteral("采购价格")),
                                RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousing"));
}

void CommodityWarehousing::openHeaderDialog(const std::optional<QVariantMap> &header)
{
    // Set before construction, since the constructor passes IsSet to the base: no header means a
    // new document.
    CommodityWarehousingReceipt::IsSet = header.has_value();
    CommodityWarehousingReceipt dialog(this);
    if (header)
        dialog.showHeader(*header);
    dialog.exec();
}

void CommodityWarehousing::openPicker()
{
    CommodityWarehousingList picker(this);
    picker.exec();
}

void CommodityWarehousing::openLineDialog(const QVariantMap &product)
{
    // Unlike stock-out, no quantity limit is set first; the price box starts at 1.
    CommodityWarehousingListAdd::run(this, product, QStringLiteral("1"));
}
