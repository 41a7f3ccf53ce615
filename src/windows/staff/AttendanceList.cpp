/*
 * Describes the attendance-details list for DateRangeList and supplies its two hooks. When the
 * list is set up, addNameBox puts a staff name box into the filter row. When the list queries,
 * byName turns that box's text into an SName condition. The two meet only through the object name
 * "cbb1", which byName looks up among the list's children.
 */
#include "AttendanceList.h"

#include "StaffManagement.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace AttendanceList {

namespace {

DataGrid::Column col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                     const char *text = "")
{
    // Converts the UTF-8 literals into a column; the footer kind defaults to none and its text to
    // empty.
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text)};
}

} // namespace

void addNameBox(DateRangeList &list)
{
    auto *cbb1 = new QComboBox(list.grpFilter);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb1->setEditable(true);
    cbb1->setMinimumWidth(120);
    Dialogs::readOrTell(&list, [cbb1] {
        for (const QVariantMap &row :
             Db::rows(QStringLiteral("select * from StaffInfo where Status=?"), {StaffManagement::onDuty()}))
            cbb1->addItem(row.value(QStringLiteral("StaffName")).toString());
    });
    // Clears the selection and the text so the box starts empty, which byName reads as no name
    // filter.
    cbb1->setCurrentIndex(-1);
    cbb1->setEditText(QString());
    // The label and box go right after the end date; if dtp2 is not in the row, indexOf gives -1
    // and they go first.
    const int afterDates = list.filterRow()->indexOf(list.dtp2) + 1;
    list.filterRow()->insertWidget(afterDates, new QLabel(QStringLiteral("员工姓名："), list.grpFilter));
    list.filterRow()->insertWidget(afterDates + 1, cbb1);
}

void byName(const DateRangeList &list, QStringList &conditions, QVariantList &values)
{
    const auto *cbb1 = list.findChild<QComboBox *>(QStringLiteral("cbb1"));
    const QString name = cbb1 ? cbb1->currentText() : QString();
    if (name.isEmpty())
        return;
    conditions << QStringLiteral("SName=?");
    values << name;
}

const DateRangeList::Description &description()
{
    static const DateRangeList::Description d = [] {
        DateRangeList::Description d;
        d.unit = QStringLiteral("AttendanceList");
        d.caption = QStringLiteral("考勤明细");
        d.table = QStringLiteral("AttendanceDetails");
        d.dateColumn = QStringLiteral("KPDate");
        // The SCode footer shows the label "记录数:" beside the count footer on SName.
        d.columns = {col("员工编号", "SCode", DataGrid::Text, "记录数:"), col("员工姓名", "SName", DataGrid::Count),
                     col("班次", "Shifts"), col("上班时间", "GoWork"), col("下班时间", "AfterWork"),
                     col("说明", "Status"), col("日期", "KPDate")};
        d.readCard = false;
        d.dateLabel = QStringLiteral("查询日期：");
        d.queryButton = QStringLiteral("查  询(&Q)");
        d.closeButton = QStringLiteral("返  回(&E)");
        d.setUp = addNameBox;
        d.extraFilter = byName;
        return d;
    }();
    return d;
}

} // namespace AttendanceList
