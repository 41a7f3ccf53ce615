#pragma once
#include "StockDocumentWindows.h"

// The product picker of a stock-in document: each pick opens the line dialog
// for the document CommodityWarehousing::RKCode.
class CommodityWarehousingList : public StockDocument::PickerWindow
{
    Q_OBJECT
public:
    explicit CommodityWarehousingList(QWidget *parent = nullptr);

protected:
    void openLineDialog(const QVariantMap &product, const QString &price) override;
};
