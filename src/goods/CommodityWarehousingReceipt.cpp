/*
 * The header dialog of a stock-in document. It gives the base dialog the stock-in kind, the title
 * and field captions, and the IsSet flag. The flag is read once, at construction.
 */
#include "CommodityWarehousingReceipt.h"

// Set by the list window just before each dialog is made.
bool CommodityWarehousingReceipt::IsSet = false;

CommodityWarehousingReceipt::CommodityWarehousingReceipt(QWidget *parent)
    : StockDocument::HeaderDialog(StockDocument::StockIn(),
                                  {QStringLiteral("商品入库单据"), QStringLiteral("入库单据："),
                                   QStringLiteral("入库方式："), QStringLiteral("入库日期："),
                                   QStringLiteral("采购员："), QStringLiteral("入库备注：")},
                                  IsSet, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousingReceipt"));
}
