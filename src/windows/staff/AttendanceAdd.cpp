/*
 * Adds one work shift to AttendanceSet. The name is picked from the shift dictionary, the start
 * and end come from two time edits, and the fine comes from a numeric line edit. The lists are
 * filled on the first show. The add button checks the name, the fine and the amount before
 * inserting, and it closes the dialog with accept only when the insert succeeds.
 */
#include "AttendanceAdd.h"

#include "StaffInfo.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/ZeroGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

AttendanceAdd::AttendanceAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttendanceAdd"));
    setWindowTitle(QStringLiteral("考勤规则"));

    cbb1 = new QComboBox(this);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb1->setEditable(false);
    // Builds a time edit with a preset time and an HH:mm:ss display, the same format the insert
    // passes to the database.
    auto time = [this](const char *name, const QTime &preset) {
        auto *t = new QTimeEdit(preset, this);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    dtp1 = time("dtp1", QTime(9, 0, 0));
    dtp2 = time("dtp2", QTime(17, 0, 0));
    // The fine starts as "0", so a form left untouched passes the empty-fine check in btn1Click.
    edt1 = new QLineEdit(QStringLiteral("0"), this);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setMaxLength(10);
    FunctionLibrary::attachNumericFilter(edt1, 1);
    attachZeroGuard(edt1);

    btn1 = new QPushButton(QStringLiteral("添 加(&A)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);

    auto *fine = new QHBoxLayout;
    fine->addWidget(edt1);
    fine->addWidget(new QLabel(QStringLiteral("元"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("班次名称："), cbb1);
    form->addRow(QStringLiteral("上班时间："), dtp1);
    form->addRow(QStringLiteral("下班时间："), dtp2);
    form->addRow(QStringLiteral("罚款金额："), fine);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btn1, &QPushButton::clicked, this, &AttendanceAdd::btn1Click);
}

void AttendanceAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows skip FormShow, so the shift names are added to the box only once.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void AttendanceAdd::FormShow()
{
    Dialogs::readOrTell(this, [this] { cbb1->addItems(StaffInfo::dictionary(QStringLiteral("班次设置"))); });
    // Selects the first shift name, or none when the dictionary gave no names.
    cbb1->setCurrentIndex(cbb1->count() ? 0 : -1);
    dtp1->setFocus();
}

void AttendanceAdd::btn1Click()
{
    const QString name = cbb1->currentText();
    const QString fine = edt1->text().trimmed();
    try {
        // A shift name already in AttendanceSet is refused; if the lookup itself fails, the error
        // is dropped and the insert below is still tried.
        if (Db::exists(QStringLiteral("select * from AttendanceSet where StaffName=?"), {name})) {
            Dialogs::note(this, QStringLiteral("该班次名称已经存在!"));
            return;
        }
    } catch (const Db::Error &) {
    }
    // Only an empty fine is refused here; zero is accepted.
    if (fine.isEmpty()) {
        Dialogs::note(this, QStringLiteral("罚款金额不可为空, 可为零!"));
        return;
    }
    if (FunctionLibrary::refuseBadAmount(this, {edt1}, QStringLiteral("输入错误!")))
        return;
    try {
        // Both times are passed as HH:mm:ss text and the fine as the trimmed text typed.
        Db::exec(QStringLiteral("insert into AttendanceSet(StaffName,StartTime,EndTime,Penalties) values(?,?,?,?)"),
                 {name, dtp1->time().toString(QStringLiteral("HH:mm:ss")),
                  dtp2->time().toString(QStringLiteral("HH:mm:ss")), fine});
    } catch (const Db::Error &e) {
        // On a failed insert the dialog stays open with its input.
        Dialogs::note(this, e.saveFailure(QStringLiteral("添加失败!")));
        return;
    }
    accept();
}
