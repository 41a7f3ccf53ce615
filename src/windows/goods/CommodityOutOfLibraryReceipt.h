#pragma once
#include "StockDocumentWindows.h"

// The header dialog of a stock-out document.
class CommodityOutOfLibraryReceipt : public StockDocument::HeaderDialog
{
    Q_OBJECT
public:
    explicit CommodityOutOfLibraryReceipt(QWidget *parent = nullptr);

    // False: the dialog adds a document; true: it changes the one it shows.
    static bool IsSet;
};
