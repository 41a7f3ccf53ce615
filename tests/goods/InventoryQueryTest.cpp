/*
 * Drives the stock query window against a seeded database. SetUp logs in as admin and stores three
 * products in two categories; the helpers read the grid's product codes in display order and make
 * a row current by its code. Each test shows the window, works its category tree, barcode box,
 * correction button or F4 key, and checks the grid, its footers, the stored stock and the messages
 * the test program recorded. The last test also opens the warehousing document list, to check how
 * both windows search a very long pasted text.
 */
#include "TestProgram.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "goods/CommodityWarehousing.h"
#include "goods/InventoryQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class InventoryQueryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // Each test starts as admin; the refusal test switches to another user before the window
        // is built.
        Session::LoginUser = "admin";
        Db::exec("insert into ProductType(ParentID,ProType) values(1,'饮料'),(1,'零食')");
        // The stock and cost values give the footers checked below: stock 10+4+7 = 21, cost
        // 2.5+3+5 = 10.5, and stock times cost 25+12+35 = 72.
        add("P1", "可乐", "饮料", 10, 2.5, "6901");
        add("P2", "雪碧", "饮料", 4, 3, "6902");
        add("P3", "薯片", "零食", 7, 5, "6903");
    }
    static void add(const QString &code, const QString &name, const QString &type, int stock, double cost,
                    const QString &barcode)
    {
        Db::exec("insert into ProductInfo(ProCode,ProName,ProType,Inventory,Cost,Barcode,MeasurementUnit) "
                 "values(?,?,?,?,?,?,'瓶')",
                 {code, name, type, stock, cost, barcode});
    }
    static QString stock(const QString &code)
    {
        return Db::scalar("select Inventory from ProductInfo where ProCode=?", {code}).toString();
    }
    static QStringList codes(const InventoryQuery &w)
    {
        QStringList out;
        // Codes come back in grid order, so the comparisons also check the order of the listing.
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            out << w.DBGridEh1->value(r, "ProCode").toString();
        return out;
    }
    static void select(InventoryQuery &w, const QString &code)
    {
        // The last matching row becomes current; with no match the current row stays as it was.
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            if (w.DBGridEh1->value(r, "ProCode").toString() == code)
                w.DBGridEh1->setCurrentRow(r);
    }
};

TEST_F(InventoryQueryTest, FootersCoverTheListedProductsOnly)
{
    InventoryQuery w;
    w.show();
    // Processes pending events, so whatever the window queued on showing has run before the grid
    // is read.
    QApplication::processEvents();
    EXPECT_EQ(codes(w), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(w.DBGridEh1->footerText(0), "总计：");
    EXPECT_EQ(w.DBGridEh1->footerText(4), "21");
    EXPECT_EQ(w.DBGridEh1->footerText(6), "10.5");
    EXPECT_EQ(w.DBGridEh1->footerText(7), "72");

    w.tv1->setCurrentItem(w.tv1->findItems("饮料", Qt::MatchExactly | Qt::MatchRecursive).first());
    // Emits the click signal by hand, since setCurrentItem alone does not emit itemClicked.
    emit w.tv1->itemClicked(w.tv1->currentItem(), 0);
    EXPECT_EQ(codes(w), QStringList({"P1", "P2"}));
    // Only the drinks count now: stock 10+4 = 14, cost 2.5+3 = 5.5, value 25+12 = 37.
    EXPECT_EQ(w.DBGridEh1->footerText(4), "14");
    EXPECT_EQ(w.DBGridEh1->footerText(6), "5.5");
    EXPECT_EQ(w.DBGridEh1->footerText(7), "37");

    // a barcode lists its product, an empty barcode the category again
    QTest::keyClicks(w.edt2, "6903");
    QTest::keyClick(w.edt2, Qt::Key_Return);
    EXPECT_EQ(codes(w), QStringList({"P3"}));
    // P3 alone is 7 in stock at 5 each, which gives 35.
    EXPECT_EQ(w.DBGridEh1->footerText(7), "35");
    EXPECT_TRUE(w.edt2->text().isEmpty());
    // The search above emptied the box, so Return with nothing typed lists the selected category
    // again.
    QTest::keyClick(w.edt2, Qt::Key_Return);
    EXPECT_EQ(codes(w), QStringList({"P1", "P2"}));
}

TEST_F(InventoryQueryTest, ABarcodeInGroupsListsItsProduct)
{
    add("P4", "饼干", "零食", 3, 4, "AB12CD");
    InventoryQuery w;
    w.show();
    QApplication::processEvents();
    w.edt2->setFocus();
    // The blanks are dropped and the small letters raised as the paste comes in, so the box holds
    // the stored barcode exactly.
    QGuiApplication::clipboard()->setText(" ab 12 cd");
    w.edt2->paste();
    EXPECT_EQ(w.edt2->text(), "AB12CD");
    QTest::keyClick(w.edt2, Qt::Key_Return);
    EXPECT_EQ(codes(w), QStringList({"P4"}));
}

TEST_F(InventoryQueryTest, OnlyAdminCorrectsTheStock)
{
    Session::LoginUser = "lisi";
    InventoryQuery w;
    w.show();
    QApplication::processEvents();
    // A refused user changes nothing, and P1 keeps the 10 stored in SetUp.
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 只有Admin用户有此权限！"}));
    EXPECT_EQ(stock("P1"), "10");
}

TEST_F(InventoryQueryTest, AdminSetsAnyIntegerStoredInCanonicalForm)
{
    InventoryQuery w;
    w.show();
    QApplication::processEvents();
    struct Case
    {
        QVariant answer;
        const char *stored;
        const char *note; // "" when nothing is shown
    };
    // The cases run in order on the same product, so each stored value follows from the last
    // accepted one: after 007 the stock is 7, and the refused and cancelled answers leave that 7
    // in place.
    const Case cases[] = {
        {QString("-3"), "-3", "修改成功!"}, {QString("+5"), "5", "修改成功!"},  {QString(" 5"), "5", "修改成功!"},
        {QString("007"), "7", "修改成功!"}, {QString("2.5"), "7", "输入错误!"}, {QString("abc"), "7", "输入错误!"},
        {QString(""), "7", ""},            {QVariant(), "7", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toString().toStdString());
        select(w, "P2");
        program.dialogs.clear();
        // The queued answer is what the stock prompt returns; a null QVariant acts as a cancelled
        // prompt and an empty string as an empty entry.
        program.dialogs.answer(c.answer);
        QTest::keyClick(&w, Qt::Key_F4);
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_EQ(program.dialogs.records()[0].caption, "修改库存量");
        EXPECT_EQ(stock("P2"), c.stored);
        // One record is the prompt itself, and a shown note makes a second.
        EXPECT_EQ(program.dialogs.records().size(), *c.note ? 2 : 1);
        if (*c.note) {
            EXPECT_EQ(program.dialogs.texts().last(), c.note);
        }
        // After each save P2 must still be the current row.
        EXPECT_EQ(w.DBGridEh1->currentValue("ProCode").toString(), "P2");
    }
    EXPECT_EQ(stock("P1"), "10");
    // The current row reads 7, so the grid shows the stored value, not the one from before the
    // edits.
    EXPECT_EQ(w.DBGridEh1->currentValue("Inventory").toString(), "7");
}

} // namespace

// The search boxes of the goods lists take what the shared list window's
// member box takes: a pasted text of 32,767 characters is cut there, and
// searched without a refusal of the database. The pinyin filter still finds
// a product whose code begins with what the box kept; the document list
// looks for the kept text and finds no document.
TEST_F(InventoryQueryTest, LongPastedSearchTextsAreSearchedAsFarAsTheBoxesTakeThem)
{
    const QString code = "KL" + QString(30, QLatin1Char('X')); // as long as a box takes
    Db::exec("update ProductInfo set PinyinCode=? where ProCode='P1'", {code});
    Db::exec("insert into CommodityWarehousing(RKCode,RKMode,RKTate,Audit) values('RK000000000001','采购入库',"
             "'2026/05/01','未审核')");
    // The clipboard text is exactly 32,767 characters: the code, then filler characters after it.
    const QString pasted = code + QString(32767 - code.size(), QChar(0x4F1A));
    QApplication::clipboard()->setText(pasted);

    InventoryQuery products;
    products.show();
    QApplication::processEvents();
    auto *filter = products.findChild<QLineEdit *>("edt1");
    ASSERT_TRUE(filter);
    filter->paste();
    // Only P1's pinyin code begins with the kept text, so it is the one product listed.
    EXPECT_EQ(codes(products), QStringList({"P1"}));

    CommodityWarehousing documents;
    documents.show();
    QApplication::processEvents();
    auto *number = documents.findChild<QLineEdit *>("edt1");
    ASSERT_TRUE(number);
    number->paste();
    documents.findChild<QPushButton *>("btn1")->click();
    // The seeded document's number does not match the search, so the list is empty.
    EXPECT_EQ(documents.DBGridEh1->rowCount(), 0);
    EXPECT_TRUE(program.dialogs.texts().isEmpty()) << program.dialogs.texts().join("|").toStdString();
}
