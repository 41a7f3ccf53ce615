/*
 * Tests the StockDocument functions for stock-in, stock-out and customer-return documents against
 * the test database. The fixture helpers insert products, headers and lines. audit and cancelAudit
 * are then checked for how they move ProductInfo.Inventory, switch the Audit field and record
 * PurchaseMoney. SetUp pins the clock, so document numbers follow from a known time. Further tests
 * cover line validation through checkLine, numbering, deletion, picked prices and the header
 * search query.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "goods/StockDocument.h"

using namespace StockDocument;

namespace {

class StockDocumentTest : public ProgramTest
{
protected:
    // Fixing the time at 14:05:07 on 2026/03/09 makes a first document number end in 260309140507,
    // which the numbering test expects.
    void SetUp() override { Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7))); }

    // Stock is a QVariant so a test can store a non-number such as "abc". Cost is 2.5 and Price is
    // '3.5', which the picked-price test reads back. An empty barcode falls back to the product
    // code.
    static void addProduct(const QString &code, const QVariant &stock, const QString &barcode = QString())
    {
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price) "
                 "values(?,?,?,'饮料',?,'瓶',2.5,'3.5')",
                 {code, "商品" + code, barcode.isEmpty() ? code : barcode, stock});
    }
    static QString stock(const QString &code)
    {
        return Db::scalar("select Inventory from ProductInfo where ProCode=?", {code}).toString();
    }
    // A new unaudited document of the kind; returns its number.
    static QString addDocument(const Kind &kind, const QString &date = "2026/03/09")
    {
        // The Kind is compared by address, so only the object that customerReturns() returns takes
        // this branch. It writes CustomerReturn directly with a refund of '0' and status 未审核.
        if (&kind == &customerReturns()) {
            const QString number = newNumber(kind);
            Db::exec("insert into CustomerReturn(THCode,MCode,CName,RefundAmount,THdate,Audit,Operator) "
                     "values(?,'','','0',?,'未审核','admin')",
                     {number, date});
            return number;
        }
        // insertHeader returns the number actually stored. The numbering test shows this can
        // differ from the one asked for when that number is already taken.
        return insertHeader(kind, {newNumber(kind), kind.modeCategory == "入库方式" ? "采购入库" : "销售出库", date, "",
                                   "admin"});
    }
    static void addLine(const Kind &kind, const QString &number, const QString &code, const QString &quantity,
                        const QString &price)
    {
        // Every line shares the same name pattern, type, unit, supplier and date, so tests vary
        // only the code, quantity and price.
        insertLine(kind, {number, code, "商品" + code, "饮料", "瓶", quantity, price, "供应商甲", "2026/03/01"});
    }
    static QString field(const Kind &kind, const QString &number, const QString &name)
    {
        // A missing header yields an empty map and so an empty string, which lets tests check
        // fields without guarding for absence.
        return header(kind, number).value_or(QVariantMap()).value(name).toString();
    }
};

// sign is +1 for a kind whose audit adds stock and -1 for one that removes it. total marks kinds
// whose header PurchaseMoney is checked.
struct Family
{
    const Kind &(*kind)();
    int sign;
    bool total;
};
const Family Families[] = {{&stockIn, 1, true}, {&stockOut, -1, true}, {&customerReturns, 1, false}};

TEST_F(StockDocumentTest, AuditMovesEveryProductsStockAndCancelRestoresItExactly)
{
    for (const Family &f : Families) {
        const Kind &kind = f.kind();
        SCOPED_TRACE(kind.headerTable.toStdString());
        Db::exec("delete from ProductInfo");
        addProduct("P1", 5);
        addProduct("P2", 4); // a stock-out may take the whole stock, no more
        const QString number = addDocument(kind);
        addLine(kind, number, "P1", "3", "2.5");
        addLine(kind, number, "P2", "4", "1");

        const Result audited = audit(kind, number);
        ASSERT_EQ(audited.outcome, Outcome::Done);
        // Stock-in gives P1 5+3=8 and stock-out gives 5-3=2. P2 at 4-4=0 shows that a stock-out
        // may empty a product's stock.
        EXPECT_EQ(stock("P1"), QString::number(5 + f.sign * 3));
        EXPECT_EQ(stock("P2"), QString::number(4 + f.sign * 4));
        EXPECT_EQ(field(kind, number, "Audit"), "已审核");
        // The total is the sum of quantity times price: 3×2.5 + 4×1 = 7.5 + 4 = 11.5, for every
        // kind.
        EXPECT_EQ(audited.total, "11.5");
        if (f.total) {
            EXPECT_EQ(field(kind, number, "PurchaseMoney"), "11.5");
        }

        // Cancelling puts both stocks back to their values before the audit, but PurchaseMoney
        // keeps the audited 11.5.
        ASSERT_EQ(cancelAudit(kind, number).outcome, Outcome::Done);
        EXPECT_EQ(stock("P1"), "5");
        EXPECT_EQ(stock("P2"), "4");
        EXPECT_EQ(field(kind, number, "Audit"), "未审核");
        if (f.total) {
            EXPECT_EQ(field(kind, number, "PurchaseMoney"), "11.5");
        }
    }
}

// Lines written before amounts were bounded: a total that would leave one
// out is not recorded, and no stock moves.
TEST_F(StockDocumentTest, AnAuditWhoseLinesSumBeyondAnExactTotalChangesNothing)
{
    addProduct("P1", 5);
    addProduct("P2", 5);
    const QString number = addDocument(stockIn());
    addLine(stockIn(), number, "P1", "1", "10");
    addLine(stockIn(), number, "P2", "1", "99999999999999999999");
    EXPECT_EQ(audit(stockIn(), number).outcome, Outcome::Failed);
    EXPECT_EQ(stock("P1"), "5");
    EXPECT_EQ(stock("P2"), "5");
    EXPECT_EQ(field(stockIn(), number, "Audit"), "未审核");
    // PurchaseMoney stays at "0", so a failed audit leaves no partial total behind.
    EXPECT_EQ(field(stockIn(), number, "PurchaseMoney"), "0");
}

TEST_F(StockDocumentTest, AuditAndCancelOnlyFromTheirStartingState)
{
    addProduct("P1", 5);
    const QString number = addDocument(stockIn());
    addLine(stockIn(), number, "P1", "2", "1");
    // A cancel before any audit and a second audit are both NotApplicable. Stock stays at 5+2=7,
    // so the line is counted only once.
    EXPECT_EQ(cancelAudit(stockIn(), number).outcome, Outcome::NotApplicable);
    EXPECT_EQ(audit(stockIn(), number).outcome, Outcome::Done);
    EXPECT_EQ(audit(stockIn(), number).outcome, Outcome::NotApplicable);
    EXPECT_EQ(stock("P1"), "7");
    // A number with no document behind it is also NotApplicable rather than a failure.
    EXPECT_EQ(audit(stockIn(), "RK000000000000").outcome, Outcome::NotApplicable);
}

TEST_F(StockDocumentTest, PurchaseTotals)
{
    struct Case
    {
        QList<std::pair<QString, QString>> lines; // quantity, price
        QString total;
    };
    // An empty document totals "0". 0.1+0.2 must give exactly "0.3", so totals behave as exact
    // decimals. 3×0.35 + 10×1.01 = 1.05 + 10.1 = 11.15.
    const Case cases[] = {
        {{}, "0"},
        {{{"1", "0.1"}, {"1", "0.2"}}, "0.3"},
        {{{"3", "0.35"}, {"10", "1.01"}}, "11.15"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Moving the clock a minute per case gives each document its own number.
        Clock::advance(60);
        const QString number = addDocument(stockIn());
        for (const auto &line : c.lines) {
            // n keeps counting across cases, so every line gets a fresh product with zero stock.
            const QString code = QString("P%1").arg(++n);
            addProduct(code, 0);
            addLine(stockIn(), number, code, line.first, line.second);
        }
        SCOPED_TRACE(c.total.toStdString());
        EXPECT_EQ(audit(stockIn(), number).outcome, Outcome::Done);
        EXPECT_EQ(field(stockIn(), number, "PurchaseMoney"), c.total);
        EXPECT_EQ(field(stockIn(), number, "Audit"), "已审核");
        EXPECT_EQ(cancelAudit(stockIn(), number).outcome, Outcome::Done);
        EXPECT_EQ(field(stockIn(), number, "Audit"), "未审核");
    }
}

TEST_F(StockDocumentTest, AMissingProductChangesNothingAndASecondAuditCountsOnce)
{
    for (const Family &f : Families) {
        const Kind &kind = f.kind();
        SCOPED_TRACE(kind.headerTable.toStdString());
        Db::exec("delete from ProductInfo");
        addProduct("P1", 10);
        addProduct("P3", 10);
        const QString number = addDocument(kind);
        addLine(kind, number, "P1", "1", "1");
        addLine(kind, number, "P2", "1", "1");
        addLine(kind, number, "P3", "1", "1");

        // P1 comes before the missing P2, yet its stock is unchanged. The audit therefore changes
        // nothing unless every line's product exists.
        EXPECT_EQ(audit(kind, number).outcome, Outcome::ProductMissing);
        EXPECT_EQ(stock("P1"), "10");
        EXPECT_EQ(stock("P3"), "10");
        EXPECT_EQ(field(kind, number, "Audit"), "未审核");

        addProduct("P2", 10);
        EXPECT_EQ(audit(kind, number).outcome, Outcome::Done);
        // After P2 is added, the same document audits once and each product moves by exactly one
        // unit in the kind's direction.
        for (const char *code : {"P1", "P2", "P3"})
            EXPECT_EQ(stock(code), QString::number(10 + f.sign));

        Db::exec("delete from ProductInfo where ProCode='P2'");
        // Cancel likewise refuses when any product is gone. P1 keeps its audited stock and the
        // document stays 已审核.
        EXPECT_EQ(cancelAudit(kind, number).outcome, Outcome::ProductMissing);
        EXPECT_EQ(stock("P1"), QString::number(10 + f.sign));
        EXPECT_EQ(field(kind, number, "Audit"), "已审核");
    }
}

TEST_F(StockDocumentTest, AStockOutLineAboveTheStockRefusesTheWholeAudit)
{
    addProduct("P1", 10);
    addProduct("P2", 2);
    const QString number = addDocument(stockOut());
    addLine(stockOut(), number, "P1", "1", "1");
    addLine(stockOut(), number, "P2", "3", "1");
    const Result refused = audit(stockOut(), number);
    // P1 could be taken, but P2 asks for 3 with only 2 in stock, so the whole audit is refused.
    // The result names the product by its name, 商品P2, not its code.
    EXPECT_EQ(refused.outcome, Outcome::StockShort);
    EXPECT_EQ(refused.product, "商品P2");
    EXPECT_EQ(stock("P1"), "10");
    EXPECT_EQ(stock("P2"), "2");
    EXPECT_EQ(field(stockOut(), number, "Audit"), "未审核");

    Db::exec("update ProductInfo set Inventory=3 where ProCode='P2'");
    EXPECT_EQ(audit(stockOut(), number).outcome, Outcome::Done);
    // With stock raised to 3, the same line empties P2 to 0.
    EXPECT_EQ(stock("P2"), "0");
}

TEST_F(StockDocumentTest, AStockThatIsNoNumberFailsTheAuditWithoutChanges)
{
    addProduct("P1", 4);
    addProduct("P2", "abc");
    const QString number = addDocument(stockIn());
    addLine(stockIn(), number, "P1", "1", "1");
    addLine(stockIn(), number, "P2", "1", "1");
    // A non-numeric stock fails the audit, and the earlier line P1 keeps its stock of 4.
    EXPECT_EQ(audit(stockIn(), number).outcome, Outcome::Failed);
    EXPECT_EQ(stock("P1"), "4");
    EXPECT_EQ(field(stockIn(), number, "Audit"), "未审核");
}

TEST_F(StockDocumentTest, NumbersCarryThePrefixAndDifferWithinOneSecond)
{
    for (const Family &f : Families) {
        const Kind &kind = f.kind();
        const QString first = addDocument(kind);
        const QString second = addDocument(kind);
        // The number is the kind's prefix followed by yyMMddhhmmss of the clock. A 14-character
        // result means a two-character prefix.
        EXPECT_EQ(first, kind.prefix + "260309140507");
        EXPECT_EQ(first.size(), 14);
        EXPECT_NE(first, second);
        EXPECT_EQ(second.size(), 14);
        // A second number taken in the same second still differs and keeps the length. Only the
        // minute part is checked, since the tail is what changes.
        EXPECT_TRUE(second.startsWith(kind.prefix + "2603091405"));
    }
    // a number taken between the dialog's opening and its confirm
    const QString shown = newNumber(stockIn());
    const QString other = insertHeader(stockIn(), {shown, "采购入库", "2026/03/09", "", "admin"});
    EXPECT_EQ(other, shown);
    // A second insert with the same number gets a new one, so only one header row carries the
    // shown number.
    const QString mine = insertHeader(stockIn(), {shown, "采购入库", "2026/03/09", "", "admin"});
    EXPECT_NE(mine, shown);
    EXPECT_EQ(Db::scalar("select count(*) from CommodityWarehousing where RKCode=?", {shown}).toInt(), 1);
}

TEST_F(StockDocumentTest, DeletingTouchesOnlyItsOwnDocument)
{
    addProduct("P1", 0);
    addProduct("P2", 0);
    const QString a = addDocument(stockIn());
    const QString b = addDocument(stockIn());
    for (const QString &number : {a, b}) {
        addLine(stockIn(), number, "P1", "1", "1");
        addLine(stockIn(), number, "P2", "1", "1");
    }
    // deleteLine removes only the named product's line from the named document.
    deleteLine(stockIn(), a, "P1");
    EXPECT_FALSE(hasLine(stockIn(), a, "P1"));
    EXPECT_TRUE(hasLine(stockIn(), a, "P2"));
    EXPECT_TRUE(hasLine(stockIn(), b, "P1"));

    // deleteDocument removes the header together with its remaining lines and leaves document b
    // whole.
    EXPECT_TRUE(deleteDocument(stockIn(), a));
    EXPECT_FALSE(header(stockIn(), a));
    EXPECT_FALSE(hasLine(stockIn(), a, "P2"));
    EXPECT_TRUE(hasLine(stockIn(), b, "P1"));
    EXPECT_TRUE(hasLine(stockIn(), b, "P2"));

    audit(stockIn(), b);
    // An audited document is not deleted: the call returns false and its header and lines stay.
    EXPECT_FALSE(deleteDocument(stockIn(), b));
    EXPECT_TRUE(header(stockIn(), b));
    EXPECT_TRUE(hasLine(stockIn(), b, "P1"));
}

TEST_F(StockDocumentTest, LineChecksInTheirOrder)
{
    // The bound in this message is the largest amount a line may reach. The cases below check
    // values on either side of it.
    const QString kBeyond = "对不起, 金额超出范围 (最大为 21474836.47 元)!";
    struct Case
    {
        const Kind &(*kind)();
        Line line;
        QString stock;
        QString text; // "" = accepted
        Box box;
        bool clear;
    };
    // Only box, text and clear are compared, so for accepted cases Box::Unit and false are
    // placeholders.
    const Line good{"RK1", "P1", "n", "t", "瓶", "3", "2.55", "供应商甲", "2026/03/01"};
    auto with = [&](auto change) {
        Line l = good;
        change(l);
        return l;
    };
    // The checks run in order, and a case with two faults reports the first. An empty unit beats
    // quantity 0, quantity beats price, and price beats an empty supplier. A bad number gives 输入有错
    // without clearing the box, while range refusals clear it.
    const Case cases[] = {
        {&stockIn, good, "", "", Box::Unit, false},
        {&stockIn, with([](Line &l) { l.unit.clear(); l.quantity = "0"; }), "", "计量单位不能为空!", Box::Unit, false},
        {&stockIn, with([](Line &l) { l.quantity = "0"; l.price = "0"; }), "", "采购数量不能小于1!", Box::Quantity, true},
        {&stockIn, with([](Line &l) { l.quantity = "1.5"; }), "", "输入有错!", Box::Quantity, false},
        {&stockIn, with([](Line &l) { l.quantity = ""; }), "", "输入有错!", Box::Quantity, false},
        {&stockIn, with([](Line &l) { l.price = "0"; l.supplier.clear(); }), "", "采购价格不能小于0!", Box::Price, true},
        {&stockIn, with([](Line &l) { l.price = "."; }), "", "输入有错!", Box::Price, false},
        {&stockIn, with([](Line &l) { l.supplier.clear(); }), "", "供应商不能为空!", Box::Supplier, false},
        {&stockOut, good, "3", "", Box::Unit, false},
        {&stockOut, good, "2", "出库数量不能大于库存数量!", Box::Quantity, true},
        {&stockOut, with([](Line &l) { l.quantity = "1"; }), "0", "出库数量不能大于库存数量!", Box::Quantity, true},
        {&stockOut, with([](Line &l) { l.quantity = "0"; }), "0", "出库数量不能小于1!", Box::Quantity, true},
        {&stockOut, good, "-", "输入有错!", Box::Quantity, false},
        {&stockOut, with([](Line &l) { l.price = "-1"; }), "9", "出库价格不能小于0!", Box::Price, true},
        {&customerReturns, with([](Line &l) { l.supplier.clear(); l.quantity = "500"; }), "0", "", Box::Unit, false},
        {&customerReturns, with([](Line &l) { l.quantity = "0"; }), "", "退货数量不能小于1!", Box::Quantity, true},
        {&customerReturns, with([](Line &l) { l.price = "0"; }), "", "退货单价不能小于0!", Box::Price, true},
        {&stockIn, with([](Line &l) { l.quantity = "1"; l.price = "21474836.47"; }), "", "", Box::Unit, false},
        {&stockIn, with([](Line &l) { l.quantity = "1"; l.price = "21474836.471"; }), "", kBeyond, Box::Price, false},
        {&stockOut, with([](Line &l) { l.quantity = "3"; l.price = "7158278.83"; }), "9", kBeyond, Box::Price, false},
        {&customerReturns, with([](Line &l) { l.quantity = "9999999999"; }), "", kBeyond, Box::Price, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind().headerTable.toStdString() + " " + c.text.toStdString() + " q=" + c.line.quantity.toStdString());
        // checkLine takes the stock as text. Stock-in and most customer-return cases pass "".
        const auto refusal = checkLine(c.kind(), c.line, c.stock);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->box, c.box);
        EXPECT_EQ(refusal->clear, c.clear);
    }
}

TEST_F(StockDocumentTest, PickedPricesStartFromTheFamilysColumn)
{
    addProduct("P1", 0);
    const QVariantMap product = *Db::row("select * from ProductInfo where ProCode='P1'");
    // Stock-out starts from Cost (2.5) and customer returns from Price (3.5). Stock-in's "1"
    // matches neither, so it comes from another column.
    EXPECT_EQ(pickedPrice(stockIn(), product), "1");
    EXPECT_EQ(pickedPrice(stockOut(), product), "2.5");
    EXPECT_EQ(pickedPrice(customerReturns(), product), "3.5");
}

TEST_F(StockDocumentTest, SearchMatchesNumberPartsAsPlainTextAndDatesInclusive)
{
    // One-second steps give the three documents distinct numbers, ending 07, 08 and 09.
    const QString a = addDocument(stockIn(), "2026/01/01");
    Clock::advance(1);
    const QString b = addDocument(stockIn(), "2026/01/31");
    Clock::advance(1);
    const QString c = addDocument(stockIn(), "2026/02/01");
    auto numbers = [](const Query &q) {
        QStringList out;
        for (const auto &row : Db::rows(q.sql, q.params))
            out << row.value("RKCode").toString();
        return out;
    };
    // Without filters all documents come back newest first. A range from 01/01 to 01/31 includes
    // both end dates.
    EXPECT_EQ(numbers(headerQuery(stockIn(), "", std::nullopt)), QStringList({c, b, a}));
    EXPECT_EQ(numbers(headerQuery(stockIn(), "", std::pair(QDate(2026, 1, 1), QDate(2026, 1, 31)))), QStringList({b, a}));
    // b.mid(8) is b's time part, unique to b. b.mid(2,6) is the date part shared by all three, so
    // there the date range alone picks c and b.
    EXPECT_EQ(numbers(headerQuery(stockIn(), b.mid(8), std::nullopt)), QStringList({b}));
    EXPECT_EQ(numbers(headerQuery(stockIn(), b.mid(2, 6), std::pair(QDate(2026, 1, 31), QDate(2026, 2, 1)))),
              QStringList({c, b}));
    // Wildcard characters are matched literally, so none of these patterns finds a document.
    for (const char *pattern : {"%", "_", "RK%", "0_0"})
        EXPECT_TRUE(numbers(headerQuery(stockIn(), pattern, std::nullopt)).isEmpty()) << pattern;
}

} // namespace
