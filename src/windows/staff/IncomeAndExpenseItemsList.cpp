/*
 * Describes the income and expense list for DateRangeList: the IncomeAndExpenseItems table
 * filtered on AddDate, six plain columns without footers, and a query run as soon as the list is
 * shown.
 */
#include "IncomeAndExpenseItemsList.h"

namespace IncomeAndExpenseItemsList {

const DateRangeList::Description &description()
{
    // Built once on the first call and returned by reference for every later one.
    static const DateRangeList::Description d = [] {
        DateRangeList::Description d;
        d.unit = QStringLiteral("IncomeAndExpenseItemsList");
        d.caption = QStringLiteral("收支项目明细表");
        d.table = QStringLiteral("IncomeAndExpenseItems");
        d.dateColumn = QStringLiteral("AddDate");
        auto col = [](const char *title, const char *field) {
            return DataGrid::Column{QString::fromUtf8(title), QString::fromUtf8(field)};
        };
        d.columns = {col("项目名称", "ItemName"), col("收支类型", "IEType"), col("处事者", "DoingThing"),
                     col("金额", "Moneys"),       col("日期", "AddDate"),    col("操作人", "Operator")};
        d.readCard = false;
        d.queryOnShow = true;
        d.dateLabel = QStringLiteral("查询日期：");
        d.queryButton = QStringLiteral("查  询(&Q)");
        return d;
    }();
    return d;
}

} // namespace IncomeAndExpenseItemsList
