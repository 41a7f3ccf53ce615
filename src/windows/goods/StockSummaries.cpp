/*
 * Builds the four stock-summary descriptions that DateRangeList opens, each kept in a
 * function-local static so it is built once, on first call. summary fills the parts they share:
 * the date column RKTate, the button texts, a setUp that puts the field list cbb1 and the value
 * box cbb2 before the date row, and an extra filter that adds "column=?" for a non-empty value.
 * byProduct joins a family's lines table (its header name plus "List") to its header table on
 * RKCode. values reads what the value box offers for the chosen field, and cbb1Click calls it each
 * time the field changes to refill cbb2.
 */
#include "StockSummaries.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "shared/ProductCategories.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include <memory>

namespace StockSummaries {

namespace {

using Description = DateRangeList::Description;

// The footer and its text default to no footer and "", so plain columns need only a title and a
// field.
DataGrid::Column col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                     const char *text = "")
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text)};
}

// The column of the rows that a field's value is compared with.
QString columnOf(const QString &field)
{
    // Any field other than these two, such as "入库方式" or "出库方式", falls back to RKMode, so the mode
    // summaries need no case of their own.
    if (field == QStringLiteral("供应商"))
        return QStringLiteral("VendorName");
    if (field == QStringLiteral("商品类别"))
        return QStringLiteral("ProType");
    return QStringLiteral("RKMode");
}

// Refills the value list for the chosen field; a field without values, or
// whose values cannot be read, keeps the list it had. A reason is told once
// while the reads fail for it (`valuesRead`).
void cbb1Click(DateRangeList &list, Dialogs::RepeatedRead *valuesRead)
{
    auto *cbb1 = list.findChild<QComboBox *>(QStringLiteral("cbb1"));
    auto *cbb2 = list.findChild<QComboBox *>(QStringLiteral("cbb2"));
    QStringList items;
    // When values throws, items stays empty, and the check below then leaves the old list in
    // place.
    Dialogs::readOrTell(
        &list, [&items, cbb1] { items = values(cbb1->currentText()); }, valuesRead);
    // Resetting the index and the edit text leaves the value empty, which byValue reads as every
    // value, so a new field starts unfiltered.
    if (!items.isEmpty()) {
        cbb2->clear();
        cbb2->addItems(items);
        cbb2->setCurrentIndex(-1);
        cbb2->setEditText(QString());
    }
    cbb2->setFocus();
}

// Gives the value box the focus once the window has opened.
class FocusOnShow : public QObject
{
public:
    // Parented to the window, so the filter is deleted with it.
    FocusOnShow(QWidget *window, QWidget *box) : QObject(window), m_box(box) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            QMetaObject::invokeMethod(m_box, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return false;
    }

private:
    QWidget *m_box;
};

// The field list and the value box before the dates.
std::function<void(DateRangeList &)> fieldAndValue(const QStringList &fields)
{
    // The field names are captured by value because the lambda runs later, when the list window
    // sets itself up.
    return [fields](DateRangeList &list) {
        auto *cbb1 = new QComboBox(list.grpFilter);
        cbb1->setObjectName(QStringLiteral("cbb1"));
        cbb1->addItems(fields);
        auto *cbb2 = new QComboBox(list.grpFilter);
        cbb2->setObjectName(QStringLiteral("cbb2"));
        cbb2->setEditable(true);
        cbb2->setMinimumWidth(140);
        cbb2->setToolTip(QStringLiteral("提示: 为空表示所有"));
        // Inserting at positions 0 to 3 places the field and value boxes before the widgets the
        // row already holds.
        QHBoxLayout *row = list.filterRow();
        row->insertWidget(0, new QLabel(QStringLiteral("查询字段："), list.grpFilter));
        row->insertWidget(1, cbb1);
        row->insertWidget(2, new QLabel(QStringLiteral("值："), list.grpFilter));
        row->insertWidget(3, cbb2);
        // Shared, so that the failure state outlives this call and is the same for the first fill
        // and every later field change.
        auto valuesRead = std::make_shared<Dialogs::RepeatedRead>();
        // The first fill lists the values of the field that cbb1 selects after addItems, before
        // any change signal has fired.
        cbb1Click(list, valuesRead.get());
        QObject::connect(cbb1, &QComboBox::currentIndexChanged, &list,
                         [&list, valuesRead] { cbb1Click(list, valuesRead.get()); });
        list.installEventFilter(new FocusOnShow(&list, cbb2));
    };
}

// Adds nothing for an empty value; e.g. field "供应商" with value "A" adds "VendorName=?" with "A"
// bound to it.
void byValue(const DateRangeList &list, QStringList &conditions, QVariantList &values)
{
    const QString value = list.findChild<QComboBox *>(QStringLiteral("cbb2"))->currentText();
    if (value.isEmpty())
        return;
    conditions << columnOf(list.findChild<QComboBox *>(QStringLiteral("cbb1"))->currentText()) + QStringLiteral("=?");
    values << value;
}

Description summary(const char *unit, const char *caption, const QString &table, const QString &fields,
                    const QStringList &fieldNames, const QList<DataGrid::Column> &columns)
{
    Description d;
    d.unit = QString::fromUtf8(unit);
    d.caption = QString::fromUtf8(caption);
    d.table = table;
    d.fields = fields;
    // Every summary filters its date range on the header's RKTate.
    d.dateColumn = QStringLiteral("RKTate");
    d.columns = columns;
    d.readCard = false;
    d.queryButton = QStringLiteral("查  询 (&Q)");
    d.closeButton = QStringLiteral("退  出 (&E)");
    d.setUp = fieldAndValue(fieldNames);
    d.extraFilter = byValue;
    return d;
}

// The lines of a family's documents with their headers.
Description byProduct(const char *unit, const char *caption, const QString &header, const char *numberTitle,
                      const char *priceTitle, const char *dateTitle)
{
    // E.g. header CommodityWarehousing gives CommodityWarehousingList INNER JOIN
    // CommodityWarehousing ON CommodityWarehousingList.RKCode=CommodityWarehousing.RKCode; SAM is
    // each line's Inventory times Cost, which the "合计" column sums, and Notes is taken from the
    // header table.
    const QString lines = header + QStringLiteral("List");
    return summary(unit, caption,
                   QStringLiteral("%1 INNER JOIN %2 ON %1.RKCode=%2.RKCode").arg(lines, header),
                   QStringLiteral("%1.*,Inventory * Cost as SAM,RKMode,RKTate,%2.Notes,Audit,Buyers,PurchaseMoney")
                       .arg(lines, header),
                   {QStringLiteral("供应商"), QStringLiteral("商品类别")},
                   {col(numberTitle, "RKCode", DataGrid::Text, "记录数："), col("商品编号", "ProCode", DataGrid::Count),
                    col("商品名称", "ProName"), col("商品类别", "ProType", DataGrid::Text, "总计："),
                    col("库存数量", "Inventory", DataGrid::Sum), col("计量单位", "MeasurementUnit"),
                    col(priceTitle, "Cost"), col("合计", "SAM", DataGrid::Sum), col("供应商", "VendorName"),
                    col("生产日期", "ProductionDate"), col(dateTitle, "RKTate")});
}

} // namespace

// Suppliers come in rowid order and categories in ID order without the root category; any other
// field name is used as the MTypes value, so a mode field lists the units of that type.
QStringList values(const QString &field)
{
    QStringList items;
    if (field == QStringLiteral("供应商")) {
        for (const QVariantMap &row : Db::rows(QStringLiteral("select VendorName from Suppliers order by rowid")))
            items << row.value(QStringLiteral("VendorName")).toString();
    } else if (field == QStringLiteral("商品类别")) {
        for (const QVariantMap &row : Db::rows(QStringLiteral("select ProType from ProductType order by ID")))
            if (row.value(QStringLiteral("ProType")).toString() != ProductCategories::rootName())
                items << row.value(QStringLiteral("ProType")).toString();
    } else {
        for (const QVariantMap &row :
             Db::rows(QStringLiteral("select Units from UnitOfMeasurement where MTypes=? order by rowid"), {field}))
            items << row.value(QStringLiteral("Units")).toString();
    }
    return items;
}

// The static reference stays valid for the life of the program, so callers may keep it.
const Description &CommodityWarehousing_CommodityMode()
{
    static const Description d = byProduct("CommodityWarehousing_CommodityMode", "商品入库汇总报表(商品方式)",
                                           QStringLiteral("CommodityWarehousing"), "入库单据", "采购单价", "入库日期");
    return d;
}

const Description &CommodityOutOfLibrary_CommodityMode()
{
    static const Description d = byProduct("CommodityOutOfLibrary_CommodityMode", "商品出库汇总报表(商品方式)",
                                           QStringLiteral("CommodityOutOfLibrary"), "出库单据", "出库单价", "出库日期");
    return d;
}

const Description &CommodityWarehousing_WarehousingMode()
{
    // A header-only summary over every header column; its one field "入库方式" makes byValue compare
    // RKMode.
    static const Description d =
        summary("CommodityWarehousing_WarehousingMode", "商品入库汇总报表(入库方式)",
                QStringLiteral("CommodityWarehousing"), QStringLiteral("*"), {QStringLiteral("入库方式")},
                {col("入库单据", "RKCode"), col("入库方式", "RKMode"), col("入库日期", "RKTate"),
                 col("采购员", "Buyers", DataGrid::Text, "总计："), col("采购总款", "PurchaseMoney", DataGrid::Sum)});
    return d;
}

const Description &CommodityOutOfLibrary_OutOfLibraryMode()
{
    static const Description d =
        summary("CommodityOutOfLibrary_OutOfLibraryMode", "商品出库汇总报表(出库方式)",
                QStringLiteral("CommodityOutOfLibrary"), QStringLiteral("*"), {QStringLiteral("出库方式")},
                {col("出库单据", "RKCode", DataGrid::Text, "记录数："), col("出库方式", "RKMode", DataGrid::Count),
                 col("出库日期", "RKTate"), col("操作员", "Buyers", DataGrid::Text, "总计："),
                 col("出库总款", "PurchaseMoney", DataGrid::Sum)});
    return d;
}

} // namespace StockSummaries
