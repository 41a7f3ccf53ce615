/*
 * Shows the shifts of AttendanceSet in a grid with add, delete and exit buttons. Every change goes
 * straight to the database and is followed by openList, which reloads the whole table. The grid
 * holds each row's rowid, so a delete removes exactly the chosen row.
 */
#include "AttendanceSet.h"

#include "AttendanceAdd.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AttendanceSet::AttendanceSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttendanceSet"));
    setWindowTitle(QStringLiteral("考勤设置"));

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setColumns({
        {QStringLiteral("班次名称"), QStringLiteral("StaffName")},
        {QStringLiteral("上班时间"), QStringLiteral("StartTime")},
        {QStringLiteral("下班时间"), QStringLiteral("EndTime")},
        {QStringLiteral("迟到/早退罚款"), QStringLiteral("Penalties")},
    });

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btn1 = button("btn1", QStringLiteral("添  加 (&A)"));
    btn3 = button("btn3", QStringLiteral("删  除 (&D)"));
    btn6 = button("btn6", QStringLiteral("退  出 (&E)"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn1);
    buttons->addWidget(btn3);
    buttons->addStretch();
    buttons->addWidget(btn6);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1);
    resize(560, 360);

    connect(btn1, &QPushButton::clicked, this, &AttendanceSet::btn1Click);
    connect(btn3, &QPushButton::clicked, this, &AttendanceSet::btn3Click);
    connect(btn6, &QPushButton::clicked, this, &AttendanceSet::reject);
}

void AttendanceSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void AttendanceSet::FormShow()
{
    openList();
    DBGridEh1->setFocus();
}

void AttendanceSet::openList()
{
    // rowid is loaded with the columns for the delete in btn3Click; if the load fails, the current
    // row is left as it was.
    if (!DBGridEh1->loadOrTell(QStringLiteral("select rowid, * from AttendanceSet")))
        return;
    // Selects the first row, or none when the table is empty.
    DBGridEh1->setCurrentRow(DBGridEh1->rowCount() ? 0 : -1);
}

void AttendanceSet::btn1Click()
{
    {
        // The add dialog lives in its own scope so it is destroyed before the reload; the list is
        // reloaded whether the dialog was accepted or not.
        AttendanceAdd dialog(this);
        dialog.exec();
    }
    openList();
    DBGridEh1->setFocus();
}

void AttendanceSet::btn3Click()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    if (DBGridEh1->rowCount() == 1) {
        Dialogs::note(this, QStringLiteral("最后一条记录不允许删除!"));
        return;
    }
    try {
        // Deletes by the current row's rowid, then reloads so the grid matches the table; a failed
        // delete leaves the grid untouched.
        Db::exec(QStringLiteral("delete from AttendanceSet where rowid=?"), {DBGridEh1->currentValue(QStringLiteral("rowid"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    openList();
    DBGridEh1->setFocus();
}
