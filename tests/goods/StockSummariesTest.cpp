/*
 * Tests the date-range summary windows defined in StockSummaries. SetUp seeds two product types,
 * two suppliers and two products, and document() writes a header and its lines. Each test opens a
 * DateRangeList with one summary's definition and clicks btn1 to run the query. It then reads the
 * grid rows, footers and the two combo boxes. Mode and product summaries are covered for stock-in
 * and stock-out, with filtering by combo text and by start date.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "goods/StockDocument.h"
#include "goods/StockSummaries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

namespace {

using namespace StockDocument;

class StockSummariesTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // The window's start date defaults to 2025/12/09, three months before this time.
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
        Db::exec("insert into ProductType(ParentID,ProType) values(1,'饮料'),(1,'零食')");
        Db::exec("insert into Suppliers(SupplierCode,VendorName) values('S1','甲商行'),('S2','乙商行')");
        Db::exec("insert into ProductInfo(ProCode,ProName,ProType,Inventory,Cost,MeasurementUnit) values"
                 "('P1','可乐','饮料',100,2,'瓶'),('P2','薯片','零食',100,3,'袋')");
    }
    // A document of the family with one line per (product, supplier, quantity).
    static QString document(const Kind &kind, const QString &mode, const QString &date,
                            const QList<std::tuple<QString, QString, int>> &lines)
    {
        const QString number = insertHeader(kind, {newNumber(kind), mode, date, "", "admin"});
        // Advancing a second after each header keeps the next document's number distinct.
        Clock::advance(1);
        for (const auto &[code, supplier, quantity] : lines)
            insertLine(kind, {number, code, code == "P1" ? "可乐" : "薯片", code == "P1" ? "饮料" : "零食", "瓶",
                              QString::number(quantity), "2", supplier, "2026/01/01"});
        return number;
    }
    static QStringList column(const DateRangeList &w, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            out << w.DBGridEh1->value(r, field).toString();
        return out;
    }
    static QStringList items(const QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

TEST_F(StockSummariesTest, ModeSummaryListsUnauditedDocumentsWithPurchaseMoneyZero)
{
    const QString audited = document(stockIn(), "采购入库", "2026/03/01", {{"P1", "甲商行", 3}});
    ASSERT_EQ(audit(stockIn(), audited).outcome, Outcome::Done);
    const QString open = document(stockIn(), "客户退货", "2026/03/02", {{"P2", "乙商行", 4}});
    // Dated before the default start of 2025/12/09, this document stays out of every query below.
    document(stockIn(), "采购入库", "2025/11/30", {{"P1", "甲商行", 1}}); // before the range

    DateRangeList w(StockSummaries::CommodityWarehousing_WarehousingMode());
    w.show();
    auto *cbb1 = w.findChild<QComboBox *>("cbb1");
    auto *cbb2 = w.findChild<QComboBox *>("cbb2");
    EXPECT_EQ(w.windowTitle(), "商品入库汇总报表(入库方式)");
    EXPECT_EQ(items(cbb1), QStringList({"入库方式"}));
    EXPECT_EQ(items(cbb2), QStringList({"采购入库", "客户退货"}));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0); // nothing until the first query
    EXPECT_EQ(w.dtp1->date(), QDate(2025, 12, 9));

    w.btn1->click(); // empty value: the whole range
    EXPECT_EQ(column(w, "RKCode"), QStringList({audited, open}));
    // The audited document shows 3×2=6 and the unaudited one 0. Footer 4 sums the column to 6.
    EXPECT_EQ(column(w, "PurchaseMoney"), QStringList({"6", "0"}));
    EXPECT_EQ(w.DBGridEh1->footerText(4), "6");

    cbb2->setEditText("客户退货");
    w.btn1->click();
    EXPECT_EQ(column(w, "RKCode"), QStringList({open}));
    // Text with quotes matches no mode and returns no rows, so the value is compared as plain
    // text.
    cbb2->setEditText("客户退货' or '1'='1");
    w.btn1->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);

    // an audit then its cancel keeps the sum of the audit
    ASSERT_EQ(cancelAudit(stockIn(), audited).outcome, Outcome::Done);
    cbb2->setEditText("");
    w.btn1->click();
    EXPECT_EQ(column(w, "PurchaseMoney"), QStringList({"6", "0"}));
}

TEST_F(StockSummariesTest, ProductSummaryBySupplierOrCategory)
{
    const QString first = document(stockOut(), "销售出库", "2026/03/01", {{"P1", "甲商行", 3}, {"P2", "乙商行", 2}});
    const QString second = document(stockOut(), "盘损出库", "2026/03/05", {{"P2", "甲商行", 5}});
    document(stockIn(), "采购入库", "2026/03/05", {{"P1", "甲商行", 9}}); // not a stock-out

    DateRangeList w(StockSummaries::CommodityOutOfLibrary_CommodityMode());
    w.show();
    auto *cbb1 = w.findChild<QComboBox *>("cbb1");
    auto *cbb2 = w.findChild<QComboBox *>("cbb2");
    EXPECT_EQ(items(cbb1), QStringList({"供应商", "商品类别"}));
    EXPECT_EQ(cbb1->currentText(), "供应商");
    EXPECT_EQ(items(cbb2), QStringList({"甲商行", "乙商行"}));

    w.btn1->click();
    // The stock-in document is left out and there is one row per line: two from first and one from
    // second.
    EXPECT_EQ(column(w, "RKCode"), QStringList({first, first, second}));
    EXPECT_EQ(column(w, "RKTate"), QStringList({"2026/03/01", "2026/03/01", "2026/03/05"}));
    // Footer 4 sums quantities, 3+2+5=10. Footer 7 sums money, 10×2=20. Footer 1 counts the rows,
    // 3.
    EXPECT_EQ(w.DBGridEh1->footerText(4), "10");
    EXPECT_EQ(w.DBGridEh1->footerText(7), "20");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "3");

    cbb2->setEditText("甲商行");
    w.btn1->click();
    EXPECT_EQ(column(w, "ProCode"), QStringList({"P1", "P2"}));

    // Switching cbb1 to 商品类别 refills cbb2 with the product types in place of the suppliers.
    cbb1->setCurrentIndex(1);
    EXPECT_EQ(items(cbb2), QStringList({"饮料", "零食"}));
    cbb2->setEditText("零食");
    w.btn1->click();
    EXPECT_EQ(column(w, "ProCode"), QStringList({"P2", "P2"}));

    // Moving the start to 03/02 drops first, dated 03/01.
    w.dtp1->setDate(QDate(2026, 3, 2));
    w.btn1->click();
    EXPECT_EQ(column(w, "RKCode"), QStringList({second}));
}

TEST_F(StockSummariesTest, StockInProductSummaryAndStockOutModeSummary)
{
    document(stockIn(), "采购入库", "2026/03/01", {{"P1", "甲商行", 3}});
    const QString out = document(stockOut(), "销售出库", "2026/03/01", {{"P1", "甲商行", 2}});

    DateRangeList in(StockSummaries::CommodityWarehousing_CommodityMode());
    in.show();
    in.btn1->click();
    // The stock-in product summary reports the line quantity, 3, under the Inventory field.
    EXPECT_EQ(column(in, "Inventory"), QStringList({"3"}));
    EXPECT_EQ(in.DBGridEh1->columns()[0].title, "入库单据");

    DateRangeList mode(StockSummaries::CommodityOutOfLibrary_OutOfLibraryMode());
    mode.show();
    EXPECT_EQ(items(mode.findChild<QComboBox *>("cbb2")), QStringList({"销售出库", "盘损出库", "供应商退货"}));
    mode.btn1->click();
    EXPECT_EQ(column(mode, "RKCode"), QStringList({out}));
    // Footer 1 counts one row, since the stock-in document is not a stock-out.
    EXPECT_EQ(mode.DBGridEh1->footerText(1), "1");
}

} // namespace
