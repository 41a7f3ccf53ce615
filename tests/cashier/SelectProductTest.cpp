/*
 * Exercises the product picker and its quantity dialog against seeded products and the cart table
 * ConsumerTempTable. QuantityTest seeds three products and reads rows back through Db. PickerTest
 * adds helpers that act on the modal quantity dialog from a zero-delay timer, because the picker's
 * confirm call blocks inside that dialog's event loop. Each test sets the static
 * SelectProductInfo::IsSet first, since the tests show it decides whether the dialog adds a new
 * cart line or edits an existing one.
 */
#include "TestProgram.h"
#include "cashier/SelectProduct.h"
#include "cashier/SelectProductInfo.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class QuantityTest : public ProgramTest
{
protected:
    // P1 with stock 5 serves the limit cases, P2 the edit and duplicate cases, and P3 has NULL
    // Inventory. MemberPrice differs from Price, so the member switch shows up in the cart's
    // UnitPrice.
    void SetUp() override
    {
        Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,"
                                "Price,MemberPrice,PinyinCode) values('P1','可乐','6901','饮料',5,'瓶','3','2.5','KL'),"
                                "('P2','薯片','6902','零食',9,'包','6','5','SP'),"
                                "('P3','无库存','6903','零食',NULL,'包','1','1','WKC')"));
    }
    // The code must be one of the products seeded in SetUp, because the returned row is
    // dereferenced directly.
    QVariantMap product(const char *code) const
    {
        return *Db::row(QStringLiteral("select * from ProductInfo where ProCode=?"), {QString::fromLatin1(code)});
    }
    QList<QVariantMap> cart() const { return Db::rows(QStringLiteral("select * from ConsumerTempTable")); }
};

TEST_F(QuantityTest, StockLimitAndOverrun)
{
    // Each case sets InventoryOverrun, types a quantity and expects either one cart line (refusal
    // nullptr) or exactly that one refusal text. With overrun off the ceiling is P1's stock, so 5
    // passes and 6 is refused. With it on, 90000000 passes and 90000001 is refused, so the ceiling
    // no longer follows the stock.
    struct Case { const char *overrun; const char *quantity; const char *refusal; };
    const Case cases[] = {
        {"0", "5", nullptr},
        {"0", "6", "销售数量不能大于库存数量!"},
        {"0", "", "输入有错!"},
        {"0", "0", "销售数量不能小于1!"},
        {"1", "90000000", nullptr},
        {"1", "90000001", "销售数量不能大于库存数量!"},
    };
    // Clearing the cart and recorded dialogs for each case stops one case's line or message from
    // satisfying the next case's checks.
    for (const Case &c : cases) {
        Db::exec(QStringLiteral("delete from ConsumerTempTable"));
        program.dialogs.clear();
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("InventoryOverrun"), QString::fromLatin1(c.overrun));
        SelectProductInfo::IsSet = false;
        SelectProductInfo dialog;
        dialog.fillFromProduct(product("P1"), false);
        dialog.show();
        // Label7 shows the overrun notice when the setting is "1", otherwise P1's stock of 5 with
        // its unit.
        EXPECT_EQ(dialog.Label7->text(), c.overrun[0] == '1' ? QStringLiteral("*库存为零亦允许消费")
                                                             : QStringLiteral("*最大销售数量：5 瓶"));
        dialog.edtQ->setText(QString::fromLatin1(c.quantity));
        dialog.btn1Click();
        // A refusal keeps the dialog open and writes nothing to the cart.
        if (c.refusal) {
            EXPECT_EQ(program.dialogs.texts(), QStringList({QString::fromUtf8(c.refusal)})) << c.quantity;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(cart().isEmpty());
        } else {
            // An accepted quantity is stored as Qs, with name and unit copied from the product.
            EXPECT_TRUE(program.dialogs.records().isEmpty()) << c.quantity;
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog always returns Cancel";
            ASSERT_EQ(cart().size(), 1);
            EXPECT_EQ(cart()[0].value("Qs").toDouble(), QString::fromLatin1(c.quantity).toDouble());
            EXPECT_EQ(cart()[0].value("ProName").toString(), "可乐");
            EXPECT_EQ(cart()[0].value("MeasurementUnit").toString(), "瓶");
        }
    }
}

TEST_F(QuantityTest, EmptyStockAndChangeMode)
{
    SelectProductInfo::IsSet = false;
    {
        SelectProductInfo dialog;
        // P3's Inventory is NULL, so the limit label is empty and even the default quantity gets
        // the generic input error rather than a stock message.
        dialog.fillFromProduct(product("P3"), false);
        dialog.show();
        EXPECT_EQ(dialog.Label7->text(), "");
        dialog.btn1Click();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"输入有错!"})) << "a product without stock text cannot be sold";
    }
    // A cart line inserted by hand gives edit mode something to load.
    Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                            "values('P2','薯片','6902','包',2,5)"));
    SelectProductInfo::IsSet = true;
    SelectProductInfo dialog;
    // In edit mode the dialog takes the quantity from the cart line and the type from the product,
    // and its button reads as save.
    dialog.fillFromCartLine(cart()[0], product("P2"));
    dialog.show();
    EXPECT_EQ(dialog.edtQ->text(), "2");
    EXPECT_EQ(dialog.edtType->text(), "零食");
    EXPECT_EQ(dialog.btn1->text(), "保  存 (&S)");
    // 9 equals P2's stock of 9, so it passes. The existing line is updated in place, which leaves
    // one row.
    dialog.edtQ->setText(QStringLiteral("9"));
    dialog.btn1Click();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(cart().size(), 1);
    EXPECT_EQ(cart()[0].value("Qs").toDouble(), 9.0);
}

TEST_F(QuantityTest, QuantityBoxTakesDigitsAndNoLeadingZero)
{
    SelectProductInfo::IsSet = false;
    SelectProductInfo dialog;
    dialog.fillFromProduct(product("P1"), false);
    dialog.show();
    // fillFromProduct starts the quantity at 1.
    EXPECT_EQ(dialog.edtQ->text(), "1");
    dialog.edtQ->clear();
    // Trace of the keys: '0' is dropped as a leading zero while the box is empty. 'a', '-' and '.'
    // are rejected. '1' and the last '0' remain, giving "10".
    QTest::keyClicks(dialog.edtQ, QStringLiteral("0a-1.0"));
    EXPECT_EQ(dialog.edtQ->text(), "10");
    // Backspace removes the last digit, and the remaining "1" is kept.
    QTest::keyClick(dialog.edtQ, Qt::Key_Backspace);
    EXPECT_EQ(dialog.edtQ->text(), "1");
}

class PickerTest : public QuantityTest
{
protected:
    // Acts on the quantity dialog once it is shown modally; cancels it when
    // the action left it open.
    void onQuantityDialog(std::function<void(SelectProductInfo *)> act)
    {
        // The timer fires only after the picker's call has entered the dialog's modal loop, so
        // activeModalWidget is the quantity dialog. A failure is recorded when nothing is modal.
        // Rejecting a dialog the action left open ends the loop so the picker's call returns.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<SelectProductInfo *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no quantity dialog";
                return;
            }
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    // The last row whose ProCode matches becomes current; with no match the current row is left as
    // it was. Queue the dialog action with onQuantityDialog before calling this, because btn1Click
    // blocks while the dialog is shown.
    void choose(SelectProduct &picker, const QString &code)
    {
        for (int r = 0; r < picker.DBGridEh1->rowCount(); ++r)
            if (picker.DBGridEh1->value(r, QStringLiteral("ProCode")).toString() == code)
                picker.DBGridEh1->setCurrentRow(r);
        picker.btn1Click();
    }
};

TEST_F(PickerTest, PriceFollowsTheMemberSwitch)
{
    // The picker is built once for members and once for others. The cart's UnitPrice should be
    // MemberPrice 2.5 for members and Price 3 otherwise.
    for (const bool member : {true, false}) {
        Db::exec(QStringLiteral("delete from ConsumerTempTable"));
        SelectProduct picker(nullptr, member);
        picker.show();
        EXPECT_EQ(picker.DBGridEh1->rowCount(), 3);
        // Inside the modal dialog: add mode, OutQuantity carrying P1's stock "5", and the name
        // filled from the chosen row.
        onQuantityDialog([](SelectProductInfo *d) {
            EXPECT_FALSE(SelectProductInfo::IsSet);
            EXPECT_EQ(SelectProductInfo::OutQuantity, "5");
            EXPECT_EQ(d->edtName->text(), "可乐");
            d->edtQ->setText(QStringLiteral("2"));
            d->btn1Click();
        });
        choose(picker, QStringLiteral("P1"));
        ASSERT_EQ(cart().size(), 1) << member;
        EXPECT_EQ(cart()[0].value("UnitPrice").toDouble(), member ? 2.5 : 3.0);
        EXPECT_EQ(cart()[0].value("Barcode").toString(), "6901");
        EXPECT_TRUE(picker.isVisible()) << "auto-close off: stays for the next product";
    }
}

TEST_F(PickerTest, ProductAlreadyInTheCartIsRefused)
{
    // P2 is already in the cart, so choosing it again hits the duplicate refusal.
    Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,Qs,UnitPrice) values('P2',1,5)"));
    SelectProduct picker(nullptr, false);
    picker.show();
    picker.activateWindow();
    QApplication::processEvents();
    // Lower-case "sp" matches only P2, whose PinyinCode is SP; no other seeded field contains it.
    QTest::keyClicks(picker.edt1, QStringLiteral("sp"));
    EXPECT_EQ(picker.DBGridEh1->rowCount(), 1);
    // Return in the search box moves focus to the grid, and Return in the grid confirms the
    // current row.
    QTest::keyClick(picker.edt1, Qt::Key_Return);
    EXPECT_TRUE(picker.DBGridEh1->view()->hasFocus());
    QTest::keyClick(picker.DBGridEh1->view(), Qt::Key_Return);
    // After the refusal the search text is cleared and all three products are listed again, while
    // the cart keeps its single line.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"该商品已存在, 不能重复添加!"}));
    EXPECT_EQ(picker.edt1->text(), "");
    EXPECT_EQ(picker.DBGridEh1->rowCount(), 3);
    EXPECT_EQ(cart().size(), 1);
}

TEST_F(PickerTest, AutoCloseAfterOneProductEvenWhenCancelled)
{
    // FormAutoClose set to "1" for SelectProduct makes chk1 start checked.
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("SelectProduct"), QStringLiteral("1"));
    {
        SelectProduct picker(nullptr, true);
        picker.show();
        EXPECT_TRUE(picker.chk1->isChecked());
        // Cancelling the quantity dialog still closes an auto-closing picker, and nothing is
        // added.
        onQuantityDialog([](SelectProductInfo *d) { d->btn2->click(); });
        choose(picker, QStringLiteral("P2"));
        EXPECT_FALSE(picker.isVisible());
        EXPECT_TRUE(cart().isEmpty());
    }
    // an empty list
    Db::exec(QStringLiteral("delete from ProductInfo"));
    // With no products, confirming shows the not-found message instead of opening the quantity
    // dialog.
    SelectProduct picker(nullptr, true);
    picker.show();
    picker.chk1->setChecked(false);
    picker.btn1Click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"未发现商品, 请先添加商品!"}));
    // Closing through btn2 writes chk1's unchecked state back to the FormAutoClose key as "0".
    picker.btn2->click();
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("SelectProduct")), "0");
}

} // namespace
