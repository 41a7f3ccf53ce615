/*
 * Lets the cashier pick a product and put it into the cart. A ProductFilter drives the category
 * tree, the product grid and the pinyin filter box. A double-click, Enter in the grid or the
 * choose button all lead to DBGridEh1DblClick, which refuses a product already in
 * ConsumerTempTable and otherwise opens SelectProductInfo in add mode to write the cart row. The
 * auto-close checkbox is read from the configuration on first show and handed back for saving on
 * every close.
 */
#include "SelectProduct.h"

#include "SelectProductInfo.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/SettingsSaveWindow.h"
#include "shared/ProductCategories.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

SelectProduct::SelectProduct(QWidget *parent, bool memberMode) : QDialog(parent), m_memberMode(memberMode)
{
    setObjectName(QStringLiteral("SelectProduct"));
    setWindowTitle(QStringLiteral("选择商品"));
    resize(1000, 600);

    auto *types = new QGroupBox(QStringLiteral(" 商品类别 "), this);
    tv1 = new QTreeWidget(types);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    auto *typeLayout = new QVBoxLayout(types);
    typeLayout->addWidget(tv1);

    auto *goods = new QGroupBox(QStringLiteral(" 商品 "), this);
    DBGridEh1 = new DataGrid(goods);
    DBGridEh1->setColumns({
        {QStringLiteral("商品编号"), QStringLiteral("ProCode")},
        {QStringLiteral("商品条码"), QStringLiteral("Barcode"), DataGrid::Text, QStringLiteral("记录数：")},
        {QStringLiteral("拼音简码"), QStringLiteral("PinyinCode"), DataGrid::Count},
        {QStringLiteral("商品名称"), QStringLiteral("ProName")},
        {QStringLiteral("商品类别"), QStringLiteral("ProType"), DataGrid::Text, QStringLiteral("库存总计：")},
        {QStringLiteral("库存量"), QStringLiteral("Inventory"), DataGrid::Sum},
        {QStringLiteral("售价(元)"), QStringLiteral("Price")},
        {QStringLiteral("会员售价(元)"), QStringLiteral("MemberPrice")},
        {QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit")},
        {QStringLiteral("商品备注"), QStringLiteral("Notes")},
    });
    // The filter on the grid's view turns Enter into the same add as a double-click; see
    // eventFilter.
    DBGridEh1->view()->installEventFilter(this);
    auto *goodsLayout = new QVBoxLayout(goods);
    goodsLayout->addWidget(DBGridEh1);

    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    btn1 = new QPushButton(QStringLiteral("选  择 (&O)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    // Neither button is auto-default, so Enter pressed in the filter box or the grid does not
    // press them.
    btn1->setAutoDefault(false);
    btn2 = new QPushButton(QStringLiteral("退  出(&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("拼音简码过滤："), this));
    bar->addWidget(edt1);
    bar->addStretch();
    bar->addWidget(chk1);
    bar->addWidget(btn1);
    bar->addWidget(btn2);
    auto *lists = new QHBoxLayout;
    lists->addWidget(types, 1);
    lists->addWidget(goods, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(bar);

    // Created after the tree, grid and filter box it works on; it loads and filters categories and
    // products.
    m_filter = new ProductCategories::ProductFilter(tv1, DBGridEh1, edt1, this);
    connect(btn1, &QPushButton::clicked, this, &SelectProduct::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &SelectProduct::DBGridEh1DblClick);
}

// FormShow runs on the first show only, not each time the window is shown again.
void SelectProduct::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SelectProduct::FormShow()
{
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("FormAutoClose"),
                                                               QStringLiteral("SelectProduct"), false));
    // The categories and products are loaded on first show rather than in the constructor.
    m_filter->load();
}

bool SelectProduct::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on the grid's view, and only there, adds the current product and is eaten, so the
        // dialog does not react to it as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == DBGridEh1->view()) {
            DBGridEh1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectProduct::btn1Click()
{
    DBGridEh1->setFocus();
    DBGridEh1DblClick();
}

void SelectProduct::DBGridEh1DblClick()
{
    // With no rows there is nothing to add; the note asks for products to be added first.
    if (DBGridEh1->rowCount() == 0) {
        Dialogs::note(this, QStringLiteral("未发现商品, 请先添加商品!"));
        return;
    }
    // With no current row (−1) the first row is taken.
    const int row = qMax(0, DBGridEh1->currentRow());
    QVariantMap product;
    // These eight fields are what fillFromProduct reads, copied from the chosen grid row.
    for (const char *field : {"ProCode", "ProName", "Barcode", "ProType", "MeasurementUnit", "Inventory", "Price",
                              "MemberPrice"})
        product.insert(QString::fromLatin1(field), DBGridEh1->value(row, QString::fromLatin1(field)));
    bool inCart = false;
    // A failed lookup counts as not in the cart, so the quantity dialog still opens.
    try {
        inCart = Db::exists(QStringLiteral("select * from ConsumerTempTable where ProCode=?"),
                            {product.value(QStringLiteral("ProCode"))});
    } catch (const Db::Error &) {
    }
    // There is one cart row per product code, so a second add is refused and the filter is cleared
    // for the next search.
    if (inCart) {
        Dialogs::note(this, QStringLiteral("该商品已存在, 不能重复添加!"));
        edt1->clear();
        edt1->setFocus();
        return;
    }
    {
        // IsSet is static and shared with change mode, so it is set back to add mode before every
        // open.
        SelectProductInfo::IsSet = false;
        // Scoped so that the quantity dialog is destroyed before this window may close below.
        SelectProductInfo dialog(this);
        dialog.fillFromProduct(product, m_memberMode);
        dialog.exec();
    }
    // With auto-close, the picker closes after each product, whether or not the quantity dialog
    // wrote a row, since that dialog always returns Rejected.
    if (chk1->isChecked())
        reject();
    // Clearing and focusing the filter prepares for the next product when the picker stays open.
    edt1->clear();
    edt1->setFocus();
}

// Every close, whether by a button, Escape or the auto-close reject, hands the auto-close choice
// to saveChanged before the dialog finishes.
void SelectProduct::done(int result)
{
    SettingsSaveWindow::saveChanged(this,
                                    {SettingsSave::boolEntry(QStringLiteral("FormAutoClose"),
                                                             QStringLiteral("SelectProduct"), chk1->isChecked())});
    QDialog::done(result);
}
