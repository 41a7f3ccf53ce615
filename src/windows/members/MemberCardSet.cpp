/*
 * Replaces a member's card with a new one. A read fills the old card's values into disabled boxes
 * and keeps them in m_card. btn1Click then requires a complete read, an in-use card (or the
 * setting that allows stopped cards), and member rows still under the old number. It stops the old
 * card, takes a new card through WriteCard, writes the values to it, and moves the member's rows
 * to the new number in one transaction. Any failure after the new card is taken goes through
 * undoNewCard, which tries to blank that card again and reports the old card as stopped.
 */
#include "MemberCardSet.h"

#include "cards/ReaderLibrary.h"
#include "cards/MemberRow.h"
#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/WriteCard.h"
#include "foundation/Widgets.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/Session.h"
#include "foundation/SettingsSaveWindow.h"
#include "shared/CardOperation.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Static: the old card's password from the last read. It is written to the new card and cleared
// together with the boxes.
QString MemberCardSet::MPWStr;
// Static: the member number of the new card from the last WriteCard run; blankNewCard only blanks
// a card with this number.
QString MemberCardSet::NewCardID;

namespace {

// The auto-close check box is stored under this section and key; it defaults to checked.
const QString kAutoClose = QStringLiteral("FormAutoClose");
const QString kAutoCloseKey = QStringLiteral("setcardno");
const QString kCaption = QStringLiteral("更换新卡");
const QString kInUse = QStringLiteral("使用中");
// The text shown in edtNote for any readable state other than the in-use marker; btn1Click only
// tests for kInUse.
const QString kStopped = QStringLiteral("注意！已停用。");

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The self-closing refusal in the plain dialog's caption.
void refuse(QWidget *parent, const QString &text)
{
    Dialogs::note(parent, text, Dialogs::applicationTitle());
}

} // namespace

MemberCardSet::MemberCardSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberCardSet"));
    setWindowTitle(QStringLiteral("会员换卡"));
    auto *main = new QVBoxLayout(this);

    auto *grpQuery = new QGroupBox(QStringLiteral(" 会员查询 "), this);
    auto *query = new QHBoxLayout(grpQuery);
    query->addWidget(new QLabel(QStringLiteral("原会员编号："), grpQuery));
    edt1 = new QLineEdit(grpQuery);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setReadOnly(true);
    Widgets::keepWidthFor(edt1, 10);
    query->addWidget(edt1, 1);
    auto *hint = new QLabel(QStringLiteral("* 请先放置卡片"), grpQuery);
    hint->setStyleSheet(QStringLiteral("color: red"));
    query->addWidget(hint);
    btn6 = button(grpQuery, "btn6", QStringLiteral("清空信息 &C"));
    query->addWidget(btn6);
    btnReadCard = button(grpQuery, "btnReadCard", QStringLiteral("读IC卡(F2)"));
    query->addWidget(btnReadCard);
    main->addWidget(grpQuery);

    auto *grpInfo = new QGroupBox(QStringLiteral(" 原卡片信息 "), this);
    auto *info = new QGridLayout(grpInfo);
    int index = 0;
    // Places each box in a two-column grid of label/box pairs, in call order, and returns it.
    // Reordering the calls moves the boxes.
    auto box = [&](const char *name, const QString &caption) {
        auto *edit = new QLineEdit(grpInfo);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEnabled(false);
        info->addWidget(new QLabel(caption, grpInfo), index / 2, (index % 2) * 2);
        info->addWidget(edit, index / 2, (index % 2) * 2 + 1);
        ++index;
        return edit;
    };
    edtTID = box("edtTID", QStringLiteral("会员编号："));
    edtNote = box("edtNote", QStringLiteral("卡片说明："));
    edtUserName = box("edtUserName", QStringLiteral("顾客姓名："));
    edtSex = box("edtSex", QStringLiteral("会员性别："));
    edtCardType = box("edtCardType", QStringLiteral("卡片类型："));
    edtLevels = box("edtLevels", QStringLiteral("会员级别："));
    edtActive = box("edtActive", QStringLiteral("激活日期："));
    edtValid = box("edtValid", QStringLiteral("有效期至："));
    edtPW = box("edtPW", QStringLiteral("会员密码："));
    edtMoney = box("edtMoney", QStringLiteral("卡片余额："));
    edtTimes = box("edtTimes", QStringLiteral("卡片余次："));
    edtPoints = box("edtPoints", QStringLiteral("会员积分："));
    main->addWidget(grpInfo);

    auto *buttons = new QHBoxLayout;
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    buttons->addWidget(chk1);
    buttons->addStretch(1);
    btn1 = button(this, "btn1", QStringLiteral("更换新卡 (&S)"));
    buttons->addWidget(btn1);
    btn2 = button(this, "btn2", QStringLiteral("返  回 (&E)"));
    buttons->addWidget(btn2);
    main->addLayout(buttons);

    connect(btn6, &QPushButton::clicked, this, &MemberCardSet::btn6Click);
    connect(btnReadCard, &QPushButton::clicked, this, &MemberCardSet::btnReadCardClick);
    connect(btn1, &QPushButton::clicked, this, &MemberCardSet::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::Key_F2));
    act1->setShortcutContext(Qt::WindowShortcut);
    connect(act1, &QAction::triggered, this, &MemberCardSet::act1Execute);
    addAction(act1);
}

// Only the first show reads the auto-close setting and empties the boxes.
void MemberCardSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(kAutoClose, kAutoCloseKey, true));
    btn6Click();
}

// Accept, reject and closing all pass through done(), so the auto-close choice is handed to
// saveChanged however the dialog ends.
void MemberCardSet::done(int result)
{
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, kAutoCloseKey, chk1->isChecked())});
    QDialog::done(result);
}

void MemberCardSet::act1Execute()
{
    // Without IC cards, F2 only moves focus to edt1.
    if (Session::IsICCard)
        btnReadCardClick();
    else
        edt1->setFocus();
}

// Dropping m_card and MPWStr with the boxes makes readComplete refuse until a new read succeeds.
void MemberCardSet::emptyBoxes()
{
    for (QLineEdit *box : {edt1, edtTID, edtNote, edtUserName, edtSex, edtCardType, edtLevels, edtActive, edtValid,
                           edtPW, edtMoney, edtTimes, edtPoints})
        box->clear();
    m_card.reset();
    MPWStr.clear();
}

void MemberCardSet::btn6Click()
{
    emptyBoxes();
    edt1->setFocus();
}

void MemberCardSet::btnReadCardClick()
{
    // Nothing of a card read before stays on screen, so nothing of it can
    // reach the new card.
    emptyBoxes();
    QByteArray serial;
    if (rf_card(QXKVU::icdev, 0, serial) != 0) {
        Dialogs::plain(this, QStringLiteral("未检测到卡片！"));
        return;
    }
    if (!PendingCardChangeWindow::settleCard(this))
        return;
    // The number is taken before authentication but shown only after the issuer check, so a
    // refused card leaves every box empty.
    const QString number = QXKVU::memberNumber(serial);
    if (!QXKVU::authenticate(0)) {
        Dialogs::plain(this, QStringLiteral("该卡片未经发行！"));
        return;
    }
    QByteArray issuer;
    // A failed read of the issuer block returns silently, with the boxes already emptied.
    if (rf_read(QXKVU::icdev, QXKVU::MemberCard::IssuerId, issuer) != 0)
        return;
    const QString issuerHex = hex_asc(issuer, 16);
    if (issuerHex != Session::SDID) {
        Dialogs::plain(this, issuerHex == QString(32, QLatin1Char('0')) ? QStringLiteral("卡片未经发卡！")
                                                                        : QStringLiteral("卡片异常！"));
        return;
    }
    edtTID->setText(number);
    // An unreadable state block leaves edtNote empty, which readComplete later treats as an
    // incomplete read.
    if (const auto state = QXKVU::readText(QXKVU::MemberCard::InUse))
        edtNote->setText(*state == QXKVU::InUseText ? kInUse : kStopped);

    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    auto show = [](QLineEdit *box, const std::optional<QString> &text) {
        if (text)
            box->setText(*text);
    };
    show(edtActive, card.activeDate);
    show(edtValid, card.validDate);
    // MPWStr keeps the real password for the new card; the box only shows whether it is empty.
    if (card.password) {
        MPWStr = *card.password;
        edtPW->setText(MPWStr.isEmpty() ? QStringLiteral("无") : QStringLiteral("有"));
    }
    show(edtUserName, card.name);
    show(edtSex, card.sex);
    show(edtCardType, card.cardType);
    show(edtLevels, card.level);
    if (card.points)
        edtPoints->setText(QString::number(*card.points));
    if (card.times)
        edtTimes->setText(QString::number(*card.times));
    if (card.balance)
        edtMoney->setText(QXKVU::centsText(*card.balance));
    // Every optional is stored as it was read; readComplete checks each one before any value
    // reaches the new card.
    m_card = card;
    QXKVU::beep();
}

// All eleven card fields must have been read and the state must be known. A single missing one
// refuses the replacement with a note and moves focus to edt1.
bool MemberCardSet::readComplete()
{
    const bool complete = m_card && !edtNote->text().isEmpty() && m_card->activeDate && m_card->validDate
                          && m_card->password && m_card->name && m_card->sex && m_card->cardType && m_card->level
                          && m_card->points && m_card->times && m_card->balance;
    if (!complete) {
        refuse(this, QStringLiteral("对不起, 原卡信息未能完整读取, 不能进行换卡, 请重新读卡!"));
        edt1->setFocus();
    }
    return complete;
}

// The message gives the reason, the old number, and what to do next. That last part depends on the
// UserConfiguration/StopCard setting (default false): with it set, re-reading the old card is
// enough; without it, the setting has to be turned on first.
void MemberCardSet::reportStopped(const QString &oldNumber, const QString &why)
{
    const bool stoppedCardsReplaced = FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("UserConfiguration"),
                                                                                QStringLiteral("StopCard"), false);
    Dialogs::warning(this,
                     why + QStringLiteral("\n原卡 ''") + oldNumber
                         + QStringLiteral("'' 已停用, 会员资料仍在原会员编号下, 换卡未完成。\n")
                         + (stoppedCardsReplaced ? QStringLiteral("请读取原卡重新换卡。")
                                                 : QStringLiteral("请在系统设置中勾选 \"允许停用卡片换卡\", "
                                                                  "再读取原卡重新换卡。")),
                     kCaption);
}

void MemberCardSet::reportStopFailed(const QString &oldNumber)
{
    // The write may have reached the card although the reader reported a
    // failure: the marker read back now decides, from the old card only.
    QByteArray serial;
    const std::optional<QString> state = rf_card(QXKVU::icdev, 0, serial) == 0
                                                 && QXKVU::memberNumber(serial) == oldNumber
                                             ? QXKVU::readText(QXKVU::MemberCard::InUse)
                                             : std::nullopt;
    // There are three outcomes. A stopped marker is reported like a stopped card. An in-use marker
    // means the member keeps the old card. Anything else (no card, another card, or an unreadable
    // block) leaves the state unknown.
    if (state == QXKVU::StoppedText) {
        reportStopped(oldNumber, QStringLiteral("读卡器未确认原卡停用, 但原卡已停用, 新卡未写入。"));
        return;
    }
    const QString failed = QStringLiteral("对不起, 原卡 ''") + oldNumber + QStringLiteral("'' 停用失败, 换卡未进行!\n");
    if (state == QXKVU::InUseText) {
        Dialogs::warning(this, failed + QStringLiteral("原卡仍在使用中, 会员资料仍在原会员编号下, 会员继续使用原卡。"),
                         kCaption);
        return;
    }
    Dialogs::warning(this,
                     failed
                         + QStringLiteral("原卡已离开读卡器, 无法确认是否已停用; 会员资料仍在原会员编号下, 新卡未写入。\n"
                                          "请重新读取原卡查看卡片状态: 仍在使用中则会员继续使用原卡。"),
                     kCaption);
}

bool MemberCardSet::blankNewCard()
{
    QByteArray serial;
    // The card is blanked only when the card on the reader has NewCardID's number and
    // authenticates. Any other card is left untouched, and false is returned.
    if (rf_card(QXKVU::icdev, 0, serial) != 0 || QXKVU::memberNumber(serial) != NewCardID || !QXKVU::authenticate(0)
        || !QXKVU::blankCard())
        return false;
    // Blank as before its binding: nothing of it is left to settle.
    try {
        // A database error while ending the binding does not change the result: the card itself is
        // blank.
        PendingCardChange::endCard(serial);
    } catch (const Db::Error &) {
        // Found at the card's next read, which only ends it.
    }
    return true;
}

// Blanking is retried for as long as the user agrees. The final report says whether the new card
// is blank or still usable, and the old card is always reported as stopped.
void MemberCardSet::undoNewCard(const QString &oldNumber, const QString &why)
{
    const QString newCard = QStringLiteral("新卡 ''") + NewCardID + QStringLiteral("'' ");
    bool blank = blankNewCard();
    while (!blank
           && Dialogs::question(this,
                                newCard
                                    + QStringLiteral("未能恢复为空白卡, 仍是本系统可用的卡片!\n"
                                                     "请将新卡放在读卡器上, 是否重试?"),
                                kCaption))
        blank = blankNewCard();
    QXKVU::beep();
    reportStopped(oldNumber, why + QLatin1Char('\n') + newCard
                                 + (blank ? QStringLiteral("已恢复为空白卡, 不能使用。")
                                          : QStringLiteral("未能恢复为空白卡, 暂时仍可使用! 请勿将其交给会员; "
                                                           "此卡下次在本系统读卡时将自动恢复为空白卡。")));
}

// Returns false if the user declines, no card is presented, a different card is presented (only a
// beep), or StopCard fails (reported through reportStopFailed). Only a true return lets btn1Click
// take a new card.
bool MemberCardSet::stopOldCard(const QString &oldNumber)
{
    if (!Dialogs::question(this,
                           QStringLiteral("准备进行换卡, 请准备好新卡。本操作流程不能中断, 请按提示操作！\n"
                                          "现在请放入原卡：")
                               + oldNumber + QStringLiteral(" 进行停用..."),
                           kCaption))
        return false;
    QString presented;
    if (!CardOperation::waitForCard(this, CardOperation::Wait::Write, presented))
        return false;
    if (presented != oldNumber) {
        QXKVU::beep();
        return false;
    }
    if (!QXKVU::StopCard()) {
        reportStopFailed(oldNumber);
        return false;
    }
    QXKVU::beep();
    Dialogs::information(this, QStringLiteral("停用成功, 请现在放入新卡以完成操作流程！"), kCaption);
    return true;
}

// The member's rows move to the new card's number, which records what the
// new card holds, in one transaction with the end of the new card's binding:
// the empty text when done, else why not.
QString MemberCardSet::moveMember(const QString &oldNumber, const QXKVU::MemberCardContent &content,
                                  const QString &binding, const QByteArray &newSerial)
{
    try {
        // The updates, the change record and the end of the binding commit together; an exception
        // skips commit().
        Db::Transaction transaction;
        // Every update sets the new number where the old one stands, so the parameters are bound
        // in that order.
        const QVariantList numbers{NewCardID, oldNumber};
        Db::exec(QStringLiteral("update CustomerInfo set CardsName1=? where CardsName1=?"), numbers);
        // The row holds what the new card holds, whatever it said before.
        MemberRow::recordWritten(NewCardID, content);
        Db::exec(QStringLiteral("update ConsumerRecord set MemberCode=? where MemberCode=?"), numbers);
        Db::exec(QStringLiteral("update ConsumerTimeRecord set CardName1=? where CardName1=?"), numbers);
        Db::exec(QStringLiteral("update Deposit set MemberNO=? where MemberNO=?"), numbers);
        Db::exec(QStringLiteral("update Prepaid set MemberNo1=? where MemberNo1=?"), numbers);
        // A blacklisted member stays blacklisted on the new card.
        Db::exec(QStringLiteral("update MBlackList set CardNo=? where CardNo=?"), numbers);
        Db::exec(QStringLiteral("insert into ChangingCardRecord(OriginalCard,NewCard,Operator,QueryDate,SETDate) "
                                "values(?,?,?,?,?)"),
                 {oldNumber, NewCardID, Session::LoginUser, Clock::todayText(), Clock::nowText()});
        // This throws SettledElsewhere when the new card's binding was already ended on another
        // terminal; that reason goes back to btn1Click, which blanks the new card.
        PendingCardChange::recorded(binding, 1, newSerial);
        transaction.commit();
    } catch (const PendingCardChange::SettledElsewhere &) {
        return QStringLiteral("对不起, 新卡的发卡已在另一终端撤销, 换卡未完成!");
    } catch (const Db::Error &) {
        return QStringLiteral("对不起, 数据库未能更新, 换卡未完成!");
    }
    return QString();
}

void MemberCardSet::btn1Click()
{
    // An empty edtTID means no card passed the issuer check since the last clear.
    if (edtTID->text().isEmpty()) {
        refuse(this, QStringLiteral("对不起, 未查询到原会员信息, 请核查后再操作!"));
        edt1->setFocus();
        return;
    }
    if (!readComplete())
        return;
    // edtNote equals kInUse only for a card read as in use. A stopped card goes on only when
    // StopCard is set, and it skips the stop step later.
    const bool inUse = edtNote->text() == kInUse;
    if (!inUse
        && !FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("UserConfiguration"), QStringLiteral("StopCard"),
                                                      false)) {
        refuse(this, QStringLiteral("对不起, 该卡片已停用, 不能进行换卡！"));
        edt1->setFocus();
        return;
    }
    const QString oldNumber = edtTID->text();
    // The member must still be on file under the old card's number. After a
    // finished replacement the old card is stopped but keeps its values,
    // while the member's rows have moved to the new number: replacing it
    // again would make one more usable card with the member's money. A
    // replacement cut short before the database step still has the row, so
    // it can be finished from the stopped card.
    try {
        if (!Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {oldNumber})) {
            refuse(this, QStringLiteral("对不起, 会员编号 ''") + oldNumber
                             + QStringLiteral("'' 下没有会员资料, 该卡片可能已换过新卡, 不能进行换卡!"));
            edt1->setFocus();
            return;
        }
    } catch (const Db::Error &) {
        refuse(this, QStringLiteral("对不起, 数据库读取失败, 不能换卡!"));
        edt1->setFocus();
        return;
    }
    // Declining here returns before any card is touched.
    if (!Dialogs::question(this, QStringLiteral("您正在为会员: ''") + oldNumber + QStringLiteral("'' 更换新卡, 确定更换吗?"),
                           kCaption))
        return;

    // The old card is stopped first, so that it cannot be used any more
    // once its values are on the new one.
    if (inUse && !stopOldCard(oldNumber))
        return;

    QByteArray newSerial;
    QString binding;
    {
        // The dialog is scoped, and its results are taken from WriteCard's static members. If the
        // old card was stopped, cancelling reports it as stopped; for a card that was already
        // stopped, cancelling returns silently.
        WriteCard dialog(this, QStringLiteral("会员换卡"));
        if (dialog.exec() != QDialog::Accepted) {
            if (inUse)
                reportStopped(oldNumber, QStringLiteral("新卡未放入。"));
            return;
        }
        NewCardID = WriteCard::ICUID;
        newSerial = WriteCard::Serial;
        binding = WriteCard::Change;
    }

    // From here on the new card is this installation's: whatever stops the
    // replacement makes it blank again, so that only one card of the member
    // can ever be used.
    // A number that already belongs to a member cannot take this member's
    // rows.
    try {
        if (NewCardID == oldNumber
            || Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {NewCardID})) {
            undoNewCard(oldNumber, QStringLiteral("对不起, 新卡的会员编号 ''") + NewCardID
                                       + QStringLiteral("'' 已有会员资料, 不能用于换卡! 请换一张新卡。"));
            return;
        }
    } catch (const Db::Error &) {
        undoNewCard(oldNumber, QStringLiteral("对不起, 数据库读取失败, 不能换卡!"));
        return;
    }

    // Each dereference relies on readComplete having checked that field; the password comes from
    // MPWStr.
    QXKVU::MemberCardContent content;
    content.activeDate = *m_card->activeDate;
    content.validDate = *m_card->validDate;
    content.password = MPWStr;
    content.name = *m_card->name;
    content.sex = *m_card->sex;
    content.cardType = *m_card->cardType;
    content.level = *m_card->level;
    content.points = *m_card->points;
    content.times = *m_card->times;
    content.balance = *m_card->balance;
    // writeMemberCard returns the sectors that failed, and an empty list means every write
    // succeeded. Failures in sectors 3 and 5 appear as "3, 5" in the message.
    const QList<int> failed = QXKVU::writeMemberCard(content);
    QXKVU::beep();
    // The old and new numbers with the balance, times and points are appended to every failure
    // report after the write.
    const QString values = QStringLiteral("\n原会员编号: ") + oldNumber + QStringLiteral("\n新会员编号: ") + NewCardID
                           + QStringLiteral("\n卡片余额: ") + QXKVU::centsText(content.balance)
                           + QStringLiteral(" 元\n卡片余次: ") + QString::number(content.times)
                           + QStringLiteral("\n会员积分: ") + QString::number(content.points);
    if (!failed.isEmpty()) {
        QStringList sectors;
        for (int sector : failed)
            sectors << QString::number(sector);
        undoNewCard(oldNumber, QStringLiteral("对不起, 新卡写入失败 (扇区 ") + sectors.join(QStringLiteral(", "))
                                   + QStringLiteral("), 数据库未变更!") + values);
        return;
    }

    // The database moves only after the new card is fully written. A failed move blanks the new
    // card and empties the boxes, so the stale read cannot be used again.
    const QString failure = moveMember(oldNumber, content, binding, newSerial);
    if (!failure.isEmpty()) {
        undoNewCard(oldNumber, failure + values);
        btn6Click();
        return;
    }
    // On success, the dialog closes when auto-close is checked; otherwise it clears for the next
    // card.
    Dialogs::note(this, QStringLiteral("恭喜您! 会员换卡成功!"));
    if (chk1->isChecked())
        accept();
    else
        btn6Click();
}
