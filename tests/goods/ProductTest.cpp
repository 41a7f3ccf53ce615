/*
 * Tests the product catalogue window and its add-or-change dialog against a seeded database of two
 * categories, two units and three products. The ProductTest fixture opens the window and drives
 * its category buttons, delete, export and dialog buttons. It answers the prompts through the test
 * program's queued answers and reads back the recorded messages; onProductDialog acts on the
 * dialog that btn1Click or btn2Click opens modally. ProductInfoASTest fixes the clock so the
 * generated product code is known, turns auto-close off and keeps one dialog open. It then checks
 * typing rules, required boxes, duplicates, amount limits, pasted barcodes and saves refused under
 * a database lock.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "goods/Product.h"
#include "goods/ProductInfoAS.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Every product gets the same pinyin code, unit, cost 1.5, price "3" and member price "2.5", with
// the prices stored as text; only the name can differ, so P1 and P2 share one name and P3 has
// another.
void addProduct(const QString &code, const QString &barcode, const QString &type, double stock,
                const QString &name = QStringLiteral("可口可乐"))
{
    Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,PinyinCode,Barcode,ProType,Inventory,"
                            "MeasurementUnit,Cost,Price,MemberPrice,Notes) values(?,?,?,?,?,?,?,?,?,?,?)"),
             {code, name, QStringLiteral("KKKL"), barcode, type, stock, QStringLiteral("瓶"), 1.5, QStringLiteral("3"),
              QStringLiteral("2.5"), QString()});
}

class ProductTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        for (const char *type : {"饮料", "零食"})
            Db::exec(QStringLiteral("insert into ProductType(ParentID,ProType) values(1,?)"), {QString::fromUtf8(type)});
        Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('计量单位','瓶')"));
        Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('计量单位','包')"));
        // Stock of 5, 7 and 11 gives 23 for all categories and 12 for the drinks.
        addProduct(QStringLiteral("P1"), QStringLiteral("690001"), QStringLiteral("饮料"), 5);
        addProduct(QStringLiteral("P2"), QStringLiteral("690002"), QStringLiteral("饮料"), 7);
        addProduct(QStringLiteral("P3"), QStringLiteral("690003"), QStringLiteral("零食"), 11, QStringLiteral("薯片"));
    }
    void openWindow()
    {
        window.show();
        ASSERT_EQ(window.DBGridEh1->rowCount(), 3);
    }
    void click(const QString &category)
    {
        window.tv1->setCurrentItem(window.tv1->findItems(category, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        // The handler is called directly, once the node has been made current.
        window.tv1Click();
    }
    void selectCode(const QString &code)
    {
        // With several matches the last one becomes current; with none, the current row is
        // unchanged.
        for (int r = 0; r < window.DBGridEh1->rowCount(); ++r)
            if (window.DBGridEh1->value(r, QStringLiteral("ProCode")).toString() == code)
                window.DBGridEh1->setCurrentRow(r);
    }
    // Acts on the product dialog once it is shown modally; closes it if the
    // action left it open.
    void onProductDialog(std::function<void(ProductInfoAS *)> act)
    {
        // The act is copied into the timer because this helper returns before the dialog opens;
        // the zero-delay timer fires once the dialog's own event loop runs, so the call that
        // follows must be the one that shows it modally.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<ProductInfoAS *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no product dialog";
                return;
            }
            act(dialog);
            // A dialog the act left open is rejected, so the modal call returns and the test can
            // go on.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    QStringList categories() const
    {
        QStringList out;
        // Lists only the children of the first top-level node, the root category; with no tree yet
        // the list is empty.
        const QTreeWidgetItem *root = window.tv1->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            out << root->child(i)->text(0);
        return out;
    }
    Product window;
};

TEST_F(ProductTest, FooterCoversTheSelectedCategory)
{
    openWindow();
    const DataGrid *grid = window.DBGridEh1;
    EXPECT_EQ(grid->footerText(0), "记录数：");
    EXPECT_EQ(grid->footerText(1), "3");
    EXPECT_EQ(grid->footerText(7), "库存总计:");
    // 23 is the stock 5+7+11 of all three products; four columns are frozen at the left.
    EXPECT_EQ(grid->footerText(8), "23");
    EXPECT_EQ(grid->frozenColumns(), 4);
    click(QStringLiteral("饮料"));
    EXPECT_EQ(grid->footerText(1), "2");
    // Drinks only: 2 records and stock 5+7 = 12.
    EXPECT_EQ(grid->footerText(8), "12");
    click(QStringLiteral("全部类别"));
    EXPECT_EQ(grid->footerText(8), "23");
}

TEST_F(ProductTest, CategoryAddRefusesEmptyAndExistingNames)
{
    openWindow();
    // The five clicks take the five answers in order: cancel, empty, two names already in the tree
    // (the root's caption counts too), and one new name.
    program.dialogs.answer(QVariant()); // cancel
    program.dialogs.answer(QString());
    program.dialogs.answer(QStringLiteral("饮料"));
    program.dialogs.answer(QStringLiteral("全部类别"));
    program.dialogs.answer(QStringLiteral("日用品"));
    for (int i = 0; i < 5; ++i)
        window.btn4Click();
    // A cancelled prompt shows nothing more; the empty name and the two existing names are each
    // refused with a message before the new name is added.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"请输入一个新的商品类别：", "请输入一个新的商品类别：", "对不起, 您输入为空!",
                           "请输入一个新的商品类别：", "对不起, 该商品类别已经存在, 请重新输入...",
                           "请输入一个新的商品类别：", "对不起, 该商品类别已经存在, 请重新输入...",
                           "请输入一个新的商品类别：", "添加成功!"}));
    EXPECT_EQ(categories(), QStringList({"饮料", "零食", "日用品"}));
    // The new category hangs under ID 1, the same parent as the seeded ones.
    EXPECT_EQ(Db::scalar(QStringLiteral("select ParentID from ProductType where ProType='日用品'")).toInt(), 1);
}

TEST_F(ProductTest, CategoryDeleteRules)
{
    Db::exec(QStringLiteral("insert into ProductType(ParentID,ProType) values(1,'空类')"));
    openWindow();
    click(QStringLiteral("全部类别"));
    window.btn5Click();
    EXPECT_TRUE(program.dialogs.records().isEmpty()) << "the root is never deleted";

    click(QStringLiteral("饮料"));
    window.btn5Click();
    // A category that still holds products is refused before any confirmation is asked.
    EXPECT_EQ(program.dialogs.texts().value(0), "对不起, 商品类别：''饮料''下存在商品列表, 不允许删除!");

    program.dialogs.clear();
    click(QStringLiteral("空类"));
    // False answers No to the delete confirmation, so the category stays.
    program.dialogs.answer(false);
    window.btn5Click();
    EXPECT_EQ(program.dialogs.records().value(0).caption, "删除确认");
    EXPECT_EQ(program.dialogs.texts().value(0), "您正在删除一条商品类别：''空类'', 是否继续?");
    EXPECT_EQ(categories().size(), 3);
    click(QStringLiteral("空类"));
    program.dialogs.answer(true);
    window.btn5Click();
    EXPECT_EQ(categories(), QStringList({"饮料", "零食"}));
}

TEST_F(ProductTest, DeleteRefusedForAProductOnAnyStockDocument)
{
    // P4 and P5 are extra products: P4 is put only on a sale line and P5 on no document at all.
    Db::exec(QStringLiteral("insert into ProductInfo(ProCode,Barcode) values('P4','4'),('P5','5')"));
    Db::exec(QStringLiteral("insert into CommodityWarehousingList(RKCode,ProCode) values('RK1','P1')"));
    Db::exec(QStringLiteral("insert into CommodityOutOfLibraryList(RKCode,ProCode) values('CK1','P2')"));
    Db::exec(QStringLiteral("insert into CustomerReturnList(THCode,ProCode) values('TH1','P3')"));
    Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode) values('CP1','P4')"));
    // Shown without openWindow(), whose three-row check would fail with the two extra products.
    window.show();
    // P1, P2 and P3 each sit on a different kind of stock document, and each is refused with the
    // same message and no prompt.
    for (const char *code : {"P1", "P2", "P3"}) {
        program.dialogs.clear();
        selectCode(QString::fromLatin1(code));
        window.btn3Click();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 该商品已被库存表使用, 不允许删除!"})) << code;
    }
    selectCode(QStringLiteral("P4"));
    program.dialogs.answer(false);
    window.btn3Click();
    EXPECT_EQ(window.DBGridEh1->rowCount(), 5) << "No keeps the product";
    selectCode(QStringLiteral("P4"));
    program.dialogs.answer(true);
    window.btn3Click();
    EXPECT_FALSE(Db::exists(QStringLiteral("select * from ProductInfo where ProCode='P4'")))
        << "a product only on sale lines can be deleted";
    // Five rows less the deleted P4.
    EXPECT_EQ(window.DBGridEh1->rowCount(), 4);
}

TEST_F(ProductTest, ExportWritesTitlesAndEveryRow)
{
    openWindow();
    // The queued answer is taken as the file name chosen for the export, and the writer appends
    // .xlsx to it, as the read below expects.
    const QString file = program.file(QStringLiteral("商品"));
    program.dialogs.answer(file);
    window.E1Click();
    const QList<QVariantList> rows = readXlsxSheet(file + QStringLiteral(".xlsx"));
    // One title row plus one row per product.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QVariantList({"商品编号", "条码", "商品名称", "商品类别", "拼音简码", "成本", "售价", "会员售价",
                                     "库存量", "计量单位", "商品备注"}));
    QStringList codes;
    for (int r = 1; r < rows.size(); ++r)
        codes << rows[r].value(0).toString();
    codes.sort();
    EXPECT_EQ(codes, QStringList({"P1", "P2", "P3"}));
    // The ninth column is the stock, written as a number rather than as text.
    EXPECT_EQ(rows[1].value(8), QVariant(5.0)) << "stock as a number";

    // An empty file name ends the export with nothing written; the next export names a folder that
    // does not exist and must report a failure.
    program.dialogs.answer(QString()); // cancelled: nothing written
    window.E1Click();
    program.dialogs.answer(program.file(QStringLiteral("no/such/dir/x.xlsx")));
    window.E1Click();
    EXPECT_TRUE(program.dialogs.texts().last().startsWith("对不起, 导出失败!"));
}

// Lists the product dialog needs: empty, each says where it is filled.
TEST_F(ProductTest, EmptyListsOfTheProductDialogSayWhereTheyAreFilled)
{
    {
        // Built in its own scope, so this dialog is gone before its lists are emptied.
        ProductInfoAS d;
        d.show();
        EXPECT_FALSE(d.lblNoTypes->isVisible());
        EXPECT_FALSE(d.lblNoUnits->isVisible());
    }
    // Removes every unit of this type, the ones shipped with the database included, and then every
    // category but the root.
    Db::exec(QStringLiteral("delete from UnitOfMeasurement where MTypes='计量单位'"));
    Db::exec(QStringLiteral("delete from ProductType where ParentID<>0"));
    ProductInfoAS d;
    d.show();
    EXPECT_TRUE(d.lblNoUnits->isVisible());
    EXPECT_TRUE(d.lblNoUnits->text().contains(QStringLiteral("数据字典管理")));
    EXPECT_TRUE(d.lblNoTypes->isVisible());
    EXPECT_TRUE(d.lblNoTypes->text().contains(QStringLiteral("商品品种管理")));
}

TEST_F(ProductTest, ChangeKeepsStoredPinyinAndMemberPriceAndBarcodeRules)
{
    Db::exec(QStringLiteral("update ProductInfo set PinyinCode='KL', MemberPrice='2.2' where ProCode='P1'"));
    openWindow();
    selectCode(QStringLiteral("P1"));
    // Set to false here, so the check inside the dialog shows that btn2Click itself switches to
    // change mode.
    ProductInfoAS::IsSet = false;
    onProductDialog([this](ProductInfoAS *d) {
        EXPECT_TRUE(ProductInfoAS::IsSet);
        EXPECT_EQ(d->edt1->text(), "P1");
        // The stored code KL is shown, not the initials the name would give.
        EXPECT_EQ(d->edt5->text(), "KL");
        EXPECT_EQ(d->edt8->text(), "2.2");
        EXPECT_EQ(d->edt6->text(), "1.5");
        EXPECT_EQ(d->cbb1->currentText(), "饮料");
        EXPECT_EQ(d->cbb2->currentText(), "瓶");
        EXPECT_FALSE(d->btn3->isVisible());
        EXPECT_EQ(d->btn1->text(), "保  存 (&S)");
        // Another product's barcode is refused and the dialog stays open; the product's own
        // barcode is accepted.
        d->edt2->setText(QStringLiteral("690002")); // another product's barcode
        d->btn1Click();
        EXPECT_EQ(program.dialogs.texts().value(0), "对不起, 商品条码已存在!");
        EXPECT_TRUE(d->isVisible());
        d->edt2->setText(QStringLiteral("690001")); // its own
        d->edt10->setText(QStringLiteral("新备注"));
        d->btn1Click();
        EXPECT_EQ(program.dialogs.texts().value(1), "商品信息保存成功!");
        EXPECT_FALSE(d->isVisible()) << "closes after a change";
    });
    window.btn2Click();
    const auto row = Db::row(QStringLiteral("select * from ProductInfo where ProCode='P1'"));
    ASSERT_TRUE(row);
    // The pinyin code and member price are stored as they were, and the stock, which the dialog
    // does not change, keeps its 5.
    EXPECT_EQ(row->value("PinyinCode").toString(), "KL");
    EXPECT_EQ(row->value("MemberPrice").toString(), "2.2");
    EXPECT_EQ(row->value("Notes").toString(), "新备注");
    EXPECT_EQ(row->value("Inventory").toDouble(), 5.0);

    // the next add opens in add mode with a new code
    onProductDialog([](ProductInfoAS *d) {
        EXPECT_FALSE(ProductInfoAS::IsSet);
        EXPECT_TRUE(d->edt1->text().startsWith('P'));
        // P followed by a twelve-digit time stamp makes 13 characters, as the fixed clock in
        // ProductInfoASTest shows.
        EXPECT_EQ(d->edt1->text().size(), 13);
        EXPECT_TRUE(d->btn3->isVisible());
    });
    window.btn1Click();
}

TEST_F(ProductTest, MenuItemOpensTheCatalogue)
{
    ICSystem main;
    int rows = -1;
    // The window opens modally, so it is read from the timer and rejected to let trigger() return.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<Product *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "商品品种管理");
        rows = w->DBGridEh1->rowCount();
        w->reject();
    });
    main.mainMenu->item(QStringLiteral("N23"))->trigger();
    // A value still at -1 would mean the timer found no window.
    EXPECT_EQ(rows, 3);
}

class ProductInfoASTest : public ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        // A fixed time gives the generated code P240305140709: P, then year, month, day, hour,
        // minute and second, two digits each.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        ProductInfoAS::IsSet = false;
        // With auto-close off, a saved add keeps the dialog open and clears it for the next
        // product.
        program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("ProductInfoAS"), QStringLiteral("0"));
        dialog = std::make_unique<ProductInfoAS>();
        dialog->show();
        // Activated and given its events, so the focus checks below can see the dialog's widgets
        // as focused.
        dialog->activateWindow();
        QApplication::processEvents();
    }
    // Fills each required box except the member price, which follows the price and is stored as
    // 3.5 in the add test; the category and unit take their first entries, which makes the
    // category 饮料.
    void fill(const QString &barcode)
    {
        dialog->edt2->setText(barcode);
        dialog->edt3->setText(QStringLiteral("雪碧500ml"));
        dialog->cbb1->setCurrentIndex(0);
        dialog->edt6->setText(QStringLiteral("1.25"));
        dialog->edt7->setText(QStringLiteral("3.5"));
        dialog->cbb2->setCurrentIndex(0);
    }
    std::unique_ptr<ProductInfoAS> dialog;
};

TEST_F(ProductInfoASTest, TypingRules)
{
    EXPECT_EQ(dialog->edt1->text(), "P240305140709");
    EXPECT_FALSE(dialog->chk1->isChecked());
    EXPECT_EQ(dialog->cbb1->count(), 2) << "every category but the root";
    EXPECT_EQ(dialog->cbb2->count(), 7) << "the five shipped units and the two added";
    // An item starting with x is added so that a typed x could select it; the index must stay at
    // -1.
    dialog->cbb1->addItem(QStringLiteral("Xtra"));
    dialog->cbb1->setCurrentIndex(-1);
    QTest::keyClicks(dialog->cbb1, QStringLiteral("x"));
    EXPECT_EQ(dialog->cbb1->currentIndex(), -1) << "typing into a list is ignored";
    // The letters are raised and the blank dropped.
    QTest::keyClicks(dialog->edt2, QStringLiteral("ab 12"));
    EXPECT_EQ(dialog->edt2->text(), "AB12");
    QTest::keyClick(dialog->edt2, Qt::Key_Return);
    EXPECT_TRUE(dialog->edt3->hasFocus());
    EXPECT_TRUE(dialog->isVisible());
    dialog->edt3->setText(QStringLiteral("可口可乐"));
    EXPECT_EQ(dialog->edt5->text(), "KKKL");
    // Other characters are dropped and the cost keeps three decimals, so 1.2345 becomes 1.234; the
    // price below keeps two.
    QTest::keyClicks(dialog->edt6, QStringLiteral("x1.2345"));
    EXPECT_EQ(dialog->edt6->text(), "1.234");
    QTest::keyClicks(dialog->edt8, QStringLiteral("9"));
    QTest::keyClicks(dialog->edt7, QStringLiteral("a3.456"));
    EXPECT_EQ(dialog->edt7->text(), "3.45");
    EXPECT_EQ(dialog->edt8->text(), "3.45") << "the price overwrites the member price";
    // The notes box takes 19 of the 20 typed characters.
    QTest::keyClicks(dialog->edt10, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(dialog->edt10->text().size(), 19);
}

TEST_F(ProductInfoASTest, RequiredBoxesTakeTheFocusInOrderWithoutAMessage)
{
    fill(QStringLiteral("1"));
    struct Case { QWidget *box; std::function<void()> empty; };
    const Case cases[] = {
        {dialog->edt2, [&] { dialog->edt2->clear(); }},
        {dialog->edt3, [&] { dialog->edt3->clear(); }},
        {dialog->cbb1, [&] { dialog->cbb1->setCurrentIndex(-1); }},
        {dialog->edt6, [&] { dialog->edt6->clear(); }},
        {dialog->edt7, [&] { dialog->edt7->clear(); }},
        {dialog->edt8, [&] { dialog->edt8->clear(); }},
        {dialog->cbb2, [&] { dialog->cbb2->setCurrentIndex(-1); }},
    };
    // Boxes are emptied from last to first and left empty, so at each save the box just emptied is
    // the first empty one in the required order and must take the focus: first cbb2 alone, then
    // edt8 ahead of it, and so on up to edt2.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        it->empty();
        dialog->btn1Click();
        EXPECT_TRUE(it->box->hasFocus()) << it->box->objectName().toStdString();
    }
    // No message was shown and no product was stored.
    EXPECT_TRUE(program.dialogs.records().isEmpty());
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from ProductInfo")).toInt(), 3);
}

TEST_F(ProductInfoASTest, AddRefusesDuplicatesAndASecondAddInTheSameSecond)
{
    fill(QStringLiteral("690001"));
    dialog->btn1Click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 商品条码已存在!"}));

    program.dialogs.clear();
    fill(QStringLiteral("A1"));
    // False declines the confirmation captioned 商品信息, so nothing is written.
    program.dialogs.answer(false);
    dialog->btn1Click();
    EXPECT_EQ(program.dialogs.records().value(0).caption, "商品信息");
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from ProductInfo")).toInt(), 3) << "No writes nothing";

    program.dialogs.clear();
    program.dialogs.answer(true);
    dialog->btn1Click();
    // The first text is the confirmation and the second the success.
    EXPECT_EQ(program.dialogs.texts().value(1), "商品信息添加成功!");
    EXPECT_TRUE(dialog->isVisible()) << "auto-close off: cleared for the next product";
    EXPECT_EQ(dialog->edt2->text(), "");
    const auto row = Db::row(QStringLiteral("select * from ProductInfo where Barcode='A1'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("ProCode").toString(), "P240305140709");
    // The pinyin code comes from the name 雪碧500ml, as in the CnPYIndex cases, and a new product
    // starts with no stock.
    EXPECT_EQ(row->value("PinyinCode").toString(), "XB500ml");
    EXPECT_EQ(row->value("ProType").toString(), "饮料");
    EXPECT_EQ(row->value("Inventory").toDouble(), 0.0);
    EXPECT_EQ(row->value("Price").toString(), "3.5");
    EXPECT_EQ(row->value("MemberPrice").toString(), "3.5");

    program.dialogs.clear();
    fill(QStringLiteral("A2"));
    // Still the same second, so the code is again P240305140709, which the last add already used.
    dialog->btn1Click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 商品编号已存在!"}));

    Clock::advance(1);
    // One second later, btn3Click resets the dialog and gives it the code P240305140710.
    dialog->btn3Click();
    fill(QStringLiteral("A2"));
    program.dialogs.answer(true);
    dialog->btn1Click();
    EXPECT_TRUE(Db::exists(QStringLiteral("select * from ProductInfo where ProCode='P240305140710'")));
}

// Amounts beyond what a sale can sum are refused in each amount box, with
// nothing stored; the largest amount itself is stored as typed.
TEST_F(ProductInfoASTest, AnAmountBeyondTheLargestIsRefusedAndNothingStored)
{
    const QString refusal = QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!");
    // Each amount box is tried with a far too large amount and with one a cent above 21474836.47.
    for (QLineEdit *box : {dialog->edt6, dialog->edt7, dialog->edt8}) {
        for (const char *amount : {"99999999999999999999", "21474836.48"}) {
            SCOPED_TRACE(box->objectName().toStdString() + " " + amount);
            program.dialogs.clear();
            fill(QStringLiteral("A1"));
            dialog->edt8->setText(QStringLiteral("3"));
            box->setText(QLatin1String(amount));
            program.dialogs.answer(true);
            dialog->btn1->click();
            EXPECT_EQ(program.dialogs.texts(), QStringList{refusal});
            // The refused box takes the focus.
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from ProductInfo")).toInt(), 3);
            program.dialogs.clear();
            // Reset before the next case, so fill starts from an empty dialog.
            dialog->btn3Click();
        }
    }
    program.dialogs.clear();
    fill(QStringLiteral("A1"));
    dialog->edt7->setText(QStringLiteral("21474836.47"));
    program.dialogs.answer(true);
    dialog->btn1->click();
    // The largest allowed amount is saved and stored exactly as typed.
    EXPECT_EQ(program.dialogs.texts().value(1), "商品信息添加成功!");
    EXPECT_EQ(Db::scalar(QStringLiteral("select Price from ProductInfo where Barcode='A1'")).toString(), "21474836.47");
}

// The refusal selects the amount: what is typed next replaces it, also when
// the amount already has its two decimals.
TEST_F(ProductInfoASTest, ARefusedAmountIsTypedOver)
{
    fill(QStringLiteral("A1"));
    dialog->edt7->setText(QStringLiteral("21474836.48"));
    dialog->edt8->setText(QStringLiteral("21474836.48"));
    dialog->btn1->click();
    ASSERT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!")});
    // The refusal left the whole text of edt7 selected.
    ASSERT_EQ(dialog->edt7->selectedText(), QStringLiteral("21474836.48"));
    QTest::keyClicks(dialog->edt7, QStringLiteral("5"));
    EXPECT_EQ(dialog->edt7->text(), QStringLiteral("5"));
    dialog->edt8->setFocus();
    // Typing the price may have rewritten the member price, so Ctrl+A selects its whole text
    // before the new amount is typed.
    QTest::keyClick(dialog->edt8, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->edt8, QStringLiteral("4.5"));
    EXPECT_EQ(dialog->edt8->text(), QStringLiteral("4.5"));
}

// A text the key filter lets through that is no number (a lone ".") is
// refused in each amount box, when adding and when changing, and nothing is
// stored: no product is listed or sold at such a price.
TEST_F(ProductInfoASTest, AnAmountThatIsNoNumberIsRefusedAndNothingStored)
{
    const QString refusal = QStringLiteral("对不起, 金额不是有效的数字, 请重新输入!");
    for (const bool change : {false, true}) {
        for (QLineEdit *box : {dialog->edt6, dialog->edt7, dialog->edt8}) {
            SCOPED_TRACE(box->objectName().toStdString() + (change ? " changing P1" : " adding"));
            // Change mode, with P1's code and its own barcode, checks the same refusal on a save
            // that would overwrite P1.
            ProductInfoAS::IsSet = change;
            dialog->btn3Click();
            fill(change ? QStringLiteral("690001") : QStringLiteral("A1"));
            if (change)
                dialog->edt1->setText(QStringLiteral("P1"));
            dialog->edt8->setText(QStringLiteral("3"));
            box->clear();
            box->setFocus();
            // Typed rather than set, so the text passes the box's key filter, which lets a lone .
            // through.
            QTest::keyClicks(box, QStringLiteral("."));
            ASSERT_EQ(box->text(), ".");
            program.dialogs.clear();
            program.dialogs.answer(true);
            dialog->btn1->click();
            EXPECT_EQ(program.dialogs.texts(), QStringList{refusal});
            EXPECT_TRUE(box->hasFocus());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from ProductInfo")).toInt(), 3);
            // P1 and P2 share these seeded values, so a count of 2 means P1 was not changed.
            EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from ProductInfo where ProName='可口可乐' and "
                                                "Cost=1.5 and Price='3' and MemberPrice='2.5'"))
                          .toInt(),
                      2)
                << "P1 as it was";
        }
    }
}

TEST_F(ProductInfoASTest, APastedBarcodeIsStoredAsATypedOne)
{
    // The barcode is left empty, so only the paste fills it.
    fill(QString());
    dialog->edt2->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral(" ab 12\t"));
    dialog->edt2->paste();
    // The leading blank, the inner blank and the tab are dropped, and the letters raised.
    EXPECT_EQ(dialog->edt2->text(), "AB12");
    program.dialogs.answer(true);
    dialog->btn1->click();
    EXPECT_TRUE(Db::exists(QStringLiteral("select 1 from ProductInfo where Barcode='AB12'")));
}

TEST_F(ProductInfoASTest, AutoCloseSettingIsKept)
{
    dialog->chk1->setChecked(true);
    fill(QStringLiteral("B1"));
    program.dialogs.answer(true);
    dialog->btn1Click();
    EXPECT_FALSE(dialog->isVisible());
    // The checkbox state is written to the setting when the product is saved.
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("ProductInfoAS")), "1");
}

// Another program holds the database's writes: the add and the change are
// refused with the reason, and each dialog keeps what was typed.
TEST_F(ProductInfoASTest, AnAddOrChangeAnotherProgramRefusesSaysWhyAndKeepsTheDialog)
{
    // Dumped before the lock is taken, to be compared at the end and show that nothing was
    // written.
    const QString before = DatabaseLock::dump();
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());
    fill(QStringLiteral("A1"));
    program.dialogs.answer(true);
    dialog->btn1Click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edt2->text(), "A1");

    ProductInfoAS::IsSet = true;
    ProductInfoAS change;
    // The second dialog opens in change mode on P1's stored row.
    change.fillFrom(Db::row(QStringLiteral("select * from ProductInfo where ProCode='P1'")).value());
    change.show();
    change.edt7->setText(QStringLiteral("4"));
    change.btn1Click();
    EXPECT_TRUE(change.isVisible());
    EXPECT_EQ(change.edt7->text(), "4");

    const QString why = QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.");
    // The add shows its confirmation and then its failure with the reason; the change asks nothing
    // before its failure.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"正在增加商品信息，是否继续?", "对不起, 商品信息添加失败!" + why,
                                                    "对不起, 商品信息保存失败!" + why}));
    lock.release();
    EXPECT_EQ(DatabaseLock::dump(), before);
}

} // namespace
