/*
 * Asks for the quantity of one product and writes it to the cart table. The opener sets IsSet and
 * fills the read-only boxes with fillFromProduct or fillFromCartLine, which also set OutQuantity.
 * On first show, FormShow reads the stock-overrun setting and shows the limit. btn1Click checks
 * the quantity against OutQuantity, then inserts a row or updates the row with the same product
 * code, and closes with reject either way.
 */
#include "SelectProductInfo.h"

#include "foundation/WholeNumberBox.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "shared/ProductCategories.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both are static, so they hold whatever the last opener or FormShow left in them.
bool SelectProductInfo::IsSet = false;
QString SelectProductInfo::OutQuantity;

namespace {

// Builds a box for shown values only; it is disabled so it cannot be edited.
QLineEdit *shownBox(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEnabled(false);
    return edit;
}

} // namespace

SelectProductInfo::SelectProductInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectProductInfo"));
    setWindowTitle(QStringLiteral("选择商品数量"));

    edtCode = shownBox(this, "edtCode");
    // Hidden, but it keeps the product code that the insert and the update use.
    edtCode->hide();
    edtName = shownBox(this, "edtName");
    edtBarcode = shownBox(this, "edtBarcode");
    edtType = shownBox(this, "edtType");
    edtUnit = shownBox(this, "edtUnit");
    edtP = shownBox(this, "edtP");
    edtQ = new QLineEdit(QStringLiteral("1"), this);
    edtQ->setObjectName(QStringLiteral("edtQ"));
    edtQ->setMaxLength(10);
    attachWholeNumberBox(edtQ); // a count: digits, never starting with 0
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    btn1 = new QPushButton(QStringLiteral("确  定 (&O)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    connect(btn1, &QPushButton::clicked, this, &SelectProductInfo::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *price = new QHBoxLayout;
    price->addWidget(edtP);
    price->addWidget(new QLabel(QStringLiteral("元"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品名称："), edtName);
    form->addRow(QStringLiteral("商品条码："), edtBarcode);
    form->addRow(QStringLiteral("商品类别："), edtType);
    form->addRow(QStringLiteral("计量单位："), edtUnit);
    form->addRow(QStringLiteral("售价："), price);
    form->addRow(QStringLiteral("数量："), edtQ);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtCode);
    layout->addLayout(form);
    layout->addWidget(Label7);
    layout->addLayout(buttons);
}

void SelectProductInfo::fillFromProduct(const QVariantMap &product, bool memberMode)
{
    using ProductCategories::textOf;
    // The product's stock text becomes the sale limit; FormShow may replace it.
    OutQuantity = textOf(product.value(QStringLiteral("Inventory")));
    edtCode->setText(textOf(product.value(QStringLiteral("ProCode"))));
    edtName->setText(textOf(product.value(QStringLiteral("ProName"))));
    edtBarcode->setText(textOf(product.value(QStringLiteral("Barcode"))));
    edtType->setText(textOf(product.value(QStringLiteral("ProType"))));
    edtUnit->setText(textOf(product.value(QStringLiteral("MeasurementUnit"))));
    edtP->setText(textOf(product.value(memberMode ? QStringLiteral("MemberPrice") : QStringLiteral("Price"))));
}

void SelectProductInfo::fillFromCartLine(const QVariantMap &line, const QVariantMap &product)
{
    using ProductCategories::textOf;
    OutQuantity = textOf(product.value(QStringLiteral("Inventory")));
    edtCode->setText(textOf(line.value(QStringLiteral("ProCode"))));
    edtName->setText(textOf(line.value(QStringLiteral("ProName"))));
    edtBarcode->setText(textOf(line.value(QStringLiteral("Barcode"))));
    edtType->setText(textOf(product.value(QStringLiteral("ProType"))));
    edtUnit->setText(textOf(line.value(QStringLiteral("MeasurementUnit"))));
    // In change mode the price comes from the cart line, not the product, and the update in
    // btn1Click writes only the quantity.
    edtP->setText(textOf(line.value(QStringLiteral("UnitPrice"))));
    edtQ->setText(textOf(line.value(QStringLiteral("Qs"))));
    btn1->setText(QStringLiteral("保  存 (&S)"));
}

// FormShow runs on the first show only.
void SelectProductInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SelectProductInfo::FormShow()
{
    const bool overrun = FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("UserConfiguration"),
                                                                   QStringLiteral("InventoryOverrun"), false);
    // With no stock text, the label stays blank and focus is not moved; btn1Click then cannot
    // parse the limit and shows the input-error note.
    if (OutQuantity.isEmpty())
        return;
    if (overrun) {
        // With overrun allowed, the limit becomes this fixed count whatever the stock, so a
        // quantity is refused only above it.
        OutQuantity = QStringLiteral("90000000");
        Label7->setText(QStringLiteral("*库存为零亦允许消费"));
    } else {
        // The label shows the limit from the stock text followed by the unit box text.
        Label7->setText(QStringLiteral("*最大销售数量：") + OutQuantity + QLatin1Char(' ') + edtUnit->text());
    }
    edtQ->setFocus();
}

// Clears the quantity so the cashier types it again.
void SelectProductInfo::refuse(const QString &text)
{
    Dialogs::note(this, text);
    edtQ->clear();
    edtQ->setFocus();
}

void SelectProductInfo::btn1Click()
{
    bool ok = false;
    // Empty text, or anything that is not a whole number, fails the parse and leaves the box as
    // typed.
    const qlonglong quantity = edtQ->text().toLongLong(&ok);
    if (!ok) {
        Dialogs::note(this, QStringLiteral("输入有错!"));
        return;
    }
    if (quantity < 1) {
        refuse(QStringLiteral("销售数量不能小于1!"));
        return;
    }
    // The stock text must also parse as a whole number; a text such as "5.5" fails here with the
    // same note as a bad quantity.
    const qlonglong limit = OutQuantity.toLongLong(&ok);
    if (!ok) {
        Dialogs::note(this, QStringLiteral("输入有错!"));
        return;
    }
    // For example, with stock 5 a quantity of 6 is refused and the box cleared, while 5 passes.
    if (quantity > limit) {
        refuse(QStringLiteral("销售数量不能大于库存数量!"));
        return;
    }
    // IsSet false adds a row with the typed quantity and the shown price. IsSet true changes only
    // Qs of the row with this product code.
    if (!IsSet) {
        try {
            Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                                    "values(?,?,?,?,?,?)"),
                     {edtCode->text(), edtName->text(), edtBarcode->text(), edtUnit->text(), edtQ->text(),
                      edtP->text()});
        } catch (const Db::Error &e) {
            // After a failed write the dialog stays open with the quantity kept.
            Dialogs::note(this, QStringLiteral("对不起, 添加失败! ") + e.reason());
            return;
        }
    } else {
        try {
            Db::exec(QStringLiteral("update ConsumerTempTable set Qs=? where ProCode=?"), {edtQ->text(), edtCode->text()});
        } catch (const Db::Error &e) {
            Dialogs::note(this, QStringLiteral("对不起, 保存失败! ") + e.reason());
            return;
        }
    }
    // The dialog closes with reject even after a successful write, so the opener must reload its
    // cart whatever the result.
    reject();
}
