/*
 * Runs a clock-in terminal. A one-second timer writes the current time into the large clock box,
 * and that text becomes the punch time. On first show the dialog reads the shifts from
 * AttendanceSet into the combo and takes the first one as the current StartTime, EndTime and
 * Moneys; picking another shift reads that row again. Enter in the number box first looks the
 * staff member up and fills the name, department and duty boxes. Once a name is shown, Enter
 * punches through btn1Click, where AttendancePunch decides between clock-in and clock-out against
 * the selected shift; after the record is written the grid is reloaded from AttendanceDetailsTemp.
 */
#include "StaffAttendance.h"

#include "staff/AttendancePunch.h"
#include "StaffManagement.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/MainWindowLink.h"
#include "foundation/Session.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Parsing shift times, drawing the clock and reading the punch time back all use this one format,
// so they agree.
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

QTime timeOfDay(const QVariant &text)
{
    const QTime t = QTime::fromString(text.toString().trimmed(), kTimeFormat);
    // Text that does not parse, such as an empty field, becomes midnight rather than an invalid
    // QTime.
    return t.isValid() ? t : QTime(0, 0, 0);
}

} // namespace

StaffAttendance::StaffAttendance(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaffAttendance"));
    setWindowTitle(QStringLiteral("员工考勤"));

    DBEditEh1 = new QLineEdit(QStringLiteral("00:00:00"), this);
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    DBEditEh1->setReadOnly(true);
    // The clock never takes focus, so keys stay in the number box. It is read-only because
    // btn1Click takes its text as the punch time.
    DBEditEh1->setFocusPolicy(Qt::NoFocus);
    DBEditEh1->setAlignment(Qt::AlignCenter);
    DBEditEh1->setStyleSheet(QStringLiteral("background: black; color: #7CFC00;"));
    QFont big = DBEditEh1->font();
    big.setPointSize(36);
    big.setBold(true);
    DBEditEh1->setFont(big);

    cbb1 = new QComboBox(this);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb1->setEditable(false);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edt1 = edit("edt1");
    edt1->setMaxLength(18);
    // Staff numbers: no blanks, capital letters.
    FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    // The event filter takes Enter in this box and sends it to edt1KeyPress.
    edt1->installEventFilter(this);
    edt2 = edit("edt2");
    edt3 = edit("edt3");
    edt4 = edit("edt4");
    // These boxes are filled only by a lookup. edt2 being non-empty is what edt1KeyPress and
    // btn1Click treat as "staff member found".
    for (QLineEdit *e : {edt2, edt3, edt4})
        e->setEnabled(false);

    btn1 = new QPushButton(QStringLiteral("确  定(&O)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(QStringLiteral("退  出(&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    for (QPushButton *b : {btn1, btn2})
        b->setAutoDefault(false);

    grp1 = new QGroupBox(QStringLiteral(" 信息 "), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    DBGridEh1 = new DataGrid(grp1);
    DBGridEh1->setColumns({
        {QStringLiteral("员工编号"), QStringLiteral("SCode"), DataGrid::Text, QStringLiteral("记录数:")},
        {QStringLiteral("员工名称"), QStringLiteral("SName"), DataGrid::Count},
        {QStringLiteral("班次名称"), QStringLiteral("Shifts")},
        {QStringLiteral("打卡时间"), QStringLiteral("GoWork")},
        {QStringLiteral("正常下班时间"), QStringLiteral("AfterWork")},
        {QStringLiteral("说明"), QStringLiteral("Status")},
    });
    auto *grid = new QVBoxLayout(grp1);
    grid->addWidget(DBGridEh1);

    auto *form = new QFormLayout;
    auto *shift = new QHBoxLayout;
    shift->addWidget(cbb1);
    shift->addWidget(new QLabel(QStringLiteral("工作时间："), this));
    shift->addWidget(Label3, 1);
    form->addRow(QStringLiteral("选择班次："), shift);
    form->addRow(QStringLiteral("员工编号："), edt1);
    form->addRow(QStringLiteral("员工姓名："), edt2);
    form->addRow(QStringLiteral("所属部门："), edt3);
    form->addRow(QStringLiteral("职务："), edt4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBEditEh1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(grp1, 1);
    resize(620, 560);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &StaffAttendance::tmr1Timer);
    tmr1->start();

    // activated fires only on a user choice, not on the setCurrentIndex in FormShow, so filling
    // the combo does not read the shift a second time.
    connect(cbb1, &QComboBox::activated, this, &StaffAttendance::cbb1Click);
    connect(btn1, &QPushButton::clicked, this, &StaffAttendance::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &StaffAttendance::close);
}

void StaffAttendance::showTerminal()
{
    // A fresh terminal each call, owned by the main window as its parent.
    auto *terminal = new StaffAttendance(MainWindowLink::MainWindow);
    terminal->show();
    terminal->raise();
    terminal->activateWindow();
}

void StaffAttendance::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; m_shown limits FormShow to the first one.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void StaffAttendance::FormShow()
{
    // The clock shows the time at once, not only after the first tick.
    tmr1Timer();
    QList<QVariantMap> shifts;
    Dialogs::readOrTell(this, [&shifts] { shifts = Db::rows(QStringLiteral("select * from AttendanceSet")); });
    if (!shifts.isEmpty()) {
        // The first shift is taken from the rows already read, so no second query is needed. This
        // happens before the items are added, so the combo's index 0 and the current shift match.
        takeShift(shifts.first());
        for (const QVariantMap &row : shifts)
            cbb1->addItem(row.value(QStringLiteral("StaffName")).toString());
        cbb1->setCurrentIndex(0);
    }
    edt1->setFocus();
    openGrid();
}

void StaffAttendance::takeShift(const QVariantMap &row)
{
    StartTime = timeOfDay(row.value(QStringLiteral("StartTime")));
    EndTime = timeOfDay(row.value(QStringLiteral("EndTime")));
    Moneys = row.value(QStringLiteral("Penalties")).toString();
    // For example, a shift from 08:30:00 to 17:30:00 shows "08:30:00  至  17:30:00".
    Label3->setText(StartTime.toString(kTimeFormat) + QStringLiteral("  至  ") + EndTime.toString(kTimeFormat));
}

void StaffAttendance::openGrid()
{
    DBGridEh1->loadOrTell(QStringLiteral("select * from AttendanceDetailsTemp"));
}

void StaffAttendance::tmr1Timer()
{
    DBEditEh1->setText(Clock::now().time().toString(kTimeFormat));
}

void StaffAttendance::cbb1Click()
{
    // No shift to look up while the list of shifts is empty (unread).
    if (cbb1->currentIndex() >= 0)
        Dialogs::readOrTell(
            this,
            [this] {
                if (const auto row = Db::row(QStringLiteral("select * from AttendanceSet where StaffName=?"),
                                             {cbb1->currentText()}))
                    takeShift(*row);
            },
            &m_shiftRead);
    edt1->setFocus();
}

bool StaffAttendance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            edt1KeyPress();
            // Returning true consumes Enter, so the line edit and the dialog never see it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void StaffAttendance::clearStaff()
{
    for (QLineEdit *e : {edt1, edt2, edt3, edt4})
        e->clear();
    edt1->setFocus();
}

void StaffAttendance::edt1KeyPress()
{
    // A name is already shown, so this second Enter is the punch.
    if (!edt2->text().isEmpty()) {
        btn1Click();
        return;
    }
    std::optional<QVariantMap> staff;
    try {
        staff = AttendancePunch::findStaff(edt1->text());
    } catch (const Db::Error &e) {
        // the number stays typed, to be looked up again
        Dialogs::note(this, e.readFailure());
        return;
    }
    if (!staff) {
        Dialogs::note(this, QStringLiteral("该员工编号不存在!"));
        // An unknown number is cleared. A read failure, above, keeps it.
        edt1->clear();
        edt1->setFocus();
        return;
    }
    edt2->setText(staff->value(QStringLiteral("StaffName")).toString());
    edt3->setText(staff->value(QStringLiteral("DeptName")).toString());
    edt4->setText(staff->value(QStringLiteral("Duties")).toString());
}

void StaffAttendance::btn1Click()
{
    using namespace AttendancePunch;
    // No one has been looked up yet, so the number box gets focus again.
    if (edt2->text().isEmpty()) {
        edt1->setFocus();
        return;
    }
    // Without a shift there are no times to judge the punch against.
    if (cbb1->count() == 0) {
        Dialogs::note(this, QStringLiteral("对不起, 请先设置考勤班次!"));
        return;
    }
    // The staff member is looked up again: the number may have changed since.
    std::optional<QVariantMap> staff;
    try {
        staff = findStaff(edt1->text());
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.readFailure());
        return;
    }
    if (!staff) {
        Dialogs::note(this, QStringLiteral("该员工编号不存在!"));
        clearStaff();
        return;
    }
    // Compared with the same text that StaffManagement writes when staff leave.
    if (staff->value(QStringLiteral("Status")).toString() == StaffManagement::leftService()) {
        Dialogs::note(this, QStringLiteral("对不起,离职员工不允许打卡!"));
        return;
    }
    // Taken before the confirmation waits for an answer, and used only for the clock-in serial.
    const QDateTime started = Clock::now();
    if (!Dialogs::question(this, QStringLiteral("正在准备打卡, 是否继续?"), QStringLiteral("打卡确认")))
        return;

    Punch punch;
    punch.staffId = staff->value(QStringLiteral("StaffID")).toString();
    punch.staffName = staff->value(QStringLiteral("StaffName")).toString();
    // The last tick of the clock, so the punch time is at most about one interval old and matches
    // what the operator saw.
    punch.time = DBEditEh1->text();
    punch.date = Clock::todayText();
    punch.operatorName = Session::LoginUser;
    punch.fine = Moneys;
    // A snapshot of the shift as chosen, with the same Moneys that goes into punch.fine.
    const Shift selected{cbb1->currentText(), StartTime, EndTime, Moneys};

    std::optional<ClockedIn> clocked;
    try {
        // Fetches the open clock-in record, if there is one. A failure here is reported as a
        // clock-in failure and stops the punch.
        clocked = openRecord(punch.staffId);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("上班打卡失败!")));
        return;
    }
    const Decision decision = decide(clocked, timeOfDay(punch.time), selected);
    if (decision.kind == Kind::ClockOut) {
        if (decision.askEarlyLeave
            && !Dialogs::question(this, QStringLiteral("当前为下班早退状态, 是否继续?"), QStringLiteral("下班早退")))
            return;
        try {
            clockOut(punch, decision, *clocked);
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("下班打卡失败!")));
            return;
        }
    } else {
        try {
            clockIn(punch, decision, selected, uniqueSerial(started));
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("上班打卡失败!")));
            return;
        }
    }
    // Reached only after a successful write. Every failure returns earlier, so the typed number is
    // kept for another try.
    clearStaff();
    openGrid();
}
