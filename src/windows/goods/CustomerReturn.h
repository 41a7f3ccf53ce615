#pragma once
#include "StockDocumentWindows.h"

class QLabel;

// The customer returns: the list with its lines, search, add, change, delete,
// lines by picker or barcode, the audit that puts the goods back into stock
// and shows the cash to hand back, and its cancel.
class CustomerReturn : public StockDocument::ListWindow
{
    Q_OBJECT
public:
    explicit CustomerReturn(QWidget *parent = nullptr);

    // The return that the picker, the barcode entry and the line dialog work on.
    static QString THCode;

    QLabel *lblNote;

protected:
    void openHeaderDialog(const std::optional<QVariantMap> &header) override;
    void openPicker() override;
    void openLineDialog(const QVariantMap &product) override;
    void audited(const QString &number) override;
};
