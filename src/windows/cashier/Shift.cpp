/*
 * Closes a cashier's shift. currentPeriod takes the period from the end of the last recorded
 * shift, or a configured start, up to now. totalsOf adds up the sales, deposits, recharges,
 * counted-time uses and point redemptions of that period, and FormShow shows them with the shift
 * names and cashier list on first show. btn1Click checks the next cashier's password, asks for
 * confirmation, stores the shift through storeIncluding, hands the session to the next cashier and
 * prints the receipt. period, DATE1, DATE2 and totals carry FormShow's values to the stored row
 * and the receipt.
 */
#include "Shift.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/MainWindowLink.h"
#include "foundation/Passwords.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "foundation/SettingsSaveWindow.h"
#include "foundation/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Last fallback start for the first shift, used when the configured StartTime does not parse.
const QString kDefaultStart = QStringLiteral("2013/12/01 00:00:01");

// Gives the 14-digit form that the history tables' stamp columns are compared with.
QString stamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The rows of a history table whose 14-digit stamp lies in the period.
QList<QVariantMap> periodRows(const QString &table, const QString &stampColumn, const Shift::Period &period)
{
    // Table and column names go into the SQL text, and only the two stamps are bound. After a
    // previous shift the start is exclusive, so a row stamped at that shift's exact end second is
    // counted once, in the earlier shift.
    const QString sql = QStringLiteral("select * from %1 where %2 %3 ? and %2 <= ?")
                            .arg(table, stampColumn, period.startIncluded ? QStringLiteral(">=") : QStringLiteral(">"));
    return Db::rows(sql, {stamp(period.start), stamp(period.end)});
}

// Each row's field is read as text and parsed with Decimal::value before being added with
// Decimal::Sum.
double sum(const QList<QVariantMap> &rows, const QString &field)
{
    Decimal::Sum total;
    for (const QVariantMap &row : rows)
        total += Decimal::value(row.value(field).toString());
    return total.value();
}

// Points given on sales are a member's: a walk-in sale gives none, and a
// walk-in counted-times sale holds the times sold in its Points column.
QList<QVariantMap> memberSales(const QList<QVariantMap> &sales)
{
    // A MemberCode of "-" marks a walk-in sale, which is dropped here.
    QList<QVariantMap> out;
    for (const QVariantMap &row : sales)
        if (row.value(QStringLiteral("MemberCode")).toString() != QLatin1String("-"))
            out << row;
    return out;
}

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The start is the previous shift's EndTime, excluded. When the query yields no valid value, or
// the stored EndTime does not parse, the configured StartTime is used instead, included.
Shift::Period Shift::currentPeriod(const QDateTime &now)
{
    Period p;
    p.end = now;
    const QVariant lastEnd =
        Db::scalar(QStringLiteral("select EndTime from Including order by SerialNo desc limit 1"));
    if (lastEnd.isValid()) {
        p.start = Clock::parseDateTime(lastEnd.toString());
        p.startIncluded = false;
    }
    if (!p.start.isValid()) {
        p.start = Clock::parseDateTime(FunctionLibrary::SysconfigRun()->readString(
            QStringLiteral("UserConfiguration"), QStringLiteral("StartTime"), kDefaultStart));
        p.startIncluded = true;
        // An unparsable configured start falls back to the fixed default.
        if (!p.start.isValid())
            p.start = Clock::parseDateTime(kDefaultStart);
    }
    return p;
}

// For example, cash 100, member card 50, bank 30, deposits 200 and recharge money 80 give
// consumption T21 = 180, CashIncome = 100 + 80 + 200 = 380 and bank income 30. Member-card money
// counts as consumption but not as income.
Shift::Totals Shift::totalsOf(const Period &period, bool pointsOnDeposits)
{
    const QList<QVariantMap> sales = periodRows(QStringLiteral("ConsumerRecord"), QStringLiteral("AddDatetime"), period);
    const QList<QVariantMap> deposits = periodRows(QStringLiteral("Deposit"), QStringLiteral("SerialNO"), period);
    const QList<QVariantMap> recharges = periodRows(QStringLiteral("Prepaid"), QStringLiteral("SerialNO1"), period);
    const QList<QVariantMap> uses =
        periodRows(QStringLiteral("ConsumerTimeRecord"), QStringLiteral("AddDateTime"), period);
    const QList<QVariantMap> redemptions = periodRows(QStringLiteral("PointCashback"), QStringLiteral("SerialNO"), period);

    const double cash = sum(sales, QStringLiteral("CashPay"));
    const double card = sum(sales, QStringLiteral("MCardPay"));
    const double bank = sum(sales, QStringLiteral("CreditCardPay"));
    const double deposited = sum(deposits, QStringLiteral("Cash"));
    const double rechargeMoney = sum(recharges, QStringLiteral("Amounts1"));
    // With pointsOnDeposits, points given are counted from deposit and recharge rows. Otherwise
    // they come from member sales only, since a walk-in counted-times sale's Points column holds
    // times.
    const double pointsGiven =
        pointsOnDeposits
            ? Decimal::plus(sum(deposits, QStringLiteral("Points")), sum(recharges, QStringLiteral("Points1")))
            : sum(memberSales(sales), QStringLiteral("Points"));

    Totals t;
    t.T21_1 = Decimal::text(cash);
    t.T21_2 = Decimal::text(card);
    t.T21_3 = Decimal::text(bank);
    t.T21 = Decimal::text(Decimal::plus(cash, card, bank));
    t.T22 = Decimal::text(deposited);
    t.T23 = Decimal::text(rechargeMoney);
    t.T31 = Decimal::text(sum(uses, QStringLiteral("CTimes")));
    t.T32 = Decimal::text(sum(recharges, QStringLiteral("Times1")));
    t.T33 = Decimal::text(pointsGiven);
    t.T41 = Decimal::text(sum(redemptions, QStringLiteral("HowPoint")));
    t.CashIncome = Decimal::text(Decimal::plus(cash, rechargeMoney, deposited));
    // Bank income is only the bank-card part of sales.
    t.CreditCIncome = t.T21_3;
    return t;
}

Shift::Shift(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Shift"));
    setWindowTitle(QStringLiteral("收银交班"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    setMinimumWidth(520);

    auto *header = new QLabel(QStringLiteral("收银交班"), this);
    QFont font = header->font();
    font.setPixelSize(32);
    font.setBold(true);
    header->setFont(font);
    header->setAlignment(Qt::AlignCenter);

    auto *info = new QGroupBox(QStringLiteral(" 班次信息 "), this);
    // The add lambda captures group, grid and row by reference. Reassigning them below therefore
    // sends the later rows into the hand-in box, starting again at row 0.
    QGroupBox *group = info; // the group the next lines go into
    auto *grid = new QGridLayout(info);
    int row = 0;
    auto add = [&](const QString &caption, QWidget *widget) {
        grid->addWidget(new QLabel(caption, group), row, 0, Qt::AlignRight);
        grid->addWidget(widget, row++, 1);
    };
    add(QStringLiteral("班次流水号："), lbl6 = valueLabel(QStringLiteral("lbl6"), info));
    cbb1 = new QComboBox(info);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    add(QStringLiteral("该班班次："), cbb1);
    // The note takes its own row under the shift box; FormShow shows it only when there are no
    // shift names.
    lblNoShifts = Widgets::setupNote(
        info, "lblNoShifts", QStringLiteral("还没有班次: 请先在 系统配置 → 数据字典管理 的\"班次设置\"中添加班次名称."));
    grid->addWidget(lblNoShifts, row++, 1);
    add(QStringLiteral("班次时段："), lbl4 = valueLabel(QStringLiteral("lbl4"), info));
    add(QStringLiteral("消费总额："), lbl15 = valueLabel(QStringLiteral("lbl15"), info));
    add(QStringLiteral("存款总额："), Label8 = valueLabel(QStringLiteral("Label8"), info));
    add(QStringLiteral("计次充值总额："), Label10 = valueLabel(QStringLiteral("Label10"), info));
    add(QStringLiteral("计次消费："), Label4 = valueLabel(QStringLiteral("Label4"), info));
    add(QStringLiteral("计次充值："), Label2 = valueLabel(QStringLiteral("Label2"), info));
    add(QStringLiteral("赠送积分："), lbl16 = valueLabel(QStringLiteral("lbl16"), info));
    add(QStringLiteral("使用积分："), lbl17 = valueLabel(QStringLiteral("lbl17"), info));
    add(QStringLiteral("本班操作员："), lbl18 = valueLabel(QStringLiteral("lbl18"), info));
    edt1 = new QLineEdit(info);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setMaxLength(255);
    add(QStringLiteral("用户备注："), edt1);
    cbb2 = new QComboBox(info);
    cbb2->setObjectName(QStringLiteral("cbb2"));
    add(QStringLiteral("下一班操作员："), cbb2);
    lblNoCashiers = Widgets::setupNote(
        info, "lblNoCashiers",
        QStringLiteral("还没有收银员: 请先在 系统配置 → 系统用户管理 中添加\"收银员\"组的用户."));
    grid->addWidget(lblNoCashiers, row++, 1);
    edt2 = new QLineEdit(info);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setMaxLength(18);
    // The next cashier's password, checked against that user in btn1Click, not the current user's.
    edt2->setEchoMode(QLineEdit::Password);
    add(QStringLiteral("登录密码："), edt2);

    auto *handIn = new QGroupBox(QStringLiteral(" 上缴 "), this);
    group = handIn;
    grid = new QGridLayout(handIn);
    row = 0;
    add(QStringLiteral("现金收入："), lbl13 = valueLabel(QStringLiteral("lbl13"), handIn));
    add(QStringLiteral("银行卡收入："), lbl14 = valueLabel(QStringLiteral("lbl14"), handIn));
    add(QStringLiteral("上缴现金："), Label6 = valueLabel(QStringLiteral("Label6"), handIn));

    chk1 = new QCheckBox(QStringLiteral("打印票据"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    btn1 = new QPushButton(QStringLiteral("交  班 (&S)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &Shift::btn1Click);
    btn2 = new QPushButton(QStringLiteral("取  消 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chk1);
    bottom->addStretch();
    bottom->addWidget(btn1);
    bottom->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(info, 1);
    layout->addWidget(handIn);
    layout->addLayout(bottom);
}

void Shift::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Shift::FormShow()
{
    // Reset so that if the reading below throws, the amounts shown are empty rather than stale.
    totals = Totals();
    const QDateTime now = Clock::now();
    // A new shift serial is taken each time FormShow runs.
    lbl6->setText(Clock::serial(QStringLiteral("GZ")));
    lbl18->setText(Session::LoginUser);
    cbb1->clear();
    cbb2->clear();
    // One try covers all reads, so a failure skips the reads after it and the window still opens
    // with whatever was read before it.
    try {
        for (const QVariantMap &r :
             Db::rows(QStringLiteral("select Units from UnitOfMeasurement where MTypes=?"), {QStringLiteral("班次设置")}))
            cbb1->addItem(r.value(QStringLiteral("Units")).toString());
        period = currentPeriod(now);
        // The points mode defaults to counting points on deposits and recharges.
        totals = totalsOf(period, FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("Points"),
                                                                            QStringLiteral("RecordMode"), true));
        for (const QVariantMap &r :
             Db::rows(QStringLiteral("select UserName from AdminInfo where DeptName=?"), {QStringLiteral("收银员")}))
            cbb2->addItem(r.value(QStringLiteral("UserName")).toString());
    } catch (const Db::Error &error) {
        Dialogs::plain(this, QStringLiteral("对不起, 读取交班数据失败! ") + error.reason());
    }
    // The first shift name is preselected, while the next cashier is left unselected so the
    // operator must choose one.
    cbb1->setCurrentIndex(cbb1->count() > 0 ? 0 : -1);
    cbb2->setCurrentIndex(-1);
    lblNoShifts->setVisible(cbb1->count() == 0);
    lblNoCashiers->setVisible(cbb2->count() == 0);
    // The window was sized before the hints showed, and a window's own size
    // does not follow the height of wrapped lines: it takes the height they
    // need at its width.
    layout()->activate();
    if (const int needed = heightForWidth(width()); needed > height())
        resize(width(), needed);
    // DATE1 and DATE2 are what the stored row and the receipt use; DATE2 is the same moment the
    // totals were counted up to.
    DATE1 = period.start;
    DATE2 = now;

    lbl4->setText(Clock::dateTimeText(DATE1) + QStringLiteral(" - ") + Clock::dateTimeText(DATE2));
    const QString yuan = QStringLiteral(" 元"), times = QStringLiteral(" 次"), points = QStringLiteral(" 分");
    lbl15->setText(totals.T21 + yuan);
    Label8->setText(totals.T22 + yuan);
    Label10->setText(totals.T23 + yuan);
    lbl13->setText(totals.CashIncome + yuan);
    // The cash to hand in is the cash income.
    Label6->setText(totals.CashIncome + yuan);
    lbl14->setText(totals.CreditCIncome + yuan);
    Label4->setText(totals.T31 + times);
    Label2->setText(totals.T32 + times);
    lbl16->setText(totals.T33 + points);
    lbl17->setText(totals.T41 + points);

    chk1->setChecked(
        FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("Printer"), QStringLiteral("PrintShift"), false));
    edt2->setFocus();
}

void Shift::btn1Click()
{
    // With no selection the name is empty, which leaves verification false below.
    const QString next = cbb2->currentIndex() >= 0 ? cbb2->currentText() : QString();
    // A shift name must be chosen before anything is checked.
    if (cbb1->currentIndex() < 0) {
        Dialogs::note(this, QStringLiteral("对不起, 请先选择该班班次!"));
        cbb1->setFocus();
        return;
    }
    bool verified = false;
    if (!next.isEmpty()) {
        try {
            // The typed password is enciphered before it is compared with the stored PW; a
            // database error counts as a failed check.
            verified = Db::exists(QStringLiteral("select 1 from AdminInfo where UserName=? and PW=?"),
                                  {next, Passwords::encipher(edt2->text())});
        } catch (const Db::Error &) {
        }
    }
    if (!verified) {
        Dialogs::plain(this, QStringLiteral("对不起! 用户 ") + next + QStringLiteral(" 验证失败!"));
        edt2->setFocus();
        edt2->selectAll();
        return;
    }
    if (!Dialogs::question(this, QStringLiteral("您正在进行工作交班，是否继续?"), QStringLiteral("交班确认")))
        return;

    // storeIncluding runs before LoginUser changes, so the row's operator is the cashier handing
    // over. The next cashier becomes the session user only once the row is stored.
    const bool stored = storeIncluding();
    if (stored) {
        Session::LoginUser = next;
        // Status panel 2 is updated to show the next cashier's name.
        MainWindowLink::setStatusPanel(2, next);
    } else {
        Dialogs::plain(this, QStringLiteral("对不起, 操作失败!"));
    }
    // The receipt shows a hand-over that is on record only.
    ReceiptRender::printReceipt(this, ReceiptPrinting::CashierShift(Session::PrintName, stored && chk1->isChecked(),
                                                                    receiptValues()));
    // The print choice is saved whether or not the hand-over was stored.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(QStringLiteral("Printer"),
                                                                   QStringLiteral("PrintShift"), chk1->isChecked())});
    // On failure the window stays open for another try.
    if (stored)
        accept();
}

// Writes one Including row, whose EndTime becomes the next shift's start in currentPeriod. Any
// database error gives false.
bool Shift::storeIncluding()
{
    try {
        Db::exec(QStringLiteral("insert into Including(SerialNo,ShiftName,StartTime,EndTime,TCMoney,TMoney,TTMoney,"
                                "TimeConsumer,TimePrepaid,GetPoint,CPoint,CashIncome,CreditCIncome,operator,Notes,"
                                "QueryDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {lbl6->text(), cbb1->currentText(), Clock::dateTimeText(DATE1), Clock::dateTimeText(DATE2),
                  totals.T21, totals.T22, totals.T23, totals.T31, totals.T32, totals.T33, totals.T41,
                  totals.CashIncome, totals.CreditCIncome, Session::LoginUser, edt1->text(),
                  Clock::dateText(DATE2.date())});
        return true;
    } catch (const Db::Error &) {
        return false;
    }
}

// Returns sixteen texts, with their units, in this order. The times recharged (Label2) come before
// the times used (Label4), the reverse of the window's rows.
QStringList Shift::receiptValues() const
{
    return {lbl6->text(),  cbb1->currentText(), Clock::dateTimeText(DATE1), Clock::dateTimeText(DATE2),
            lbl15->text(), Label8->text(),      Label10->text(),            Label2->text(),
            Label4->text(), lbl16->text(),      lbl17->text(),              lbl13->text(),
            lbl14->text(), Label6->text(),      lbl18->text(),              edt1->text()};
}

// Every close, including the accept after a hand-over, hands the print choice to saveChanged
// again.
void Shift::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

void Shift::FormCloseQuery()
{
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(QStringLiteral("Printer"),
                                                                   QStringLiteral("PrintShift"), chk1->isChecked())});
}
