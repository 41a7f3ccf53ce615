/*
 * Builds the reward and punishment entry and writes one row to RewardsAndPunishmentList when an
 * entry is added. On the first show, FormShow fills the number and name lists in step from the
 * staff on duty, so one index gives the same staff member in both lists. cbb2Click moves the
 * disabled number list to the name's index. cbb3Click sets the shared sign RPType, which btn1Click
 * refreshes and puts before the amount text just before the insert.
 */
#include "StaffRewardsAndPunishment.h"

#include "StaffManagement.h"
#include "WholeAmount.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/ZeroGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Static, so every instance of the dialog shares it; it holds whatever the last cbb3Click set.
QString StaffRewardsAndPunishment::RPType;

namespace {
const QString Reward = QStringLiteral("奖励");
const QString Punishment = QStringLiteral("处罚");
} // namespace

StaffRewardsAndPunishment::StaffRewardsAndPunishment(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaffRewardsAndPunishment"));
    setWindowTitle(QStringLiteral("员工奖罚"));

    auto list = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(false);
        return box;
    };
    cbb1 = list("cbb1");
    // The number list is never chosen by hand: it only follows the name through cbb2Click.
    cbb1->setEnabled(false);
    cbb2 = list("cbb2");
    cbb3 = list("cbb3");
    cbb3->addItems({Reward, Punishment});
    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    FunctionLibrary::attachNumericFilter(edt1, 1);
    // The filter and guard shape what can be typed; acceptWholeAmount still checks the whole text
    // when adding.
    attachZeroGuard(edt1);
    edt2 = new QLineEdit(this);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setMaxLength(200);
    dtp1 = new QDateEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setDisplayFormat(Clock::ShortDateFormat);
    dtp1->setCalendarPopup(true);
    btn1 = new QPushButton(QStringLiteral("添 加(&A)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("返 回(&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("员工编号："), cbb1);
    form->addRow(QStringLiteral("员工姓名："), cbb2);
    form->addRow(QStringLiteral("奖罚："), cbb3);
    form->addRow(QStringLiteral("奖罚金额："), edt1);
    form->addRow(QStringLiteral("备注："), edt2);
    form->addRow(QStringLiteral("日期："), dtp1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cbb2, &QComboBox::currentIndexChanged, this, &StaffRewardsAndPunishment::cbb2Click);
    connect(cbb3, &QComboBox::currentIndexChanged, this, &StaffRewardsAndPunishment::cbb3Click);
    connect(btn1, &QPushButton::clicked, this, &StaffRewardsAndPunishment::btn1Click);
    // Return only rejects, so a caller sees Accepted solely after a successful insert.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void StaffRewardsAndPunishment::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown lets FormShow run on the first show only, so showing the dialog again does not
    // append the staff a second time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void StaffRewardsAndPunishment::FormShow()
{
    Dialogs::readOrTell(this, [this] {
        // Each row adds one item to both lists in the same order, keeping index i of cbb1 and cbb2
        // on the same staff member.
        for (const QVariantMap &row :
             Db::rows(QStringLiteral("select * from StaffInfo where Status=?"), {StaffManagement::onDuty()})) {
            cbb1->addItem(row.value(QStringLiteral("StaffID")).toString());
            cbb2->addItem(row.value(QStringLiteral("StaffName")).toString());
        }
    });
    // With no staff on duty the name list stays at -1, and btn1Click then refuses to add.
    cbb2->setCurrentIndex(cbb2->count() ? 0 : -1);
    // Called directly so the number and the sign are set even when the index did not change and no
    // signal fired.
    cbb2Click();
    cbb3Click();
    dtp1->setDate(Clock::today());
}

void StaffRewardsAndPunishment::cbb2Click()
{
    cbb1->setCurrentIndex(cbb2->currentIndex());
}

void StaffRewardsAndPunishment::cbb3Click()
{
    // Example: "处罚" with amount 50 stores Moneys "-50"; "奖励" stores "50".
    RPType = cbb3->currentText() == Punishment ? QStringLiteral("-") : QString();
}

void StaffRewardsAndPunishment::btn1Click()
{
    // An empty name list adds nothing and only moves the focus there.
    if (cbb2->currentIndex() < 0) {
        cbb2->setFocus();
        return;
    }
    if (!acceptWholeAmount(this, edt1))
        return;
    cbb3Click(); // the sign follows the kind shown
    try {
        Db::exec(QStringLiteral("insert into RewardsAndPunishmentList(SCode,SName,Penalties,Moneys,Status,AddDate,"
                                "Operator) values(?,?,?,?,?,?,?)"),
                 {cbb1->currentText(), cbb2->currentText(), cbb3->currentText(), RPType + edt1->text(), edt2->text(),
                  Clock::dateText(dtp1->date()), Session::LoginUser});
    } catch (const Db::Error &e) {
        // On a database error the dialog stays open with its inputs, so the entry can be tried
        // again.
        Dialogs::note(this, e.saveFailure(QStringLiteral("添加失败!")));
        return;
    }
    accept();
}
