/*
 * Dialog for managing login users and the menu rights of each user group. The user grid lists
 * every AdminInfo row. The add form (grp4) and the edit form (grp5) take turns: btn4Click swaps in
 * the edit form and locks the grid, and btn11Click swaps it back. The rights tree is built from
 * the indented Menu file in the program folder. The checks of the group chosen in cbbUserG are
 * then applied from UserRights, and btn5Click writes every non-top-level check back in one
 * transaction. The m_quiet flag keeps itemChanged from reacting while the code itself sets check
 * states.
 */
#include "SystemUser.h"

#include "cards/QXKVU.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/Passwords.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"
#include "foundation/TextCodec.h"
#include "foundation/TreeviewVCL.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// kCashier is what the add and edit forms fall back to. kSuperUser is not in kGroups, so it can
// only appear in the edit form when the selected user already has that group.
const QString kCashier = QStringLiteral("收银员");
const QString kSuperUser = QStringLiteral("超级用户");
// isAdmin compares user names to this case-insensitively, but the Session::LoginUser checks in
// btn9Click and btn14Click compare to it exactly, so the login must be spelled "admin".
const QString kAdmin = QStringLiteral("admin");
const QStringList kGroups = {QStringLiteral("管理员"), QStringLiteral("运营组"), QStringLiteral("收银员")};
const QString kOnlyAdmin = QStringLiteral("对不起, 只有\"Admin\"用户有此设置权限!");
const QString kCardCaption = QStringLiteral("IC卡登录");

// Turning autoDefault off keeps Enter in a line edit from clicking whichever button last had
// focus.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The 18-character limit applies to every field made here: user names, passwords and user codes.
QLineEdit *edit(const char *name, QWidget *parent, bool password = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(18);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// Each group list starts with the three kGroups entries and kCashier selected.
QComboBox *groupList(const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(kGroups);
    c->setCurrentText(kCashier);
    return c;
}

// Picks the decoding from a byte-order mark and strips the mark before decoding. A file starting
// EF BB BF is read as UTF-8, FF FE as UTF-16LE and FE FF as UTF-16BE. Any file without a mark is
// read as GBK.
QString decodeMenuFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    return TextCodec::fromGbk(bytes);
}

// "Admin" and "ADMIN" both match, so a user row under any casing of the name counts as the super
// user here.
bool isAdmin(const QString &name)
{
    return name.compare(kAdmin, Qt::CaseInsensitive) == 0;
}

} // namespace

// Only builds widgets and connections. No data is read until the first show runs FormShow.
SystemUser::SystemUser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemUser"));
    setWindowTitle(QStringLiteral("系统用户管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    resize(677, 690);

    auto *title = new QLabel(QStringLiteral("系统用户管理"), this);
    QFont font = title->font();
    font.setPixelSize(32);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);

    // Users
    auto *users = new QGroupBox(QStringLiteral(" 用户管理 "), this);
    // The field names given here are the keys later read with currentValue. rowid and PW are also
    // read from the current row because openUsers selects "rowid, *", even though neither is a
    // visible column.
    DBGridEh1 = new DataGrid(users);
    DBGridEh1->setColumns({{QStringLiteral("用户名"), QStringLiteral("UserName")},
                           {QStringLiteral("用户组"), QStringLiteral("DeptName")},
                           {QStringLiteral("用户代号"), QStringLiteral("EmployeeName")}});
    DBGridEh1->setFooterVisible(false);
    btn9 = button("btn9", QStringLiteral("默认密码(&P)"), users);
    btn4 = button("btn4", QStringLiteral("修  改(&S)"), users);
    btn6 = button("btn6", QStringLiteral("删  除(&D)"), users);
    btn14 = button("btn14", QStringLiteral("写IC卡(&W)"), users);
    auto *userButtons = new QHBoxLayout;
    for (QPushButton *b : {btn9, btn4, btn6, btn14})
        userButtons->addWidget(b);

    grp4 = new QGroupBox(QStringLiteral(" 添加用户 "), users);
    grp4->setObjectName(QStringLiteral("grp4"));
    edt1 = edit("edt1", grp4);
    edt2 = edit("edt2", grp4, true);
    edt3 = edit("edt3", grp4, true);
    cbb1 = groupList("cbb1", grp4);
    edt4 = edit("edt4", grp4);
    btn8 = button("btn8", QStringLiteral("添加用户 (&A)"), grp4);
    btn3 = button("btn3", QStringLiteral("清空信息 (&C)"), grp4);
    auto *addForm = new QFormLayout(grp4);
    addForm->addRow(QStringLiteral("用户名："), edt1);
    addForm->addRow(QStringLiteral("输入密码："), edt2);
    addForm->addRow(QStringLiteral("二次密码："), edt3);
    addForm->addRow(QStringLiteral("用户组："), cbb1);
    addForm->addRow(QStringLiteral("用户代号："), edt4);
    auto *addButtons = new QHBoxLayout;
    addButtons->addWidget(btn8);
    addButtons->addWidget(btn3);
    addForm->addRow(addButtons);

    grp5 = new QGroupBox(QStringLiteral(" 用户信息修改 "), users);
    grp5->setObjectName(QStringLiteral("grp5"));
    edt5 = edit("edt5", grp5);
    edt5->setReadOnly(true);
    cbb2 = groupList("cbb2", grp5);
    edt6 = edit("edt6", grp5);
    btn10 = button("btn10", QStringLiteral("保  存 (&S)"), grp5);
    btn11 = button("btn11", QStringLiteral("取  消 (&C)"), grp5);
    auto *editForm = new QFormLayout(grp5);
    editForm->addRow(QStringLiteral("用户名："), edt5);
    editForm->addRow(QStringLiteral("用户组："), cbb2);
    editForm->addRow(QStringLiteral("用户代号："), edt6);
    auto *editButtons = new QHBoxLayout;
    editButtons->addWidget(btn10);
    editButtons->addWidget(btn11);
    editForm->addRow(editButtons);
    // Only one of grp4 and grp5 is visible at a time. They share the right-hand side of the user
    // box, in columns 1 and 2.
    grp5->hide();

    auto *userLayout = new QGridLayout(users);
    userLayout->addWidget(DBGridEh1, 0, 0);
    userLayout->addLayout(userButtons, 1, 0);
    userLayout->addWidget(grp4, 0, 1, 2, 1);
    userLayout->addWidget(grp5, 0, 2, 2, 1);

    // Rights
    auto *rights = new QGroupBox(QStringLiteral(" 权限管理 "), this);
    cbbUserG = groupList("cbbUserG", rights);
    btn5 = button("btn5", QStringLiteral("更新权限(&S)"), rights);
    btn12 = button("btn12", QStringLiteral("收缩"), rights);
    btn13 = button("btn13", QStringLiteral("展开"), rights);
    tv1 = new QTreeWidget(rights);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    auto *rightsButtons = new QHBoxLayout;
    rightsButtons->addWidget(new QLabel(QStringLiteral("用户组："), rights));
    rightsButtons->addWidget(cbbUserG);
    rightsButtons->addWidget(btn5);
    rightsButtons->addStretch();
    rightsButtons->addWidget(btn12);
    rightsButtons->addWidget(btn13);
    auto *rightsLayout = new QVBoxLayout(rights);
    rightsLayout->addLayout(rightsButtons);
    rightsLayout->addWidget(tv1);

    btn7 = button("btn7", QStringLiteral("返  回 (&E)"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btn7);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(users);
    // A stretch factor of 1 gives the rights tree all height the dialog has to spare.
    layout->addWidget(rights, 1);
    layout->addLayout(bottom);

    connect(btn9, &QPushButton::clicked, this, &SystemUser::btn9Click);
    connect(btn4, &QPushButton::clicked, this, &SystemUser::btn4Click);
    connect(btn6, &QPushButton::clicked, this, &SystemUser::btn6Click);
    connect(btn14, &QPushButton::clicked, this, &SystemUser::btn14Click);
    connect(btn8, &QPushButton::clicked, this, &SystemUser::btn8Click);
    connect(btn3, &QPushButton::clicked, this, &SystemUser::btn3Click);
    connect(btn10, &QPushButton::clicked, this, &SystemUser::btn10Click);
    connect(btn11, &QPushButton::clicked, this, &SystemUser::btn11Click);
    connect(btn5, &QPushButton::clicked, this, &SystemUser::btn5Click);
    connect(btn12, &QPushButton::clicked, this, &SystemUser::btn12Click);
    connect(btn13, &QPushButton::clicked, this, &SystemUser::btn13Click);
    connect(btn7, &QPushButton::clicked, this, &QDialog::reject);
    // groupList set the initial text before this connect, so construction does not fire it.
    // cbbUserGChange also ignores changes until the first show.
    connect(cbbUserG, &QComboBox::currentTextChanged, this, &SystemUser::cbbUserGChange);
    // itemChanged fires on every setCheckState, including the ones made while loading. tv1Changed
    // relies on m_quiet to tell these from user clicks.
    connect(tv1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) { tv1Changed(node); });
}

// Reads BasicConfiguration/DefaultPassword and uses the built-in value when the setting is missing
// or holds only blanks. A value of "   " gives the built-in one. A value with surrounding blanks
// is returned untrimmed.
QString SystemUser::defaultPassword()
{
    const QString builtIn = QStringLiteral("580917");
    const QString password = FunctionLibrary::SysconfigRun()->readString(QStringLiteral("BasicConfiguration"),
                                                                         QStringLiteral("DefaultPassword"), builtIn);
    return password.trimmed().isEmpty() ? builtIn : password;
}

// The level is the count of leading tabs and spaces, each counting as one. path keeps the last
// node seen at each level, so a line at level n becomes a child of path[n-1], or a top-level item
// at level 0. With lines "A", "\tB", "\t\tC", "\tD", D becomes a second child of A. "A" followed
// by "\t\tC" fails, because level 2 exceeds the path size of 1. Every node is created checkable
// and unchecked.
bool SystemUser::loadMenuTree(QTreeWidget *tree, const QString &fileName, QString *error)
{
    tree->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    const QString text = decodeMenuFile(file.readAll());
    QList<QTreeWidgetItem *> path; // the last node of each level so far
    // Splitting on '\n' and then chopping a trailing '\r' accepts both LF and CRLF files. Lines
    // with no caption left after the indent are skipped.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        int level = 0;
        while (level < line.size() && (line.at(level) == QLatin1Char('\t') || line.at(level) == QLatin1Char(' ')))
            ++level;
        const QString caption = line.mid(level);
        if (caption.isEmpty())
            continue;
        if (level > path.size()) {
            // Clearing on error leaves no half-built tree for a later rights load or save to act
            // on.
            tree->clear();
            if (error)
                *error = QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(caption);
            return false;
        }
        // Drops the deeper entries so the new node replaces whatever sat at its level, then
        // becomes the parent for the next deeper line.
        path = path.mid(0, level);
        auto *node = path.isEmpty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(path.last());
        node->setText(0, caption);
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Unchecked);
        path << node;
    }
    return true;
}

// FormShow runs only on the first show. Setting m_shown first also enables cbbUserGChange from
// then on.
void SystemUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

// UserGroups must be set before loadRights, because its query filters on it. The user grid is
// loaded only when the rights tree loaded.
void SystemUser::FormShow()
{
    UserGroups = cbbUserG->currentText();
    QString error;
    if (!loadRights(&error)) {
        Dialogs::information(this, error);
        // Without its rights tree the window does not open.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    openUsers();
    DBGridEh1->view()->setFocus();
}

// Callers must pass a non-null error, since the database and integer branches write to it
// directly. m_quiet stays true over the whole lambda so loading checks never start
// tvToggleCheckbox. The lambda lets every early return still reach the reset below.
bool SystemUser::loadRights(QString *error)
{
    m_quiet = true;
    const bool loaded = [&] {
        if (!loadMenuTree(tv1, ProgramFolder::file(QStringLiteral("Menu")), error))
            return false;
        tv1->expandAll();
        if (tv1->topLevelItemCount() > 0)
            tv1->scrollToItem(tv1->topLevelItem(0));
        QList<QVariantMap> rows;
        try {
            rows = Db::rows(QStringLiteral("select MenuCaptions, Rights from UserRights where UserGroups=?"),
                            {UserGroups});
        } catch (const Db::Error &e) {
            *error = e.readFailure();
            return false;
        }
        for (const QVariantMap &row : rows) {
            const QString caption = row.value(QStringLiteral("MenuCaptions")).toString();
            const QString rights = row.value(QStringLiteral("Rights")).toString();
            bool isNumber = false;
            // Blanks around the value are ignored. "1" or " 2 " checks the item, "0" unchecks it,
            // and "x" fails the whole load. Items with no row stay unchecked.
            const int value = rights.trimmed().toInt(&isNumber);
            if (!isNumber) {
                *error = QStringLiteral("'%1' is not a valid integer value").arg(rights);
                return false;
            }
            // Only the menu items carry rights, never the groups above them.
            for (QTreeWidgetItemIterator it(tv1); *it; ++it)
                if ((*it)->parent() && (*it)->text(0) == caption)
                    TreeviewVCL::SetChecked(*it, value != 0);
        }
        return true;
    }();
    m_quiet = false;
    return loaded;
}

void SystemUser::openUsers()
{
    // rowid is selected so btn6Click can delete exactly the current row.
    DBGridEh1->loadOrTell(QStringLiteral("select rowid, * from AdminInfo"));
}

// Returns an empty string when the grid has no current row.
QString SystemUser::selectedUser() const
{
    return DBGridEh1->currentRow() < 0 ? QString() : DBGridEh1->currentValue(QStringLiteral("UserName")).toString();
}

// Reloading rebuilds the tree from the file, so unsaved check changes for the previous group are
// lost.
void SystemUser::cbbUserGChange()
{
    if (!m_shown)
        return;
    UserGroups = cbbUserG->currentText();
    QString error;
    if (!loadRights(&error))
        Dialogs::information(this, error);
    tv1->setFocus();
}

// tvToggleCheckbox changes other items' check states, and each change fires itemChanged again.
// Setting m_quiet around the call keeps those changes from re-entering this handler.
void SystemUser::tv1Changed(QTreeWidgetItem *node)
{
    if (m_quiet)
        return;
    m_quiet = true;
    TreeviewVCL::tvToggleCheckbox(tv1, node, true);
    m_quiet = false;
}

void SystemUser::btn12Click()
{
    tv1->collapseAll();
}

void SystemUser::btn13Click()
{
    tv1->expandAll();
}

// Writes "1" or "0" for every item with a parent, so the top-level groups are never stored. Only
// existing UserRights rows are updated: an item with no row for this group is written nowhere.
// commit is reached only after every update succeeded.
void SystemUser::btn5Click()
{
    if (!Dialogs::question(this, QStringLiteral("正在更新 ") + UserGroups + QStringLiteral(" 用户组的管理权限, 是否继续?"),
                           QStringLiteral("更新权限")))
        return;
    try {
        Db::Transaction transaction;
        for (QTreeWidgetItemIterator it(tv1); *it; ++it) {
            if (!(*it)->parent())
                continue;
            Db::exec(QStringLiteral("update UserRights set Rights=? where UserGroups=? and MenuCaptions=?"),
                     {TreeviewVCL::IsChecked(*it) ? QStringLiteral("1") : QStringLiteral("0"), UserGroups,
                      (*it)->text(0)});
        }
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::information(this, e.saveFailure(QStringLiteral("对不起, 权限更新失败!")));
    }
    tv1->setFocus();
}

// Checks run in this order: a name of at least 2 characters, then the first empty field among
// password, confirmation and user code, which gets the focus, then that both passwords match. Both
// password boxes are cleared on a mismatch.
void SystemUser::btn8Click()
{
    const QString name = edt1->text();
    if (name.size() < 2) {
        edt1->setFocus();
        return;
    }
    for (QLineEdit *box : {edt2, edt3, edt4}) {
        if (box->text().isEmpty()) {
            box->setFocus();
            return;
        }
    }
    if (edt2->text() != edt3->text()) {
        Dialogs::note(this, QStringLiteral("两次密码输入不相同, 请重新输入!"));
        edt2->clear();
        edt3->clear();
        edt2->setFocus();
        return;
    }
    // Blanks around a password do not count: only blanks is no password.
    const QString stored = Passwords::encipher(edt2->text());
    if (stored.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入登录密码..."));
        edt2->clear();
        edt3->clear();
        edt2->setFocus();
        return;
    }
    try {
        // The duplicate check runs before the confirmation question, so a taken name is reported
        // without asking first. A failed check counts as a failed add.
        if (Db::exists(QStringLiteral("select 1 from AdminInfo where UserName=?"), {name})) {
            Dialogs::note(this, QStringLiteral("该用户已经存在, 请核查后再操作!"));
            for (QLineEdit *box : {edt1, edt2, edt3})
                box->clear();
            edt1->setFocus();
            return;
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 用户添加失败!")));
        return;
    }
    if (!Dialogs::question(this, QStringLiteral("您正在添加一个用户，是否继续?"), QStringLiteral("添加用户")))
        return;
    try {
        Db::exec(QStringLiteral("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)"),
                 {name, stored, cbb1->currentText(), edt4->text()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 用户添加失败!")));
        return;
    }
    Dialogs::note(this, QStringLiteral("用户添加成功."));
    // Resets the add form and reloads the grid so the new user appears.
    btn3Click();
    openUsers();
}

// Returns the add form to empty fields with the cashier group.
void SystemUser::btn3Click()
{
    for (QLineEdit *box : {edt1, edt2, edt3, edt4})
        box->clear();
    cbb1->setCurrentText(kCashier);
    DBGridEh1->view()->setFocus();
}

// Enters edit mode for the current row. Disabling the grid keeps the current row fixed while
// editing. The user name stays read-only, so btn10Click updates by the name shown.
void SystemUser::btn4Click()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    grp4->hide();
    grp5->show();
    for (QWidget *w : std::initializer_list<QWidget *>{DBGridEh1, btn4, btn6, btn9})
        w->setEnabled(false);
    edt5->setText(name);
    edt6->setText(DBGridEh1->currentValue(QStringLiteral("EmployeeName")).toString());
    const QString group = DBGridEh1->currentValue(QStringLiteral("DeptName")).toString();
    // The super-user group is added to cbb2 only for this edit and locked, so saving keeps it.
    // btn11Click rebuilds the list without it.
    if (group == kSuperUser) {
        cbb2->addItem(kSuperUser);
        cbb2->setCurrentText(kSuperUser);
        cbb2->setEnabled(false);
    } else {
        // A stored group not in kGroups shows as cashier, and saving then stores cashier.
        cbb2->setCurrentText(kGroups.contains(group) ? group : kCashier);
    }
    edt6->setFocus();
}

// Needs a non-empty user code. After a successful save it reloads the grid and leaves edit mode
// through btn11Click. On failure it stays in edit mode.
void SystemUser::btn10Click()
{
    if (edt6->text().isEmpty()) {
        edt6->setFocus();
        return;
    }
    try {
        Db::exec(QStringLiteral("update AdminInfo set DeptName=?,EmployeeName=? where UserName=?"),
                 {cbb2->currentText(), edt6->text(), edt5->text()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 保存失败!")));
        return;
    }
    openUsers();
    Dialogs::note(this, QStringLiteral("保存成功."));
    btn11Click();
}

// Leaves edit mode by restoring the add form and re-enabling the grid and buttons. cbb2 is cleared
// and refilled so a temporary super-user entry does not remain.
void SystemUser::btn11Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{btn4, btn6, btn9})
        w->setEnabled(true);
    edt5->clear();
    edt6->clear();
    cbb2->clear();
    cbb2->addItems(kGroups);
    cbb2->setCurrentText(kCashier);
    cbb2->setEnabled(true);
    grp4->show();
    grp5->hide();
    DBGridEh1->setEnabled(true);
    DBGridEh1->view()->setFocus();
}

// The delete targets the row's rowid, not its name. Any casing of "admin" is refused. The grid is
// reloaded even when the delete failed.
void SystemUser::btn6Click()
{
    const QString name = selectedUser();
    if (DBGridEh1->currentRow() < 0)
        return;
    if (isAdmin(name)) {
        Dialogs::note(this, QStringLiteral("对不起, 超级用户不允许删除!"));
        return;
    }
    if (!Dialogs::question(this, QStringLiteral("您正在删除用户：") + name + QStringLiteral(", 是否继续?"),
                           QStringLiteral("删除确认")))
        return;
    try {
        Db::exec(QStringLiteral("delete from AdminInfo where rowid=?"), {DBGridEh1->currentValue(QStringLiteral("rowid"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
    }
    openUsers();
}

// Resets the current user's password to defaultPassword, enciphered as in btn8Click. The
// confirmation and success messages show that password in plain text.
void SystemUser::btn9Click()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    // The built-in super user's password is for the super user alone to reset.
    if (isAdmin(name) && Session::LoginUser != kAdmin) {
        Dialogs::note(this, kOnlyAdmin);
        return;
    }
    const QString password = defaultPassword();
    if (!Dialogs::question(this,
                           QStringLiteral("您正在将用户 ''") + name + QStringLiteral("'' 的密码恢复为默认密码(") + password
                               + QStringLiteral("), 是否继续?"),
                           QStringLiteral("设置默认密码")))
        return;
    try {
        Db::exec(QStringLiteral("update AdminInfo set PW=? where UserName=?"), {Passwords::encipher(password), name});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("用户密码恢复失败。")));
        return;
    }
    Dialogs::information(this, QStringLiteral("用户密码恢复成功, 密码：“") + password + QStringLiteral("”。"));
}

// Writes the current user's name and password to a staff login card. Only the exact login "admin"
// may do this.
void SystemUser::btn14Click()
{
    if (Session::LoginUser != kAdmin) {
        Dialogs::note(this, kOnlyAdmin);
        return;
    }
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    if (!Dialogs::question(this, QStringLiteral("即将为 ") + name + QStringLiteral(" 帐户增加IC卡, 是否继续？"),
                           kCardCaption))
        return;
    // The password goes onto the card as the user types it at the login.
    QString password;
    // A stored password that fails to decipher is treated like an empty one and stops the write.
    try {
        password = Passwords::decipher(DBGridEh1->currentValue(QStringLiteral("PW")).toString());
    } catch (const std::exception &) {
        password.clear();
    }
    if (password.isEmpty()) {
        Dialogs::information(this, QStringLiteral("对不起, 用户 ") + name
                                       + QStringLiteral(" 的密码无法读取, 请先为其设置密码后再写卡!"));
        return;
    }
    // A card block holds 16 bytes: a longer name or password would not log in.
    if (TextCodec::toGbk(name).size() > 16 || TextCodec::toGbk(password).size() > 16) {
        Dialogs::information(this, QStringLiteral("对不起, 用户名或密码超过16个字节, 无法写入IC卡!"));
        return;
    }
    QList<int> failed;
    // writeStaffCard fills failed with sector numbers. The two failure cases share one message
    // that lists whatever numbers it returned.
    switch (QXKVU::writeStaffCard(name, password, &failed)) {
    case QXKVU::StaffCardWrite::NoCard:
        Dialogs::information(this, QStringLiteral("对不起, 未检测到卡片, 请先放置卡片！"));
        return;
    case QXKVU::StaffCardWrite::NotIssued:
        Dialogs::information(this, QStringLiteral("对不起, 该卡片未经发行！"));
        return;
    case QXKVU::StaffCardWrite::NotBlank:
        Dialogs::information(this, QStringLiteral("对不起, 该卡片是会员卡或非本系统的卡片, 不能写为系统登录卡! "
                                                  "请使用空白卡片。"));
        return;
    case QXKVU::StaffCardWrite::NoUserSector:
    case QXKVU::StaffCardWrite::Failed: {
        QStringList sectors;
        for (int sector : failed)
            sectors << QString::number(sector);
        Dialogs::information(this, QStringLiteral("对不起, IC卡写入失败 (扇区 ") + sectors.join(QStringLiteral(", "))
                                       + QStringLiteral("), 该卡片不能用于系统登录, 请重新写卡!"));
        return;
    }
    case QXKVU::StaffCardWrite::Written:
        break;
    }
    // The beep and the success message come only after a Written result.
    QXKVU::beep();
    Dialogs::information(this, QStringLiteral("恭喜, 操作成功。现在可以使用此IC卡进行系统登录!"), kCardCaption);
}
