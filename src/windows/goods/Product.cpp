/*
 * Runs the product catalogue window: a category tree on one side and that category's products on
 * the other. ProductCategories::loadTree fills the tree, and a ProductFilter without a pinyin box
 * lists the products. A new category is stored only under an unused name. The root category cannot
 * be deleted, and no category that still has products can be. Adding or changing a product opens
 * ProductInfoAS after setting its static IsSet, and the list is reloaded once the dialog closes. A
 * product is deleted only when no warehousing, out-of-library or customer return list names its
 * code. The grid's context menu offers the export.
 */
#include "Product.h"

#include "ProductInfoAS.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "shared/ProductCategories.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Auto-default is off, so Enter does not press a category or product button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

Product::Product(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Product"));
    setWindowTitle(QStringLiteral("商品品种管理"));
    resize(1000, 600);

    auto *types = new QGroupBox(QStringLiteral(" 商品类别 "), this);
    btn4 = button(types, QStringLiteral("添  加 (&A)"), "btn4");
    btn5 = button(types, QStringLiteral("删  除 (&D)"), "btn5");
    btn6 = button(types, QStringLiteral("加载"), "btn6");
    // The load button stays hidden and disabled; code still calls btn6Click directly whenever the
    // tree must be read again.
    btn6->hide();
    btn6->setEnabled(false);
    tv1 = new QTreeWidget(types);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    auto *typeButtons = new QHBoxLayout;
    typeButtons->addWidget(btn4);
    typeButtons->addWidget(btn5);
    typeButtons->addWidget(btn6);
    auto *typeLayout = new QVBoxLayout(types);
    typeLayout->addLayout(typeButtons);
    typeLayout->addWidget(tv1);

    auto *goods = new QGroupBox(QStringLiteral(" 商品 "), this);
    btn1 = button(goods, QStringLiteral("添  加 (&A)"), "btn1");
    btn2 = button(goods, QStringLiteral("修  改(&S)"), "btn2");
    btn3 = button(goods, QStringLiteral("删  除 (&D)"), "btn3");
    DBGridEh1 = new DataGrid(goods);
    // The Barcode column counts rows under the 记录数： label. The MemberPrice footer labels the stock
    // sum in the next column.
    DBGridEh1->setColumns({
        {QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("记录数：")},
        {QStringLiteral("条码"), QStringLiteral("Barcode"), DataGrid::Count},
        {QStringLiteral("商品名称"), QStringLiteral("ProName")},
        {QStringLiteral("商品类别"), QStringLiteral("ProType")},
        {QStringLiteral("拼音简码"), QStringLiteral("PinyinCode")},
        {QStringLiteral("成本"), QStringLiteral("Cost")},
        {QStringLiteral("售价"), QStringLiteral("Price")},
        {QStringLiteral("会员售价"), QStringLiteral("MemberPrice"), DataGrid::Text, QStringLiteral("库存总计:")},
        {QStringLiteral("库存量"), QStringLiteral("Inventory"), DataGrid::Sum},
        {QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit")},
        {QStringLiteral("商品备注"), QStringLiteral("Notes")},
    });
    // The first four columns (code, barcode, name, category) stay visible while the grid scrolls
    // sideways.
    DBGridEh1->setFrozenColumns(4);
    E1 = new QAction(QStringLiteral("导出到EXCEL"), this);
    E1->setObjectName(QStringLiteral("E1"));
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack because exec blocks until it closes. pos is in viewport
    // coordinates, so it is mapped from the viewport to screen coordinates.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(E1);
        menu.exec(DBGridEh1->view()->viewport()->mapToGlobal(pos));
    });
    auto *goodsButtons = new QHBoxLayout;
    goodsButtons->addWidget(btn1);
    goodsButtons->addWidget(btn2);
    goodsButtons->addWidget(btn3);
    goodsButtons->addStretch();
    auto *goodsLayout = new QVBoxLayout(goods);
    goodsLayout->addLayout(goodsButtons);
    goodsLayout->addWidget(DBGridEh1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(types, 1);
    layout->addWidget(goods, 4);

    // Passing nullptr means this window has no pinyin box; the filter lists by category alone.
    m_filter = new ProductCategories::ProductFilter(tv1, DBGridEh1, nullptr, this);

    connect(btn4, &QPushButton::clicked, this, &Product::btn4Click);
    connect(btn5, &QPushButton::clicked, this, &Product::btn5Click);
    connect(btn6, &QPushButton::clicked, this, &Product::btn6Click);
    connect(btn1, &QPushButton::clicked, this, &Product::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &Product::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &Product::btn3Click);
    // A double-click on a row does the same as the change button.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &Product::btn2Click);
    connect(E1, &QAction::triggered, this, &Product::E1Click);
}

void Product::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Product::FormShow()
{
    // The order matters: the tree must be loaded before its first item can be selected, and the
    // selection must exist before tv1Click lists its products.
    btn6Click();
    // Every product: the root category.
    if (tv1->topLevelItemCount() > 0)
        tv1->setCurrentItem(tv1->topLevelItem(0));
    tv1Click();
    // Focus moves to the grid so the keyboard works on the list straight away.
    DBGridEh1->setFocus();
}

void Product::btn6Click()
{
    ProductCategories::loadTree(tv1);
}

void Product::tv1Click()
{
    m_filter->categoryClick();
}

void Product::reloadList()
{
    m_filter->reload();
    // Focus returns to the grid after every reload, including those after a dialog closes.
    DBGridEh1->setFocus();
}

void Product::btn4Click()
{
    QString name;
    // A cancelled input ends silently; an empty one gets a note.
    if (!Dialogs::input(this, QStringLiteral("添加商品类别"), QStringLiteral("请输入一个新的商品类别："), name))
        return;
    if (name.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 您输入为空!"));
        return;
    }
    try {
        // The name must match exactly to count as taken; a taken name is refused before anything
        // is written.
        if (Db::exists(QStringLiteral("SELECT * FROM ProductType where ProType=?"), {name})) {
            Dialogs::note(this, QStringLiteral("对不起, 该商品类别已经存在, 请重新输入..."));
            return;
        }
        // Every category added here gets ParentID 1, so they all sit under the same parent.
        Db::exec(QStringLiteral("insert into ProductType(ParentID,ProType) values(1,?)"), {name});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败!")));
        return;
    }
    btn6Click();
    Dialogs::note(this, QStringLiteral("添加成功!"));
}

void Product::btn5Click()
{
    tv1->setFocus();
    const QTreeWidgetItem *node = tv1->currentItem();
    // With no selection, or with the root selected, the method does nothing, so the root can never
    // be deleted.
    if (!node || node->text(0) == ProductCategories::rootName())
        return;
    const QString name = node->text(0);
    try {
        // A category that any product still names is kept, and the user is told why.
        if (Db::exists(QStringLiteral("SELECT * FROM ProductInfo where ProType=?"), {name})) {
            Dialogs::note(this, QStringLiteral("对不起, 商品类别：''") + name
                                    + QStringLiteral("''下存在商品列表, 不允许删除!"));
            return;
        }
        if (!Dialogs::question(this, QStringLiteral("您正在删除一条商品类别：''") + name + QStringLiteral("'', 是否继续?"),
                               QStringLiteral("删除确认")))
            return;
        // The delete is by name and removes every ProductType row with that name.
        Db::exec(QStringLiteral("delete from ProductType where ProType=?"), {name});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
    }
    // The tree is reloaded only after a delete or a database error; a refusal or a cancel has
    // already returned.
    btn6Click();
}

void Product::btn1Click()
{
    // IsSet is static and read by ProductInfoAS, so it must be set before that dialog is built.
    // The block closes the dialog before the reload.
    ProductInfoAS::IsSet = false;
    {
        ProductInfoAS dialog(this);
        dialog.exec();
    }
    // The list is reloaded whatever the result, because with auto-close off one visit can add
    // several products.
    reloadList();
}

void Product::btn2Click()
{
    if (DBGridEh1->rowCount() == 0)
        return;
    std::optional<QVariantMap> product;
    // A product that cannot be read is told, and the rows shown stay as they
    // are rather than be read again to a second note.
    if (!Dialogs::readOrTell(this, [&product, this] {
            // The row is read fresh by its rowid, so the dialog starts from the stored values
            // rather than from the grid's copy.
            product = Db::row(QStringLiteral("select * from ProductInfo where rowid=?"),
                              {DBGridEh1->currentValue(QStringLiteral("RowKey"))});
        }))
        return;
    // When the read returns no row, no dialog opens and the list is only reloaded.
    if (product) {
        ProductInfoAS::IsSet = true;
        ProductInfoAS dialog(this);
        dialog.fillFrom(*product);
        dialog.exec();
    }
    reloadList();
}

void Product::btn3Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    // The code is read from the current row because the document lists refer to products by code.
    const QVariant code = DBGridEh1->currentValue(QStringLiteral("ProCode"));
    try {
        // A product on any stock document stays, so that the document can
        // still be audited and listed.
        if (Db::exists(QStringLiteral("select ProCode from CommodityWarehousingList where ProCode=? union all "
                                      "select ProCode from CommodityOutOfLibraryList where ProCode=? union all "
                                      "select ProCode from CustomerReturnList where ProCode=?"),
                       {code, code, code})) {
            Dialogs::note(this, QStringLiteral("对不起, 该商品已被库存表使用, 不允许删除!"));
            return;
        }
        if (!Dialogs::question(this, QStringLiteral("您正在删除一条商品信息，是否继续?"), QStringLiteral("删除确认")))
            return;
        // The delete goes by rowid, the same key the change dialog reads by.
        Db::exec(QStringLiteral("delete from ProductInfo where rowid=?"), {DBGridEh1->currentValue(QStringLiteral("RowKey"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
    }
    // The list is reloaded after a delete or an error; a refusal or a cancel has already returned.
    reloadList();
}

void Product::E1Click()
{
    // The grid handles the export itself when the context-menu action fires.
    DBGridEh1->exportAsked();
}
