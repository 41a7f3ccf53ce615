/*
 * Tests the supplier list window Suppliers and its add/change dialog SuppliersAdd against the test
 * database. program.dialogs records each message box and supplies the answer to questions. openAdd
 * resets the static SuppliersAdd::IsSet before creating a dialog, since that flag outlives any one
 * dialog. The tests cover input filtering of the code and account boxes, the order of required
 * fields and duplicate codes. They also cover the auto-close setting, changing a supplier from the
 * list, delete confirmation and waiting out another program's write.
 */
#include "OtherProgramWrites.h"
#include "TestProgram.h"

#include "ModalDriver.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "goods/Suppliers.h"
#include "goods/SuppliersAdd.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class SuppliersTest : public ProgramTest
{
protected:
    std::unique_ptr<SuppliersAdd> openAdd()
    {
        // IsSet is static and shared by every SuppliersAdd, so each test resets it before opening
        // the dialog.
        SuppliersAdd::IsSet = false;
        auto dialog = std::make_unique<SuppliersAdd>();
        dialog->show();
        // Processing events lets the shown dialog settle before keys are typed or focus is
        // checked.
        QApplication::processEvents();
        return dialog;
    }
    static void addSupplier(const QString &code, const QString &name, const QString &phone, const QString &fax)
    {
        // Contacts is always 王 and BankAccount empty. Only code, name, phone and fax vary.
        Db::exec("insert into Suppliers(SupplierCode,VendorName,Contacts,Phone,Fax,BankAccount) values(?,?,'王',?,?,'')",
                 {code, name, phone, fax});
    }
    static QString column(const QString &code, const QString &name)
    {
        // The column name is formatted into the statement while the code is bound, so callers pass
        // fixed column names only.
        return Db::scalar(QString("select %1 from Suppliers where SupplierCode=?").arg(name), {code}).toString();
    }
};

TEST_F(SuppliersTest, TheCodeIsTypedUpperCaseWithoutBlanksAndTheAccountTakesDigitsOnly)
{
    auto dialog = openAdd();
    QTest::keyClicks(dialog->edt1, "ab 1");
    // The account box drops letters, the dash and the blank: "62a2-5 8" becomes "62258".
    QTest::keyClicks(dialog->edt10, "62a2-5 8");
    EXPECT_EQ(dialog->edt1->text(), "AB1");
    EXPECT_EQ(dialog->edt10->text(), "62258");
    dialog->edt2->setText("甲公司");
    dialog->edt3->setText("王");
    // edt4 holds the fax and edt5 the phone, as the stored values below confirm.
    dialog->edt4->setText("0571-1");
    dialog->edt5->setText("0571-2");
    // The answer is queued before the click, so the confirmation question receives Yes.
    program.dialogs.answer(true);
    dialog->btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"正在增加供应商信息，是否继续?", "供应商信息添加成功!"}));
    EXPECT_EQ(column("AB1", "VendorName"), "甲公司");
    EXPECT_EQ(column("AB1", "Phone"), "0571-2");
    EXPECT_EQ(column("AB1", "Fax"), "0571-1");
    EXPECT_EQ(column("AB1", "BankAccount"), "62258");
    EXPECT_FALSE(dialog->isVisible()); // closes by default
}

TEST_F(SuppliersTest, APastedCodeIsStoredAsATypedOne)
{
    auto dialog = openAdd();
    // A pasted code gets the same filtering as a typed one: the blank, tab and newline are dropped
    // and letters are upper-cased.
    QGuiApplication::clipboard()->setText("ab 1\t2\n");
    dialog->edt1->paste();
    EXPECT_EQ(dialog->edt1->text(), "AB12");
    dialog->edt2->setText("甲公司");
    dialog->edt3->setText("王");
    program.dialogs.answer(true);
    dialog->btn1->click();
    EXPECT_EQ(Db::scalar("select SupplierCode from Suppliers").toString(), "AB12");
}

TEST_F(SuppliersTest, RequiredBoxesAreTestedInOrderWithoutAMessage)
{
    struct Case
    {
        QString code, name, contact;
        const char *focus;
    };
    // Focus goes to the first empty box in the order code, name, contact. The last case has an
    // empty code with the other boxes filled.
    const Case cases[] = {
        {"", "", "", "edt1"},
        {"A1", "", "", "edt2"},
        {"A1", "甲", "", "edt3"},
        {"", "甲", "王", "edt1"},
    };
    for (const Case &c : cases) {
        auto dialog = openAdd();
        // The window is activated so the application focus widget reflects where the dialog put
        // focus.
        dialog->activateWindow();
        dialog->edt1->setText(c.code);
        dialog->edt2->setText(c.name);
        dialog->edt3->setText(c.contact);
        dialog->btn1->click();
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus);
    }
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers").toInt(), 0);
}

TEST_F(SuppliersTest, AnExistingCodeIsRefusedAndNothingIsWritten)
{
    addSupplier("A1", "甲", "1", "2");
    auto dialog = openAdd();
    QTest::keyClicks(dialog->edt1, "a1");
    dialog->edt2->setText("乙");
    dialog->edt3->setText("李");
    dialog->btn1->click();
    // The duplicate is reported before any question is asked, and the code box is cleared for a
    // new entry.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 该供应商编号已经存在, 请重新输入."}));
    EXPECT_TRUE(dialog->edt1->text().isEmpty());
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers").toInt(), 1);
    EXPECT_EQ(column("A1", "VendorName"), "甲");
    // answering No to the question writes nothing either
    dialog->edt1->setText("B1");
    // Answering No to the confirmation stores nothing, even with a new code.
    program.dialogs.answer(false);
    dialog->btn1->click();
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers").toInt(), 1);
}

TEST_F(SuppliersTest, WithoutAutoCloseTheDialogClearsForTheNextSupplierAndKeepsTheChoice)
{
    // With FormAutoClose set to "0", chk1 starts unchecked and the dialog stays open after a save.
    // It then clears its boxes for the next supplier.
    program.setting("FormAutoClose", "SuppliersAdd", "0");
    auto dialog = openAdd();
    EXPECT_FALSE(dialog->chk1->isChecked());
    dialog->edt1->setText("A1");
    dialog->edt2->setText("甲");
    dialog->edt3->setText("王");
    dialog->edt12->setText("备注");
    program.dialogs.answer(true);
    dialog->btn1->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->edt1->text().isEmpty());
    EXPECT_TRUE(dialog->edt12->text().isEmpty());
    dialog->chk1->setChecked(true);
    dialog->reject();
    // Rejecting the dialog still stores the checked chk1 as "1" for next time.
    EXPECT_EQ(program.setting("FormAutoClose", "SuppliersAdd"), "1");
}

TEST_F(SuppliersTest, AChangeKeepsPhoneAndFaxInTheirColumnsAndTheNextAddIsFresh)
{
    addSupplier("A1", "甲", "0571-111", "0571-222");
    addSupplier("B2", "乙", "", "");
    Suppliers list;
    list.show();
    QApplication::processEvents();
    // Footer 2 holds the row count and footer 1 its label.
    EXPECT_EQ(list.DBGridEh1->footerText(2), "2");
    EXPECT_EQ(list.DBGridEh1->footerText(1), "记录数：");
    list.DBGridEh1->setCurrentRow(0);
    // onModal runs the first function on the modal SuppliersAdd that the second one opens. Here
    // btn2 opens the dialog in change mode: the code box is disabled, btn3 is hidden and btn1
    // reads as save.
    onModal<SuppliersAdd>(
        [&](SuppliersAdd &d) {
            EXPECT_EQ(d.edt1->text(), "A1");
            EXPECT_FALSE(d.edt1->isEnabled());
            EXPECT_FALSE(d.btn3->isVisible());
            EXPECT_EQ(d.btn1->text(), "保  存 (&S)");
            EXPECT_EQ(d.edt5->text(), "0571-111");
            EXPECT_EQ(d.edt4->text(), "0571-222");
            d.edt5->setText("0571-333");
            d.btn1->click();
        },
        [&] { list.btn2->click(); });
    EXPECT_TRUE(program.dialogs.shown("供应商信息保存成功!"));
    EXPECT_EQ(column("A1", "Phone"), "0571-333");
    // Editing the phone leaves the fax as it was and leaves other suppliers untouched.
    EXPECT_EQ(column("A1", "Fax"), "0571-222");
    EXPECT_EQ(column("B2", "Phone"), "");

    // After a change, btn1 opens a fresh add dialog with an editable empty code and btn3 visible
    // again.
    onModal<SuppliersAdd>(
        [&](SuppliersAdd &d) {
            EXPECT_TRUE(d.edt1->isEnabled());
            EXPECT_TRUE(d.edt1->text().isEmpty());
            EXPECT_TRUE(d.edt5->text().isEmpty());
            EXPECT_TRUE(d.btn3->isVisible());
            EXPECT_EQ(d.btn1->text(), "确  定 (&O)");
        },
        [&] { list.btn1->click(); });
}

TEST_F(SuppliersTest, DeleteAsksFirst)
{
    addSupplier("A1", "甲", "", "");
    Suppliers list;
    list.show();
    QApplication::processEvents();
    program.dialogs.answer(false);
    list.btn3->click();
    // Answering No to the delete question keeps the row. Yes removes it under the caption 删除确认.
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers").toInt(), 1);
    program.dialogs.answer(true);
    list.btn3->click();
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers").toInt(), 0);
    EXPECT_EQ(program.dialogs.records().last().caption, "删除确认");
    EXPECT_EQ(program.dialogs.records().last().text, "您正在删除一条供应商信息，是否继续?");
    // an empty list: nothing
    program.dialogs.clear();
    // With the list empty, delete and change show no message at all.
    list.btn3->click();
    list.btn2->click();
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
}

} // namespace

// A save of the back office waits out another program's brief write with the
// program's own busy time-out, and is recorded once.
TEST_F(SuppliersTest, ASaveWaitsOutAnotherProgramsBriefWrite)
{
    auto dialog = openAdd();
    dialog->edt1->setText("W1");
    dialog->edt2->setText("丙公司");
    dialog->edt3->setText("赵");
    ASSERT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    {
        // The other program holds a write for 1000 ms. The save waits within the busy time-out
        // instead of failing, which takes at least about 900 ms. It is then stored once with both
        // usual messages.
        OtherProgramWrites other(program.file(QStringLiteral("DataBase/SoftBase.db")), 1000);
        ASSERT_TRUE(other.held());
        program.dialogs.answer(true);
        dialog->btn1->click();
    }
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"正在增加供应商信息，是否继续?", "供应商信息添加成功!"}));
    EXPECT_EQ(Db::scalar("select count(*) from Suppliers where SupplierCode='W1'").toInt(), 1);
}
