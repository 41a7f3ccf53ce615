/*
 * Builds the deposit bonus rule list on RuleListWindow over the DepositMethod table, with a panel
 * of two digit boxes for a new threshold and bonus. btn6Click checks and inserts a rule, btn7Click
 * clears the boxes and closes the panel, and btn5Click deletes the selected row by its rowid. Each
 * successful insert or delete reloads the list.
 */
#include "DepositMethod.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/ZeroGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

DepositMethod::DepositMethod(QWidget *parent)
    : RuleListWindow(parent, QStringLiteral("会员存款方式"), QStringLiteral("存款优惠方式"),
                     QStringLiteral("select rowid, Moneys, Account from DepositMethod"),
                     {{QStringLiteral("存款金额"), Qt::AlignHCenter}, {QStringLiteral("赠送金额"), Qt::AlignHCenter}},
                     507, false)
{
    edt1 = new QLineEdit(QStringLiteral("100"), grp4);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt2 = new QLineEdit(QStringLiteral("0"), grp4);
    edt2->setObjectName(QStringLiteral("edt2"));
    for (QLineEdit *box : {edt1, edt2}) {
        box->setMaxLength(9);
        // digits only, and over a lone "0" only Backspace or typing over the selected "0"
        FunctionLibrary::attachDigitsFilter(box);
        attachZeroGuard(box);
    }
    panelLayout->addWidget(new QLabel(QStringLiteral("存款"), grp4), 0, 0);
    panelLayout->addWidget(edt1, 0, 1);
    panelLayout->addWidget(new QLabel(QStringLiteral("元赠送"), grp4), 0, 2);
    panelLayout->addWidget(edt2, 0, 3);
    panelLayout->addWidget(new QLabel(QStringLiteral("元."), grp4), 0, 4);
}

void DepositMethod::btn6Click()
{
    const QString threshold = edt1->text();
    const QString bonus = edt2->text();
    // A threshold of "0" is refused here. A bonus of "0" is allowed, which gives a rule with no
    // bonus.
    if (threshold.isEmpty() || threshold == QLatin1String("0")) {
        Dialogs::note(this, QStringLiteral("对不起, 请输入存款金额."));
        edt1->setFocus();
        return;
    }
    if (bonus.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请输入赠送金额."));
        edt2->setFocus();
        return;
    }
    bool thresholdOk = false, bonusOk = false;
    const qint64 moneys = threshold.toLongLong(&thresholdOk);
    const qint64 account = bonus.toLongLong(&bonusOk);
    // The parsed figures are checked again: a threshold below 1, a negative bonus or a failed
    // parse stops here with one general message.
    if (!thresholdOk || !bonusOk || moneys < 1 || account < 0) {
        Dialogs::note(this, QStringLiteral("对不起, 输入错误."));
        return;
    }
    if (FunctionLibrary::refuseBadAmount(this, {edt1, edt2}))
        return;
    try {
        // Duplicates are found by the parsed number, so each threshold can exist only once. The
        // insert below writes the texts as typed.
        if (Db::exists(QStringLiteral("select * from DepositMethod where Moneys=?"), {moneys})) {
            Dialogs::note(this, QStringLiteral("对不起, 已存在该金额优惠方式."));
            return;
        }
        Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values(?,?)"), {threshold, bonus});
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败.")));
        return;
    }
    // btn7Click clears the boxes and closes the panel before the list is reloaded with the new
    // rule.
    btn7Click();
    reload();
}

void DepositMethod::btn7Click()
{
    edt1->clear();
    edt2->clear();
    closePanel();
}

void DepositMethod::btn5Click()
{
    // The question is asked before the selection is checked. With no row selected, nothing is
    // deleted and only the focus moves to the grid.
    if (!Dialogs::question(this, QStringLiteral("您正在删除一条会员存款方式，是否继续?"), QStringLiteral("删除确认")))
        return;
    if (const auto key = selectedKey()) {
        try {
            Db::exec(QStringLiteral("delete from DepositMethod where rowid=?"), {*key});
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败.")));
            return;
        }
        reload();
    }
    DBGridEh1->setFocus();
}
