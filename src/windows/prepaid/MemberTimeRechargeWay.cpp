/*
 * Keeps the counted-times recharge packages that the deposit window offers. It builds on
 * RuleListWindow: the select puts ID first, then amount, times and description for the three grid
 * columns, the panel height is 526, and the grid is disabled while the add panel is open. Adding
 * checks the amount and times and inserts a row with a generated description. Deleting refuses to
 * remove the last package.
 */
#include "MemberTimeRechargeWay.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

namespace {

// Matches only when the whole text is ASCII digits, at least one. So "12.5", "-3" and " 5" fail.
// The regex is static and built once.
bool isWholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

} // namespace

MemberTimeRechargeWay::MemberTimeRechargeWay(QWidget *parent)
    : RuleListWindow(parent, QStringLiteral("会员计次充值方式"), QStringLiteral("充值方式"),
                     QStringLiteral("select ID, Amounts1, Times1, Notes1 from RechargeWay"),
                     {{QStringLiteral("金额"), Qt::AlignRight},
                      {QStringLiteral("充值次数"), Qt::AlignRight},
                      {QStringLiteral("充值说明"), Qt::AlignLeft}},
                     526, true)
{
    // The boxes start at 50 and 1 only when the window is built, because btn7 clears them.
    edt1 = new QLineEdit(QStringLiteral("50"), grp4);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt2 = new QLineEdit(QStringLiteral("1"), grp4);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt3 = new QLineEdit(grp4);
    edt3->setObjectName(QStringLiteral("edt3"));
    // Row 0 reads as one sentence around the amount and times boxes. edt1 sits at (0,1), the cell
    // btn3Click gives the focus to.
    panelLayout->addWidget(new QLabel(QStringLiteral(" 充值"), grp4), 0, 0);
    panelLayout->addWidget(edt1, 0, 1);
    panelLayout->addWidget(new QLabel(QStringLiteral("元赠送"), grp4), 0, 2);
    panelLayout->addWidget(edt2, 0, 3);
    panelLayout->addWidget(new QLabel(QStringLiteral("次消费"), grp4), 0, 4);
    panelLayout->addWidget(new QLabel(QStringLiteral("充值说明："), grp4), 1, 0);
    panelLayout->addWidget(edt3, 1, 1, 1, 4);
}

void MemberTimeRechargeWay::btn6Click()
{
    const QString amount = edt1->text();
    const QString times = edt2->text();
    // The note is wrapped in parentheses only when given. For example, amount 50, times 1 and note
    // "x" give the description "充值50元赠送1次消费(x)".
    const QString note = edt3->text().isEmpty() ? QString() : QStringLiteral("(") + edt3->text() + QStringLiteral(")");
    if (amount.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请输入充值金额."));
        edt1->setFocus();
        return;
    }
    if (times.isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请输入赠送消费次数."));
        edt2->setFocus();
        return;
    }
    // The recharge window puts the times on the card and computes points from
    // the amount: both must be whole numbers.
    if (!isWholeNumber(amount) || !isWholeNumber(times)) {
        Dialogs::note(this, QStringLiteral("对不起, 充值金额和赠送消费次数必须为整数."));
        (isWholeNumber(amount) ? edt2 : edt1)->setFocus();
        return;
    }
    if (FunctionLibrary::refuseBadAmount(this, {edt1}))
        return;
    try {
        Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values(?,?,?)"),
                 {amount, times,
                  QStringLiteral("充值") + amount + QStringLiteral("元赠送") + times + QStringLiteral("次消费") + note});
    } catch (const Db::Error &e) {
        // On failure the panel stays open with the entries kept, so they can be corrected.
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败.")));
        return;
    }
    Dialogs::note(this, QStringLiteral("恭喜, 操作成功."));
    // The grid is reloaded before the panel closes, so the new package is listed at once.
    reload();
    closePanel();
}

void MemberTimeRechargeWay::btn7Click()
{
    edt1->clear();
    edt2->clear();
    edt3->clear();
    closePanel();
}

void MemberTimeRechargeWay::btn5Click()
{
    // The question comes before the row count is checked, so the last row is refused only after
    // confirming.
    if (!Dialogs::question(this, QStringLiteral("您正在删除一条会员计次充值方式，是否继续?"),
                           QStringLiteral("删除确认")))
        return;
    // The single remaining package cannot be deleted, which leaves the recharge window at least
    // one choice.
    if (rowCount() == 1) {
        Dialogs::information(this, QStringLiteral("对不起, 最后一条存款方式不允许删除."));
        return;
    }
    // With no rows nothing happens. With rows but no current row, nothing is deleted but the grid
    // still gets the focus.
    if (rowCount() > 1) {
        if (const auto key = selectedKey()) {
            try {
                Db::exec(QStringLiteral("delete from RechargeWay where ID=?"), {*key});
            } catch (const Db::Error &e) {
                Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败.")));
                return;
            }
            reload();
        }
        DBGridEh1->setFocus();
    }
}
