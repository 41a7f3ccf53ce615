/*
 * The stock-out product picker: the base picker works on CommodityOutOfLibrary::RKCode, and each
 * pick opens the stock-out line dialog with the product's stock as its limit.
 */
#include "CommodityOutOfLibraryList.h"

#include "CommodityOutOfLibrary.h"
#include "CommodityOutOfLibraryListAdd.h"
#include "shared/ProductCategories.h"

CommodityOutOfLibraryList::CommodityOutOfLibraryList(QWidget *parent)
    : StockDocument::PickerWindow(StockDocument::stockOut(), {QStringLiteral("商品出库明细(选择商品)"), {}},
                                  CommodityOutOfLibrary::RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityOutOfLibraryList"));
}

void CommodityOutOfLibraryList::openLineDialog(const QVariantMap &product, const QString &price)
{
    // Set on every pick, before run reads it, so no earlier product's stock caps this one.
    CommodityOutOfLibraryListAdd::OutQuantity = ProductCategories::textOf(product.value(QStringLiteral("Inventory")));
    CommodityOutOfLibraryListAdd::run(this, product, price);
}
