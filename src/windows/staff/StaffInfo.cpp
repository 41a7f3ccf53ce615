/*
 * One dialog both adds a staff row and changes one. The caller chooses the mode by setting the
 * static SetInfo (0 to add) and UID before constructing it. In change mode the constructor reads
 * the row by UID at once, so the caller can check hasRow() and rowRefused() before exec(). On
 * first show, FormShow fills the department and duty lists from the data dictionary and, when
 * changing, copies the row into the controls with the ID-card box locked. btn2Click checks the
 * fields in form order and the uniqueness rules, then inserts an on-duty row or updates the row by
 * UID, accepting only on success.
 */
#include "StaffInfo.h"

#include "StaffManagement.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/ZeroGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Class-wide statics shared by every instance. Each construction reads whatever the caller set
// last.
int StaffInfo::SetInfo = 0;
QString StaffInfo::UID;

namespace {

QLineEdit *makeEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QDateEdit *makeDate(QWidget *parent, const char *name)
{
    auto *date = new QDateEdit(parent);
    date->setObjectName(QString::fromLatin1(name));
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    date->setCalendarPopup(true);
    return date;
}

QComboBox *makeList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(false);
    return list;
}

} // namespace

StaffInfo::StaffInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaffInfo"));
    setWindowTitle(QStringLiteral("员工信息"));

    grp1 = new QGroupBox(QStringLiteral("员工信息"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    // Staff number up to 18 characters, name up to 10.
    edt2 = makeEdit(grp1, "edt2", 18);
    edt1 = makeEdit(grp1, "edt1", 10);
    cbb2 = makeList(grp1, "cbb2");
    cbb3 = makeList(grp1, "cbb3");
    edt4 = makeEdit(grp1, "edt4", 18);
    dtp1 = makeDate(grp1, "dtp1");
    cbb1 = makeList(grp1, "cbb1");
    cbb1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edt5 = makeEdit(grp1, "edt5", 18);
    edt6 = makeEdit(grp1, "edt6", 10);
    dtp2 = makeDate(grp1, "dtp2");
    edt7 = makeEdit(grp1, "edt7", 250);
    edt8 = makeEdit(grp1, "edt8", 250);

    // The clock terminal finds staff by number, the register by id number:
    // nothing pasted brings a control character into either.
    FunctionLibrary::attachTypedForm(edt2);
    FunctionLibrary::attachTypedForm(edt4);
    FunctionLibrary::attachNumericFilter(edt6, 1);
    attachZeroGuard(edt6);
    // Department and duty come from their lists only.
    cbb2->installEventFilter(this);
    cbb3->installEventFilter(this);

    auto *form = new QFormLayout(grp1);
    form->addRow(QStringLiteral("员工编号："), edt2);
    form->addRow(QStringLiteral("员工姓名："), edt1);
    form->addRow(QStringLiteral("部门名称："), cbb2);
    form->addRow(QStringLiteral("职  务："), cbb3);
    form->addRow(QStringLiteral("证件号码："), edt4);
    form->addRow(QStringLiteral("出生日期："), dtp1);
    form->addRow(QStringLiteral("性  别："), cbb1);
    form->addRow(QStringLiteral("电  话："), edt5);
    form->addRow(QStringLiteral("月  薪："), edt6);
    form->addRow(QStringLiteral("入职时间："), dtp2);
    form->addRow(QStringLiteral("地  址："), edt7);
    form->addRow(QStringLiteral("备  注："), edt8);

    btn2 = new QPushButton(QStringLiteral("添  加 (&A)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn1 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    for (QPushButton *b : {btn1, btn2})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn2);
    buttons->addWidget(btn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grp1);
    layout->addLayout(buttons);
    resize(420, 460);

    connect(btn2, &QPushButton::clicked, this, &StaffInfo::btn2Click);
    // Return closes the dialog as rejected, which the add path in StaffManagement does not check.
    connect(btn1, &QPushButton::clicked, this, &StaffInfo::reject);

    if (SetInfo != 0)
        m_rowRefused = !Dialogs::readOrTell(parent ? parent : this, [this] {
            m_row = Db::row(QStringLiteral("select * from StaffInfo where UID=?"), {UID});
        });
}

// Collects the Units column of every UnitOfMeasurement row whose MTypes equals the category. There
// is no catch here, and FormShow calls it inside Dialogs::readOrTell.
QStringList StaffInfo::dictionary(const QString &category)
{
    QStringList values;
    for (const QVariantMap &row : Db::rows(QStringLiteral("select * from UnitOfMeasurement where MTypes=?"), {category}))
        values << row.value(QStringLiteral("Units")).toString();
    return values;
}

void StaffInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void StaffInfo::FormShow()
{
    Dialogs::readOrTell(this, [this] {
        cbb2->addItems(dictionary(QStringLiteral("部门设置")));
        cbb3->addItems(dictionary(QStringLiteral("职务设置")));
    });
    // Both lists start with no choice, so an add needs an explicit department and duty; btn2Click
    // stops on an empty one.
    cbb2->setCurrentIndex(-1);
    cbb3->setCurrentIndex(-1);

    if (SetInfo == 0) {
        // Add mode: the birth date defaults to 1990-01-01 and the joining date to today.
        dtp1->setDate(QDate(1990, 1, 1));
        dtp2->setDate(Clock::today());
        edt2->setFocus();
        return;
    }

    btn2->setText(QStringLiteral("修  改 (&S)"));
    edt4->setText(UID);
    // Locked because the update is keyed by UID. btn2Click takes the static UID, not this box,
    // when changing.
    edt4->setEnabled(false);
    if (!m_row)
        return;
    auto text = [this](const char *field) { return m_row->value(QString::fromLatin1(field)).toString(); };
    edt2->setText(text("StaffID"));
    edt1->setText(text("StaffName"));
    // findText gives -1 for a stored value that is no longer in the dictionary. That leaves the
    // list empty, and saving then stops at the empty check.
    cbb2->setCurrentIndex(cbb2->findText(text("DeptName")));
    cbb3->setCurrentIndex(cbb3->findText(text("Duties")));
    // Any stored value other than 男 selects the second item.
    cbb1->setCurrentIndex(text("Sex") == QLatin1String("男") ? 0 : 1);
    const QDate birth = Clock::parseDate(text("BDate"));
    // A date that does not parse leaves the widget's current date.
    if (birth.isValid())
        dtp1->setDate(birth);
    const QDate joined = Clock::parseDate(text("InductionDate"));
    if (joined.isValid())
        dtp2->setDate(joined);
    edt5->setText(text("Phone"));
    edt6->setText(text("Salary"));
    edt7->setText(text("CAdd"));
    edt8->setText(text("Notes"));
    edt2->setFocus();
}

bool StaffInfo::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == cbb2 || watched == cbb3) && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Control keys such as the arrows, Tab and Escape have no printable first character, so
        // they pass through.
        if (!typed.isEmpty() && typed.at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void StaffInfo::btn2Click()
{
    const QString number = edt2->text().trimmed();
    const QString name = edt1->text().trimmed();
    const QString dept = cbb2->currentText();
    const QString duty = cbb3->currentText();
    // A change always targets the row read by UID, whatever the disabled box shows.
    const QString uid = SetInfo == 0 ? edt4->text().trimmed() : UID;
    // The checks run in form order. The first empty field gets focus, and only a missing ID-card
    // number also shows a note.
    if (number.isEmpty()) {
        edt2->setFocus();
        return;
    }
    if (name.isEmpty()) {
        edt1->setFocus();
        return;
    }
    if (dept.isEmpty()) {
        cbb2->setFocus();
        return;
    }
    if (duty.isEmpty()) {
        cbb3->setFocus();
        return;
    }
    if (uid.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 证件号码为必填项!"));
        edt4->setFocus();
        return;
    }
    const QString salary = edt6->text().trimmed();
    if (salary.isEmpty()) {
        edt6->setFocus();
        return;
    }
    if (FunctionLibrary::refuseBadAmount(this, {edt6}, QStringLiteral("输入错误!")))
        return;
    // Amounts below 1 are cleared; for example "0.5" gives Decimal::value 0.5, which is less than
    // 1.
    if (Decimal::value(salary) < 1) {
        edt6->clear();
        edt6->setFocus();
        return;
    }

    const QString sex = cbb1->currentText();
    const QString birth = Clock::dateText(dtp1->date());
    const QString joined = Clock::dateText(dtp2->date());
    const QString phone = edt5->text().trimmed();
    const QString address = edt7->text().trimmed();
    const QString notes = edt8->text().trimmed();

    if (SetInfo == 0) {
        try {
            // A duplicate ID-card number, a clashing staff number and the insert share one try
            // block, so a database error in any of them is reported as an add failure.
            if (Db::exists(QStringLiteral("select * from StaffInfo where UID=?"), {uid})) {
                Dialogs::note(this, QStringLiteral("对不起, 员工证件号码已存在!"));
                return;
            }
            // The clock terminal finds staff by their number.
            if (StaffManagement::numberTaken(number, uid)) {
                Dialogs::note(this, StaffManagement::numberTakenText());
                edt2->setFocus();
                return;
            }
            Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,DeptName,Duties,Sex,BDate,UID,Phone,CAdd,"
                                    "Salary,InductionDate,Status,Notes) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                     {number, name, dept, duty, sex, birth, uid, phone, address, salary, joined,
                      StaffManagement::onDuty(), notes});
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 员工信息添加失败!")));
            return;
        }
        accept();
        return;
    }

    try {
        // The number clash is checked only while the member is on duty. A member who has left may
        // keep a number now used by a colleague; btn4Click checks it again on reinstatement.
        const QVariant status = Db::scalar(QStringLiteral("select Status from StaffInfo where UID=?"), {uid});
        if (status.toString() == StaffManagement::onDuty() && StaffManagement::numberTaken(number, uid)) {
            Dialogs::note(this, StaffManagement::numberTakenText());
            edt2->setFocus();
            return;
        }
        // Neither UID nor Status is in the update; only the leave and reinstate buttons change
        // Status.
        Db::exec(QStringLiteral("update StaffInfo set StaffID=?,StaffName=?,DeptName=?,Duties=?,Sex=?,BDate=?,Phone=?,"
                                "CAdd=?,Salary=?,InductionDate=?,Notes=? where UID=?"),
                 {number, name, dept, duty, sex, birth, phone, address, salary, joined, notes, uid});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 员工信息修改失败!")));
        return;
    }
    accept();
}
