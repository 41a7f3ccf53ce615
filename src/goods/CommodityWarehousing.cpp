/*
 * Shows the stock-in documents: a list window built on StockDocument::ListWindow with the stock-in
 * kind, Chinese captions, two column sets and the class-wide RKCode. The base window calls the
 * three hooks below. The header hook opens the receipt dialog, the picker hook opens the product
 * list, and the line hook hands a chosen product to the line-adding dialog.
 */
#include "CommodityWarehousing.h"

#include "CommodityWarehousingList.h"
#include "CommodityWarehousingListAdd.h"
#include "CommodityWarehousingReceipt.h"

// A single value shared by the whole class and handed to every window the constructor makes.
QString CommodityWarehousing::RKCode;

namespace {

// A column takes a caption, a field name, an optional kind and an optional footer text. Each
// footer text sits in the column just before the one that counts or sums. For example, "数量总计："
// stands beside the Inventory sum.
StockDocument::ListTexts texts()
{
    using C = DataGrid::Column;
    return {QStringLiteral("商品入库"),
            QStringLiteral("入库单号："),
            QStringLiteral(" 历史单据 "),
            QStringLiteral(" 入库明细 "),
            {C{QStringLiteral("入库单据"), QStringLiteral("RKCode"), DataGrid::Text, QStringLiteral("记录数：")},
             C{QStringLiteral("入库方式"), QStringLiteral("RKMode"), DataGrid::Count},
             C{QStringLiteral("入库日期"), QStringLiteral("RKTate")},
             C{QStringLiteral("入库备注"), QStringLiteral("Notes")},
             C{QStringLiteral("入库审核"), QStringLiteral("Audit")},
             C{QStringLiteral("采购员"), QStringLiteral("Buyers")}},
            {C{QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("记录数：")},
             C{QStringLiteral("商品名称"), QStringLiteral("ProName"), DataGrid::Count},
             C{QStringLiteral("商品类别"), QStringLiteral("ProType")},
             C{QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit"), DataGrid::Text, QStringLiteral("数量总计：")},
             C{QStringLiteral("采购数量"), QStringLiteral("Inventory"), DataGrid::Sum},
             C{QStringLiteral("采购价格"), QStringLiteral("Cost"), DataGrid::Text, QStringLiteral("金额总计：")},
             C{QStringLiteral("金额小计"), QStringLiteral("SAM"), DataGrid::Sum},
             C{QStringLiteral("供应商"), QStringLiteral("VendorName")},
             C{QStringLiteral("生产日期"), QStringLiteral("ProductionDate")}}};
}

} // namespace

CommodityWarehousing::CommodityWarehousing(QWidget *parent)
    : StockDocument::ListWindow(StockDocument::StockIn(), texts(), RKCode, parent)
{
    setObjectName(QStringLiteral("CommodityWarehousing"));
}

void CommodityWarehousing::openHeaderDialog(const std::optional<QVariantMap> &header)
{
    // IsSet must be set before the dialog is made, because the receipt's constructor reads it.
    // Without a header it stays false, which marks a new document.
    CommodityWarehousingReceipt::IsSet = header.has_value();
    CommodityWarehousingReceipt dialog(this);
    if (header)
        dialog.showHeader(*header);
    // Modal: the list window waits here until the receipt dialog closes.
    dialog.exec();
}

void CommodityWarehousing::openPicker()
{
    CommodityWarehousingList picker(this);
    picker.exec();
}

void CommodityWarehousing::openLineDialog(const QVariantMap &product)
{
    // The product map goes through unchanged; the "1" is passed as it stands.
    CommodityWarehousingListAdd::run(this, product, QStringLiteral("1"));
}
