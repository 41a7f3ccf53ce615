#pragma once
#include "StockDocumentWindows.h"

// The stock-in documents: the list with its lines, search, add, change,
// delete, lines by picker or barcode, audit and its cancel.
class CommodityWarehousing : public StockDocument::ListWindow
{
    Q_OBJECT
public:
    explicit CommodityWarehousing(QWidget *parent = nullptr);

    // The document that the picker, the barcode entry and the line dialog work on.
    static QString RKCode;

protected:
    void openHeaderDialog(const std::optional<QVariantMap> &header) override;
    void openPicker() override;
    void openLineDialog(const QVariantMap &product) override;
};
