/*
 * The stock-out header dialog: the base header dialog on the stock-out kind, adding or changing a
 * document as IsSet says when it is built.
 */
#include "CommodityOutOfLibraryReceipt.h"

bool CommodityOutOfLibraryReceipt::IsSet = false;

CommodityOutOfLibraryReceipt::CommodityOutOfLibraryReceipt(QWidget *parent)
    : StockDocument::HeaderDialog(StockDocument::stockOut(),
                                  StockDocument::goodsHeaderTexts(QStringLiteral("出库"), QStringLiteral("操作员：")),
                                  IsSet, parent)
{
    setObjectName(QStringLiteral("CommodityOutOfLibraryReceipt"));
}
