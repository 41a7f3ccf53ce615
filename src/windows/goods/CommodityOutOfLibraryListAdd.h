#pragma once
#include "StockDocumentWindows.h"

// The line dialog of a stock-out document: quantity (at most the product's
// stock), price, supplier and production date of one product on the document
// CommodityOutOfLibrary::RKCode.
class CommodityOutOfLibraryListAdd : public StockDocument::LineDialog
{
    Q_OBJECT
public:
    explicit CommodityOutOfLibraryListAdd(QWidget *parent = nullptr);

    // The stock of the product about to be put on the document, set before
    // each opening: the largest quantity the dialog takes.
    static QString OutQuantity;

    // Shows the dialog for a product, its price box preset and its quantity
    // limited by OutQuantity, until it closes.
    static void run(QWidget *parent, const QVariantMap &product, const QString &price);
};
