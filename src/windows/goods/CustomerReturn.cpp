/*
 * The customer returns window: the base stock document list window on the customer-return kind
 * with its own columns, and a note below the grids. It opens the return header dialog, picker and
 * line dialog, and after an audit it shows the cash to refund.
 */
#include "CustomerReturn.h"

#include "CustomerReturnList.h"
#include "CustomerReturnListAdd.h"
#include "CustomerReturnReceipt.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QLabel>
#include <QLayout>

QString CustomerReturn::THCode;

namespace {

// Texts and columns of both grids: the returns, with a record count under the member number; and
// their lines, with a count under the product name and Sum totals of quantity and amount.
StockDocument::ListTexts texts()
{
    using C = DataGrid::Column;
    return {QStringLiteral("顾客退货"),
            QStringLiteral("退货编号："),
            QStringLiteral(" 历史记录 "),
            QStringLiteral("退货明细 "),
            {C{QStringLiteral("退货编号"), QStringLiteral("THCode"), DataGrid::Text, QStringLiteral("记录数:")},
             C{QStringLiteral("会员编号"), QStringLiteral("MCode"), DataGrid::Count},
             C{QStringLiteral("顾客姓名"), QStringLiteral("CName")},
             C{QStringLiteral("退款金额"), QStringLiteral("RefundAmount")},
             C{QStringLiteral("退款日期"), QStringLiteral("THdate")},
             C{QStringLiteral("审核"), QStringLiteral("Audit")},
             C{QStringLiteral("操作员"), QStringLiteral("Operator")},
             C{QStringLiteral("备注"), QStringLiteral("Notes")}},
            {C{QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("记录数：")},
             C{QStringLiteral("商品名称"), QStringLiteral("ProName"), DataGrid::Count},
             C{QStringLiteral("商品类别"), QStringLiteral("ProType")},
             C{QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit"), DataGrid::Text, QStringLiteral("数量总计：")},
             C{QStringLiteral("退货数量"), QStringLiteral("Inventory"), DataGrid::Sum},
             C{QStringLiteral("退货单价"), QStringLiteral("Cost"), DataGrid::Text, QStringLiteral("金额总计：")},
             C{QStringLiteral("金额小计"), QStringLiteral("SAM"), DataGrid::Sum}}};
}

} // namespace

CustomerReturn::CustomerReturn(QWidget *parent)
    : StockDocument::ListWindow(StockDocument::customerReturns(), texts(), THCode, parent)
{
    setObjectName(QStringLiteral("CustomerReturn"));
    // DBGridEh2 does not sort when a column title is clicked.
    DBGridEh2->setSortingByTitle(false);
    // Added to the end of the base window's layout, so it sits below everything the base built.
    lblNote = new QLabel(QStringLiteral("* 退货信息必须通过审核后方为通过！"), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    layout()->addWidget(lblNote);
}

void CustomerReturn::openHeaderDialog(const std::optional<QVariantMap> &header)
{
    // Set before the dialog is built; the dialog reads it when saving to choose between insert and
    // update.
    CustomerReturnReceipt::IsSet = header.has_value();
    CustomerReturnReceipt dialog(this);
    if (header)
        dialog.showReturn(*header);
    dialog.exec();
}

void CustomerReturn::openPicker()
{
    CustomerReturnList picker(this);
    picker.exec();
}

void CustomerReturn::openLineDialog(const QVariantMap &product)
{
    // A direct add presets the return price box to 1.
    CustomerReturnListAdd::run(this, product, QStringLiteral("1"));
}

// Reads the audited return's header again to get the refund amount. A read failure is noted
// instead, and a return that is no longer found shows nothing.
void CustomerReturn::audited(const QString &number)
{
    std::optional<QVariantMap> row;
    try {
        row = StockDocument::header(m_kind, number);
    } catch (const Db::Error &error) {
        Dialogs::note(this, error.readFailure());
        return;
    }
    if (!row)
        return;
    // stays until closed
    Dialogs::information(this,
                         QStringLiteral("退还现金：") + row->value(QStringLiteral("RefundAmount")).toString()
                             + QStringLiteral(" 元。"),
                         QStringLiteral("货款退还"));
}
