/*
 * Binds the generic stock document list window to the stock-out kind and its texts. It opens the
 * stock-out header dialog, picker and line dialog whenever the base window asks for them.
 */
#include "CommodityOutOfLibrary.h"

#include "CommodityOutOfLibraryList.h"
#include "CommodityOutOfLibraryListAdd.h"
#include "CommodityOutOfLibraryReceipt.h"
#include "shared/ProductCategories.h"

#include <QGroupBox>

QString CommodityOutOfLibrary::RKCode;

CommodityOutOfLibrary::CommodityOutOfLibrary(QWidget *parent)
    : StockDocument::ListWindow(StockDocument::stockOut(),
                                StockDocument::goodsListTexts(QStringLiteral("出库"), QStringLiteral("操作员"),
                                                              QStringLiteral("出库数量"), QStringLiteral("出库价格")),
                                RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityOutOfLibrary"));
    grpLines->setTitle(QStringLiteral("出库明细 "));
}

void CommodityOutOfLibrary::openHeaderDialog(const std::optional<QVariantMap> &header)
{
    // Set before the dialog is built, because its constructor hands IsSet to the base header
    // dialog: no header means a new document.
    CommodityOutOfLibraryReceipt::IsSet = header.has_value();
    CommodityOutOfLibraryReceipt dialog(this);
    if (header)
        dialog.showHeader(*header);
    dialog.exec();
}

void CommodityOutOfLibrary::openPicker()
{
    CommodityOutOfLibraryList picker(this);
    picker.exec();
}

void CommodityOutOfLibrary::openLineDialog(const QVariantMap &product)
{
    // The product's stock must be in OutQuantity before run, which reads it as the quantity limit;
    // a direct add presets the price box to 1.
    CommodityOutOfLibraryListAdd::OutQuantity = ProductCategories::textOf(product.value(QStringLiteral("Inventory")));
    CommodityOutOfLibraryListAdd::run(this, product, QStringLiteral("1"));
}
