/*
 * Exchanges points for a gift chosen from PointProSet. loadGifts reads every gift row into m_gifts
 * and fills five parallel combos, one per field. Only the name combo is enabled, and cbb2Change
 * moves the other four combos to its index. btn1Click checks the member and the gift's points and
 * quantity against the card. It then hands run an Operation that subtracts the points on the card,
 * lowers the gift's quantity and inserts a PointCashback row.
 */
#include "PointConvert.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员积分兑换礼品");
    s.autoCloseKey = QStringLiteral("PointConvert");
    // Times and Money are both dropped, leaving points as the only card value this window uses.
    s.boxes = MemberCardWindow::CardBoxes
              & ~(MemberCardWindow::Boxes(MemberCardWindow::Times) | MemberCardWindow::Money);
    s.readsMemberRow = false;
    return s;
}

} // namespace

PointConvert::PointConvert(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("PointConvert"));
    grpInput->setTitle(QStringLiteral(" 返现 "));
    auto list = [this](const char *name, const QString &caption, int row, int column) {
        auto *box = new QComboBox(grpInput);
        box->setObjectName(QLatin1String(name));
        // The lists are disabled and cbb2 is enabled afterwards, so the operator picks by name and
        // the other lists only follow it.
        box->setEnabled(false);
        inputLayout->addWidget(new QLabel(caption, grpInput), row, column);
        inputLayout->addWidget(box, row, column + 1);
        return box;
    };
    cbb1 = list("cbb1", QStringLiteral("礼品编号："), 0, 0);
    cbb2 = list("cbb2", QStringLiteral("礼品名称："), 0, 2);
    cbb3 = list("cbb3", QStringLiteral("使用积分："), 1, 0);
    cbb5 = list("cbb5", QStringLiteral("礼品数量："), 1, 2);
    cbb4 = list("cbb4", QStringLiteral("兑现说明："), 2, 0);
    cbb2->setEnabled(true);
    connect(cbb2, &QComboBox::currentIndexChanged, this, &PointConvert::cbb2Change);

    btnload = new QPushButton(this);
    btnload->setObjectName(QStringLiteral("btnload"));
    // The hidden button's slot clears the window and puts focus in the member box.
    btnload->hide();
    connect(btnload, &QPushButton::clicked, this, &PointConvert::btnloadClick);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("兑  换 (&H)"));
    connect(btn1, &QPushButton::clicked, this, &PointConvert::btn1Click);
    // Exchange is enabled only when Start2 is on at construction; a later change to the switch
    // applies to a new window.
    btn1->setEnabled(FunctionLibrary::SysconfigRun()->readBool(QStringLiteral("Points"), QStringLiteral("Start2"), false));
}

void PointConvert::loadGifts()
{
    // When readOrTell reports a failed read, the list is emptied instead of keeping old rows.
    if (!Dialogs::readOrTell(
            this, [this] { m_gifts = Db::rows(QStringLiteral("select * from PointProSet")); }, &m_giftsRead))
        m_gifts.clear();
    // cbb2's signals are blocked while the lists are filled, so cbb2Change does not run on
    // half-filled lists; it is called once at the end.
    const QSignalBlocker blocker(cbb2);
    for (QComboBox *box : {cbb1, cbb2, cbb3, cbb4, cbb5})
        box->clear();
    for (const QVariantMap &gift : m_gifts) {
        cbb1->addItem(gift.value(QStringLiteral("PID")).toString());
        cbb2->addItem(gift.value(QStringLiteral("PName")).toString());
        cbb3->addItem(gift.value(QStringLiteral("Points")).toString());
        cbb4->addItem(gift.value(QStringLiteral("Explanation")).toString());
        cbb5->addItem(gift.value(QStringLiteral("Quantity")).toString());
    }
    // With no gifts every combo ends at -1, which btn1Click refuses.
    cbb2->setCurrentIndex(m_gifts.isEmpty() ? -1 : 0);
    cbb2Change();
}

void PointConvert::resetInputs()
{
    loadGifts();
}

void PointConvert::btnloadClick()
{
    btn6Click(); // reloads the list and clears the window
    edtMember->setFocus();
}

void PointConvert::cbb2Change()
{
    // All five lists were filled from the same rows in the same order, so one index names the same
    // gift in each.
    for (QComboBox *box : {cbb1, cbb3, cbb4, cbb5})
        box->setCurrentIndex(cbb2->currentIndex());
}

void PointConvert::btn1Click()
{
    // The slot can be called directly, so the switch check is repeated here.
    if (!btn1->isEnabled())
        return;
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    const int index = cbb2->currentIndex();
    // An index of -1 from an empty list, or one beyond m_gifts, is refused.
    if (index < 0 || index >= m_gifts.size())
        return refuse(QStringLiteral("对不起, 未设置礼品, 请先在礼品设置中添加礼品!"), cbb2);
    const QVariantMap gift = m_gifts.at(index);
    if (!requireValues(Points))
        return;
    bool okPoints = false, okQuantity = false;
    // Points and quantity are parsed from the row's text; text that is not a number sets its ok
    // flag false.
    const qint64 giftPoints = gift.value(QStringLiteral("Points")).toString().toLongLong(&okPoints);
    const qint64 quantity = gift.value(QStringLiteral("Quantity")).toString().toLongLong(&okQuantity);
    // The upper bound keeps giftPoints within qint32, so the negation passed to card.add cannot
    // overflow: 2147483647 becomes -2147483647.
    if (!okPoints || giftPoints < 0 || giftPoints > std::numeric_limits<qint32>::max())
        return refuse(QStringLiteral("对不起, 该礼品的使用积分设置有误, 请先在礼品设置中核查!"), cbb2);
    // Text that does not parse gives 0, which fails the check for any gift costing more than 0
    // points.
    const qint64 cardPoints = edtPoints->text().toLongLong();
    if (cardPoints < giftPoints)
        return refuse(QStringLiteral("对不起, 会员积分数不足, 请重新输入!"), cbb2);
    // Quantity is checked after points. A quantity of 0, or one that is not a number, blocks the
    // exchange.
    if (!okQuantity || quantity < 1)
        return refuse(QStringLiteral("对不起, 礼品数量不足!"), cbb2);

    const QString member = edtTID->text();
    const QString pid = gift.value(QStringLiteral("PID")).toString();
    const QString name = gift.value(QStringLiteral("PName")).toString();
    Operation op;
    op.question = QStringLiteral("您正在为会员 ''") + member + QStringLiteral("'' 进行积分兑换礼品，是否继续?");
    op.questionCaption = QStringLiteral("积分兑换礼品");
    op.mismatch = QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！");
    op.finishOnMismatch = true;
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        return card.add(QXKVU::MemberCard::Points, -qint32(giftPoints));
    };
    op.change.statements = [&] {
        const QDateTime now = Clock::now();
        // The new quantity comes from the row read at load time: if 5 was read, 4 is written,
        // whatever the table holds now.
        Db::exec(QStringLiteral("update PointProSet set Quantity=? where PID=?"), {QString::number(quantity - 1), pid});
        // For this kind, HowPoint holds the points used and CashBack holds the gift's name. That
        // is why the query window shows CashBack raw for 积分兑换.
        Db::exec(QStringLiteral("insert into PointCashback(MemberTID,Behavior,HowPoint,CashBack,Operator,SerialNO,"
                                "QueryDate,DateTimes) values(?,?,?,?,?,?,?,?)"),
                 {member, QStringLiteral("积分兑换"), QString::number(giftPoints), name, Session::LoginUser,
                  Clock::serial(), Clock::dateText(now.date()), Clock::dateTimeText(now)});
    };
    // The summary reads, for example, 兑换礼品: <name>, 使用积分: 50.
    op.change.figures = QStringLiteral("兑换礼品: ") + name + QStringLiteral(", 使用积分: ")
                        + QString::number(giftPoints);
    run(op);
}
