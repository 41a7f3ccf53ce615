/*
 * Takes payment for the counter's current sale. The amount due sits in edtPaid, the cashier types
 * cash, bank-card and member-card amounts, and each edit recomputes the change into edtGive. The
 * event filter keeps to one tender at a time (unless FederationMode) and moves focus on Space, and
 * tenderChanged derives the change. btn2Click checks the amounts, builds a SalePosting::Sale from
 * the counter's fields and this window's, and hands it to SalePostingWindow::post. Only a posted
 * sale is printed, has its change announced and accepts the dialog; every refusal returns with the
 * dialog still open.
 */
#include "GiveChangeWindow.h"

#include "CashierCounter.h"
#include "cashier/SalePosting.h"
#include "cashier/SalePostingWindow.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/ZeroGuard.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Static, so every instance shares it. The constructor overwrites it from the configuration each
// time a window is built, and the filter and tenderChanged read it on every key and edit.
bool GiveChangeWindow::FederationMode = false;
// Handed by reference to SalePostingWindow::post, which writes the posted sale's serial into it;
// printAndNotify then receives the same string.
QString GiveChangeWindow::CP;

namespace {

const QString kWrongAmount = QStringLiteral("支付金额不正确, 请重新输入!");

} // namespace

GiveChangeWindow::GiveChangeWindow(CashierCounter *counter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_counter(counter)
{
    setObjectName(QStringLiteral("GiveChangeWindow"));
    setWindowTitle(QStringLiteral("找零窗口"));
    move(20, 20);
    auto *layout = new QGridLayout(this);
    // Each entry gives the member pointer to fill, the object name and the caption. Rows follow
    // this order, so the due amount is row 0, the change row 4, and the buttons take the row
    // after.
    const std::tuple<QLineEdit **, const char *, const char *> boxes[] = {
        {&edtPaid, "edtPaid", "应收金额："},
        {&edtCash, "edtCash", "现金支付："},
        {&edtCredit, "edtCredit", "银行卡支付："},
        {&edtCard, "edtCard", "会员卡支付："},
        {&edtGive, "edtGive", "现金找零："}};
    int row = 0;
    for (const auto &[edit, name, label] : boxes) {
        *edit = new QLineEdit(QStringLiteral("0"), this);
        (*edit)->setObjectName(QLatin1String(name));
        layout->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        layout->addWidget(*edit, row, 1);
        layout->addWidget(new QLabel(QStringLiteral("元"), this), row, 2);
        ++row;
    }
    // The due amount and the change are shown, never typed. Only the three tender boxes get
    // filters, the event filter and the change handler.
    edtPaid->setEnabled(false);
    edtPaid->setReadOnly(true);
    edtGive->setEnabled(false);
    edtGive->setReadOnly(true);
    for (QLineEdit *tender : {edtCash, edtCredit, edtCard}) {
        tender->setMaxLength(12);
        FunctionLibrary::attachNumericFilter(tender, 1);
        attachZeroGuard(tender);
        tender->installEventFilter(this); // after the filters, so it sees every key first
        // Every text change recomputes the change for the box that changed. That includes changes
        // made by code: the reset to "0", the FocusOut fill and clear().
        connect(tender, &QLineEdit::textChanged, this, [this, tender] { tenderChanged(tender); });
    }
    btn2 = new QPushButton(QStringLiteral("支  付"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setDefault(true);
    btn1 = new QPushButton(QStringLiteral("返  回"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    layout->addWidget(btn2, row, 0);
    layout->addWidget(btn1, row, 1);
    connect(btn2, &QPushButton::clicked, this, &GiveChangeWindow::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed to what the layout asks for now, with all rows and buttons already added.
    setFixedSize(sizeHint());

    auto ini = FunctionLibrary::SysconfigRun();
    // Read on each construction, so a changed setting takes effect the next time the window is
    // built.
    FederationMode = ini->readBool(QStringLiteral("UserConfiguration"), QStringLiteral("FederationMode"), false);
    setTabOrder(edtCash, edtCredit);
    setTabOrder(edtCredit, edtCard);
    edtCash->setFocus();
}

bool GiveChangeWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    // Only the three tender boxes are handled here; anything else goes straight to the base
    // filter.
    if (!box || (box != edtCash && box != edtCredit && box != edtCard))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space) {
            // Space cycles cash → bank card → member card → cash and is eaten, so it never reaches
            // the box as text. A disabled target sends focus back to cash.
            QLineEdit *next = box == edtCash ? edtCredit : (box == edtCredit ? edtCard : edtCash);
            if (!next->isEnabled())
                next = edtCash;
            next->setFocus();
            return true;
        }
        // One tender at a time: typing in one box (a key refused by the
        // filters included) puts the other two back to "0". Enter, Tab and
        // the other keys that type nothing leave them as they are.
        if (!FederationMode && typesText(key)) {
            for (QLineEdit *other : {edtCash, edtCredit, edtCard})
                if (other != box)
                    other->setText(QStringLiteral("0"));
        }
    } else if (event->type() == QEvent::FocusOut && box->text().isEmpty()) {
        box->setText(QStringLiteral("0"));
    }
    return QDialog::eventFilter(watched, event);
}

void GiveChangeWindow::tenderChanged(QLineEdit *box)
{
    const double due = Decimal::value(edtPaid->text());
    // Neither card may cover more than is due, so such an amount is cleared. clear() emits
    // textChanged and re-enters this method with an empty box before this call returns. On
    // re-entry, a member card sets the change to "0" and the other cases return early.
    if ((box == edtCredit || box == edtCard) && !box->text().isEmpty() && Decimal::value(box->text()) > due) {
        box->clear();
        return;
    }
    QString change;
    if (FederationMode) {
        // In combined mode nothing is computed while any box is empty, as mid-edit; the FocusOut
        // fill to "0" triggers the sum later.
        if (edtCash->text().isEmpty() || edtCredit->text().isEmpty() || edtCard->text().isEmpty())
            return;
        // Combined mode: the change is all three tenders together minus the due. For example, card
        // 30 + bank 0 + cash 100 against a due of 80 gives 50; a negative result means too little
        // was handed over.
        change = Decimal::text(Decimal::exact(Decimal::value(edtCard->text()) + Decimal::value(edtCash->text())
                                              + Decimal::value(edtCredit->text()) - due));
    } else if (box == edtCard) {
        // A member-card payment on its own gives no change.
        change = QStringLiteral("0");
    } else {
        if (edtPaid->text().isEmpty() || box->text().isEmpty())
            return;
        change = Decimal::text(Decimal::exact(Decimal::value(box->text()) - due));
    }
    edtGive->setText(change);
}

void GiveChangeWindow::btn2Click()
{
    // If the shared amount check refuses any tender box it returns true, and nothing is posted.
    if (FunctionLibrary::refuseBadAmount(this, {edtCash, edtCredit, edtCard}, QStringLiteral("输入错误, 操作返回!")))
        return;
    // One flag per parse, in the order of the five lines below. Any failed parse, including the
    // member balance below, stops with the input-error note.
    bool ok[5] = {};
    const double change = Decimal::value(edtGive->text(), &ok[0]);
    const double cash = Decimal::value(edtCash->text(), &ok[1]);
    const double bank = Decimal::value(edtCredit->text(), &ok[2]);
    const double card = Decimal::value(edtCard->text(), &ok[3]);
    const double due = Decimal::value(edtPaid->text(), &ok[4]);
    // A sale counts as a member sale when the counter's member code box is not empty, and only
    // then is the counter's balance parsed. A walk-in sale keeps money at 0 and okMoney true.
    const bool member = !m_counter->edtMTID->text().isEmpty();
    bool okMoney = true;
    const double money = member ? Decimal::value(m_counter->edtMoney->text(), &okMoney) : 0;
    if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && okMoney)) {
        Dialogs::note(this, QStringLiteral("输入错误, 操作返回!"));
        return;
    }
    // Negative change means the tenders fall short of the due, as tenderChanged computed it.
    if (change < 0) {
        Dialogs::note(this, kWrongAmount);
        return;
    }
    // Change is given out of the cash handed over only, never out of card money.
    if (Decimal::round2(card + bank) > Decimal::round2(due)) {
        Dialogs::note(this, kWrongAmount);
        return;
    }
    const double sum = card + cash + bank;
    const bool over = Decimal::round2(sum) > Decimal::round2(due);
    // This is the cash that stays in the till: what was handed over less the change. For example,
    // with due 80, member card 30 and cash 100, the sum of 130 is 50 over, so 100 − 50 = 50 of
    // cash is recorded. Without an overpayment the typed cash is recorded as is.
    const QString cashKept = over ? Decimal::text(Decimal::exact(cash - (sum - due))) : edtCash->text();
    // A short payment is refused only when the exact sum's text differs from the due's text and
    // the sum is below the due. A sum short only by double noise therefore still passes.
    if (Decimal::text(Decimal::exact(sum)) != Decimal::text(due) && sum < due) {
        Dialogs::note(this, kWrongAmount);
        return;
    }
    // The member card cannot pay more than the balance the counter shows.
    if (member && card > money) {
        Dialogs::note(this, QStringLiteral("会员卡余额不足, 请先充值后消费!"));
        return;
    }
    SalePosting::Sale sale;
    sale.total = m_counter->edt11->text();
    sale.favourable = m_counter->edt12->text();
    sale.paid = m_counter->edt13->text();
    // The sale records the cash kept rather than the cash handed over, while the bank and member
    // card amounts go in as typed.
    sale.cash = cashKept;
    sale.bankCard = edtCredit->text();
    sale.memberCard = edtCard->text();
    if (member) {
        sale.memberNo = m_counter->edtMTID->text();
        sale.memberName = m_counter->edtMName->text();
        sale.points = Session::Points.isEmpty() ? QStringLiteral("0") : Session::Points;
    }
    sale.walkInFailure = QStringLiteral("对不起, 支付失败!");
    QList<QVariantMap> sold;
    // post shows its own notes over this window, and on success fills CP and sold.
    const SalePosting::Result result = SalePostingWindow::post(this, sale, CP, sold);
    // A walk-in success gets an extra confirmation note. A member sale returns on any failure and
    // goes on without that note on success.
    if (!member) {
        if (result != SalePosting::Result::Posted)
            return; // said with the database's reason
        Dialogs::note(this, QStringLiteral("支付成功!"), QStringLiteral("信息"), 3000);
    } else if (result != SalePosting::Result::Posted) {
        return; // nothing recorded (cancelled, another card, card not written, refused): the window stays open
    }
    // The receipt step is given the cash as handed over, not cashKept, together with the serial
    // and sold lines from post.
    m_counter->printAndNotify(this, CP, sale, edtCash->text(), sold);
    // The change is announced only when there is some; 0 gives no message.
    if (Decimal::value(edtGive->text()) > 0)
        Dialogs::information(this, QStringLiteral("现金找零：") + edtGive->text() + QStringLiteral(" 元。"),
                             QStringLiteral("现金找零"));
    // Accepted only after a posted sale, so the opener sees Accepted only then.
    accept();
}
