/*
 * Shows what a member card holds, read straight from the reader into disabled boxes. A read is
 * started by the button, or by F2 when the session uses IC cards. It finds the card, settles any
 * pending card change, authenticates and compares the card's issuer id with the session's. Only
 * then does it fill the state and data boxes, each one only when its own block could be read.
 * Clearing empties every line edit of the dialog.
 */
#include "MemberATQuery.h"

#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "foundation/Widgets.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box is disabled, so it shows a value but cannot be edited or focused.
QLineEdit *shownBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(false);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

MemberATQuery::MemberATQuery(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberATQuery"));
    setWindowTitle(QStringLiteral("获取会员卡片信息"));

    auto *query = new QGroupBox(QStringLiteral(" 会员查询 "), this);
    edt2 = new QLineEdit(query);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setReadOnly(true);
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    Widgets::keepWidthFor(edt2, 10);
    auto *note = new QLabel(QStringLiteral("* 请先放置卡片"), query);
    note->setStyleSheet(QStringLiteral("color: red"));
    btnReadCard = button(query, "btnReadCard", QStringLiteral("读IC卡(F2)"));
    // The read button is the dialog's default, so Enter reads a card.
    btnReadCard->setDefault(true);
    btn2 = button(query, "btn2", QStringLiteral("清空信息(&C)"));
    btn1 = button(query, "btn1", QStringLiteral("返  回(&E)"));
    auto *queryRow = new QHBoxLayout(query);
    queryRow->addWidget(new QLabel(QStringLiteral("会员编号："), query));
    queryRow->addWidget(edt2);
    queryRow->addWidget(note);
    queryRow->addWidget(btnReadCard);
    queryRow->addWidget(btn2);
    queryRow->addWidget(btn1);

    auto *info = new QGroupBox(QStringLiteral("获取信息 "), this);
    auto *form = new QGridLayout(info);
    // Each entry ties a member pointer to its object name and its caption; the loop below creates
    // the box and stores it through the pointer.
    const std::pair<QLineEdit **, std::pair<const char *, const char *>> boxes[] = {
        {&edtTID, {"edtTID", "会员编号："}},        {&edtEnabled, {"edtEnabled", "是否启用："}},
        {&edtActive, {"edtActive", "激活日期："}},  {&edtValid, {"edtValid", "有效期至："}},
        {&edtPW, {"edtPW", "会员密码："}},          {&edtUserName, {"edtUserName", "顾客姓名："}},
        {&edtSex, {"edtSex", "会员性别："}},        {&edtCardType, {"edtCardType", "卡片类型："}},
        {&edtLevels, {"edtLevels", "会员级别："}},  {&edtPoints, {"edtPoints", "会员积分："}},
        {&edtTimes, {"edtTimes", "卡片余次："}},    {&edtMoney, {"edtMoney", "卡片余额："}},
    };
    // Boxes are placed two per row as label/box pairs. Entry 5 (edtUserName) lands in row 2, with
    // its label in column 2 and its box in column 3.
    int at = 0;
    for (const auto &[box, names] : boxes) {
        *box = shownBox(info, names.first);
        form->addWidget(new QLabel(QString::fromUtf8(names.second), info), at / 2, (at % 2) * 2);
        form->addWidget(*box, at / 2, (at % 2) * 2 + 1);
        ++at;
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(query);
    layout->addWidget(info);

    // Because the action is added to the dialog with window context, F2 triggers it wherever the
    // focus is in this window.
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(Qt::Key_F2);
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);

    connect(btnReadCard, &QPushButton::clicked, this, &MemberATQuery::btnReadCardClick);
    connect(btn2, &QPushButton::clicked, this, &MemberATQuery::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(act1, &QAction::triggered, this, &MemberATQuery::act1Execute);
}

// Unlike a one-time first show, FormShow runs at every show, so focus returns to edt2 each time.
void MemberATQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void MemberATQuery::FormShow()
{
    edt2->setFocus();
}

// Without IC cards, F2 only moves focus to the number box.
void MemberATQuery::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
    else
        edt2->setFocus();
}

void MemberATQuery::btn2Click()
{
    // findChildren returns every line edit in the dialog, so edt2 is cleared as well as the data
    // boxes.
    for (QLineEdit *box : findChildren<QLineEdit *>())
        box->clear();
}

// Boxes are not cleared before a read, so an early return leaves the previous card's values on
// screen. The number box is filled before authentication, so it shows the serial's number even
// when the key is refused. A failed read of the issuer block returns without a message.
void MemberATQuery::btnReadCardClick()
{
    using namespace QXKVU;
    QByteArray serial;
    if (rf_card(icdev, 0, serial) != 0) {
        Dialogs::plain(this, QStringLiteral("未检测到卡片！"));
        return;
    }
    if (!PendingCardChangeWindow::settleCard(this))
        return;
    edtTID->setText(memberNumber(serial));

    if (!authenticate(0)) {
        keyRefused(serial);
        Dialogs::plain(this, KeyMismatchText);
        return;
    }
    QByteArray issuer;
    if (rf_read(icdev, MemberCard::IssuerId, issuer) != 0)
        return;
    // The issuer block is compared as hex text with Session::SDID; any mismatch ends the read
    // before a data box changes.
    const QString issuerHex = hex_asc(issuer, 16);
    if (issuerHex != Session::SDID) {
        Dialogs::plain(this, issuerHex == QString(32, QLatin1Char('0')) ? QStringLiteral("卡片未经发卡！")
                                                                        : QStringLiteral("卡片异常！"));
        return;
    }
    // The box shows the enabled text only for the exact in-use marker; any other readable text
    // counts as stopped. An unreadable block leaves the box as it was.
    if (const auto inUse = readText(MemberCard::InUse))
        edtEnabled->setText(*inUse == InUseText ? QStringLiteral("启用") : QStringLiteral("已停用"));

    // Each box changes only when its own block was read.
    const MemberCardData card = readMemberCard();
    const auto show = [](QLineEdit *box, const std::optional<QString> &text) {
        if (text)
            box->setText(*text);
    };
    // Turns a missing number into a missing text, so show() skips the box.
    const auto number = [](const std::optional<qint32> &value) {
        return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
    };
    show(edtActive, card.activeDate);
    show(edtValid, card.validDate);
    // The password itself never appears; the box only tells whether it is empty.
    if (card.password)
        edtPW->setText(card.password->isEmpty() ? QStringLiteral("无") : QStringLiteral("有"));
    show(edtUserName, card.name);
    show(edtSex, card.sex);
    show(edtCardType, card.cardType);
    show(edtLevels, card.level);
    show(edtPoints, number(card.points));
    show(edtTimes, number(card.times));
    if (card.balance)
        edtMoney->setText(centsText(*card.balance));
    // The beep comes once every readable box is filled.
    beep();
}
