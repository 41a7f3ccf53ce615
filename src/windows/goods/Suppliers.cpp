/*
 * Shows every Suppliers row in a grid, opens SuppliersAdd to add a supplier or change the selected
 * one, and deletes the selected row after a question. The grid reads each row's rowid as RowKey,
 * and change and delete find their row again by that key. The list is first read on the first show
 * and is read again after every add, change or successful delete, so the grid reflects what the
 * dialog saved.
 */
#include "Suppliers.h"

#include "SuppliersAdd.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Suppliers::Suppliers(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Suppliers"));
    setWindowTitle(QStringLiteral("供应商管理"));
    resize(900, 520);

    btn1 = new QPushButton(QStringLiteral("添  加 (&A)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(QStringLiteral("修  改(&S)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn3 = new QPushButton(QStringLiteral("删  除 (&D)"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn5 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn5->setObjectName(QStringLiteral("btn5"));
    // With auto-default off, Enter in the grid does not press a button.
    for (QPushButton *b : {btn1, btn2, btn3, btn5})
        b->setAutoDefault(false);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setColumns({
        {QStringLiteral("编号"), QStringLiteral("SupplierCode")},
        {QStringLiteral("供应商名称"), QStringLiteral("VendorName"), DataGrid::Text, QStringLiteral("记录数：")},
        {QStringLiteral("联系人"), QStringLiteral("Contacts"), DataGrid::Count},
        {QStringLiteral("电话"), QStringLiteral("Phone")},
        {QStringLiteral("传真"), QStringLiteral("Fax")},
        {QStringLiteral("电子邮箱"), QStringLiteral("Mailbox")},
        {QStringLiteral("银行名称"), QStringLiteral("BankName")},
        {QStringLiteral("银行支行名"), QStringLiteral("BankBranch")},
        {QStringLiteral("银行户名"), QStringLiteral("AccountName")},
        {QStringLiteral("银行帐号"), QStringLiteral("BankAccount")},
        {QStringLiteral("供应商地址"), QStringLiteral("SupplierAdd")},
        {QStringLiteral("备注"), QStringLiteral("Notes")},
    });

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {btn1, btn2, btn3, btn5})
        bar->addWidget(b);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(DBGridEh1);

    connect(btn1, &QPushButton::clicked, this, &Suppliers::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &Suppliers::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &Suppliers::btn3Click);
    connect(btn5, &QPushButton::clicked, this, &QDialog::reject);
}

void Suppliers::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list; a window shown again keeps what it has.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Suppliers::FormShow()
{
    openList();
}

void Suppliers::openList()
{
    // A refused read leaves the grid and the focus as they were.
    if (!DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowKey, * from Suppliers")))
        return;
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    DBGridEh1->setFocus();
}

void Suppliers::btn1Click()
{
    // SuppliersAdd reads the static mode when it saves, so it is set before each dialog opens.
    SuppliersAdd::IsSet = false;
    SuppliersAdd dialog(this);
    dialog.exec();
    // The list is read again whether the dialog saved or was cancelled.
    openList();
}

void Suppliers::btn2Click()
{
    const int row = DBGridEh1->currentRow();
    // currentRow is negative when no row is selected, so nothing happens then.
    if (row < 0)
        return;
    std::optional<QVariantMap> supplier;
    try {
        // The full row is read again by its rowid instead of being taken from the grid, so the
        // dialog gets every column.
        supplier = Db::row(QStringLiteral("select * from Suppliers where rowid=?"),
                           {DBGridEh1->value(row, QStringLiteral("RowKey"))});
    } catch (const Db::Error &error) {
        Dialogs::note(this, error.readFailure());
        return;
    }
    // A row that no longer exists opens no dialog.
    if (!supplier)
        return;
    SuppliersAdd::IsSet = true;
    SuppliersAdd dialog(this);
    dialog.showSupplier(*supplier);
    dialog.exec();
    openList();
}

void Suppliers::btn3Click()
{
    const int row = DBGridEh1->currentRow();
    if (row < 0)
        return;
    if (!Dialogs::question(this, QStringLiteral("您正在删除一条供应商信息，是否继续?"), QStringLiteral("删除确认")))
        return;
    try {
        // The row is deleted by rowid; a failure is told and the list is left unread.
        Db::exec(QStringLiteral("delete from Suppliers where rowid=?"), {DBGridEh1->value(row, QStringLiteral("RowKey"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    openList();
}
