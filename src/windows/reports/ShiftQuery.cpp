/*
 * Builds the one DateRangeList description of the shift list. An immediately invoked lambda fills
 * it on the first call of description(), and every later call returns that same static object. The
 * search box is labelled as a serial search and matches the SerialNo column. The grid shows the
 * Including rows by QueryDate, with a count and sums in the footer.
 */
#include "ShiftQuery.h"

namespace ShiftQuery {

const DateRangeList::Description &description()
{
    static const DateRangeList::Description d = [] {
        // The lambda reads each literal as UTF-8; the footer defaults to None and its text to
        // empty.
        auto column = [](const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                         const char *text = "") {
            return DataGrid::Column{QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text)};
        };
        DateRangeList::Description d;
        d.unit = QStringLiteral("ShiftQuery");
        d.caption = QStringLiteral("班次查询");
        d.table = QStringLiteral("Including");
        // The serial box takes the whole serial only.
        d.memberColumn = QStringLiteral("SerialNo");
        // The hand-over date both limits the range and appears as the last column.
        d.dateColumn = QStringLiteral("QueryDate");
        d.columns = {column("流水编号", "SerialNo", DataGrid::Text, "记录数:"),
                     column("班次名称", "ShiftName", DataGrid::Count),
                     column("开始时间", "StartTime"),
                     column("结束时间", "EndTime", DataGrid::Text, "总计:"),
                     column("消费总额", "TCMoney", DataGrid::Sum),
                     column("存款总额", "TMoney", DataGrid::Sum),
                     column("计次充值总额", "TTMoney", DataGrid::Sum),
                     column("计次消费", "TimeConsumer", DataGrid::Sum),
                     column("计次充值", "TimePrepaid", DataGrid::Sum),
                     column("赠送积分", "GetPoint", DataGrid::Sum),
                     column("兑换积分", "CPoint", DataGrid::Sum),
                     column("现金收入", "CashIncome", DataGrid::Sum),
                     column("银行卡收入", "CreditCIncome", DataGrid::Sum),
                     column("交班员", "operator"),
                     column("交班备注", "Notes"),
                     column("交班日期", "QueryDate")};
        // No card reader input is taken; the serial is typed.
        d.readCard = false;
        d.filterGroup = QStringLiteral("查询条件");
        d.memberLabel = QStringLiteral("流水编号：");
        d.memberHint = QStringLiteral("提示: 支持模糊查询");
        d.dateLabel = QStringLiteral("查询日期：");
        d.queryButton = QStringLiteral("查  询 (&Q)");
        d.closeButton = QStringLiteral("退  出 (&E)");
        d.closeName = QStringLiteral("btn5");
        d.captionHeader = true;
        // The first four columns stay frozen: serial, shift name, start time and end time.
        d.frozenColumns = 4;
        return d;
    }();
    return d;
}

} // namespace ShiftQuery
