/*
 * The stock-out line dialog: the base line dialog on the stock-out kind and the document
 * CommodityOutOfLibrary::RKCode, shown modally through run.
 */
#include "CommodityOutOfLibraryListAdd.h"

#include "CommodityOutOfLibrary.h"

// Written by the caller before each run; it keeps its last value after the dialog closes.
QString CommodityOutOfLibraryListAdd::OutQuantity;

CommodityOutOfLibraryListAdd::CommodityOutOfLibraryListAdd(QWidget *parent)
    : StockDocument::LineDialog(StockDocument::stockOut(),
                                {QStringLiteral("商品出库明细(选择商品)"), QStringLiteral("出库数量："),
                                 QStringLiteral("出库价格：")},
                                CommodityOutOfLibrary::RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityOutOfLibraryListAdd"));
}

void CommodityOutOfLibraryListAdd::run(QWidget *parent, const QVariantMap &product, const QString &price)
{
    CommodityOutOfLibraryListAdd dialog(parent);
    // OutQuantity is read here, so it has to be set before run is called.
    dialog.showProduct(product, price, OutQuantity);
    dialog.exec();
}
