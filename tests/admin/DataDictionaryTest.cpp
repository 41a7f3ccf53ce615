/*
 * Drives the DataDictionary window through its tree and buttons against the test database. It
 * checks what each category lists, when deleting a value is refused, which category an added name
 * goes to, and how a locked database is told. The fixture opens a fresh window per test. Its
 * helpers pick tree nodes by their text, read the grid's Units column, and write or count
 * UnitOfMeasurement rows directly. program.dialogs records the notes shown and supplies the
 * answers to prompts.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"

#include "admin/DataDictionary.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class DataDictionaryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DataDictionary>();
        window->show();
        // Lets the show event run, so the window has listed its first category before a test looks
        // at it.
        QApplication::processEvents();
    }

    QTreeWidgetItem *node(const QString &category)
    {
        // MatchRecursive reaches the category nodes under the root "数据字典"; a text not in the tree
        // gives null.
        const auto found = window->tv1->findItems(category, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(const QString &category)
    {
        window->tv1->setCurrentItem(node(category));
        // setCurrentItem alone lists nothing anew, so tv1Click is called as a click would.
        window->tv1Click();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int r = 0; r < window->DBGridEh1->rowCount(); ++r)
            out << window->DBGridEh1->value(r, "Units").toString();
        return out;
    }
    void select(const QString &value)
    {
        window->DBGridEh1->setCurrentRow(int(listed().indexOf(value)));
    }
    static void addValue(const QString &category, const QString &value)
    {
        // Written straight to the table: the grid shows the row only once its category is listed
        // again.
        Db::exec("insert into UnitOfMeasurement(MTypes,Units) values(?,?)", {category, value});
    }
    static int count(const QString &category, const QString &value)
    {
        return Db::scalar("select count(*) from UnitOfMeasurement where MTypes=? and Units=?", {category, value}).toInt();
    }

    std::unique_ptr<DataDictionary> window;
};

TEST_F(DataDictionaryTest, OpensWithTheTreeAndTheUnitsListed)
{
    EXPECT_EQ(window->tv1->topLevelItemCount(), 1);
    EXPECT_EQ(window->tv1->topLevelItem(0)->text(0), "数据字典");
    EXPECT_EQ(window->tv1->topLevelItem(0)->childCount(), 7);
    EXPECT_TRUE(window->tv1->topLevelItem(0)->isExpanded());
    EXPECT_EQ(window->listedCategory(), "计量单位");
    EXPECT_EQ(listed(), QStringList({"个", "件", "盒", "袋", "千克"})) << "a few common units ship";
    EXPECT_EQ(window->size(), QSize(375, 586)) << "375 wide, 586 high";
    click("出库方式");
    EXPECT_EQ(listed(), QStringList({"销售出库", "盘损出库", "供应商退货"}));
}

TEST_F(DataDictionaryTest, AValueInUseIsRefusedInEachCategoryAndDeletedOnceFree)
{
    struct Case
    {
        QString category;
        QString use;  // makes the value "V" used
        QString free; // removes that use
    };
    // Each case makes "V" used by another table; the two "班次设置" cases show that either use blocks
    // the delete.
    const Case cases[] = {
        {"计量单位", "insert into ProductInfo(ProCode,MeasurementUnit) values('P1','V')", "delete from ProductInfo"},
        {"职务设置", "insert into StaffInfo(StaffName,Duties) values('甲','V')", "delete from StaffInfo"},
        {"部门设置", "insert into StaffInfo(StaffName,DeptName) values('甲','V')", "delete from StaffInfo"},
        {"入库方式", "insert into CommodityWarehousing(RKCode,RKMode) values('RK1','V')", "delete from CommodityWarehousing"},
        {"出库方式", "insert into CommodityOutOfLibrary(RKCode,RKMode) values('CK1','V')",
         "delete from CommodityOutOfLibrary"},
        {"收支项目", "insert into IncomeAndExpenseItems(ItemName) values('V')", "delete from IncomeAndExpenseItems"},
        {"班次设置", "insert into Including(SerialNo,ShiftName) values('GZ1','V')", "delete from Including"},
        {"班次设置", "insert into AttendanceSet(StaffName) values('V')", "delete from AttendanceSet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.category + " " + c.use).toStdString());
        addValue(c.category, "V");
        // "W" keeps a second value, so the last-value refusal cannot stand in for the usage
        // refusal.
        addValue(c.category, "W");
        Db::exec(c.use);
        // another category that uses "V" must not matter
        click("班次设置" == c.category ? "计量单位" : "班次设置");
        click(c.category);
        select("V");
        program.dialogs.clear();
        window->btn3->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 本名称已被使用, 不允许删除!"}));
        EXPECT_EQ(count(c.category, "V"), 1);

        Db::exec(c.free);
        select("V");
        program.dialogs.clear();
        window->btn3->click();
        EXPECT_TRUE(program.dialogs.texts().isEmpty());
        EXPECT_EQ(count(c.category, "V"), 0);
        EXPECT_EQ(listed().count("W"), 1);
        // The window deleted "V"; removing "W" too lets the next case start from the category's
        // own values.
        Db::exec("delete from UnitOfMeasurement where Units='W'");
    }
}

TEST_F(DataDictionaryTest, TheUsageCheckFollowsTheListedCategoryNotTheSelectedNode)
{
    addValue("计量单位", "瓶");
    addValue("计量单位", "箱");
    Db::exec("insert into ProductInfo(ProCode,MeasurementUnit) values('P1','瓶')");
    click("计量单位");
    // The grid still lists "计量单位", so "瓶" is checked against product units and refused, whatever
    // node is current.
    window->tv1->setCurrentItem(node("收支项目")); // moved by keyboard: nothing listed anew
    select("瓶");
    window->btn3->click();
    EXPECT_TRUE(program.dialogs.shown("对不起, 本名称已被使用, 不允许删除!"));
    EXPECT_EQ(count("计量单位", "瓶"), 1);
}

TEST_F(DataDictionaryTest, BaseValuesAreNeverDeleted)
{
    // Each base value is tried in all three categories, added first where that category does not
    // already have it.
    for (const QString value : {"销售出库", "盘损出库", "供应商退货", "采购入库", "客户退货"}) {
        for (const QString category : {"计量单位", "出库方式", "入库方式"}) {
            SCOPED_TRACE((category + " " + value).toStdString());
            if (count(category, value) == 0)
                addValue(category, value);
            // A second value "其他" makes the refusal come from the base rule, not from the
            // last-value rule.
            addValue(category, "其他");
            click(category);
            select(value);
            program.dialogs.clear();
            window->btn3->click();
            EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 本记录为基本信息, 不允许删除!"}));
            EXPECT_EQ(count(category, value), 1);
            Db::exec("delete from UnitOfMeasurement where Units='其他'");
        }
    }
}

TEST_F(DataDictionaryTest, TheLastValueOfACategoryStays)
{
    addValue("部门设置", "前台");
    click("部门设置");
    select("前台");
    window->btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 最后一条记录不允许删除!"}));
    EXPECT_EQ(count("部门设置", "前台"), 1);
    // an empty list: nothing happens
    click("职务设置");
    program.dialogs.clear();
    window->btn3->click();
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
}

TEST_F(DataDictionaryTest, AddingGoesToTheSelectedCategoryAndKeepsTheListedOne)
{
    addValue("部门设置", "前台");
    click("部门设置");
    // The tree now points at "计量单位" while the grid lists "部门设置": the new name goes to the node's
    // category and the grid is left alone.
    window->tv1->setCurrentItem(node("计量单位"));
    program.dialogs.answer(QString("箱 "));
    window->btn1->click();
    ASSERT_FALSE(program.dialogs.records().isEmpty());
    EXPECT_EQ(program.dialogs.records().first().caption, "计量单位");
    EXPECT_EQ(program.dialogs.records().first().text, "请输入新名称：");
    // The trailing space is kept: the name is stored untrimmed.
    EXPECT_EQ(count("计量单位", "箱 "), 1); // stored as typed
    EXPECT_EQ(window->listedCategory(), "部门设置");
    EXPECT_EQ(listed(), QStringList({"前台"}));
    click("计量单位");
    EXPECT_EQ(listed().last(), "箱 ");
    EXPECT_EQ(listed().count("箱 "), 1);
}

TEST_F(DataDictionaryTest, AddingRefusesEmptyAndExistingNames)
{
    click("入库方式");
    struct Case
    {
        QVariant answer;
        QStringList notes;
    };
    // An empty QVariant stands for a cancelled prompt, which adds nothing and shows no note.
    const Case cases[] = {
        {QVariant(), {}},
        {QString(""), {"对不起, 您输入为空!"}},
        {QString("采购入库"), {"对不起, 您输入的已经存在, 请重新输入..."}},
    };
    for (const Case &c : cases) {
        program.dialogs.clear();
        program.dialogs.answer(c.answer);
        window->btn1->click();
        // The first recorded text is the prompt itself; only the notes after it are compared.
        const QStringList texts = program.dialogs.texts().mid(1);
        EXPECT_EQ(texts, c.notes);
    }
    // No case added a row: the category still lists only its two values.
    EXPECT_EQ(listed(), QStringList({"采购入库", "客户退货"}));
    EXPECT_EQ(Db::scalar("select count(*) from UnitOfMeasurement where MTypes='入库方式'").toInt(), 2);
}

} // namespace

TEST(DataDictionaryRefusals, ALockedDatabaseIsToldOnOpeningAndOnDeletingAndNothingChanges)
{
    TestProgram program;
    // The state before any change, to show later that the inserts did change the database.
    const QString before = DatabaseLock::dump();
    {
        // With every access locked, even the opening read fails; the window is told so and still
        // shows.
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        DataDictionary window;
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
        EXPECT_TRUE(window.isVisible());
    }
    program.dialogs.clear();
    Db::exec("insert into UnitOfMeasurement(MTypes,Units) values('计量单位','箱')");
    Db::exec("insert into UnitOfMeasurement(MTypes,Units) values('计量单位','盒')");
    DataDictionary window;
    window.show();
    QApplication::processEvents();
    ASSERT_GE(window.DBGridEh1->rowCount(), 2);
    const QString listed = DatabaseLock::dump();
    {
        // A write lock refuses the delete with its reason; with everything locked, the second
        // click gets the query refusal instead.
        DatabaseLock lock(DatabaseLock::Writes);
        window.btn3->click();
    }
    {
        DatabaseLock lock(DatabaseLock::All);
        window.btn3->click();
    }
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 删除失败!\n原因: 另一程序正在使用数据库, 请稍后再试.",
                           "对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
    // Neither click changed the database, and the inserts made it differ from before, so the
    // equality is not trivial.
    EXPECT_EQ(DatabaseLock::dump(), listed);
    EXPECT_NE(listed, before);
}
