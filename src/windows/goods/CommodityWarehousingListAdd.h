#pragma once
#include "StockDocumentWindows.h"

// The line dialog of a stock-in document: quantity, purchase price, supplier
// and production date of one product on the document CommodityWarehousing::RKCode.
class CommodityWarehousingListAdd : public StockDocument::LineDialog
{
    Q_OBJECT
public:
    explicit CommodityWarehousingListAdd(QWidget *parent = nullptr);

    // Shows the dialog for a product, its price box preset, until it closes.
    static void run(QWidget *parent, const QVariantMap &product, const QString &price);
};
