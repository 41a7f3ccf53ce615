/*
 * Adds a supplier, or saves changes to the one shown, the mode being the static IsSet. Saving
 * needs a code, a name and a contact; adding also checks that the code is unused and asks before
 * inserting, while changing updates every other column of the row with that code. The "自动关闭窗口" box
 * is read from the FormAutoClose settings on the first show, decides whether a successful add
 * closes the dialog or clears it for the next supplier, and is saved whenever the dialog ends
 * through done.
 */
#include "SuppliersAdd.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/SettingsSaveWindow.h"
#include "foundation/Widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One value shared by every instance; it keeps whatever the last caller set.
bool SuppliersAdd::IsSet = false;

namespace {
// The settings entry that holds the auto-close choice, read in FormShow and written in done.
const QString Section = QStringLiteral("FormAutoClose");
const QString Key = QStringLiteral("SuppliersAdd");
} // namespace

SuppliersAdd::SuppliersAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SuppliersAdd"));
    setWindowTitle(QStringLiteral("供应商信息"));

    auto *form = new QFormLayout;
    // Creates, names and limits each box and adds it to the form, so the call order below is the
    // order on screen (phone above fax although edt5 follows edt4).
    auto box = [&](QLineEdit *&edit, const char *name, const char *label, int maxLength) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setMaxLength(maxLength);
        form->addRow(QString::fromUtf8(label), edit);
    };
    box(edt1, "edt1", "供应商编号：", 12);
    box(edt2, "edt2", "供应商名称：", 200);
    box(edt3, "edt3", "联系人：", 200);
    box(edt5, "edt5", "电话：", 200);
    box(edt4, "edt4", "传真：", 200);
    box(edt6, "edt6", "电子邮箱：", 200);
    box(edt11, "edt11", "供应商地址：", 200);
    box(edt7, "edt7", "银行名称：", 200);
    box(edt8, "edt8", "支行名称：", 200);
    box(edt9, "edt9", "银行户名：", 200);
    // The account number is capped at 19 characters and, with the filter below, takes digits only.
    box(edt10, "edt10", "银行帐号：", 19);
    box(edt12, "edt12", "供应商备注：", 200);
    // The code is typed in upper case without blanks.
    FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    FunctionLibrary::attachDigitsFilter(edt10);

    btn3 = new QPushButton(QStringLiteral("清  空 (&C)"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn1 = new QPushButton(QStringLiteral("确  定 (&O)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    for (QPushButton *b : {btn3, btn1, btn2})
        b->setAutoDefault(false);
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chk1);
    buttons->addStretch();
    buttons->addWidget(btn3);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    // The boxes that must be filled, said before a save stops at one of them.
    QLabel *required = Widgets::setupNote(this, "lblRequired",
                                          QStringLiteral("* 供应商编号、供应商名称和联系人必须填写."));
    required->show();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(required);
    layout->addLayout(buttons);

    connect(btn3, &QPushButton::clicked, this, &SuppliersAdd::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &SuppliersAdd::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

QList<QLineEdit *> SuppliersAdd::boxes() const
{
    // Every box in member order; the clear button empties them all.
    return {edt1, edt2, edt3, edt4, edt5, edt6, edt7, edt8, edt9, edt10, edt11, edt12};
}

void SuppliersAdd::showSupplier(const QVariantMap &row)
{
    auto text = [&](const char *field) { return row.value(QString::fromUtf8(field)).toString(); };
    edt1->setText(text("SupplierCode"));
    edt2->setText(text("VendorName"));
    edt3->setText(text("Contacts"));
    edt4->setText(text("Fax"));
    edt5->setText(text("Phone"));
    edt6->setText(text("Mailbox"));
    edt7->setText(text("BankName"));
    edt8->setText(text("BankBranch"));
    edt9->setText(text("AccountName"));
    edt10->setText(text("BankAccount"));
    edt11->setText(text("SupplierAdd"));
    edt12->setText(text("Notes"));
    // The code is fixed because the update finds the row by it.
    edt1->setEnabled(false);
    btn3->hide();
    btn1->setText(QStringLiteral("保  存 (&S)"));
}

void SuppliersAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SuppliersAdd::FormShow()
{
    // Without a saved setting the dialog closes itself after an add.
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(Section, Key, true));
}

void SuppliersAdd::btn3Click()
{
    for (QLineEdit *edit : boxes())
        edit->clear();
    edt1->setFocus();
}

void SuppliersAdd::btn1Click()
{
    // The first empty required box takes the focus and nothing is saved.
    for (QLineEdit *required : {edt1, edt2, edt3}) {
        if (required->text().isEmpty()) {
            required->setFocus();
            return;
        }
    }
    // the values in the order of the table's columns
    const QVariantList values = {edt1->text(), edt2->text(), edt3->text(), edt5->text(), edt4->text(), edt6->text(),
                                 edt11->text(), edt7->text(), edt8->text(), edt9->text(), edt10->text(), edt12->text()};
    if (!IsSet) {
        bool taken = false;
        try {
            // The code must be unique; this read is what checks it before the insert.
            taken = Db::exists(QStringLiteral("select 1 from Suppliers where SupplierCode=?"), {edt1->text()});
        } catch (const Db::Error &e) {
            // everything typed stays, to be saved again
            Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 供应商信息添加失败!")));
            return;
        }
        if (taken) {
            Dialogs::note(this, QStringLiteral("对不起, 该供应商编号已经存在, 请重新输入."));
            edt1->clear();
            edt1->setFocus();
            return;
        }
        // Declining writes nothing and keeps every box as typed.
        if (!Dialogs::question(this, QStringLiteral("正在增加供应商信息，是否继续?"), QStringLiteral("供应商信息")))
            return;
        try {
            Db::exec(QStringLiteral("insert into Suppliers(SupplierCode,VendorName,Contacts,Phone,Fax,Mailbox,"
                                    "SupplierAdd,BankName,BankBranch,AccountName,BankAccount,Notes) "
                                    "values(?,?,?,?,?,?,?,?,?,?,?,?)"),
                     values);
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 供应商信息添加失败!")));
            return;
        }
        Dialogs::note(this, QStringLiteral("供应商信息添加成功!"));
        // Checked, a successful add closes the dialog; unchecked, the boxes are cleared for the
        // next supplier.
        if (chk1->isChecked())
            accept();
        else
            btn3Click();
        return;
    }
    // Moves the code from first to last, e.g. [code, name, …, note] becomes [name, …, note, code],
    // to match the update's placeholders with SupplierCode last.
    QVariantList changed = values.mid(1);
    changed << values.first();
    try {
        Db::exec(QStringLiteral("update Suppliers set VendorName=?,Contacts=?,Phone=?,Fax=?,Mailbox=?,SupplierAdd=?,"
                                "BankName=?,BankBranch=?,AccountName=?,BankAccount=?,Notes=? where SupplierCode=?"),
                 changed);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 供应商信息保存失败!")));
        return;
    }
    Dialogs::note(this, QStringLiteral("供应商信息保存成功!"));
    accept();
}

void SuppliersAdd::done(int result)
{
    // done is reached by accept, reject and closing alike, so the auto-close choice is handed to
    // the settings however the dialog ends.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(Section, Key, chk1->isChecked())});
    QDialog::done(result);
}
