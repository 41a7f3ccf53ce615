/*
 * Maintains the gift list in the PointProSet table. The grid shows every row with its rowid as
 * RowKey, loaded on the first show and again after each add or delete. Adding opens the hidden
 * grp4 form, and the list and its buttons stay disabled until the form is added or cancelled.
 * Deleting removes the current row by rowid after a confirmation, and is refused while one row or
 * none is left.
 */
#include "PointProSet.h"

#include "foundation/WholeNumberBox.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

} // namespace

PointProSet::PointProSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PointProSet"));
    setWindowTitle(QStringLiteral("礼品设置"));
    auto *main = new QVBoxLayout(this);

    auto *header = new QLabel(QStringLiteral("礼品设置"), this);
    QFont font = header->font();
    font.setPixelSize(32);
    font.setBold(true);
    header->setFont(font);
    header->setAlignment(Qt::AlignCenter);
    main->addWidget(header);

    auto *buttons = new QHBoxLayout;
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btn1 = button("btn1", QStringLiteral("礼品添加(&A)"));
    btn3 = button("btn3", QStringLiteral("礼品删除(&D)"));
    btn6 = button("btn6", QStringLiteral("返  回(&E)"));
    buttons->addWidget(btn1);
    buttons->addWidget(btn3);
    buttons->addWidget(btn6);
    buttons->addStretch(1);
    main->addLayout(buttons);

    auto *list = new QGroupBox(QStringLiteral(" 礼品列表 "), this);
    // RowKey has no column here, but btn3Click reads it from the current row.
    DBGridEh1 = new DataGrid(list);
    DBGridEh1->setColumns({{QStringLiteral("礼品编号"), QStringLiteral("PID")},
                           {QStringLiteral("名称"), QStringLiteral("PName")},
                           {QStringLiteral("数量"), QStringLiteral("Quantity")},
                           {QStringLiteral("使用积分"), QStringLiteral("Points")},
                           {QStringLiteral("礼品说明"), QStringLiteral("Explanation")}});
    DBGridEh1->setFooterVisible(false);
    (new QVBoxLayout(list))->addWidget(DBGridEh1);
    main->addWidget(list, 1);

    grp4 = new QGroupBox(QStringLiteral(" 添加礼品 "), this);
    grp4->setObjectName(QStringLiteral("grp4"));
    auto *form = new QGridLayout(grp4);
    auto box = [this](const char *name) {
        auto *e = new QLineEdit(grp4);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edt1 = box("edt1");
    edt2 = box("edt2");
    edt3 = box("edt3");
    edt5 = box("edt5");
    edt4 = box("edt4");
    // Gift numbers are typed in capitals without blanks, and the duplicate check compares PID
    // against that exact text.
    FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks); // gift numbers: no blanks, capital letters
    // Quantity and points are whole-number boxes; the name and the explanation take any text.
    attachWholeNumberBox(edt3);
    attachWholeNumberBox(edt5);
    form->addWidget(new QLabel(QStringLiteral("礼品编号："), grp4), 0, 0);
    form->addWidget(edt1, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("礼品名称："), grp4), 0, 2);
    form->addWidget(edt2, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("礼品数量："), grp4), 1, 0);
    form->addWidget(edt3, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("使用积分："), grp4), 1, 2);
    form->addWidget(edt5, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("礼品说明："), grp4), 2, 0);
    form->addWidget(edt4, 2, 1, 1, 3);
    btn4 = new QPushButton(QStringLiteral("添  加"), grp4);
    btn4->setObjectName(QStringLiteral("btn4"));
    btn4->setAutoDefault(false);
    btn5 = new QPushButton(QStringLiteral("取  消"), grp4);
    btn5->setObjectName(QStringLiteral("btn5"));
    btn5->setAutoDefault(false);
    form->addWidget(btn4, 0, 4);
    form->addWidget(btn5, 1, 4);
    // The add form starts hidden, and showAddGroup shows it.
    grp4->hide();
    main->addWidget(grp4);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btn7 = button("btn7", QStringLiteral("返  回(&E)"));
    bottom->addWidget(btn7);
    main->addLayout(bottom);

    connect(btn1, &QPushButton::clicked, this, &PointProSet::btn1Click);
    connect(btn3, &QPushButton::clicked, this, &PointProSet::btn3Click);
    connect(btn4, &QPushButton::clicked, this, &PointProSet::btn4Click);
    connect(btn5, &QPushButton::clicked, this, &PointProSet::btn5Click);
    connect(btn6, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn7, &QPushButton::clicked, this, &QDialog::reject);
    // kListHeight is the height without the form; showAddGroup switches to kAddHeight while the
    // form is open.
    resize(640, kListHeight);
}

void PointProSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is loaded on the first show only; later shows keep the grid as it was.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void PointProSet::FormShow()
{
    load();
    DBGridEh1->view()->setFocus();
}

void PointProSet::load()
{
    // rowid names the exact row whatever its PID text, and it is the key btn3Click deletes by.
    DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowKey, * from PointProSet"));
}

void PointProSet::showAddGroup(bool on)
{
    // While the form is open, the list and its buttons are disabled, so the current row cannot
    // change under the form.
    grp4->setVisible(on);
    btn1->setEnabled(!on);
    btn3->setEnabled(!on);
    DBGridEh1->setEnabled(!on);
    // The dialog grows to fit the form and shrinks back when the form closes; the width stays as
    // it is.
    resize(width(), on ? kAddHeight : kListHeight);
}

void PointProSet::btn1Click()
{
    // The title and the button text are set each time, so the form always opens as an add form.
    grp4->setTitle(QStringLiteral(" 添加礼品 "));
    btn4->setText(QStringLiteral("添  加"));
    showAddGroup(true);
    edt1->setFocus();
}

void PointProSet::btn5Click()
{
    // Cancel clears all five boxes, so the next add starts empty.
    for (QLineEdit *e : {edt1, edt2, edt3, edt5, edt4})
        e->clear();
    showAddGroup(false);
}

void PointProSet::btn4Click()
{
    // Checks run in form order: number, duplicate, name, quantity. Points and explanation are not
    // checked, so an empty points box is stored empty.
    if (edt1->text().isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入礼品编号."));
        edt1->setFocus();
        return;
    }
    try {
        // A duplicate clears only the number box, so nothing else has to be retyped; a database
        // error here ends the add.
        if (Db::exists(QStringLiteral("select 1 from PointProSet where PID=?"), {edt1->text()})) {
            Dialogs::note(this, QStringLiteral("对不起, 礼品编号有重复,请重新输入."));
            edt1->clear();
            return;
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败.")));
        return;
    }
    if (edt2->text().isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入礼品名称."));
        edt2->setFocus();
        return;
    }
    bool ok = false;
    // Quantity must parse as a whole number of at least 1; 0 or an empty box is refused.
    const qint64 quantity = edt3->text().toLongLong(&ok);
    if (!ok || quantity < 1) {
        Dialogs::note(this, QStringLiteral("对不起, 请先正确输入礼品数量."));
        edt3->setFocus();
        return;
    }
    try {
        // Quantity is stored as the box's text, which has just parsed as at least 1.
        Db::exec(QStringLiteral("insert into PointProSet(PID,PName,Quantity,Points,Explanation) values(?,?,?,?,?)"),
                 {edt1->text(), edt2->text(), edt3->text(), edt5->text(), edt4->text()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败.")));
        return;
    }
    Dialogs::note(this, QStringLiteral("恭喜, 操作成功."));
    // The list is reloaded before the form hides, so the new gift is already shown when the grid
    // is enabled again.
    load();
    showAddGroup(false);
}

void PointProSet::btn3Click()
{
    // A row count of 1 or 0 is refused, so deleting from here never empties the list.
    if (DBGridEh1->rowCount() <= 1) {
        Dialogs::note(this, QStringLiteral("对不起, 最后一条礼品信息不允许删除."));
        return;
    }
    const QVariant key = DBGridEh1->currentValue(QStringLiteral("RowKey"));
    // With no current row the key is invalid and nothing happens.
    if (!key.isValid())
        return;
    if (!Dialogs::question(this, QStringLiteral("您正在删除一条礼品信息，是否继续?"), QStringLiteral("删除确认")))
        return;
    try {
        // A failed delete is reported, but the grid is still reloaded so it shows what the table
        // holds.
        Db::exec(QStringLiteral("delete from PointProSet where rowid=?"), {key});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败.")));
    }
    load();
    DBGridEh1->view()->setFocus();
}
