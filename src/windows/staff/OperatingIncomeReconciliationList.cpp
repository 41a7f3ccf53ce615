/*
 * Records one income or expense entry into IncomeAndExpenseItems. The item and handler lists are
 * filled from the database on the first show, and the type list gets the fixed pair of income and
 * expense. The register button checks the selections and the amount before inserting. The dialog
 * closes with accept only after a successful insert, and the return button rejects it.
 */
#include "OperatingIncomeReconciliationList.h"

#include "StaffInfo.h"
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

OperatingIncomeReconciliationList::OperatingIncomeReconciliationList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OperatingIncomeReconciliationList"));
    setWindowTitle(QStringLiteral("收支登记"));

    // All three boxes are non-editable, so their text can only be one of their items, or empty
    // when a box has none.
    auto list = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(false);
        return box;
    };
    cbb1 = list("cbb1");
    cbb2 = list("cbb2");
    cbb3 = list("cbb3");
    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    FunctionLibrary::attachNumericFilter(edt1, 1);
    attachZeroGuard(edt1);
    dtp1 = new QDateEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setDisplayFormat(Clock::ShortDateFormat);
    dtp1->setCalendarPopup(true);
    btn1 = new QPushButton(QStringLiteral("登 记(&O)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("返 回(&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称："), cbb1);
    form->addRow(QStringLiteral("收支类型："), cbb2);
    form->addRow(QStringLiteral("处事者："), cbb3);
    form->addRow(QStringLiteral("金额："), edt1);
    form->addRow(QStringLiteral("日期："), dtp1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btn1, &QPushButton::clicked, this, &OperatingIncomeReconciliationList::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void OperatingIncomeReconciliationList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void OperatingIncomeReconciliationList::FormShow()
{
    // Items come from the "收支项目" dictionary and handlers from the staff on duty, both read inside
    // one readOrTell call.
    Dialogs::readOrTell(this, [this] {
        cbb1->addItems(StaffInfo::dictionary(QStringLiteral("收支项目")));
        for (const QVariantMap &row :
             Db::rows(QStringLiteral("select * from StaffInfo where Status=?"), {StaffManagement::onDuty()}))
            cbb3->addItem(row.value(QStringLiteral("StaffName")).toString());
    });
    cbb1->setCurrentIndex(cbb1->count() ? 0 : -1);
    cbb3->setCurrentIndex(cbb3->count() ? 0 : -1);
    cbb2->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    // Index 1 selects 支出, the expense, as the starting type.
    cbb2->setCurrentIndex(1);
    // The date starts at today and is passed through Clock::dateText on insert.
    dtp1->setDate(Clock::today());
}

void OperatingIncomeReconciliationList::btn1Click()
{
    // An index of -1 means the list is empty; focus moves to it without a message and nothing is
    // recorded.
    if (cbb1->currentIndex() < 0) {
        cbb1->setFocus();
        return;
    }
    if (cbb3->currentIndex() < 0) {
        cbb3->setFocus();
        return;
    }
    // When acceptWholeAmount refuses the amount, nothing is recorded.
    if (!acceptWholeAmount(this, edt1))
        return;
    try {
        // The type is passed as its text, the amount as typed, and the operator as the logged-in
        // user.
        Db::exec(QStringLiteral("insert into IncomeAndExpenseItems(ItemName,IEType,DoingThing,Moneys,AddDate,Operator) "
                                "values(?,?,?,?,?,?)"),
                 {cbb1->currentText(), cbb2->currentText(), cbb3->currentText(), edt1->text(),
                  Clock::dateText(dtp1->date()), Session::LoginUser});
    } catch (const Db::Error &e) {
        // A failed insert keeps the dialog open.
        Dialogs::note(this, e.saveFailure(QStringLiteral("登记失败!")));
        return;
    }
    accept();
}
