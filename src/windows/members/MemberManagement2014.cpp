/*
 * Shows every CustomerInfo row in a grid and lets the operator search, step through rows, export
 * them, and open the member windows. The first show calls FormShow, which reloads the grid lazily
 * through kMembers, keyed by RowNo, and selects the first row. Each launcher button passes a
 * main-menu item code to launch; once that window closes, the grid is reloaded. The search runs
 * btn1Click, which asks memberRow to turn a member number into a grid row, first through the
 * database and then by scanning the grid. The four stepping buttons share moveTo, which clamps the
 * target row.
 */
#include "MemberManagement2014.h"

#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/MainWindowLink.h"
#include "foundation/Session.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The member rows as the grid shows them, in the table's own order.
const QString kMembers = QStringLiteral(
    "select CardsName1, CName1, sex1, Levels, CardsType1, Balance, Budget1, Discount, Points1, TEL1, Birthday1, "
    "IDNumber1, Email1, ActivationDate1, Validity1, Add1, Description1, Operator1, rowid as RowNo from CustomerInfo "
    "order by rowid");

// Auto-default is off, so a focused button does not become the dialog's default and Enter does not
// press it.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setToolTip(hint);
    return b;
}

// The shortcut is added to the window with WindowShortcut context, so the key fires while any
// widget of this window has focus, even though the action sits in no menu or toolbar.
QAction *hotKey(QWidget *window, const char *name, Qt::Key key)
{
    auto *a = new QAction(window);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a);
    return a;
}

} // namespace

MemberManagement2014::MemberManagement2014(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberManagement2014"));
    setWindowTitle(QStringLiteral("会员管理"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 640);

    DBGridEh1 = new DataGrid(this);
    using C = DataGrid::Column;
    // The footer counts the name column and sums balance, remaining times and points. The fields
    // match kMembers' columns by name, and RowNo is selected there but not shown.
    DBGridEh1->setColumns({C{QStringLiteral("会员编号"), QStringLiteral("CardsName1"), DataGrid::Text, QStringLiteral("会员数：")},
                           C{QStringLiteral("顾客姓名"), QStringLiteral("CName1"), DataGrid::Count},
                           C{QStringLiteral("性别"), QStringLiteral("sex1")},
                           C{QStringLiteral("会员级别"), QStringLiteral("Levels")},
                           C{QStringLiteral("卡片类型"), QStringLiteral("CardsType1")},
                           C{QStringLiteral("会员余额"), QStringLiteral("Balance"), DataGrid::Sum},
                           C{QStringLiteral("会员余次"), QStringLiteral("Budget1"), DataGrid::Sum},
                           C{QStringLiteral("会员折扣"), QStringLiteral("Discount")},
                           C{QStringLiteral("会员积分"), QStringLiteral("Points1"), DataGrid::Sum},
                           C{QStringLiteral("联系电话"), QStringLiteral("TEL1")},
                           C{QStringLiteral("会员生日"), QStringLiteral("Birthday1")},
                           C{QStringLiteral("证件编号"), QStringLiteral("IDNumber1")},
                           C{QStringLiteral("电子邮箱"), QStringLiteral("Email1")},
                           C{QStringLiteral("激活日期"), QStringLiteral("ActivationDate1")},
                           C{QStringLiteral("有效期至"), QStringLiteral("Validity1")},
                           C{QStringLiteral("联系地址"), QStringLiteral("Add1")},
                           C{QStringLiteral("会员备注"), QStringLiteral("Description1")},
                           C{QStringLiteral("操作员"), QStringLiteral("Operator1")}});
    // The first five columns, member number through card type, stay in place while the rest scroll
    // sideways.
    DBGridEh1->setFrozenColumns(5);
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    E1 = pm1->addAction(QStringLiteral("导出到EXCEL文档"));
    E1->setObjectName(QStringLiteral("E1"));
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Members that came after the window showed: the first is selected.
    connect(DBGridEh1, &DataGrid::rowsLoaded, this, [this] { DBGridEh1->setCurrentRow(0); });
    // For a table view the requested position is in viewport coordinates, so it is mapped from the
    // viewport and not from the view itself.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at)); });

    // The search row.
    edt3 = new QLineEdit(this);
    edt3->setObjectName(QStringLiteral("edt3"));
    // Typed letters become capitals. memberRow compares case exactly, so it only finds stored
    // numbers that are in capitals.
    edt3->setMaxLength(18);
    FunctionLibrary::attachTypedForm(edt3, FunctionLibrary::UpperCase); // a to z become capitals
    // This filter lets eventFilter swallow Enter in the number box.
    edt3->installEventFilter(this);
    btn1 = button(this, "btn1", QStringLiteral("查  找 &Q"));
    btn2 = button(this, "btn2", QStringLiteral("<<"), QStringLiteral("第一条"));
    btn3 = button(this, "btn3", QStringLiteral("<"), QStringLiteral("上一条"));
    btn5 = button(this, "btn5", QStringLiteral(">"), QStringLiteral("下一条"));
    btn4 = button(this, "btn4", QStringLiteral(">>"), QStringLiteral("最后一条"));
    btn14 = button(this, "btn14", QStringLiteral("读IC卡(F2)"));
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("会员编号："), this));
    search->addWidget(edt3);
    for (QPushButton *b : {btn1, btn2, btn3, btn5, btn4, btn14})
        search->addWidget(b);
    search->addStretch();

    // The member windows.
    btn10 = button(this, "btn10", QStringLiteral("会员发卡(F8)"));
    btn6 = button(this, "btn6", QStringLiteral("会员修改(&S)"));
    btn7 = button(this, "btn7", QStringLiteral("会员销卡(&D)"));
    btn8 = button(this, "btn8", QStringLiteral("会员存款(F9)"));
    btn9 = button(this, "btn9", QStringLiteral("会员改密(&P)"));
    btn11 = button(this, "btn11", QStringLiteral("会员换卡(&H)"));
    btn16 = button(this, "btn16", QStringLiteral("计次充值(F10)"));
    btn18 = button(this, "btn18", QStringLiteral("批量发卡(&A)"));
    btn13 = button(this, "btn13", QStringLiteral("会员提现(&T)"));
    // The exit button only rejects the dialog.
    btn12 = button(this, "btn12", QStringLiteral("退  出(ESC)"));
    auto *launchers = new QHBoxLayout;
    for (QPushButton *b : {btn10, btn6, btn7, btn8, btn9, btn11, btn16, btn18, btn13})
        launchers->addWidget(b);
    launchers->addStretch();
    launchers->addWidget(btn12);

    // Launchers sit above the search row, and the grid gets stretch 1 so that it takes all the
    // extra height.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(launchers);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 1);

    // These window-wide keys repeat the F-key captions of the issue, deposit, times top-up and
    // card-read buttons.
    act1 = hotKey(this, "act1", Qt::Key_F8);
    act2 = hotKey(this, "act2", Qt::Key_F9);
    act3 = hotKey(this, "act3", Qt::Key_F10);
    act4 = hotKey(this, "act4", Qt::Key_F2);

    connect(E1, &QAction::triggered, this, &MemberManagement2014::E1Click);
    connect(btn1, &QPushButton::clicked, this, &MemberManagement2014::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &MemberManagement2014::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &MemberManagement2014::btn3Click);
    connect(btn5, &QPushButton::clicked, this, &MemberManagement2014::btn5Click);
    connect(btn4, &QPushButton::clicked, this, &MemberManagement2014::btn4Click);
    connect(btn14, &QPushButton::clicked, this, &MemberManagement2014::btn14Click);
    connect(btn10, &QPushButton::clicked, this, &MemberManagement2014::btn10Click);
    connect(btn6, &QPushButton::clicked, this, &MemberManagement2014::btn6Click);
    connect(btn7, &QPushButton::clicked, this, &MemberManagement2014::btn7Click);
    connect(btn8, &QPushButton::clicked, this, &MemberManagement2014::btn8Click);
    connect(btn9, &QPushButton::clicked, this, &MemberManagement2014::btn9Click);
    connect(btn11, &QPushButton::clicked, this, &MemberManagement2014::btn11Click);
    connect(btn16, &QPushButton::clicked, this, &MemberManagement2014::btn16Click);
    connect(btn18, &QPushButton::clicked, this, &MemberManagement2014::btn18Click);
    connect(btn13, &QPushButton::clicked, this, &MemberManagement2014::btn13Click);
    connect(btn12, &QPushButton::clicked, this, &QDialog::reject);
    connect(act1, &QAction::triggered, this, &MemberManagement2014::btn10Click);
    connect(act2, &QAction::triggered, this, &MemberManagement2014::btn8Click);
    connect(act3, &QAction::triggered, this, &MemberManagement2014::btn16Click);
    connect(act4, &QAction::triggered, this, &MemberManagement2014::btn14Click);
}

// m_shown makes FormShow run once, on the first show. Later shows, such as a restore after
// minimising, keep the grid and selection as they were.
void MemberManagement2014::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MemberManagement2014::FormShow()
{
    reload();
    DBGridEh1->setFocus();
}

// Called on first show and after every launched window, so the selection goes back to the first
// row each time.
void MemberManagement2014::reload()
{
    // Many thousand members open at once: rows are read as they are shown.
    DBGridEh1->loadLazilyOrTell(kMembers, {}, QStringLiteral("RowNo"));
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
}

void MemberManagement2014::launch(const QString &item)
{
    // The item opens its window modally and returns when it is closed.
    if (!MainWindowLink::openMenuItem(item, this)) {
        Dialogs::note(this, QStringLiteral("当前用户无此权限!"));
        return;
    }
    // The window closes before this line runs, so the grid reloads to show what that window
    // changed. When the item is refused, nothing is reloaded.
    reload();
}

void MemberManagement2014::btn10Click() { launch(QStringLiteral("N60")); } // 会员发卡
void MemberManagement2014::btn6Click() { launch(QStringLiteral("N69")); }  // 会员信息变更
void MemberManagement2014::btn7Click() { launch(QStringLiteral("N64")); }  // 会员销卡
void MemberManagement2014::btn8Click() { launch(QStringLiteral("N61")); }  // 会员存款
void MemberManagement2014::btn9Click() { launch(QStringLiteral("N63")); }  // 会员密码修改/清除
void MemberManagement2014::btn11Click() { launch(QStringLiteral("N66")); } // 会员换卡
void MemberManagement2014::btn16Click() { launch(QStringLiteral("N95")); } // 计次充值
void MemberManagement2014::btn18Click() { launch(QStringLiteral("N67")); } // 会员批量发卡/销卡
void MemberManagement2014::btn13Click() { launch(QStringLiteral("N62")); } // 会员提现

// row() is called only after countRows, so btn4's rowCount()-1 is the real last row and not the
// last row loaded so far. Example: with 10 rows and row 9 current, btn5 asks for 10, which qBound
// turns into 9; at row 0, btn3 asks for -1, which becomes 0.
void MemberManagement2014::moveTo(const std::function<int()> &row)
{
    DBGridEh1->countRows(); // every row is there to move to, and the current one
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(qBound(0, row(), DBGridEh1->rowCount() - 1));
    DBGridEh1->setFocus();
}

void MemberManagement2014::btn2Click()
{
    moveTo([] { return 0; });
}

void MemberManagement2014::btn3Click()
{
    moveTo([this] { return DBGridEh1->currentRow() - 1; });
}

void MemberManagement2014::btn5Click()
{
    moveTo([this] { return DBGridEh1->currentRow() + 1; });
}

void MemberManagement2014::btn4Click()
{
    moveTo([this] { return DBGridEh1->rowCount() - 1; });
}

// Empty box: the focus returns to it and nothing is searched. No rows: nothing happens. When
// memberRow returns nothing, the search stops without a note here.
void MemberManagement2014::btn1Click()
{
    const QString number = edt3->text();
    if (number.isEmpty()) {
        edt3->setFocus();
        return;
    }
    DBGridEh1->countRows(); // the member's row may lie past those read so far
    const int rows = DBGridEh1->rowCount();
    if (rows == 0)
        return;
    const std::optional<int> row = memberRow(number);
    if (!row)
        return;
    // The member is selected and scrolled into view. The number is left selected in the box, but
    // the focus ends in the grid.
    if (*row >= 0) {
        DBGridEh1->setCurrentRow(*row);
        DBGridEh1->view()->scrollTo(DBGridEh1->view()->currentIndex());
        edt3->setFocus();
        edt3->selectAll();
        DBGridEh1->setFocus();
        return;
    }
    // When the number is not found, the last row is selected, as a search that ran to the end, and
    // the number is selected again for retyping.
    DBGridEh1->setCurrentRow(rows - 1);
    Dialogs::note(this, QStringLiteral("查询完毕! 没有符合的记录..."), Dialogs::applicationTitle());
    edt3->setFocus();
    edt3->selectAll();
}

// The number exactly as typed: letter case counts, blanks too. The database
// finds the first such member in the table's order and counts the rows
// before it, which is the member's row while the grid shows the table's
// order; in a grid sorted by a title the member is where its key is shown.
std::optional<int> MemberManagement2014::memberRow(const QString &number) const
{
    const QString rowNo = QStringLiteral("RowNo");
    try {
        // The first comparison uses the column's own collation, which may be case-insensitive. The
        // second, with binary collation, keeps only exact matches. min(rowid) picks the first
        // member in table order when a number appears more than once.
        const QVariant found = Db::scalar(QStringLiteral("select min(rowid) from CustomerInfo "
                                                         "where CardsName1 = ? and CardsName1 = ? collate binary"),
                                          {number, number});
        // min over no matching rows gives NULL, which means the member does not exist.
        if (found.isNull())
            return -1;
        // The rows with a smaller rowid give the index in rowid order, which is kMembers' order.
        // Example: rowids 1, 2, 5, 9 and found 5 give 2 rows before it, so row 2.
        const int row = Db::scalar(QStringLiteral("select count(*) from CustomerInfo where rowid < ?"), {found}).toInt();
        // The row is trusted only when the grid shows the found rowid there. Otherwise the grid's
        // order differs from rowid order.
        if (DBGridEh1->value(row, rowNo) == found)
            return row;
        // Sorted by a title: the member's row is where its key is shown.
        const int shown = DBGridEh1->rowOfKey(found.toLongLong());
        if (shown >= 0)
            return shown;
    } catch (const Db::Error &) {
        // searched in the grid below
    }
    // The scan needs every row in the grid. When they cannot be fetched, the caller gets no value
    // and stops.
    if (!DBGridEh1->fetchAll())
        return std::nullopt;
    // Plain QString equality is case-sensitive and takes blanks as typed, like the binary
    // comparison above. The first match in grid order wins.
    for (int row = 0; row < DBGridEh1->rowCount(); ++row)
        if (DBGridEh1->value(row, QStringLiteral("CardsName1")).toString() == number)
            return row;
    return -1;
}

// Works only when the session uses IC cards. A cancelled read leaves the number box as it was. A
// read card's ICUID replaces the box's text and starts the same search as the Find button.
void MemberManagement2014::btn14Click()
{
    if (!Session::IsICCard)
        return;
    ReadCard dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    edt3->setText(ReadCard::ICUID);
    QXKVU::beep();
    btn1Click();
}

void MemberManagement2014::E1Click()
{
    // Export is allowed only when the login name is exactly "admin", letter case included.
    if (Session::LoginUser != QLatin1String("admin")) {
        Dialogs::note(this, QStringLiteral("对不起, 只有\"Admin\"用户有此导出权限!"));
        return;
    }
    // The suggested file name is the window title plus .xlsx.
    DBGridEh1->exportAsked(windowTitle() + QStringLiteral(".xlsx"));
}

// Returning true for Return and Enter in the number box means the box and the dialog never see
// those keys, so neither a search nor a default button is set off. Every other event passes to
// QDialog.
bool MemberManagement2014::eventFilter(QObject *watched, QEvent *event)
{
    // The number box: Enter starts no search.
    if (watched == edt3 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
