#pragma once
#include "StockDocumentWindows.h"

// The product picker of a stock-out document: each pick opens the line dialog
// for the document CommodityOutOfLibrary::RKCode, limited by the product's stock.
class CommodityOutOfLibraryList : public StockDocument::PickerWindow
{
    Q_OBJECT
public:
    explicit CommodityOutOfLibraryList(QWidget *parent = nullptr);

protected:
    void openLineDialog(const QVariantMap &product, const QString &price) override;
};
