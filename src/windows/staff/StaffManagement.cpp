/*
 * Lists every StaffInfo row, with buttons to add, change, delete, reinstate and mark a member as
 * left. Add and change open StaffInfo through its static SetInfo and UID. Delete is refused for
 * staff on duty. Leaving and reinstating ask for a date and switch Status between onDuty() and
 * leftService(). After each change, openList reads the table again and reselects the affected UID.
 * The static helpers are also used by StaffInfo and StaffAttendance, so every file compares Status
 * against the same texts.
 */
#include "StaffManagement.h"

#include "StaffInfo.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

StaffManagement::StaffManagement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaffManagement"));
    setWindowTitle(QStringLiteral("员工管理"));

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setColumns({
        {QStringLiteral("员工编号"), QStringLiteral("StaffID"), DataGrid::Text, QStringLiteral("记录数:")},
        {QStringLiteral("员工姓名"), QStringLiteral("StaffName"), DataGrid::Count},
        {QStringLiteral("部门"), QStringLiteral("DeptName")},
        {QStringLiteral("职务"), QStringLiteral("Duties")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("出生日期"), QStringLiteral("BDate")},
        {QStringLiteral("证件号码"), QStringLiteral("UID")},
        {QStringLiteral("联系方式"), QStringLiteral("Phone")},
        {QStringLiteral("月薪"), QStringLiteral("Salary")},
        {QStringLiteral("联系地址"), QStringLiteral("CAdd")},
        {QStringLiteral("职态"), QStringLiteral("Status")},
        {QStringLiteral("入职日期"), QStringLiteral("InductionDate")},
        {QStringLiteral("离职日期"), QStringLiteral("ExitDate")},
        {QStringLiteral("员工备注"), QStringLiteral("Notes")},
    });

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btn1 = button("btn1", QStringLiteral("添  加 (&A)"));
    btn2 = button("btn2", QStringLiteral("修  改 (&S)"));
    btn3 = button("btn3", QStringLiteral("删  除 (&D)"));
    btn4 = button("btn4", QStringLiteral("就  职 (&J)"));
    btn5 = button("btn5", QStringLiteral("离  职 (&L)"));
    btn6 = button("btn6", QStringLiteral("退  出 (&E)"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btn1, btn2, btn3, btn4, btn5})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btn6);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1);
    resize(960, 520);

    connect(btn1, &QPushButton::clicked, this, &StaffManagement::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &StaffManagement::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &StaffManagement::btn3Click);
    connect(btn4, &QPushButton::clicked, this, &StaffManagement::btn4Click);
    connect(btn5, &QPushButton::clicked, this, &StaffManagement::btn5Click);
    connect(btn6, &QPushButton::clicked, this, &StaffManagement::reject);
}

QString StaffManagement::onDuty()
{
    // The Status texts as stored in StaffInfo. Both are defined only here, so writes and
    // comparisons agree.
    return QStringLiteral("在职");
}

QString StaffManagement::leftService()
{
    return QStringLiteral("离职");
}

bool StaffManagement::numberTaken(const QString &staffId, const QString &exceptUid)
{
    // True when a different UID that is on duty holds this StaffID. Example: A is on duty with S01
    // and B has left with S01. numberTaken("S01", B's UID) is true, while numberTaken("S01", A's
    // UID) is false, because staff who have left never block a number.
    return Db::exists(QStringLiteral("select 1 from StaffInfo where StaffID=? and Status=? and UID<>?"),
                      {staffId, onDuty(), exceptUid});
}

QString StaffManagement::numberTakenText()
{
    return QStringLiteral("对不起, 该员工编号已被其他在职员工使用!");
}

QString StaffManagement::typedDate(const QString &text)
{
    // Requires a four-digit year and a one- or two-digit month and day, separated by slashes. Text
    // of that shape that Clock::parseDate cannot make into a valid date also returns empty;
    // otherwise the date comes back rewritten by Clock::dateText.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2}$"));
    if (!shape.match(text.trimmed()).hasMatch())
        return QString();
    const QDate date = Clock::parseDate(text);
    return date.isValid() ? Clock::dateText(date) : QString();
}

void StaffManagement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void StaffManagement::FormShow()
{
    openList();
    DBGridEh1->setFocus();
}

void StaffManagement::openList(const QString &selectUid)
{
    // When the load fails, the current row is left as it is.
    if (!DBGridEh1->loadOrTell(QStringLiteral("select rowid, * from StaffInfo")))
        return;
    int row = 0;
    // The last row whose UID matches wins. With an empty selectUid or no match, the first row is
    // selected, and -1 only when the grid is empty.
    for (int r = 0; r < DBGridEh1->rowCount(); ++r)
        if (!selectUid.isEmpty() && DBGridEh1->value(r, QStringLiteral("UID")).toString() == selectUid)
            row = r;
    DBGridEh1->setCurrentRow(DBGridEh1->rowCount() ? row : -1);
}

QString StaffManagement::selectedUid() const
{
    return DBGridEh1->currentValue(QStringLiteral("UID")).toString();
}

void StaffManagement::btn1Click()
{
    StaffInfo::SetInfo = 0;
    {
        // The dialog is scoped so it is destroyed before the list is reloaded.
        StaffInfo dialog(this);
        dialog.exec();
    }
    // selectedUid() is read before openList reloads, so the row that was selected before adding
    // stays selected, not the new one.
    openList(selectedUid());
}

void StaffManagement::btn2Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    StaffInfo::SetInfo = -1;
    StaffInfo::UID = selectedUid();
    {
        StaffInfo dialog(this);
        // A row that cannot be read is told, and the rows shown stay as they
        // are rather than be read again to a second note.
        if (dialog.rowRefused())
            return;
        if (dialog.hasRow())
            dialog.exec();
    }
    // Reloaded even when the row had gone, so a vanished member drops out of the list.
    openList(StaffInfo::UID);
}

void StaffManagement::btn3Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    if (DBGridEh1->currentValue(QStringLiteral("Status")).toString() == onDuty()) {
        Dialogs::note(this, QStringLiteral("对不起, 在职员工信息不允许删除!"));
        return;
    }
    try {
        // The statement repeats Status<> so that a row put back on duty since the list was read is
        // not deleted.
        Db::exec(QStringLiteral("delete from StaffInfo where rowid=? and Status<>?"),
                 {DBGridEh1->currentValue(QStringLiteral("rowid")), onDuty()});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    openList();
    Dialogs::note(this, QStringLiteral("删除成功!"));
}

QString StaffManagement::askDate(const QString &caption, const QString &prompt)
{
    QString text;
    // Returns empty when the input is cancelled, with no note, or when the date is bad, with a
    // note. Callers stop on empty.
    if (!Dialogs::input(this, caption, prompt, text))
        return QString();
    const QString date = typedDate(text);
    if (date.isEmpty())
        Dialogs::note(this, QStringLiteral("对不起, 您输入的") + caption + QStringLiteral("格式有错, 请重新输入!"));
    return date;
}

void StaffManagement::btn5Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    if (DBGridEh1->currentValue(QStringLiteral("Status")).toString() != onDuty()) {
        Dialogs::note(this, QStringLiteral("操作失败! 该员工当前已经离职!"));
        return;
    }
    const QString date = askDate(QStringLiteral("离职日期"), QStringLiteral("请输入该员工离职日期(日期格式:2013/08/06)"));
    if (date.isEmpty())
        return;
    const QString uid = selectedUid();
    try {
        Db::exec(QStringLiteral("update StaffInfo set ExitDate=?,Status=? where UID=?"), {date, leftService(), uid});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 该员工设置离职失败!")));
        return;
    }
    Dialogs::note(this, QStringLiteral("设置离职成功!"));
    openList(uid);
}

void StaffManagement::btn4Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    if (DBGridEh1->currentValue(QStringLiteral("Status")).toString() != leftService()) {
        Dialogs::note(this, QStringLiteral("操作失败! 该员工当前为在职状态!"));
        return;
    }
    const QString date = askDate(QStringLiteral("入职日期"), QStringLiteral("请输入该员工重新入职日期: \n(日期格式:2013/08/06)"));
    if (date.isEmpty())
        return;
    const QString uid = selectedUid();
    const QString failed = QStringLiteral("对不起, 该员工重新入职失败!");
    try {
        // Back on duty, the number must not clash with a colleague's.
        const QString number = DBGridEh1->currentValue(QStringLiteral("StaffID")).toString();
        // Checked before anything is written, so a clash leaves the member as having left.
        if (numberTaken(number, uid)) {
            Dialogs::note(this, numberTakenText());
            return;
        }
        const auto row = Db::row(QStringLiteral("select * from StaffInfo where UID=?"), {uid});
        // Reads the row again for the dates and notes to carry over.
        if (!row) { // deleted since the list was read
            Dialogs::note(this, failed);
            return;
        }
        // The previous joining and exit dates are added at the front of Notes, so earlier periods
        // of service survive the overwrite of InductionDate and ExitDate.
        const QString notes = QStringLiteral("入职日期:") + row->value(QStringLiteral("InductionDate")).toString()
                              + QStringLiteral(", 离职日期") + row->value(QStringLiteral("ExitDate")).toString()
                              + QStringLiteral(".  ") + row->value(QStringLiteral("Notes")).toString();
        Db::exec(QStringLiteral("update StaffInfo set InductionDate=?,ExitDate=?,Status=?,Notes=? where UID=?"),
                 {date, QStringLiteral(""), onDuty(), notes, uid});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(failed));
        return;
    }
    Dialogs::note(this, QStringLiteral("员工重新入职成功!"));
    openList(uid);
}
