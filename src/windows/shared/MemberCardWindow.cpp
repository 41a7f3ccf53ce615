/*
 * Builds the shared dialog for member card operations: a query row, a grid of read-only member
 * boxes chosen by the Setup, an input group the derived window fills, and a bottom button row. A
 * timer fires one card read shortly after construction, and F2 reads again. Each accepted read
 * empties the member boxes and fills those whose data the card returned, recording them in
 * m_filled. It can then load the member row and puts the focus in the window's input box. run()
 * hands an Operation to CardOperation and chooses from the outcome whether to close, clear or keep
 * the screen.
 */
#include "MemberCardWindow.h"

#include "cards/MemberRow.h"
#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/ReadCard.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/SettingsSaveWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Section of the auto-close flag: showEvent reads it and done writes it, each under the window's
// own Setup::autoCloseKey.
const QString kAutoClose = QStringLiteral("FormAutoClose");

} // namespace

MemberCardWindow::MemberCardWindow(QWidget *parent, const Setup &setup) : QDialog(parent), m_setup(setup)
{
    setWindowTitle(setup.title);
    auto *main = new QVBoxLayout(this);

    grpQuery = new QGroupBox(QStringLiteral(" 会员查询 "), this);
    grpQuery->setObjectName(QStringLiteral("grpQuery"));
    auto *query = new QHBoxLayout(grpQuery);
    query->addWidget(new QLabel(QStringLiteral("会员编号："), grpQuery));
    edtMember = new QLineEdit(grpQuery);
    edtMember->setObjectName(setup.memberBoxName);
    // Read-only unless Setup::memberBoxEditable; without a reader, act1Execute still moves the
    // focus here.
    edtMember->setReadOnly(!setup.memberBoxEditable);
    // No blanks, capital letters: the box takes member numbers only.
    FunctionLibrary::attachTypedForm(edtMember, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    query->addWidget(edtMember, 1);
    btnReadCard = new QPushButton(QStringLiteral("读IC卡(F2)"), grpQuery);
    btnReadCard->setObjectName(QStringLiteral("btnReadCard"));
    // Kept from becoming the dialog's default button, so that Enter in the boxes does not start a
    // card read.
    btnReadCard->setAutoDefault(false);
    connect(btnReadCard, &QPushButton::clicked, this, &MemberCardWindow::btnReadCardClick);
    query->addWidget(btnReadCard);
    btn6 = new QPushButton(QStringLiteral("清空信息 &C"), grpQuery);
    btn6->setObjectName(QStringLiteral("btn6"));
    btn6->setAutoDefault(false);
    connect(btn6, &QPushButton::clicked, this, &MemberCardWindow::btn6Click);
    query->addWidget(btn6);
    main->addWidget(grpQuery);

    grpInfo = new QGroupBox(QStringLiteral(" 会员基本信息 "), this);
    grpInfo->setObjectName(QStringLiteral("grpInfo"));
    auto *info = new QGridLayout(grpInfo);
    // Box(0) skips the Setup test in addBox, so edtTID always exists and hasMember() can read it
    // without a null check.
    edtTID = addBox(info, Box(0), QStringLiteral("edtTID"), QStringLiteral("会员编号："), 18);
    edtUserName = addBox(info, UserName, QStringLiteral("edtUserName"), QStringLiteral("顾客姓名："));
    edtSex = addBox(info, Sex, QStringLiteral("edtSex"), QStringLiteral("会员性别："));
    edtLevels = addBox(info, Levels, QStringLiteral("edtLevels"), QStringLiteral("会员级别："));
    edtCardType = addBox(info, CardType, QStringLiteral("edtCardType"), QStringLiteral("卡片类型："));
    edtActive = addBox(info, Active, QStringLiteral("edtActive"), QStringLiteral("激活日期："));
    edtValid = addBox(info, Valid, QStringLiteral("edtValid"), QStringLiteral("有效期至："));
    edtPoints = addBox(info, Points, QStringLiteral("edtPoints"), QStringLiteral("会员积分："));
    edtTimes = addBox(info, Times, QStringLiteral("edtTimes"), QStringLiteral("卡片余次："));
    edtMoney = addBox(info, Money, QStringLiteral("edtMoney"), QStringLiteral("卡片余额："));
    edtNote = addBox(info, Note, QStringLiteral("edtNote"), QStringLiteral("用户备注："), 150);
    main->addWidget(grpInfo);

    grpInput = new QGroupBox(this);
    grpInput->setObjectName(QStringLiteral("grpInput"));
    inputLayout = new QGridLayout(grpInput);
    main->addWidget(grpInput);

    // addOperationButton inserts the window's buttons before btn2, so they sit between the stretch
    // and the return button in the order they were added.
    m_buttons = new QHBoxLayout;
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    m_buttons->addWidget(chk1);
    m_buttons->addStretch(1);
    btn2 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    // Even this plain reject goes through done(), which stores the auto-close flag.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    m_buttons->addWidget(btn2);
    main->addLayout(m_buttons);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    // tmr1Timer stops the timer at its first timeout, so it fires only once; without that stop the
    // card would be read every 500 ms.
    tmr1->setInterval(500);
    connect(tmr1, &QTimer::timeout, this, &MemberCardWindow::tmr1Timer);
    tmr1->start();

    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::Key_F2));
    // Window-wide, so F2 works whichever child of the dialog has the focus.
    act1->setShortcutContext(Qt::WindowShortcut);
    connect(act1, &QAction::triggered, this, &MemberCardWindow::act1Execute);
    addAction(act1);
}

QLineEdit *MemberCardWindow::addBox(QGridLayout *grid, Box box, const QString &name, const QString &caption,
                                    int maxLength)
{
    // A box the Setup leaves out gets no widget and its pointer stays null; show, showValue,
    // requireValues, number, allowsCardType and qry1AfterOpen all test for that.
    if (box != Box(0) && !(m_setup.boxes & box))
        return nullptr;
    // Boxes placed so far set the position, two to a row: edtTID (0) at row 0, columns 0-1;
    // edtUserName (1) at row 0, columns 2-3; edtSex (2) at row 1, columns 0-1.
    const int index = static_cast<int>(m_captions.size());
    auto *label = new QLabel(caption, grpInfo);
    auto *edit = new QLineEdit(grpInfo);
    edit->setObjectName(name);
    // Display only: the boxes show what the card read, and emptyMemberBoxes clears them through
    // m_captions.
    edit->setEnabled(false);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    label->setBuddy(edit);
    // Note always starts a fresh row spanning three columns: after ten boxes (index 10) it takes
    // row 11/2 = 5; after nine (index 9, row 4 half full) it takes 10/2 = 5 too.
    if (box == Note) {
        const int row = (index + 1) / 2;
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
    } else {
        grid->addWidget(label, index / 2, (index % 2) * 2);
        grid->addWidget(edit, index / 2, (index % 2) * 2 + 1);
    }
    // m_captions doubles as the list of created member boxes that emptyMemberBoxes walks.
    m_captions.insert(edit, label);
    return edit;
}

QPushButton *MemberCardWindow::addOperationButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->indexOf(btn2), button);
    return button;
}

void MemberCardWindow::setCaption(QLineEdit *box, const QString &caption)
{
    // A box without a caption (a null pointer for a box the Setup left out, among them) finds no
    // label, and nothing changes.
    if (QLabel *label = m_captions.value(box))
        label->setText(caption);
}

void MemberCardWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs at every show: lists, flag and first clear happen only at the first.
    if (m_shown)
        return;
    m_shown = true;
    // Lists are loaded before btn6Click, so the first resetInputs already finds them filled; the
    // flag defaults to ticked when the key is absent.
    loadLists();
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(kAutoClose, m_setup.autoCloseKey, true));
    btn6Click();
}

void MemberCardWindow::done(int result)
{
    // The flag is stored however the window closes: return button, Esc, the
    // title bar or the close after an operation.
    SettingsSaveWindow::saveChanged(this,
                                    {SettingsSave::boolEntry(kAutoClose, m_setup.autoCloseKey, chk1->isChecked())});
    QDialog::done(result);
}

void MemberCardWindow::tmr1Timer()
{
    // Stopped before the read, so that a modal ReadCard dialog cannot let another timeout through.
    tmr1->stop();
    if (Session::IsICCard)
        btnReadCardClick();
}

void MemberCardWindow::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
    else
        edtMember->setFocus();
}

void MemberCardWindow::emptyMemberBoxes()
{
    // Clears every box addBox created, edtTID included, so hasMember() turns false; the member row
    // and the filled set are dropped with them.
    for (QLineEdit *box : m_captions.keys())
        box->clear();
    m_memberRow.reset();
    m_filled = {};
}

void MemberCardWindow::btnReadCardClick()
{
    if (!Session::IsICCard)
        return;
    {
        // A rejected read returns here and leaves the member shown before untouched; the dialog is
        // destroyed before the boxes are filled.
        ReadCard dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // A box the card does not fill stays empty: nothing of the member shown
    // before can pass for this card's.
    emptyMemberBoxes();
    // The card's UID goes in first, so hasMember() is true after any accepted read, even when no
    // data block came back.
    edtTID->setText(ReadCard::ICUID);
    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    // A value fills a box only when both exist; m_filled then records the box, which
    // allowsCardType tests for CardType.
    auto show = [this](Box which, QLineEdit *box, const std::optional<QString> &text) {
        if (box && text) {
            box->setText(*text);
            m_filled |= which;
        }
    };
    auto showValue = [this](Box which, QLineEdit *box, const std::optional<qint32> &value, bool cents = false) {
        if (box && value) {
            // Money is shown through centsText, Points and Times as plain integers.
            box->setText(cents ? QXKVU::centsText(*value) : QString::number(*value));
            m_filled |= which;
        }
    };
    show(Active, edtActive, card.activeDate);
    show(Valid, edtValid, card.validDate);
    show(UserName, edtUserName, card.name);
    show(Sex, edtSex, card.sex);
    show(CardType, edtCardType, card.cardType);
    show(Levels, edtLevels, card.level);
    showValue(Points, edtPoints, card.points);
    showValue(Times, edtTimes, card.times);
    showValue(Money, edtMoney, card.balance, true);
    // The window's hook sees the common boxes already filled, before the member row is read and
    // before the focus moves.
    cardRead(card);
    QXKVU::beep();
    if (m_setup.readsMemberRow)
        qry1AfterOpen();
    PendingCardChangeWindow::tellDifference(this, edtTID->text(), card);
    // Without an input box of the window's, the focus stays where it was.
    if (QWidget *box = inputBox())
        focusInput(box);
}

void MemberCardWindow::qry1AfterOpen()
{
    try {
        // A Db::Error leaves no member row, so memberRow() is empty and the Note box keeps the
        // empty text emptyMemberBoxes left; other exceptions pass on.
        m_memberRow = MemberRow::read(edtTID->text());
    } catch (const Db::Error &) {
        m_memberRow.reset();
    }
    if (m_memberRow && edtNote)
        edtNote->setText(m_memberRow->value(QStringLiteral("Description1")).toString());
}

void MemberCardWindow::btn6Click()
{
    // The member boxes go first, then the window's own part (resetInputs), then the focus goes
    // back to the member-number box with its text selected.
    emptyMemberBoxes();
    edtMember->clear();
    resetInputs();
    edtMember->setFocus();
    edtMember->selectAll();
}

bool MemberCardWindow::hasMember() const
{
    return !edtTID->text().isEmpty();
}

void MemberCardWindow::refuse(const QString &text, QWidget *focus)
{
    Dialogs::note(this, text);
    if (focus)
        focusInput(focus);
}

void MemberCardWindow::focusInput(QWidget *box)
{
    box->setFocus();
    // Also when the box had the focus already: a focus that does not move
    // selects nothing by itself.
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
}

bool MemberCardWindow::requireValues(Boxes boxes)
{
    // A value box the Setup left out counts as unfilled, so asking for it refuses:
    // requireValues(Money) with no edtMoney or an empty one gives the note and false.
    const std::pair<Box, QLineEdit *> values[] = {{Points, edtPoints}, {Times, edtTimes}, {Money, edtMoney}};
    for (const auto &[box, edit] : values) {
        if ((boxes & box) && (!edit || edit->text().isEmpty())) {
            refuse(QStringLiteral("对不起, 未能读取卡片的积分、余次或余额, 请重新读卡后再操作!"));
            return false;
        }
    }
    return true;
}

bool MemberCardWindow::allowsCardType(const QString &barred, const QString &refusal)
{
    // Without a member the card-type box is empty, and the second test is skipped, so only a
    // barred text equal to that empty text refuses here.
    if (edtCardType && edtCardType->text() == barred) {
        refuse(refusal);
        btn6Click();
        return false;
    }
    if (hasMember() && !(m_filled & CardType)) {
        refuse(QStringLiteral("对不起, 未能读取卡片类型, 请重新读卡后再操作!"));
        return false;
    }
    return true;
}

double MemberCardWindow::number(const QLineEdit *box)
{
    // A box the Setup left out counts as 0, like an empty one.
    return box ? Decimal::value(box->text()) : 0;
}

bool MemberCardWindow::changeValues(QXKVU::CardEdit &card, const QList<ValueChange> &changes)
{
    // Stops at the first add that fails, so the later changes are not applied to the edit.
    for (const ValueChange &change : changes)
        if (!card.add(change.block, change.amount))
            return false;
    return true;
}

MemberCardWindow::Outcome MemberCardWindow::run(const Operation &operation)
{
    // The steps combine the Operation with the Setup's title and wait; the member number is taken
    // from edtTID at this moment and overrides any the Operation carried.
    CardOperation::Steps steps;
    steps.question = operation.question;
    steps.questionCaption = operation.questionCaption;
    steps.wait = m_setup.wait;
    steps.title = m_setup.title;
    steps.mismatch = {OperatorNote::Kind::Warning, operation.mismatch, QString()};
    steps.change = operation.change;
    steps.change.member = edtTID->text();
    steps.change.what = QStringLiteral("操作");
    steps.change.writeFailed = QStringLiteral("对不起, 写卡失败, 本次操作未记录, 请重新读卡后再操作!");
    // steps.done is set only when outputs exist; it ignores the edit it gets and calls them.
    if (operation.outputs)
        steps.done = [&operation](const QXKVU::CardEdit &) { operation.outputs(); };
    const CardOperation::Result result = CardOperation::run(this, steps);
    // Only Done always finishes; Mismatch finishes when the Operation asks for it, CardFailed
    // clears unless the card was left as it was, and the remaining outcomes keep the screen. The
    // outcome is returned for the window's own use.
    switch (result.outcome) {
    case Outcome::Mismatch:
        if (operation.finishOnMismatch)
            finish();
        break;
    case Outcome::CardFailed:
        // After a failed card step what is on screen may no longer be what
        // the card holds, unless the database refused the change before the
        // card was touched: then member and input stay for another try, as
        // after a refused save.
        if (!result.asItWas)
            btn6Click();
        break;
    case Outcome::DatabaseFailed:
        // The card comes back to what the window shows (now, or at the next
        // read, which the write-wait dialog of the next try makes first):
        // member and input stay, so that the operator confirms again once
        // the database is free.
        break;
    case Outcome::Done:
        finish();
        break;
    case Outcome::Declined:
    case Outcome::Cancelled:
        break;
    }
    return result.outcome;
}

void MemberCardWindow::finish()
{
    // accept() also passes through done(), so the flag is stored on this close too.
    if (chk1->isChecked())
        accept();
    else
        btn6Click();
}
