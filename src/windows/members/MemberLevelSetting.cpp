/*
 * Maintains the MembershipLevel table: a grid lists the levels, the form below shows the current
 * row, and the buttons switch between changing a level and adding one. isSet carries the mode.
 * setEditMode(false) sets it for a new level, opening the code and name and locking the grid;
 * setEditMode(true) clears it, so only the selected level's discount can be changed. reload()
 * refills the grid and picks a row, and qry1AfterScroll() copies that row into the form unless a
 * new level is being typed. btn1Click() either inserts a level or updates the discount on the
 * level and on every member holding its name.
 */
#include "MemberLevelSetting.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Static, so every MemberLevelSetting shares it; true only while a new level is being entered.
bool MemberLevelSetting::isSet = false;

namespace {

using Widgets::edit;

// A "0" that would make a discount begin with "00" is dropped (a second "0"
// after a lone "0", or one put before it).
class SecondZeroFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto *edit = static_cast<QLineEdit *>(watched);
        // Consumes a typed 0 when the text it would produce starts with 00; other events pass.
        // Example: with 0 in the box and the cursor at its end, a 0 is dropped; with .5 and the
        // cursor at the start, a 0 gives 0.5 and is kept.
        return key->text() == QStringLiteral("0")
               && FunctionLibrary::textAfterKey(edit, key->text()).startsWith(QStringLiteral("00"));
    }
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, focusing a button does not make it the one Enter presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

MemberLevelSetting::MemberLevelSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberLevelSetting"));
    setWindowTitle(QStringLiteral("会员等级设置"));
    resize(640, 480);

    btn4 = button(this, "btn4", QStringLiteral("新 建(&A)"));
    btn6 = button(this, "btn6", QStringLiteral("删 除(&D)"));
    btn3 = button(this, "btn3", QStringLiteral("退 出(&E)"));
    auto *top = new QHBoxLayout;
    top->addWidget(btn4);
    top->addWidget(btn6);
    top->addWidget(btn3);
    top->addStretch();

    DBGridEh2 = new DataGrid(this, QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({{QStringLiteral("会员卡编码"), QStringLiteral("CardCode")},
                           {QStringLiteral("会员卡名称"), QStringLiteral("MLevel")},
                           {QStringLiteral("会员折扣"), QStringLiteral("Discount")}});
    DBGridEh2->setSortingByTitle(false);

    auto *group = new QGroupBox(QStringLiteral(" 基本信息设定 "), this);
    edt1 = edit(group, "edt1", 10);
    edt2 = edit(group, "edt2", 20);
    edt3 = edit(group, "edt3", 5);
    // Codes and names hold no blanks; a code's letters a to z are upper case.
    FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::NoBlanks);
    FunctionLibrary::attachNumericFilter(edt3, 3);
    edt3->installEventFilter(new SecondZeroFilter(edt3));
    btn1 = button(group, "btn1", QStringLiteral("保  存 (&S)"));
    btn2 = button(group, "btn2", QStringLiteral("取  消 (&C)"));
    auto *form = new QGridLayout(group);
    form->addWidget(new QLabel(QStringLiteral("会员卡编码："), group), 0, 0);
    form->addWidget(edt1, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会员卡名称："), group), 0, 2);
    form->addWidget(edt2, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("会员折扣："), group), 1, 0);
    form->addWidget(edt3, 1, 1);
    form->addWidget(btn1, 1, 2);
    form->addWidget(btn2, 1, 3);
    auto *hint = new QLabel(
        QStringLiteral("* 会员折扣率为 0~1 之间的小数, 最大三位小数,  0.8表示8折, 1表示不打折."), group);
    hint->setStyleSheet(QStringLiteral("color: red"));
    form->addWidget(hint, 2, 0, 1, 4);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh2, 1);
    layout->addWidget(group);

    connect(btn1, &QPushButton::clicked, this, &MemberLevelSetting::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &MemberLevelSetting::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn4, &QPushButton::clicked, this, &MemberLevelSetting::btn4Click);
    connect(btn6, &QPushButton::clicked, this, &MemberLevelSetting::btn6Click);
    connect(edt3, &QLineEdit::textChanged, this, &MemberLevelSetting::edt3Change);
    // Moving in the grid copies the row into the form. reload() blocks this signal while loading
    // and calls the slot once afterwards.
    connect(DBGridEh2, &DataGrid::currentRowChanged, this, &MemberLevelSetting::qry1AfterScroll);
}

void MemberLevelSetting::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so showing the dialog again keeps the mode and row the
    // user left.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MemberLevelSetting::FormShow()
{
    btn2Click();
}

void MemberLevelSetting::reload(qint64 id)
{
    {
        // Signals stay blocked while rows load and one is reselected, so qry1AfterScroll does not
        // run for each intermediate row.
        const QSignalBlocker block(DBGridEh2);
        DBGridEh2->loadOrTell(QStringLiteral("select ID, CardCode, MLevel, Discount from MembershipLevel order by ID"));
        // The row whose ID equals id wins; with no match, the first row; with an empty table, -1.
        // Example: reload(7) after saving the level with ID 7 keeps it selected.
        int select = DBGridEh2->rowCount() > 0 ? 0 : -1;
        for (int row = 0; row < DBGridEh2->rowCount(); ++row)
            if (DBGridEh2->value(row, QStringLiteral("ID")).toLongLong() == id)
                select = row;
        DBGridEh2->setCurrentRow(select);
    }
    qry1AfterScroll();
}

qint64 MemberLevelSetting::selectedId() const
{
    return DBGridEh2->currentRow() < 0 ? -1 : DBGridEh2->currentValue(QStringLiteral("ID")).toLongLong();
}

void MemberLevelSetting::qry1AfterScroll()
{
    // While a new level is being typed, moving in the grid must not overwrite the form.
    if (isSet)
        return;
    auto text = [this](const char *field) { return DBGridEh2->currentValue(QString::fromLatin1(field)).toString(); };
    edt1->setText(text("CardCode"));
    edt2->setText(text("MLevel"));
    edt3->setText(text("Discount"));
}

void MemberLevelSetting::setEditMode(bool editing)
{
    // editing true means the selected level is being changed: code and name are locked, because
    // the update in btn1Click() writes only Discount, and the grid and delete are available. false
    // means a new level: code and name are open, while the grid and delete are locked.
    isSet = !editing;
    edt1->setEnabled(!editing);
    edt2->setEnabled(!editing);
    DBGridEh2->setEnabled(editing);
    btn6->setEnabled(editing);
}

void MemberLevelSetting::btn2Click()
{
    // Cancel drops any new-level input: the dialog returns to changing mode, the grid is reloaded
    // and the form is refilled from the current row.
    setEditMode(true);
    reload();
    DBGridEh2->setFocus();
}

void MemberLevelSetting::btn4Click()
{
    setEditMode(false);
    edt1->clear();
    edt2->clear();
    edt3->clear();
    edt1->setFocus();
}

void MemberLevelSetting::edt3Change()
{
    const QString text = edt3->text();
    // A lone point becomes "0." with the cursor after it; the setText re-enters this slot with
    // "0.".
    if (text == QStringLiteral(".")) {
        edt3->setText(QStringLiteral("0."));
        edt3->setCursorPosition(2);
        return;
    }
    bool ok = false;
    const double value = Decimal::value(text, &ok);
    // A parsed value above 1 clears the box (1.5 or 2, for example), while 1 itself stays. Text
    // that fails to parse is left for btn1Click() to refuse.
    if (ok && value > 1)
        edt3->clear();
}

void MemberLevelSetting::btn1Click()
{
    // The first empty box gets the focus, and nothing is saved.
    for (QLineEdit *box : {edt1, edt2, edt3}) {
        if (box->text().isEmpty()) {
            box->setFocus();
            return;
        }
    }
    bool ok = false;
    const double value = Decimal::value(edt3->text(), &ok);
    if (!ok) {
        Dialogs::note(this, QStringLiteral("输入错误!"));
        edt3->setFocus();
        return;
    }
    // 0 and negative values are refused with no message, only the focus on the box.
    if (value <= 0 || value > 1) {
        edt3->setFocus();
        return;
    }
    const QString code = edt1->text();
    const QString name = edt2->text();
    // The discount is stored as the text of the parsed value, not as typed.
    const QString discount = Decimal::text(value);

    if (isSet) {
        try {
            // A code already in use clears the code box for a new entry.
            if (Db::exists(QStringLiteral("select 1 from MembershipLevel where CardCode=?"), {code})) {
                Dialogs::note(this, QStringLiteral("会员编码已存在, 请重新输入!"));
                edt1->clear();
                edt1->setFocus();
                return;
            }
            // Members carry only their level's name, so two levels of one name
            // would share every discount change.
            if (Db::exists(QStringLiteral("select 1 from MembershipLevel where MLevel=?"), {name})) {
                Dialogs::note(this, QStringLiteral("会员卡名称已存在, 请重新输入!"));
                edt2->clear();
                edt2->setFocus();
                return;
            }
            Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values(?,?,?)"),
                     {code, name, discount});
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("添加失败")));
            return;
        }
        // reload() runs before the message so the new row is shown; btn2Click() then leaves adding
        // mode and reloads again.
        reload();
        Dialogs::note(this, QStringLiteral("添加成功!"));
        btn2Click();
        return;
    }

    // In changing mode the target is the selected row; with none selected, nothing happens.
    const qint64 id = selectedId();
    if (id < 0)
        return;
    try {
        Db::Transaction transaction;
        Db::exec(QStringLiteral("update MembershipLevel set Discount=? where ID=?"), {discount, id});
        // Members hold the level's name and their own copy of its discount, so every member with
        // this level name gets the new discount in the same transaction. name comes from edt2,
        // which is locked in this mode and mirrors the selected row.
        Db::exec(QStringLiteral("update CustomerInfo set Discount=? where Levels=?"), {discount, name});
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("保存失败")));
        return;
    }
    reload(id);
    Dialogs::note(this, QStringLiteral("保存成功!"));
    DBGridEh2->setFocus();
}

void MemberLevelSetting::btn6Click()
{
    const qint64 id = selectedId();
    if (id < 0)
        return;
    const QString name = DBGridEh2->currentValue(QStringLiteral("MLevel")).toString();
    try {
        // A count of exactly 1 means the selected row is the only level left, and it is kept.
        if (Db::scalar(QStringLiteral("select count(*) from MembershipLevel")).toLongLong() == 1) {
            Dialogs::note(this, QStringLiteral("对不起, 最后一条记录不允许删除!"));
            return;
        }
        // A level still named by any member row is kept, because members refer to their level by
        // name.
        if (Db::exists(QStringLiteral("select 1 from CustomerInfo where Levels=?"), {name})) {
            Dialogs::note(this, QStringLiteral("对不起, 本会员卡名称已被使用, 不允许删除!"));
            return;
        }
        if (!Dialogs::question(this, QStringLiteral("正在删除会员卡名称：'") + name + QStringLiteral("', 是否继续?"),
                               QStringLiteral("删除确认")))
            return;
        Db::exec(QStringLiteral("delete from MembershipLevel where ID=?"), {id});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("删除失败")));
        return;
    }
    // The grid is reloaded without the deleted row, and focus returns to it.
    reload();
    DBGridEh2->setFocus();
}
