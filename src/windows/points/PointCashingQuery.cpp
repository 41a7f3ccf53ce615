/*
 * Lists PointCashback rows for one redemption kind at a time, on top of the shared date-range
 * list. The cbb1 combo picks the kind. At each query the extraFilter finds the combo by object
 * name, adds a Behavior condition and switches the grid to that kind's column titles. tmr1 fires
 * once after construction and reads the member's card when Session::IsICCard is set.
 */
#include "PointCashingQuery.h"

#include "foundation/Session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

// By kind: the Behavior stored, and the titles of the kind and gain columns.
struct Kind
{
    const char *behavior;
    const char *behaviorTitle;
    const char *cashBackTitle;
};
// The combo's index is used directly as an index into this table, so the items must be added in
// this same order.
const Kind kKinds[] = {
    {"积分返现", "积分返现", "返现金额"},
    {"积分返次", "积分返次", "消费次数"},
    {"积分兑换", "积分兑换礼品", "兑换礼品"},
};

QList<DataGrid::Column> columns(const Kind &kind)
{
    // Points and the yuan or times given are shown as numbers (right-aligned,
    // sorted by value); a gift's name stays text (left-aligned).
    const bool gift = QLatin1String(kind.behavior) == QLatin1String("积分兑换");
    // The gift kind shows raw CashBack because it holds a gift name; the other kinds use
    // CashBackN, the real-valued cast from the query fields.
    return {{QStringLiteral("会员编号"), QStringLiteral("MemberTID"), DataGrid::Text, QStringLiteral("记录数:")},
            {QString::fromUtf8(kind.behaviorTitle), QStringLiteral("Behavior"), DataGrid::Count},
            {QStringLiteral("会员积分"), QStringLiteral("HowPointN")},
            {QString::fromUtf8(kind.cashBackTitle), gift ? QStringLiteral("CashBack") : QStringLiteral("CashBackN")},
            {QStringLiteral("操作员"), QStringLiteral("Operator")},
            {QStringLiteral("日期"), QStringLiteral("DateTimes")}};
}

} // namespace

DateRangeList::Description PointCashingQuery::description()
{
    Description d;
    d.unit = QStringLiteral("PointCashingQuery");
    d.caption = QStringLiteral("会员积分返现/返次/兑换查询");
    d.table = QStringLiteral("PointCashback");
    // The casts add numeric copies of HowPoint and CashBack for the columns that sort by value;
    // the raw columns still come through *.
    d.fields = QStringLiteral("*, cast(HowPoint as real) as HowPointN, cast(CashBack as real) as CashBackN");
    d.memberColumn = QStringLiteral("MemberTID");
    d.dateColumn = QStringLiteral("QueryDate");
    // The first kind's columns are shown until a query switches them.
    d.columns = columns(kKinds[0]);
    d.filterGroup = QStringLiteral(" 查询条件 ");
    d.dateLabel = QStringLiteral("开始时间：");
    d.queryButton = QStringLiteral("查  询(&Q)");
    d.listGroup = QStringLiteral(" 查询结果 ");
    d.captionHeader = true;
    d.extraFilter = [](const DateRangeList &window, QStringList &conditions, QVariantList &values) {
        const auto *combo = window.findChild<QComboBox *>(QStringLiteral("cbb1"));
        // The index is clamped to 0..2, the table's range. A missing combo or an index of -1 both
        // give the first kind.
        const int index = combo ? qBound(0, combo->currentIndex(), 2) : 0;
        const Kind &kind = kKinds[index];
        conditions << QStringLiteral("Behavior=?");
        values << QString::fromUtf8(kind.behavior);
        // The columns follow the kind at query time, not at the moment the combo changes.
        window.DBGridEh1->setColumns(columns(kind));
    };
    return d;
}

PointCashingQuery::PointCashingQuery(QWidget *parent) : DateRangeList(description(), parent)
{
    cbb1 = new QComboBox(grpFilter);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    for (const Kind &kind : kKinds)
        cbb1->addItem(QString::fromUtf8(kind.behavior));
    cbb1->setCurrentIndex(0);
    // Placed at the front of the filter row, so the kind comes before the date pickers.
    filterRow()->insertWidget(0, new QLabel(QStringLiteral("查询类型："), grpFilter));
    filterRow()->insertWidget(1, cbb1);
    // "至" between the pickers becomes the end picker's own caption.
    for (QLabel *label : grpFilter->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("至"))
            label->setText(QStringLiteral("结束时间："));

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(500);
    connect(tmr1, &QTimer::timeout, this, &PointCashingQuery::tmr1Timer);
    tmr1->start();
}

void PointCashingQuery::showEvent(QShowEvent *event)
{
    DateRangeList::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Every redemption since the system's first year is in range.
        dtp1->setDate(QDate(2013, 11, 1));
    }
}

void PointCashingQuery::tmr1Timer()
{
    // Stopped before reading, so the card is read only once.
    tmr1->stop();
    if (Session::IsICCard)
        btnReadCardClick();
}
