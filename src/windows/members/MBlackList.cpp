/*
 * Keeps the member blacklist table in a dialog. Entries typed into the three boxes are inserted,
 * and the grid is reloaded from the table after every change. Rows are deleted one at a time by
 * rowid, or all at once after a confirmation. The grid's context menu carries delete, clear and
 * export, and export is allowed only when the login user is "admin". The grid is loaded at the
 * first show only; later shows keep what is loaded.
 */
#include "MBlackList.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/Session.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shorter member numbers are not taken.
constexpr int kMinNumberLength = 5;

// Each box gets a character cap (18, 12 and 24 at the call sites), so the insert never receives
// more than that many characters from a box.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setToolTip(QStringLiteral("提示: 支持模糊查询"));
    return e;
}

// Auto-default is off, so focusing a button does not make it the target of the Enter key.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The action is created by the menu and owned by it; only its object name is added here.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

// Every widget is parented to its group box or to the dialog, so Qt's object tree frees them with
// the dialog.
MBlackList::MBlackList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MBlackList"));
    setWindowTitle(QStringLiteral("会员黑名单"));
    resize(640, 520);

    auto *add = new QGroupBox(QStringLiteral("增加名单"), this);
    edt1 = edit(add, "edt1", 18);
    edt2 = edit(add, "edt2", 12);
    edt3 = edit(add, "edt3", 24);
    btnReadCard = button(add, "btnReadCard", QStringLiteral("添加 (&A)"));
    btn5 = button(add, "btn5", QStringLiteral("退  出 (&E)"));
    auto *form = new QGridLayout(add);
    form->addWidget(new QLabel(QStringLiteral("会员编号："), add), 0, 0);
    form->addWidget(edt1, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会员姓名："), add), 0, 2);
    form->addWidget(edt2, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("会员证件："), add), 1, 0);
    form->addWidget(edt3, 1, 1);
    form->addWidget(btnReadCard, 1, 2);
    form->addWidget(btn5, 1, 3);

    auto *list = new QGroupBox(QStringLiteral("黑名单列表"), this);
    DBGridEh1 = new DataGrid(list);
    // Each column pairs a caption with a field of the select in reload(). RowNo is loaded but has
    // no column: it only carries the rowid that N1Click deletes by.
    DBGridEh1->setColumns({{QStringLiteral("会员编号"), QStringLiteral("CardNo"), DataGrid::Text, QStringLiteral("记录：")},
                           {QStringLiteral("会员姓名"), QStringLiteral("MName"), DataGrid::Count},
                           {QStringLiteral("会员证件"), QStringLiteral("TID")}});
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    N1 = menuItem(pm1, "N1", QStringLiteral("删除 (&Del)"));
    N2 = menuItem(pm1, "N2", QStringLiteral("清空 (&Clear)"));
    Export1 = menuItem(pm1, "Export1", QStringLiteral("导出到EXCEL (&Export)"));
    // The popup point is mapped from the viewport, because a scroll area reports its context menu
    // position in viewport coordinates.
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at)); });
    auto *listLayout = new QVBoxLayout(list);
    listLayout->addWidget(DBGridEh1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(add);
    layout->addWidget(list, 1);

    connect(btnReadCard, &QPushButton::clicked, this, &MBlackList::btnReadCardClick);
    connect(btn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, &MBlackList::N1Click);
    connect(N2, &QAction::triggered, this, &MBlackList::N2Click);
    connect(Export1, &QAction::triggered, this, &MBlackList::Export1Click);
}

// m_shown makes FormShow run only at the first show, so hiding and showing the dialog again does
// not reload the grid.
void MBlackList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MBlackList::FormShow()
{
    reload();
}

void MBlackList::reload()
{
    // The list has no key: a row is deleted by its rowid.
    DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowNo, CardNo, MName, TID from MBlackList"));
}

// A member number shorter than kMinNumberLength is refused: "1234" only moves focus back to the
// box, while "12345" is inserted. Name and identity may be empty.
void MBlackList::btnReadCardClick()
{
    if (edt1->text().length() < kMinNumberLength) {
        edt1->setFocus();
        return;
    }
    try {
        Db::exec(QStringLiteral("insert into MBlackList(CardNo,MName,TID) values(?,?,?)"),
                 {edt1->text(), edt2->text(), edt3->text()});
    } catch (const Db::Error &e) {
        // the boxes keep their text for another try
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败!")));
        return;
    }
    // The success note comes first; the boxes are cleared and the grid reloaded only after it
    // closes.
    Dialogs::note(this, QStringLiteral("恭喜！添加成功!"));
    edt1->clear();
    edt2->clear();
    edt3->clear();
    reload();
    DBGridEh1->setFocus();
}

// With no current row, the first row is deleted. After the reload, the selection keeps its index,
// clamped to the new last row. Deleting row 4 of five rows selects row 3. Deleting the only row
// gives qMin(0, -1), which is -1.
void MBlackList::N1Click()
{
    if (DBGridEh1->rowCount() == 0)
        return;
    const int row = DBGridEh1->currentRow() < 0 ? 0 : DBGridEh1->currentRow();
    try {
        Db::exec(QStringLiteral("delete from MBlackList where rowid=?"), {DBGridEh1->value(row, QStringLiteral("RowNo"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    reload();
    DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->rowCount() - 1));
}

// Declining the confirmation returns before anything is written.
void MBlackList::N2Click()
{
    if (!Dialogs::question(this, QStringLiteral("您正在清空全部黑名单, 该操作不可回撤, 是否继续?"),
                           QStringLiteral("清空确认")))
        return;
    try {
        Db::exec(QStringLiteral("delete from MBlackList"));
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 清空失败!")));
        return;
    }
    reload();
}

void MBlackList::Export1Click()
{
    // The comparison is exact, so only the lower-case login name "admin" passes.
    if (Session::LoginUser != QLatin1String("admin")) {
        Dialogs::note(this, QStringLiteral("对不起, 只有\"Admin\"用户有此导出权限!"));
        return;
    }
    // The suggested file name is the window title followed by .xlsx.
    DBGridEh1->exportAsked(windowTitle() + QStringLiteral(".xlsx"));
}
