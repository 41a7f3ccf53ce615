#include "ConsumerQueries.h"

#include "foundation/Database.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace ConsumerQueries {

namespace {

using Description = DateRangeList::Description;

DataGrid::Column col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                     const char *text = "", int decimals = -1)
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text), decimals};
}

const QString WalkInTimes = QStringLiteral("计次消费");

// What both queries share: the filter group, the captions and the hint.
Description query(const char *unit, const char *caption)
{
    Description d;
    d.unit = QString::fromUtf8(unit);
    d.caption = QString::fromUtf8(caption);
    d.filterGroup = QStringLiteral("查询条件");
    d.memberHint = QStringLiteral("提示: 支持模糊查询");
    d.dateLabel = QStringLiteral("查询日期：");
    d.queryButton = QStringLiteral("查  询 (&Q)");
    d.closeButton = QStringLiteral("退  出 (&E)");
    d.closeName = QStringLiteral("btn5");
    d.captionHeader = true;
    d.listGroup = QStringLiteral(" 明细表 ");
    return d;
}

// The goods lines of the sale selected in the upper grid, with their totals.
void addLines(DateRangeList &list)
{
    auto *group = new QGroupBox(QStringLiteral(" 商品明细 "), &list);
    group->setObjectName(QStringLiteral("grpLines"));
    auto *lines = new DataGrid(group, QStringLiteral("DBGridEh2"));
    lines->setColumns({col("商品编号", "ProCode", DataGrid::Text, "记录数:"), col("商品名称", "ProName", DataGrid::Count),
                       col("计量单位", "MeasurementUnit", DataGrid::Text, "总计:"), col("数量", "Qs", DataGrid::Sum),
                       col("售价", "UnitPrice", DataGrid::None, "", 2),
                       col("合计(元)", "SAM", DataGrid::Sum, "", 2)});
    lines->setSortingByTitle(false);
    (new QVBoxLayout(group))->addWidget(lines);
    // The sales take most of the window; the lines of one sale are few.
    if (auto *layout = qobject_cast<QBoxLayout *>(list.layout())) {
        layout->addWidget(group, 1);
        layout->setStretchFactor(list.grpList, 3);
    }
    list.resize(list.width(), 700);

    auto showLines = [&list, lines] {
        const QString serial = list.DBGridEh1->currentValue(QStringLiteral("SerialNO")).toString();
        // Lines that cannot be read are said once, not at every sale the
        // operator moves on to for the same reason.
        if (serial.isEmpty())
            lines->clear();
        else
            lines->loadOrTell(QStringLiteral("select *, Qs * UnitPrice as SAM from ConsumerRecordList where SerialNO=?"),
                              {serial}, DataGrid::Telling::NewReason);
    };
    // As a list is loaded, its first sale is the selected one.
    auto selectFirst = [&list, showLines] {
        if (list.DBGridEh1->rowCount() > 0)
            list.DBGridEh1->setCurrentRow(0);
        showLines();
    };
    QObject::connect(list.DBGridEh1, &DataGrid::currentRowChanged, &list, showLines);
    QObject::connect(&list, &DateRangeList::queried, &list, selectFirst);

    // Every sale is listed as soon as the window opens, whatever the dates:
    // the newest at once, the others as they are scrolled to, the count and
    // the sums as they are counted beside the window.
    list.DBGridEh1->loadLazilyOrTell(QStringLiteral("select * from ConsumerRecord where MemberName <> ? order by ID desc"),
                                     {WalkInTimes}, QStringLiteral("ID"));
    selectFirst();
}

} // namespace

const Description &MemberConsumerQuery()
{
    static const Description d = [] {
        Description d = query("MemberConsumerQuery", "会员消费查询明细表");
        d.table = QStringLiteral("ConsumerRecord");
        d.filter = QStringLiteral("MemberName <> ?");
        d.filterValues = {WalkInTimes};
        d.memberColumn = QStringLiteral("MemberCode");
        d.memberMatch = DateRangeList::Contains;
        d.dateColumn = QStringLiteral("QueryDate");
        d.orderBy = QStringLiteral("ID desc");
        d.sortByTitle = false;
        d.lazy = true; // a long range holds many thousand sales
        d.key = QStringLiteral("ID");
        d.listGroup = QStringLiteral(" 历史记录 ");
        d.columns = {col("流水编号", "SerialNO", DataGrid::Text, "记录数:"), col("会员编号", "MemberCode", DataGrid::Count),
                     col("顾客姓名", "MemberName", DataGrid::Text, "总计(元):"),
                     col("合计金额", "SumMoney", DataGrid::Sum, "", 2),
                     col("优惠金额", "FavorableMoney", DataGrid::Sum, "", 2),
                     col("实收金额", "PaidMoney", DataGrid::Sum, "", 2), col("现金支付", "CashPay", DataGrid::Sum, "", 2),
                     col("会员卡支付", "MCardPay", DataGrid::Sum, "", 2),
                     col("银行卡支付", "CreditCardPay", DataGrid::Sum, "", 2), col("获得积分", "Points", DataGrid::Sum),
                     col("收银员", "Cashier"), col("日期", "QueryDate")};
        d.setUp = addLines;
        return d;
    }();
    return d;
}

const Description &MemberTimeConsumerQuery()
{
    static const Description d = [] {
        Description d = query("MemberTimeConsumerQuery", "会员计次消费查询明细表");
        d.table = QStringLiteral("ConsumerTimeRecord");
        d.memberColumn = QStringLiteral("CardName1");
        d.dateColumn = QStringLiteral("QueryDate");
        d.columns = {col("流水编号", "SerialNO", DataGrid::Text, "记录数:"), col("会员编号", "CardName1", DataGrid::Count),
                     col("顾客姓名", "MemberName"), col("卡片类型", "CardType", DataGrid::Text, "总计:"),
                     col("消费次数", "CTimes", DataGrid::Sum), col("收银员", "Operator1"), col("日期", "QueryDate")};
        return d;
    }();
    return d;
}

} // namespace ConsumerQueries
