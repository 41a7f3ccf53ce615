/*
 * The stock-in header dialog: the base header dialog on the stock-in kind, adding or changing a
 * document as IsSet says when it is built.
 */
#include "CommodityWarehousingReceipt.h"

bool CommodityWarehousingReceipt::IsSet = false;

CommodityWarehousingReceipt::CommodityWarehousingReceipt(QWidget *parent)
    : StockDocument::HeaderDialog(StockDocument::stockIn(),
                                  StockDocument::goodsHeaderTexts(QStringLiteral("入库"), QStringLiteral("采购员：")),
                                  IsSet, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousingReceipt"));
}
