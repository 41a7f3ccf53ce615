/*
 * Checks the category helpers on their own. CnPYIndex turns names into the initials used as pinyin
 * codes, and MakeTree builds a category tree from rows of ID, ParentID and caption. ProductFilter
 * ties a tree, a grid and a filter box together. Its fixture seeds two categories and five
 * products, some with % and _ in their pinyin codes, then loads the filter and drives category
 * clicks and box texts against the grid.
 */
#include "TestProgram.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "shared/ProductCategories.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace ProductCategories;

namespace {

TEST(CnPYIndex, InitialsOfFirstLevelCharactersOthersKeptOrDropped)
{
    struct Case { const char *text; const char *initials; };
    const Case cases[] = {
        {"可口可乐", "KKKL"},
        {"雪碧500ml", "XB500ml"},       // digits and small letters kept
        {"矿泉水（大）", "KQSD"},        // full-width brackets dropped
        {"康师傅 红烧牛肉面", "KSF HSNRM"}, // the blank kept
        {"亍A", "A"},                    // second level of GB2312: dropped
        {"Coca-Cola", "Coca-Cola"},
        {"啊座", "AZ"},                  // the first and the last of the table
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CnPYIndex(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

TEST(MakeTree, ParentsBeforeChildrenAndAnUnplacedParentGivesATopLevelNode)
{
    QTreeWidget tree;
    auto row = [](int id, int parent, const char *caption) {
        return QVariantMap{{"ID", id}, {"ParentID", parent}, {"MTypes", QString::fromUtf8(caption)}};
    };
    // Rows come parent first; row 9 names parent 7, which is absent, so it becomes the second
    // top-level node.
    MakeTree({row(1, 0, "数据字典"), row(2, 1, "计量单位"), row(3, 1, "入库方式"), row(5, 2, "子类"), row(9, 7, "孤儿")},
             &tree, QStringLiteral("MTypes"));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    const QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "数据字典");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "计量单位");
    EXPECT_EQ(root->child(1)->text(0), "入库方式");
    EXPECT_EQ(root->child(0)->child(0)->text(0), "子类");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "孤儿");

    // This second call on the same tree must drop all five nodes of the first tree.
    MakeTree({row(1, 0, "只有一个")}, &tree, QStringLiteral("MTypes"));
    EXPECT_EQ(tree.topLevelItemCount(), 1) << "the tree is rebuilt, not added to";
}

class ProductFilterTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        for (const char *type : {"饮料", "零食"})
            Db::exec(QStringLiteral("insert into ProductType(ParentID,ProType) values(1,?)"), {QString::fromUtf8(type)});
        // P3 and P5 hold the LIKE wildcards % and _ in their pinyin codes, and P4 differs from
        // both only in that place, so a wildcard read as a pattern would also list P4.
        const QList<QVariantList> products = {
            {"P1", "KKKL", "饮料", 5}, {"P2", "KQS", "饮料", 7}, {"P3", "K%X", "零食", 1},
            {"P4", "KAX", "零食", 2},  {"P5", "K_X", "零食", 3},
        };
        for (const QVariantList &p : products)
            Db::exec(QStringLiteral("insert into ProductInfo(ProCode,PinyinCode,ProType,Inventory) values(?,?,?,?)"), p);
        // One column is enough for codes() to read the ProCode values.
        grid.setColumns({{QStringLiteral("商品编号"), QStringLiteral("ProCode")}});
    }
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.value(r, QStringLiteral("ProCode")).toString();
        // Sorted, so the checks do not depend on the order in which the filter lists rows.
        out.sort();
        return out;
    }
    void click(const QString &category)
    {
        // value(0) gives nullptr when no node has the caption, the case the test checks at its
        // end.
        tree.setCurrentItem(tree.findItems(category, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        filter.categoryClick();
    }
    QTreeWidget tree;
    DataGrid grid;
    QLineEdit box;
    // The filter works on the fixture's own widgets, with its fourth argument left null.
    ProductFilter filter{&tree, &grid, &box, nullptr};
};

TEST_F(ProductFilterTest, CategoryClickAndPinyinPrefix)
{
    filter.load();
    EXPECT_EQ(filter.ProType(), "全部类别");
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(codes(), QStringList({"P1", "P2", "P3", "P4", "P5"}));
    EXPECT_EQ(grid.currentRow(), 0);

    // Typed keys rather than setText, so the box's key handling raises the letters.
    QTest::keyClicks(&box, QStringLiteral("kk"));
    EXPECT_EQ(box.text(), "KK") << "small letters become capitals";
    EXPECT_EQ(codes(), QStringList({"P1"}));

    click(QStringLiteral("零食"));
    EXPECT_EQ(box.text(), "") << "a category click empties the filter";
    EXPECT_EQ(codes(), QStringList({"P3", "P4", "P5"}));
    // setText is enough here, because the filter follows the box's text changes.
    box.setText(QStringLiteral("K%"));
    EXPECT_EQ(codes(), QStringList({"P3"})) << "% matches itself";
    box.setText(QStringLiteral("K_"));
    EXPECT_EQ(codes(), QStringList({"P5"})) << "_ matches itself";
    box.setText(QStringLiteral("KQ"));
    EXPECT_EQ(codes(), QStringList()) << "the filter stays inside the category";

    click(QStringLiteral("饮料"));
    EXPECT_EQ(codes(), QStringList({"P1", "P2"}));
    // With no current node, the click handler leaves both the category and the list as they were.
    tree.setCurrentItem(nullptr);
    filter.categoryClick();
    EXPECT_EQ(filter.ProType(), "饮料") << "no node selected: nothing happens";
}

} // namespace
