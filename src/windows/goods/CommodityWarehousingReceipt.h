#pragma once
#include "StockDocumentWindows.h"

// The header dialog of a stock-in document.
class CommodityWarehousingReceipt : public StockDocument::HeaderDialog
{
    Q_OBJECT
public:
    explicit CommodityWarehousingReceipt(QWidget *parent = nullptr);

    // False: the dialog adds a document; true: it changes the one it shows.
    static bool IsSet;
};
