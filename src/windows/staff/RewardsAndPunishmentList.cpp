/*
 * Describes the rewards-and-punishments list to DateRangeList and adds a delete button to it.
 * description() builds one static Description. Its setUp hook adds the name box and a delete
 * button to the filter row, and its extraFilter applies the name. btn3Click deletes the grid's
 * current row by the rowid it reads as RowKey. Only after the delete succeeds does it call the
 * list's btn1Click.
 */
#include "RewardsAndPunishmentList.h"

#include "AttendanceList.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace RewardsAndPunishmentList {

namespace {

// Builds one grid column from UTF-8 literals. Columns without a footer leave off the last two
// arguments, which default to no footer and an empty label.
DataGrid::Column col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                     const char *text = "")
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text)};
}

void setUp(DateRangeList &list)
{
    AttendanceList::addNameBox(list);
    auto *btn3 = new QPushButton(QStringLiteral("删  除(&D)"), list.grpFilter);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setAutoDefault(false);
    // Inserted at btnClose's own index, so the delete button sits just before close in the filter
    // row.
    list.filterRow()->insertWidget(list.filterRow()->indexOf(list.btnClose), btn3);
    // The list is the connection's context object, so the connection ends when the list is
    // destroyed and the by-reference capture is never used after that.
    QObject::connect(btn3, &QPushButton::clicked, &list, [&list] { btn3Click(list); });
}

} // namespace

const DateRangeList::Description &description()
{
    // A function-local static is built on the first call only, so every list shares this one
    // Description.
    static const DateRangeList::Description d = [] {
        DateRangeList::Description d;
        d.unit = QStringLiteral("RewardsAndPunishmentList");
        d.caption = QStringLiteral("奖罚明细");
        d.table = QStringLiteral("RewardsAndPunishmentList");
        // The table's rowid is exposed as RowKey so btn3Click can find the exact row to delete.
        d.fields = QStringLiteral("rowid as RowKey, *");
        d.dateColumn = QStringLiteral("AddDate");
        // Footers: a count of names beside the 记录数 label, and the sum of Moneys beside the 合计
        // label.
        d.columns = {col("员工编号", "SCode", DataGrid::Text, "记录数:"), col("员工姓名", "SName", DataGrid::Count),
                     col("奖罚", "Penalties", DataGrid::Text, "合计(元):"), col("金额", "Moneys", DataGrid::Sum),
                     col("说明", "Status"), col("日期", "AddDate")};
        d.readCard = false;
        d.dateLabel = QStringLiteral("查询日期：");
        d.queryButton = QStringLiteral("查  询(&Q)");
        d.setUp = setUp;
        d.extraFilter = AttendanceList::byName;
        return d;
    }();
    return d;
}

void btn3Click(DateRangeList &list)
{
    const QVariant key = list.DBGridEh1->currentValue(QStringLiteral("RowKey"));
    // An invalid or null key means no row is current, so nothing is asked and nothing is deleted.
    if (!key.isValid() || key.isNull())
        return;
    if (!Dialogs::question(&list, QStringLiteral("正在删除一条奖罚信息，是否继续?"), QStringLiteral("删除确认")))
        return;
    try {
        Db::exec(QStringLiteral("delete from RewardsAndPunishmentList where rowid=?"), {key});
    } catch (const Db::Error &e) {
        Dialogs::note(&list, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        // Returns before btn1Click, so a failed delete does not rerun the query.
        return;
    }
    list.btn1Click();
}

} // namespace RewardsAndPunishmentList
