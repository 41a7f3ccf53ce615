/*
 * Lists the products with their stock and stock value, and lets the admin user overwrite a
 * product's stock. The list comes from one of two sources. The category tree and the pinyin box
 * list products through the shared ProductFilter, while Enter in the barcode box runs a direct
 * query. m_barcode records which source filled the list last, and reopen() picks the same source
 * again. A category click or a pinyin edit clears m_barcode, so the next reopen goes back to the
 * filter. A stock change goes through btn1Click (button or F4), which saves it and then reopens
 * the list with the same product selected.
 */
#include "InventoryQuery.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/Widgets.h"
#include "shared/ProductCategories.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The select list is shared by the filter and the barcode query, so both give the grid RowKey and
// SAM. SAM is the stock value: 12 units at a cost of 3.5 give 42, and the 合计 column sums it.
const QString Fields = QStringLiteral("rowid as RowKey, *, Inventory * Cost as SAM");

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    // Without auto-default, Enter in a box does not press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

InventoryQuery::InventoryQuery(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InventoryQuery"));
    setWindowTitle(QStringLiteral("库存盘查"));
    resize(980, 600);

    auto *categories = new QGroupBox(QStringLiteral(" 商品类别 "), this);
    tv1 = new QTreeWidget(categories);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    (new QVBoxLayout(categories))->addWidget(tv1);
    categories->setFixedWidth(200);

    auto *products = new QGroupBox(QStringLiteral(" 商品 "), this);
    edt1 = new QLineEdit(products);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt2 = new QLineEdit(products);
    edt2->setObjectName(QStringLiteral("edt2"));
    // a barcode: its blanks dropped, as the product window stores it
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    Widgets::keepWidthFor(edt1, 10);
    Widgets::keepWidthFor(edt2, 13); // a barcode
    btn1 = button(products, "btn1", "修改库存量(F4)");
    btn4 = button(products, "btn4", "退 出(ESC)");
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    // The shortcut is window-wide, so F4 reaches btn1Click from any child of this dialog, just
    // like the button does.
    act1->setShortcut(Qt::Key_F4);
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);
    DBGridEh1 = new DataGrid(products, QStringLiteral("DBGridEh1"));
    using C = DataGrid::Column;
    // Sum columns total in the footer, and the ProCode footer carries the 总计： label for those
    // totals.
    DBGridEh1->setColumns({C{QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("总计：")},
                           C{QStringLiteral("商品名称"), QStringLiteral("ProName")},
                           C{QStringLiteral("商品类别"), QStringLiteral("ProType")},
                           C{QStringLiteral("拼音简码"), QStringLiteral("PinyinCode")},
                           C{QStringLiteral("库存量"), QStringLiteral("Inventory"), DataGrid::Sum},
                           C{QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit")},
                           C{QStringLiteral("单价"), QStringLiteral("Cost"), DataGrid::Sum},
                           C{QStringLiteral("合计"), QStringLiteral("SAM"), DataGrid::Sum},
                           C{QStringLiteral("商品备注"), QStringLiteral("Notes")},
                           C{QStringLiteral("条码"), QStringLiteral("Barcode")}});

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("拼音简码过滤："), products));
    filterRow->addWidget(edt1);
    filterRow->addWidget(new QLabel(QStringLiteral("条码快速查询："), products));
    filterRow->addWidget(edt2);
    filterRow->addStretch();
    filterRow->addWidget(btn1);
    filterRow->addWidget(btn4);
    auto *productLayout = new QVBoxLayout(products);
    productLayout->addLayout(filterRow);
    productLayout->addWidget(DBGridEh1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(categories);
    layout->addWidget(products, 1);

    // The filter gets the tree, the grid and the pinyin box. setFields makes its queries select
    // the same columns as the barcode query in reopen().
    m_filter = new ProductCategories::ProductFilter(tv1, DBGridEh1, edt1, this);
    m_filter->setFields(Fields);
    // a category click or a filter change lists the category again
    connect(tv1, &QTreeWidget::itemClicked, this, [this] { m_barcode.clear(); });
    connect(edt1, &QLineEdit::textChanged, this, [this] { m_barcode.clear(); });
    connect(btn1, &QPushButton::clicked, this, &InventoryQuery::btn1Click);
    connect(act1, &QAction::triggered, this, &InventoryQuery::btn1Click);
    connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
    // The filter catches Enter in the barcode box before the dialog can treat it as a
    // default-button key.
    edt2->installEventFilter(this);
}

void InventoryQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown limits FormShow to the first show, so showing the dialog again keeps the list the
    // user left.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void InventoryQuery::FormShow()
{
    m_filter->load();
}

bool InventoryQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Enter keys are consumed here, so nothing else in the dialog reacts to them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edt2Enter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void InventoryQuery::edt2Enter()
{
    // An empty box clears m_barcode, so Enter on an empty box returns the list to the category and
    // filter view.
    m_barcode = edt2->text();
    reopen();
    if (!m_barcode.isEmpty()) {
        // After a barcode query the box is emptied for the next scan, but m_barcode keeps the
        // barcode, so a later reopen repeats that query.
        edt2->clear();
        edt2->setFocus();
    }
}

void InventoryQuery::reopen(const QString &keep)
{
    if (m_barcode.isEmpty()) {
        m_filter->reload();
    } else {
        // The barcode box gets the same upper-case, no-blank form the product window stores, so an
        // exact match finds the product.
        DBGridEh1->loadOrTell(QStringLiteral("select %1 from ProductInfo where Barcode=?").arg(Fields), {m_barcode});
        // The first hit is selected, so F4 can change its stock right away.
        if (DBGridEh1->rowCount() > 0)
            DBGridEh1->setCurrentRow(0);
    }
    // With an empty keep the loop does not run. A kept code that is no longer listed leaves the
    // selection where the reload put it.
    for (int row = 0; !keep.isEmpty() && row < DBGridEh1->rowCount(); ++row)
        if (DBGridEh1->value(row, QStringLiteral("ProCode")).toString() == keep) {
            DBGridEh1->setCurrentRow(row);
            break;
        }
}

std::optional<QString> InventoryQuery::canonicalStock(const QString &typed)
{
    bool ok = false;
    // The text is trimmed, and toLongLong accepts a leading sign, so "-3" gives "-3". An answer
    // like "12a", or a number beyond the qint64 range, sets ok to false.
    const qint64 stock = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QString::number(stock);
}

void InventoryQuery::btn1Click()
{
    const int row = DBGridEh1->currentRow();
    // There must be a selected row, because its code and name feed the prompt and the update.
    if (DBGridEh1->rowCount() == 0 || row < 0)
        return;
    // The check is an exact, case-sensitive match on the login name.
    if (Session::LoginUser != QStringLiteral("admin")) {
        Dialogs::note(this, QStringLiteral("对不起, 只有Admin用户有此权限！"));
        return;
    }
    const QString code = DBGridEh1->value(row, QStringLiteral("ProCode")).toString();
    const QString prompt = QStringLiteral("商品：") + ProductCategories::textOf(DBGridEh1->value(row, QStringLiteral("ProName")))
                           + QStringLiteral(" 原库存量为：")
                           + ProductCategories::textOf(DBGridEh1->value(row, QStringLiteral("Inventory"))) + QLatin1Char(' ')
                           + ProductCategories::textOf(DBGridEh1->value(row, QStringLiteral("MeasurementUnit")))
                           + QStringLiteral(", 请输入新的库存数量:(请必须输入一个有效整数)");
    QString answer;
    // A cancelled or empty answer leaves the stock as it was, with no note.
    if (!Dialogs::input(this, QStringLiteral("修改库存量"), prompt, answer) || answer.isEmpty())
        return;
    const auto stock = canonicalStock(answer);
    if (!stock) {
        Dialogs::note(this, QStringLiteral("输入错误!"));
        return;
    }
    try {
        // The canonical string is what gets stored. A database error shows its note and leaves the
        // list untouched.
        Db::exec(QStringLiteral("update ProductInfo set Inventory=? where ProCode=?"), {*stock, code});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("修改失败!")));
        return;
    }
    // The list is refreshed and the product reselected before the success note, so the note
    // appears over the new stock.
    reopen(code);
    Dialogs::note(this, QStringLiteral("修改成功!"));
}
