#pragma once
#include "StockDocumentWindows.h"

// The stock-out documents: the list with its lines, search, add, change,
// delete, lines by picker or barcode, audit (which lowers the stock) and its
// cancel.
class CommodityOutOfLibrary : public StockDocument::ListWindow
{
    Q_OBJECT
public:
    explicit CommodityOutOfLibrary(QWidget *parent = nullptr);

    // The document that the picker, the barcode entry and the line dialog work on.
    static QString RKCode;

protected:
    void openHeaderDialog(const std::optional<QVariantMap> &header) override;
    void openPicker() override;
    void openLineDialog(const QVariantMap &product) override;
};
