/*
 * Edits the value lists kept in UnitOfMeasurement, one list per category; each category is named
 * by a node of the MeasurementType tree. FormShow loads the tree and lists the units category.
 * Clicking a node lists that node's values and sets m_category, which the delete path relies on.
 * Adding takes a name for the current tree node's category and refuses duplicates. Deleting
 * refuses base values, values still referenced by other tables, and the last row of a list.
 */
#include "DataDictionary.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "shared/ProductCategories.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// This is the list opened on the first show. It is compared with MTypes exactly as a node's text
// is.
const QString UnitsCategory = QStringLiteral("计量单位");

// The select whose rows tell that a value of a category is in use; categories
// not named here hold shift names.
struct Usage
{
    const char *category;
    const char *sql;
};
// inUse looks these up by exact category text. Each select takes the value as its one parameter,
// and any returned row means the value is in use.
const Usage Usages[] = {
    {"计量单位", "SELECT 1 FROM ProductInfo where MeasurementUnit=?"},
    {"职务设置", "SELECT 1 FROM StaffInfo where Duties=?"},
    {"部门设置", "SELECT 1 FROM StaffInfo where DeptName=?"},
    {"入库方式", "SELECT 1 FROM CommodityWarehousing where RKMode=?"},
    {"出库方式", "SELECT 1 FROM CommodityOutOfLibrary where RKMode=?"},
    {"收支项目", "SELECT 1 FROM IncomeAndExpenseItems where ItemName=?"},
};

} // namespace

DataDictionary::DataDictionary(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataDictionary"));
    setWindowTitle(QStringLiteral("数据字典管理"));
    setFixedSize(375, 586);

    lblTitle = new QLabel(QStringLiteral("数据字典管理"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setPointSize(20);
    font.setBold(true);
    lblTitle->setFont(font);

    tv1 = new QTreeWidget(this);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setFixedWidth(130);

    btn1 = new QPushButton(QStringLiteral("添 加 (&A)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn3 = new QPushButton(QStringLiteral("删 除 (&D)"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn2 = new QPushButton(QStringLiteral("返 回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn6 = new QPushButton(QStringLiteral("加载"), this);
    btn6->setObjectName(QStringLiteral("btn6"));
    // The button is hidden, so its reload is reached only by calling btn6Click.
    btn6->hide();
    for (QPushButton *b : {btn1, btn3, btn2})
        b->setAutoDefault(false);

    DBGridEh1 = new DataGrid(this);
    // One visible column, captioned 名称, shows the Units field. RowKey, loaded by openList, is not
    // shown but is what delete uses.
    DBGridEh1->setColumns({{QStringLiteral("名称"), QStringLiteral("Units")}});
    DBGridEh1->view()->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btn1);
    bar->addWidget(btn3);
    bar->addWidget(btn2);
    auto *right = new QVBoxLayout;
    right->addLayout(bar);
    right->addWidget(DBGridEh1);
    auto *body = new QHBoxLayout;
    body->addWidget(tv1);
    body->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addLayout(body);

    connect(btn1, &QPushButton::clicked, this, &DataDictionary::btn1Click);
    connect(btn3, &QPushButton::clicked, this, &DataDictionary::btn3Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn6, &QPushButton::clicked, this, &DataDictionary::btn6Click);
    connect(tv1, &QTreeWidget::itemClicked, this, &DataDictionary::tv1Click);
}

void DataDictionary::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void DataDictionary::FormShow()
{
    // The units list is read only when the tree loaded. After a failed tree read, no list is read.
    if (loadTree())
        openList(UnitsCategory);
    DBGridEh1->setFocus();
}

void DataDictionary::btn6Click()
{
    loadTree();
}

bool DataDictionary::loadTree()
{
    QList<QVariantMap> rows;
    try {
        // ORDER BY ParentID, ID hands the rows to MakeTree grouped by parent.
        rows = Db::rows(QStringLiteral("SELECT * FROM MeasurementType ORDER BY ParentID, ID"));
    } catch (const Db::Error &error) {
        note(error.readFailure());
        return false;
    }
    ProductCategories::MakeTree(rows, tv1, QStringLiteral("MTypes"));
    tv1->expandAll();
    tv1->setFocus();
    return true;
}

bool DataDictionary::openList(const QString &category)
{
    // m_category is set before the read, so a failed read still changes the category that add
    // refreshes and delete checks.
    m_category = category;
    // rowid is selected as RowKey so that delete removes exactly the chosen row, even when two
    // rows hold the same text.
    if (!DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowKey, * from UnitOfMeasurement where MTypes=?"),
                               {category}))
        return false;
    // Selecting the first row gives delete a current row right after loading.
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    return true;
}

void DataDictionary::tv1Click()
{
    if (QTreeWidgetItem *node = tv1->currentItem())
        openList(node->text(0));
}

void DataDictionary::note(const QString &text)
{
    Dialogs::note(this, text);
}

void DataDictionary::btn1Click()
{
    QTreeWidgetItem *node = tv1->currentItem();
    if (!node)
        return;
    const QString category = node->text(0);
    QString name;
    // The category serves as the prompt's title. A cancel returns false and adds nothing.
    if (!Dialogs::input(this, category, QStringLiteral("请输入新名称："), name))
        return;
    // Only an empty entry is refused; a name made of blanks is stored as typed.
    if (name.isEmpty()) {
        note(QStringLiteral("对不起, 您输入为空!"));
        return;
    }
    try {
        // The duplicate test is per category, so the same name may exist under another category.
        if (Db::exists(QStringLiteral("SELECT 1 FROM UnitOfMeasurement where MTypes=? and Units=?"), {category, name})) {
            note(QStringLiteral("对不起, 您输入的已经存在, 请重新输入..."));
            return;
        }
        Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values(?,?)"), {category, name});
    } catch (const Db::Error &e) {
        note(e.saveFailure(QStringLiteral("对不起, 添加失败!")));
        return;
    }
    // This refreshes the listed category. That is the category just added to as long as the last
    // clicked node is still the current one.
    openList(m_category);
}

bool DataDictionary::isBaseValue(const QString &value)
{
    static const QStringList base = {QStringLiteral("销售出库"), QStringLiteral("盘损出库"), QStringLiteral("供应商退货"),
                                     QStringLiteral("采购入库"), QStringLiteral("客户退货")};
    // The match ignores the category, so none of these five names can be deleted from any list.
    return base.contains(value);
}

bool DataDictionary::inUse(const QString &category, const QString &value)
{
    // The first Usages entry whose category matches decides the result. A category with no entry
    // falls through to the shift-name check. A database error is thrown to the caller.
    for (const Usage &usage : Usages)
        if (category == QString::fromUtf8(usage.category))
            return Db::exists(QString::fromUtf8(usage.sql), {value});
    // shift names: the shift hand-overs and the attendance shifts name them
    return Db::exists(QStringLiteral("SELECT 1 FROM Including where ShiftName=?"), {value})
           || Db::exists(QStringLiteral("SELECT 1 FROM AttendanceSet where StaffName=?"), {value});
}

void DataDictionary::btn3Click()
{
    const int row = DBGridEh1->currentRow();
    if (row < 0)
        return;
    const QString value = DBGridEh1->value(row, QStringLiteral("Units")).toString();
    // The checks run in this order: base value, then use in the database, then the last-row rule.
    // The row is deleted only after all three pass.
    if (isBaseValue(value)) {
        note(QStringLiteral("对不起, 本记录为基本信息, 不允许删除!"));
        return;
    }
    // The values listed belong to the listed category, whichever tree node
    // holds the selection now.
    bool used = false;
    try {
        used = inUse(m_category, value);
    } catch (const Db::Error &error) {
        note(error.readFailure());
        return;
    }
    if (used) {
        note(QStringLiteral("对不起, 本名称已被使用, 不允许删除!"));
        return;
    }
    if (DBGridEh1->rowCount() == 1) {
        note(QStringLiteral("对不起, 最后一条记录不允许删除!"));
        return;
    }
    try {
        Db::exec(QStringLiteral("delete from UnitOfMeasurement where rowid=?"), {DBGridEh1->value(row, QStringLiteral("RowKey"))});
    } catch (const Db::Error &e) {
        note(e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    openList(m_category);
    // After deleting row 3 of 5, the list has 4 rows and row 3 stays selected. Deleting row 4, the
    // last of 5, selects qMin(4, 3) = 3.
    DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->rowCount() - 1));
    DBGridEh1->setFocus();
}
