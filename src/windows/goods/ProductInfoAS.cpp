/*
 * Runs the dialog that adds a product, or changes one, depending on the static IsSet that the
 * opener sets first. The constructor fills the category list (without the root) and the unit list
 * from the database, and shows a note for a list that comes back empty. In change mode the opener
 * then calls fillFrom to fill the boxes from a product row. The first show reads the auto-close
 * setting and gives a new product a generated code. Saving checks the required boxes and the
 * amounts, then runs addProduct or changeProduct. done saves the auto-close choice however the
 * dialog closes.
 */
#include "ProductInfoAS.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/SettingsSaveWindow.h"
#include "foundation/Widgets.h"
#include "shared/ProductCategories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// IsSet is shared by every instance; whoever opens the dialog sets it before building it.
bool ProductInfoAS::IsSet = false;

namespace {

QLineEdit *box(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Selects the item with the text; a text missing from the list is added, so
// that a stored value is kept.
void choose(QComboBox *list, const QString &text)
{
    // Empty text clears the selection instead of adding an empty item, so the required check still
    // asks for a choice.
    if (text.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    // MatchFixedString compares case-insensitively, so a stored "kg" selects a listed "KG".
    int index = list->findText(text, Qt::MatchFixedString);
    // A stored value missing from the list, such as the root category that the list skips, is
    // appended and selected, so saving does not change it.
    if (index < 0) {
        list->addItem(text);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

} // namespace

ProductInfoAS::ProductInfoAS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProductInfoAS"));
    setWindowTitle(QStringLiteral("商品信息"));

    edt1 = box(this, "edt1");
    // The code is never typed. It is generated on show or on clear, or filled by fillFrom, and
    // changeProduct uses it as the key.
    edt1->setReadOnly(true);
    edt2 = box(this, "edt2");
    edt3 = box(this, "edt3");
    edt5 = box(this, "edt5");
    cbb1 = new QComboBox(this);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    edt6 = box(this, "edt6");
    edt7 = box(this, "edt7");
    edt8 = box(this, "edt8");
    cbb2 = new QComboBox(this);
    cbb2->setObjectName(QStringLiteral("cbb2"));
    edt10 = box(this, "edt10");
    // The note box takes at most 19 characters.
    edt10->setMaxLength(19);

    // Barcodes get the same upper-case, no-blank form the stock check's barcode box uses, so a
    // stored barcode matches what is scanned there.
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    // The filter catches Enter in the barcode box; see eventFilter.
    edt2->installEventFilter(this);
    // The lists are chosen from, not typed into.
    Widgets::chooseOnly(cbb1);
    Widgets::chooseOnly(cbb2);
    FunctionLibrary::attachNumericFilter(edt6, 3);
    FunctionLibrary::attachNumericFilter(edt7, 2);
    FunctionLibrary::attachNumericFilter(edt8, 2);
    // Typing a name regenerates the pinyin code, and typing a price copies it into the member
    // price until that box is typed over.
    connect(edt3, &QLineEdit::textChanged, this, &ProductInfoAS::edt3Change);
    connect(edt7, &QLineEdit::textChanged, this, &ProductInfoAS::edt7Change);

    btn3 = button(this, QStringLiteral("清  空 (&C)"), "btn3");
    btn1 = button(this, QStringLiteral("确  定 (&O)"), "btn1");
    btn2 = button(this, QStringLiteral("返  回 (&E)"), "btn2");
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    connect(btn3, &QPushButton::clicked, this, &ProductInfoAS::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &ProductInfoAS::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号："), edt1);
    form->addRow(QStringLiteral("商品条码："), edt2);
    form->addRow(QStringLiteral("商品名称："), edt3);
    form->addRow(QStringLiteral("拼音简码："), edt5);
    form->addRow(QStringLiteral("商品类别："), cbb1);
    form->addRow(QStringLiteral("商品成本："), edt6);
    form->addRow(QStringLiteral("商品售价："), edt7);
    form->addRow(QStringLiteral("会员售价："), edt8);
    form->addRow(QStringLiteral("计量单位："), cbb2);
    form->addRow(QStringLiteral("商品备注："), edt10);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chk1);
    buttons->addStretch();
    buttons->addWidget(btn3);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    lblNoTypes = Widgets::setupNote(
        this, "lblNoTypes",
        QStringLiteral("还没有商品类别: 请先在 基本配置 → 商品品种管理 中用左侧的\"添  加\"添加商品类别."));
    lblNoUnits = Widgets::setupNote(
        this, "lblNoUnits", QStringLiteral("还没有计量单位: 请先在 系统配置 → 数据字典管理 的\"计量单位\"中添加."));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblNoTypes);
    layout->addWidget(lblNoUnits);
    layout->addLayout(buttons);

    // The lists are there before an opener fills the boxes.
    // The lists stay as far as they were read.
    Dialogs::readOrTell(this, [this] {
        // The root category is left out, so a new product cannot be put into it.
        for (const QVariantMap &row : Db::rows(QStringLiteral("select * from ProductType")))
            if (row.value(QStringLiteral("ProType")).toString() != ProductCategories::rootName())
                cbb1->addItem(row.value(QStringLiteral("ProType")).toString());
        for (const QVariantMap &row :
             Db::rows(QStringLiteral("select * from UnitOfMeasurement where MTypes=?"), {QStringLiteral("计量单位")}))
            cbb2->addItem(row.value(QStringLiteral("Units")).toString());
    });
    // Adding items to an empty combo box selects the first one, so both selections are cleared to
    // force a deliberate choice.
    cbb1->setCurrentIndex(-1);
    cbb2->setCurrentIndex(-1);
    // Each note shows only when its list is empty, because a product cannot be saved without a
    // category and a unit.
    lblNoTypes->setVisible(cbb1->count() == 0);
    lblNoUnits->setVisible(cbb2->count() == 0);
}

void ProductInfoAS::fillFrom(const QVariantMap &product)
{
    using ProductCategories::textOf;
    // The boxes must be filled in this order. The name is set before the pinyin, and the price
    // before the member price. Otherwise the change handlers would overwrite the stored pinyin and
    // member price.
    edt1->setText(textOf(product.value(QStringLiteral("ProCode"))));
    edt3->setText(textOf(product.value(QStringLiteral("ProName"))));
    edt5->setText(textOf(product.value(QStringLiteral("PinyinCode"))));
    edt2->setText(textOf(product.value(QStringLiteral("Barcode"))));
    choose(cbb1, textOf(product.value(QStringLiteral("ProType"))));
    choose(cbb2, textOf(product.value(QStringLiteral("MeasurementUnit"))));
    edt6->setText(textOf(product.value(QStringLiteral("Cost"))));
    edt7->setText(textOf(product.value(QStringLiteral("Price"))));
    edt8->setText(textOf(product.value(QStringLiteral("MemberPrice"))));
    edt10->setText(textOf(product.value(QStringLiteral("Notes"))));
    // In change mode the clear button is hidden and the confirm button reads as a save.
    btn3->hide();
    btn1->setText(QStringLiteral("保  存 (&S)"));
}

void ProductInfoAS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void ProductInfoAS::FormShow()
{
    // The auto-close choice is read from the stored setting and is checked when nothing is stored.
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("FormAutoClose"),
                                                               QStringLiteral("ProductInfoAS"), true));
    // A code is generated only when the box is empty. A product being changed keeps the code
    // fillFrom put there, while a new product gets a fresh serial starting with P.
    if (edt1->text().isEmpty())
        edt1->setText(Clock::shortSerial(QStringLiteral("P")));
    edt2->setFocus();
}

void ProductInfoAS::btn3Click()
{
    // Clearing generates a new code, so the next product added does not reuse the code just saved.
    edt1->setText(Clock::shortSerial(QStringLiteral("P")));
    for (QLineEdit *edit : {edt2, edt3, edt5, edt6, edt7, edt8, edt10})
        edit->clear();
    cbb1->setCurrentIndex(-1);
    cbb2->setCurrentIndex(-1);
    edt2->setFocus();
}

void ProductInfoAS::edt3Change()
{
    edt5->setText(ProductCategories::CnPYIndex(edt3->text()));
}

void ProductInfoAS::edt7Change()
{
    edt8->setText(edt7->text());
}

bool ProductInfoAS::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter in the barcode box moves to the name box and is consumed, so a scan ending in
        // Enter presses no button.
        if (watched == edt2 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            edt3->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ProductInfoAS::btn1Click()
{
    // The first empty required box gets the focus.
    const QList<QWidget *> required = {edt2, edt3, cbb1, edt6, edt7, edt8, cbb2};
    // The boxes are checked in form order, so the topmost empty one gets the focus.
    for (QWidget *w : required) {
        const auto *edit = qobject_cast<QLineEdit *>(w);
        const auto *list = qobject_cast<QComboBox *>(w);
        if ((edit && edit->text().isEmpty()) || (list && list->currentText().isEmpty())) {
            w->setFocus();
            return;
        }
    }
    // When refuseBadAmount refuses the amounts, nothing is saved.
    if (FunctionLibrary::refuseBadAmount(this, {edt6, edt7, edt8}))
        return;
    if (IsSet)
        changeProduct();
    else
        addProduct();
}

bool ProductInfoAS::addProduct()
{
    try {
        // The barcode and the code must both be unused before the user is even asked. A database
        // error here shows its note and stops.
        if (Db::exists(QStringLiteral("select * from ProductInfo where Barcode=?"), {edt2->text()})) {
            Dialogs::note(this, QStringLiteral("对不起, 商品条码已存在!"));
            return false;
        }
        if (Db::exists(QStringLiteral("select * from ProductInfo where ProCode=?"), {edt1->text()})) {
            Dialogs::note(this, QStringLiteral("对不起, 商品编号已存在!"));
            return false;
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 商品信息添加失败!")));
        return false;
    }
    if (!Dialogs::question(this, QStringLiteral("正在增加商品信息，是否继续?"), QStringLiteral("商品信息")))
        return false;
    try {
        // A new product starts with a stock of '0'.
        Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,PinyinCode,Barcode,ProType,Inventory,"
                                "MeasurementUnit,Cost,Price,MemberPrice,Notes) values(?,?,?,?,?,'0',?,?,?,?,?)"),
                 {edt1->text(), edt3->text(), edt5->text(), edt2->text(), cbb1->currentText(), cbb2->currentText(),
                  edt6->text(), edt7->text(), edt8->text(), edt10->text()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 商品信息添加失败!")));
        return false;
    }
    Dialogs::note(this, QStringLiteral("商品信息添加成功!"));
    // With auto-close on, the dialog closes. Otherwise the form is cleared with a new code for the
    // next product.
    if (chk1->isChecked())
        accept();
    else
        btn3Click();
    return true;
}

bool ProductInfoAS::changeProduct()
{
    try {
        // The barcode may repeat only on this product's own code. The code itself cannot change,
        // so it selects the row to update.
        if (Db::exists(QStringLiteral("select * from ProductInfo where Barcode=? and ProCode<>?"),
                       {edt2->text(), edt1->text()})) {
            Dialogs::note(this, QStringLiteral("对不起, 商品条码已存在!"));
            return false;
        }
        Db::exec(QStringLiteral("update ProductInfo set ProName=?,PinyinCode=?,Barcode=?,ProType=?,MeasurementUnit=?,"
                                "Cost=?,Price=?,MemberPrice=?,Notes=? where ProCode=?"),
                 {edt3->text(), edt5->text(), edt2->text(), cbb1->currentText(), cbb2->currentText(), edt6->text(),
                  edt7->text(), edt8->text(), edt10->text(), edt1->text()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 商品信息保存失败!")));
        return false;
    }
    Dialogs::note(this, QStringLiteral("商品信息保存成功!"));
    // A change always closes the dialog, whatever the auto-close box says.
    accept();
    return true;
}

void ProductInfoAS::done(int result)
{
    // Accept, reject and Esc all pass through done, so every way out hands the checkbox state to
    // saveChanged.
    SettingsSaveWindow::saveChanged(this,
                                    {SettingsSave::boolEntry(QStringLiteral("FormAutoClose"),
                                                             QStringLiteral("ProductInfoAS"), chk1->isChecked())});
    QDialog::done(result);
}
