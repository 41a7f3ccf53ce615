#pragma once
#include "StockDocumentWindows.h"

// The product picker of a customer return: each pick opens the line dialog
// for the return CustomerReturn::THCode with the product's sale price.
class CustomerReturnList : public StockDocument::PickerWindow
{
    Q_OBJECT
public:
    explicit CustomerReturnList(QWidget *parent = nullptr);

protected:
    void openLineDialog(const QVariantMap &product, const QString &price) override;
};
