#pragma once
#include "StockDocumentWindows.h"

// The line dialog of a customer return: quantity and return price of one
// product on the return CustomerReturn::THCode.
class CustomerReturnListAdd : public StockDocument::LineDialog
{
    Q_OBJECT
public:
    explicit CustomerReturnListAdd(QWidget *parent = nullptr);

    // Shows the dialog for a product, its price box preset, until it closes.
    static void run(QWidget *parent, const QVariantMap &product, const QString &price);
};
