/*
 * Issues or cancels member cards one after another, up to MaxCards in a run, all with the same
 * card settings. Issuing repeats the WriteCard dialog, the card write and a member-row save for
 * each card until a card dialog is cancelled. Cancelling repeats the KillCard dialog, checks the
 * card's balance and counted times, and hands the wipe and the row deletion together to
 * MemberRow::change. Each card's outcome goes to the top of the result list, and a failure on one
 * card does not stop the run. m_cardKept tells the next round whether the last card shown may
 * still lie on the reader.
 */
#include "BatchADMember.h"

#include "AddMember.h"
#include "cards/CardEdit.h"
#include "cards/KillCard.h"
#include "cards/MemberRow.h"
#include "cards/PendingCardChange.h"
#include "cards/QXKVU.h"
#include "cards/WriteCard.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Passwords.h"
#include "foundation/Session.h"
#include "foundation/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Widgets::datePicker;
using Widgets::edit;
using Widgets::list;

// The card type selected at construction.
const QString kDefaultType = QStringLiteral("储值/折扣卡");

// Not auto-default, so Enter does not press a button just because it has the focus.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// For example, 3 gives "第 3"; callers append the rest of the phrase.
QString ordinal(int n)
{
    return QStringLiteral("第 ") + QString::number(n);
}

} // namespace

BatchADMember::BatchADMember(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchADMember"));
    setWindowTitle(QStringLiteral("会员批量发卡/销卡"));
    resize(620, 560);

    auto *card = new QGroupBox(QStringLiteral(" 办卡信息 "), this);
    cbb1 = list(card, "cbb1", {QStringLiteral("储值/折扣/计次卡"), kDefaultType, QStringLiteral("计次卡")});
    cbb1->setCurrentText(kDefaultType);
    cbbLevels = list(card, "cbbLevels");
    cbbDiscount = list(card, "cbbDiscount");
    cbbDiscount->setEnabled(false);
    edtPW = edit(card, "edtPW", 18);
    edtPW->setEchoMode(QLineEdit::Password);
    FunctionLibrary::attachTypedForm(edtPW);
    dtpActiveCardDate = datePicker(card, "dtpActiveCardDate", Clock::today());
    dtpValid = datePicker(card, "dtpValid", QDate(2099, 1, 1));
    edtNote = edit(card, "edtNote", 150);
    // Hidden: every card of a batch gets this fixed name, and edtsex gives its fixed sex.
    edtUserName = edit(card, "edtUserName", 12, QStringLiteral("批量会员"));
    edtUserName->hide();
    edtsex = edit(card, "edtsex", 2, QStringLiteral("男"));
    edtsex->hide();
    auto *form = new QGridLayout(card);
    form->addWidget(new QLabel(QStringLiteral("卡片类型："), card), 0, 0);
    form->addWidget(cbb1, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会员级别："), card), 0, 2);
    form->addWidget(cbbLevels, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("会员折扣："), card), 1, 0);
    form->addWidget(cbbDiscount, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("会员密码："), card), 1, 2);
    form->addWidget(edtPW, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("激活日期："), card), 2, 0);
    form->addWidget(dtpActiveCardDate, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("有效期至："), card), 2, 2);
    form->addWidget(dtpValid, 2, 3);
    form->addWidget(new QLabel(QStringLiteral("用户备注："), card), 3, 0);
    form->addWidget(edtNote, 3, 1, 1, 3);

    btnReadCard = button(this, "btnReadCard", QStringLiteral("IC卡批量发卡(F2)"));
    btn2 = button(this, "btn2", QStringLiteral("IC卡批量销卡(X)"));
    btn3 = button(this, "btn3", QStringLiteral("返  回 (&E)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReadCard);
    buttons->addWidget(btn2);
    buttons->addStretch();
    buttons->addWidget(btn3);

    auto *result = new QGroupBox(QStringLiteral(" 结果返回 "), this);
    lst1 = new QListWidget(result);
    lst1->setObjectName(QStringLiteral("lst1"));
    // Context menu of the result list, popped up at the clicked point mapped from the list's
    // viewport to the screen.
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    N2 = pm1->addAction(QStringLiteral("清空"));
    N2->setObjectName(QStringLiteral("N2"));
    N1 = pm1->addAction(QStringLiteral("复制到剪切板"));
    N1->setObjectName(QStringLiteral("N1"));
    lst1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lst1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(lst1->viewport()->mapToGlobal(at)); });
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(lst1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(card);
    layout->addLayout(buttons);
    layout->addWidget(result, 1);

    // F2 anywhere in the window runs act1Execute, which issues only when Session::IsICCard is
    // true.
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(Qt::Key_F2);
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);

    connect(btnReadCard, &QPushButton::clicked, this, &BatchADMember::btnReadCardClick);
    connect(btn2, &QPushButton::clicked, this, &BatchADMember::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbbLevels, &QComboBox::currentIndexChanged, this, &BatchADMember::cbbLevelsChange);
    connect(N1, &QAction::triggered, this, &BatchADMember::N1Click);
    connect(N2, &QAction::triggered, this, &BatchADMember::N2Click);
    connect(act1, &QAction::triggered, this, &BatchADMember::act1Execute);
}

void BatchADMember::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void BatchADMember::FormShow()
{
    AddMember::loadLevels(cbbLevels, cbbDiscount);
    dtpActiveCardDate->setDate(Clock::today());
    // Only issuing depends on Session::IsICCard; the cancel button stays enabled.
    btnReadCard->setEnabled(Session::IsICCard);
    cbbLevels->setFocus();
}

void BatchADMember::cbbLevelsChange(int index)
{
    cbbDiscount->setCurrentIndex(index);
}

void BatchADMember::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
}

// Copies the lines top to bottom, which is newest first, since report inserts at row 0.
void BatchADMember::N1Click()
{
    QStringList lines;
    for (int i = 0; i < lst1->count(); ++i)
        lines << lst1->item(i)->text();
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void BatchADMember::N2Click()
{
    lst1->clear();
}

// Newest first: each line goes in at row 0.
void BatchADMember::report(const QString &line)
{
    lst1->insertItem(0, line);
    // Redrawn before the next card is awaited.
    QApplication::processEvents();
}

// The checks are made once for the whole batch, then cards are issued until MaxCards are done or a
// card dialog is cancelled. Unlike AddMember, the name is not checked, since it is the fixed
// hidden one.
void BatchADMember::btnReadCardClick()
{
    if (cbbLevels->currentIndex() < 0) {
        Dialogs::note(this, QStringLiteral("对不起, 请先选择会员级别."));
        cbbLevels->setFocus();
        return;
    }
    if (dtpValid->date() <= Clock::today()) {
        Dialogs::note(this, QStringLiteral("对不起, 会员有效日期小于当前日期."));
        return;
    }
    if (AddMember::refuseCardPassword(this, edtPW))
        return;
    for (int n = 1; n <= MaxCards; ++n)
        if (!issueOne(n))
            return;
}

// Returns true after every card that reached the card write, whether it succeeded or not, so the
// batch goes on; only a cancelled WriteCard dialog returns false and ends it.
bool BatchADMember::issueOne(int n)
{
    QString number;
    QByteArray serial;
    QString binding;
    {
        // WriteCard's static results are copied while the dialog is in scope, before the next
        // round can change them.
        WriteCard dialog(this, QStringLiteral("批量发卡"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        number = WriteCard::ICUID;
        serial = WriteCard::Serial;
        binding = WriteCard::Change;
    }

    QXKVU::MemberCardContent content;
    content.activeDate = Clock::dateText(dtpActiveCardDate->date());
    content.validDate = Clock::dateText(dtpValid->date());
    content.password = edtPW->text();
    content.name = edtUserName->text();
    content.sex = edtsex->text();
    content.cardType = cbb1->currentText();
    content.level = cbbLevels->currentText();
    // The sectors that failed to write; an empty list means the whole card was written.
    const QList<int> failed = QXKVU::writeMemberCard(content);
    // Written to the list only; a database failure below also shows a dialog.
    if (!failed.isEmpty()) {
        QStringList sectors;
        for (int s : failed)
            sectors << QString::number(s);
        report(ordinal(n) + QStringLiteral(" 个会员发卡失败! 会员编号: ") + number + QStringLiteral(" 写卡失败 (扇区 ")
               + sectors.join(QStringLiteral(", ")) + QStringLiteral("), 会员资料未保存. ")
               + AddMember::unfinishedCardAdvice(number, AddMember::valuesWritten(failed)));
        return true;
    }
    QXKVU::beep();

    QString failure;
    try {
        const QString pass1 = edtPW->text().isEmpty() ? QString() : Passwords::encipher(edtPW->text());
        // A row of an earlier member of this number keeps its name, photo and
        // personal data.
        Db::Transaction transaction;
        MemberRow::saveIssued(number,
                              {{QStringLiteral("pass1"), pass1},
                                          {QStringLiteral("CardsType1"), cbb1->currentText()},
                                          {QStringLiteral("Levels"), cbbLevels->currentText()},
                                          {QStringLiteral("sex1"), edtsex->text()},
                                          {QStringLiteral("Discount"), cbbDiscount->currentText()},
                                          {QStringLiteral("ActivationDate1"), Clock::dateText(dtpActiveCardDate->date())},
                                          {QStringLiteral("Validity1"), Clock::dateText(dtpValid->date())},
                                          {QStringLiteral("Operator1"), Session::LoginUser},
                                          {QStringLiteral("Description1"), edtNote->text()}},
                              content);
        // Closes the binding record in the same transaction. SettledElsewhere means another
        // terminal has already put the binding back.
        PendingCardChange::recorded(binding, 1, serial);
        transaction.commit();
    } catch (const PendingCardChange::SettledElsewhere &) {
        failure = QStringLiteral(" 的发卡已在另一终端撤销, 会员资料未保存. ");
    } catch (const Db::Error &) {
        failure = QStringLiteral(" 已写卡, 但会员资料保存失败. ");
    }
    // Shown both in the list and in a dialog, so the run waits for the operator before the next
    // card.
    if (!failure.isEmpty()) {
        const QString line = ordinal(n) + QStringLiteral(" 个会员发卡失败! 会员编号: ") + number + failure
                             + AddMember::unfinishedCardAdvice(number, true);
        report(line);
        Dialogs::information(this, line);
        return true;
    }
    report(ordinal(n) + QStringLiteral(" 个会员发卡成功! 会员编号: ") + number);
    return true;
}

// m_cardKept starts false, so the first KillCard dialog takes a card at once.
void BatchADMember::btn2Click()
{
    if (!Dialogs::question(this, QStringLiteral("您正在批量销卡，该操作不可回撤, 是否继续?"),
                           QStringLiteral("操作确认")))
        return;
    m_cardKept = false;
    for (int n = 1; n <= MaxCards; ++n)
        if (!cancelOne(n))
            return;
}

// Returns false only when the KillCard dialog is cancelled. Every refusal or failure is reported
// and returns true, so the next card is awaited.
bool BatchADMember::cancelOne(int n)
{
    QString number;
    {
        KillCard dialog(this);
        // A refused card is still a member card the dialog would take at
        // once: the operator has the timer's 300 ms to take it away.
        if (m_cardKept)
            dialog.waitForFirstTick();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        number = KillCard::Kill_ICUID;
    }
    // Set as soon as a card is taken and cleared only by a finished cancellation, so after any
    // refusal the next dialog first waits for its tick.
    m_cardKept = true;
    const QString failedLine = ordinal(n) + QStringLiteral(" 个会员销卡失败! 会员编号: ") + number + QStringLiteral(", ");

    // Money or counted times on the card are not wiped without a record.
    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    // Both values must have been read; an empty optional means that read failed.
    if (!card.balance || !card.times) {
        // A card whose issue stopped has no member row: it is issued again.
        const QString again = AddMember::issueAgainNote(number);
        report(failedLine + QStringLiteral("卡片余额或余次读取失败, 不允许进行销卡!")
               + (again.isEmpty() ? QString() : QLatin1Char(' ') + again));
        return true;
    }
    // A nonzero balance or count refuses the card, which stays marked by m_cardKept.
    if (*card.balance != 0) {
        report(failedLine + QStringLiteral("卡片余额不为 0 , 不允许进行销卡!"));
        return true;
    }
    if (*card.times != 0) {
        report(failedLine + QStringLiteral("卡片余次不为 0 , 不允许进行销卡!"));
        return true;
    }
    // The same card, checked again, which grants sector 0 for the wipe.
    if (QXKVU::HexToDec(QXKVU::ReadUID()) != number) {
        report(failedLine + QStringLiteral("卡片已移开, 请重新读卡!"));
        return true;
    }
    // Kept and recorded first: a wipe the books do not get is put back at
    // once, or at the card's next read when it has left the reader.
    QXKVU::CardEdit wipe(QStringLiteral("会员批量销卡"));
    // Describes the card edit and the database statements that MemberRow::change carries out as
    // one step.
    MemberRow::Change change;
    change.member = number;
    change.what = QStringLiteral("销卡");
    // Every block in QXKVU::blankedBlocks is kept before blanking, so the edit can put the card
    // back; the lambda returns the result of the blank.
    change.writeCard = [](QXKVU::CardEdit &card) {
        for (int block : QXKVU::blankedBlocks())
            card.keep(block);
        return card.blank();
    };
    // Captures number by reference; MemberRow::change runs it within this call, while number is
    // still alive.
    change.statements = [&number] {
        Db::exec(QStringLiteral("delete from CustomerInfo where CardsName1=?"), {number});
        Db::exec(QStringLiteral("insert into MemberAddAndDelRecords(CardNO,Behavior,Operator,ADDDate,Datetimes) "
                                "values(?,?,?,?,?)"),
                 {number, QStringLiteral("销卡"), Session::LoginUser, Clock::todayText(), Clock::nowText()});
    };
    // Done, CardFailed or DatabaseFailed. Each failure is reported and returns true, so the batch
    // continues.
    const MemberRow::Result result = MemberRow::change(wipe, change);
    switch (result.outcome) {
    case MemberRow::Outcome::Done:
        break;
    case MemberRow::Outcome::CardFailed:
        // The card as it was, the note is the database's refusal to record
        // the wipe (none for a plain write failure).
        if (result.note.isEmpty()) {
            report(failedLine + QStringLiteral("写卡失败, 会员资料未删除, 请重新销卡."));
        } else {
            report(failedLine + (result.asItWas ? QStringLiteral("数据库保存失败, 卡片未改动, 会员资料未删除!")
                                                : QStringLiteral("写卡失败, 卡片未能恢复原状, 会员资料未删除!")));
            Dialogs::information(this, result.note);
        }
        return true;
    case MemberRow::Outcome::DatabaseFailed:
        // With putBack false the card stays blank while its member row remains; otherwise the card
        // is as it was, restored here or at another terminal.
        if (!result.putBack)
            report(failedLine + QStringLiteral("卡片已销卡, 但会员资料删除失败!"));
        else
            report(failedLine + (wipe.settledElsewhere() ? QStringLiteral("卡片已在另一终端恢复原状, 会员资料未删除!")
                                                         : QStringLiteral("会员资料删除失败, 卡片已恢复原状!")));
        Dialogs::information(this, result.note);
        return true;
    }
    // Only a finished cancellation frees the next dialog from waiting for its first tick.
    m_cardKept = false;
    report(ordinal(n) + QStringLiteral(" 个会员销卡成功! 会员编号: ") + number);
    return true;
}
