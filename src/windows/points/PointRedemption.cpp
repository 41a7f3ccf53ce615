/*
 * Builds the shared redemption window for one Kind. Points typed into edt2 give the yuan or times
 * shown in edt3, by the rule X/Y that is read from the [Points] settings into points and yn.
 * Typing runs edt2Change, which recomputes edt3 through rule and PointsRule::perStep. Enter or
 * btn1 runs btn1Click, which checks the member, the figure, the card's points, the rule and the
 * card's room, then hands run an Operation with a card write, one PointCashback insert and a
 * summary line. gainBox picks the money or times box according to Kind::toBalance.
 */
#include "PointRedemption.h"

#include "foundation/PointsRule.h"
#include "foundation/Widgets.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/Session.h"
#include "foundation/WholeNumberBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

// Settings section that holds each Kind's rule texts and its switch key.
const QString kPoints = QStringLiteral("Points");

// A whole number of at least 1, or 0.
qint64 positive(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Empty, non-numeric, zero and negative texts all give 0: "" and "-3" give 0, while "25" gives
    // 25. rule treats a 0 as a rule that is not set.
    return ok && value >= 1 ? value : 0;
}

} // namespace

PointRedemption::PointRedemption(QWidget *parent, const Kind &kind) : MemberCardWindow(parent, kind.setup), m_kind(kind)
{
    grpInput->setTitle(kind.group);
    edt2 = new QLineEdit(grpInput);
    edt2->setObjectName(QStringLiteral("edt2"));
    attachWholeNumberBox(edt2);
    edt2->installEventFilter(this); // Enter, before the box's own filters
    edt3 = new QLineEdit(grpInput);
    edt3->setObjectName(QStringLiteral("edt3"));
    edt3->setReadOnly(true);
    Widgets::keepWidthFor(edt2, 10);
    Widgets::keepWidthFor(edt3, 10);
    auto *sentence = new QHBoxLayout;
    sentence->addWidget(new QLabel(QStringLiteral("使用"), grpInput));
    sentence->addWidget(edt2);
    sentence->addWidget(new QLabel(kind.verb, grpInput));
    sentence->addWidget(edt3);
    sentence->addWidget(new QLabel(kind.unit, grpInput));
    inputLayout->addLayout(sentence, 0, 0);
    Label1 = new QLabel(grpInput);
    Label1->setObjectName(QStringLiteral("Label1"));
    inputLayout->addWidget(Label1, 0, 1);

    btn1 = addOperationButton(QStringLiteral("btn1"), kind.buttonText);
    connect(btn1, &QPushButton::clicked, this, &PointRedemption::btn1Click);
    connect(edt2, &QLineEdit::textChanged, this, &PointRedemption::edt2Change);

    // The rule and the switch are read only here, so a change in the settings takes effect only
    // when the window is made again.
    const auto ini = FunctionLibrary::SysconfigRun();
    points = ini->readString(kPoints, kind.perStepKey, QStringLiteral("0"));
    yn = ini->readString(kPoints, kind.gainKey, QStringLiteral("0"));
    Label1->setText(QStringLiteral("*  ") + points + QLatin1Char(' ') + kind.verb + QLatin1Char(' ') + yn + QLatin1Char(' ')
                    + kind.unit + QStringLiteral("(使用积分数必须是 ") + points + QStringLiteral(" 的倍数)"));
    // When the switch key is missing or false, the button stays disabled, and btn1Click and the
    // Enter key then do nothing.
    btn1->setEnabled(ini->readBool(kPoints, kind.switchKey, false));
}

bool PointRedemption::rule(qint64 &perStep, qint64 &gainPerStep) const
{
    perStep = positive(points);
    gainPerStep = positive(yn);
    // Both outputs are written even when the result is false. edt2Change ignores the result, so
    // with an unset rule it passes zeros to perStep.
    return perStep > 0 && gainPerStep > 0;
}

void PointRedemption::resetInputs()
{
    edt2->clear();
    // Called directly so that edt3 is refreshed even when edt2 was already empty and clear emits
    // no textChanged.
    edt2Change();
}

QWidget *PointRedemption::inputBox()
{
    return edt2;
}

void PointRedemption::edt2Change()
{
    if (edt2->text().isEmpty()) {
        // setText re-enters this slot through textChanged with "0". Selecting the "0" lets the
        // next digit replace it.
        edt2->setText(QStringLiteral("0"));
        edt2->selectAll();
        edt3->setText(QStringLiteral("0"));
        return;
    }
    qint64 perStep = 0, gainPerStep = 0;
    rule(perStep, gainPerStep);
    // A text too long for a qint64 parses as 0 here.
    edt3->setText(QString::number(PointsRule::perStep(edt2->text().toLongLong(), perStep, gainPerStep)));
}

QLineEdit *PointRedemption::gainBox() const
{
    return m_kind.toBalance ? edtMoney : edtTimes;
}

bool PointRedemption::eventFilter(QObject *watched, QEvent *event)
{
    // Other objects and event types go to the base filter; for edt2, only key presses are handled
    // here.
    if (watched != edt2 || event->type() != QEvent::KeyPress)
        return MemberCardWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (!edt2->text().isEmpty() && btn1->isEnabled())
            btn1Click();
        // Enter is consumed even when edt2 is empty or btn1 is disabled, so it never reaches the
        // box.
        return true;
    }
    return false; // digits only, no leading "0": the whole-number box's filters
}

void PointRedemption::btn1Click()
{
    // btn1Click is a public slot, so the switch is checked here and not only through the button.
    if (!btn1->isEnabled())
        return;
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    bool typed = false;
    const qint64 used = edt2->text().toLongLong(&typed);
    // typed is false when the text does not parse, for example twenty digits. Such a text passes
    // these two checks and is refused below as more than the card holds.
    if (edt2->text().isEmpty() || (typed && used == 0))
        return refuse(QStringLiteral("对不起, 您输入的使用积分数为0或为空, 请重新输入!"), edt2);
    // A sign would turn the redemption round: points onto the card, balance
    // or times off it.
    if (typed && used < 0)
        return refuse(QStringLiteral("对不起, 使用积分数必须是正整数, 请重新输入!"), edt2);
    QLineEdit *gain = gainBox();
    // edtPoints and the gain box are read as numbers only after this check passes.
    if (!requireValues(Points | (m_kind.toBalance ? Money : Times)))
        return;
    const qint64 cardPoints = edtPoints->text().toLongLong();
    if (!typed || cardPoints < used) // more digits than a number holds: more than any card
        return refuse(QStringLiteral("对不起, 会员积分数不足, 请重新输入!"), edt2);
    qint64 perStep = 0, gainPerStep = 0;
    if (!rule(perStep, gainPerStep))
        return refuse(QStringLiteral("对不起, 积分规则未正确设置(") + points + QStringLiteral(" 积分 / ") + yn
                          + QStringLiteral("), 请先在会员积分设置中设置!"),
                      edt2);
    // Example: with X = 100, 250 points leave a remainder of 50 and are refused, while 300 pass.
    // perStep is at least 1 here, so the modulo is never by zero.
    if (used % perStep != 0)
        return refuse(QStringLiteral("对不起, 使用积分数非 ") + points + QStringLiteral(" 的倍数, 请重新输入!"), edt2);

    const qint64 gained = PointsRule::perStep(used, perStep, gainPerStep);
    const QString member = edtTID->text();
    std::optional<qint32> step; // what goes onto the card: cents or times
    if (m_kind.toBalance) {
        // Balance goes onto the card in cents, so gained is capped at INT32_MAX / 100 = 21474836
        // before converting. step stays empty when the cap is passed or cents gives nothing.
        if (gained <= std::numeric_limits<qint32>::max() / 100)
            step = QXKVU::cents(double(gained));
    } else if (gained <= std::numeric_limits<qint32>::max() - gain->text().toLongLong()) {
        step = qint32(gained);
    }
    if (!step)
        return refuse(QStringLiteral("对不起, 返还数额超出卡片可存范围, 请重新输入!"), edt2);

    Operation op;
    op.question = QStringLiteral("您正在为会员 ''") + member + m_kind.question;
    op.questionCaption = m_kind.questionCaption;
    op.mismatch = QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！");
    op.finishOnMismatch = true;
    const int block = m_kind.toBalance ? QXKVU::MemberCard::Balance : QXKVU::MemberCard::Times;
    // The lambdas capture used, step, member and gained by reference, so they must not be kept
    // past this call. In one card change, points go down by used and the balance or times block
    // goes up by step.
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        return changeValues(card, {{QXKVU::MemberCard::Points, -qint32(used)}, {block, *step}});
    };
    op.change.statements = [&] {
        const QDateTime now = Clock::now();
        Db::exec(QStringLiteral("insert into PointCashback(MemberTID,Behavior,HowPoint,CashBack,Operator,SerialNO,"
                                "QueryDate,DateTimes) values(?,?,?,?,?,?,?,?)"),
                 {member, m_kind.behavior, QString::number(used), QString::number(gained), Session::LoginUser,
                  Clock::serial(), Clock::dateText(now.date()), Clock::dateTimeText(now)});
    };
    // unit.left(1) keeps only the first character of the unit text for the summary.
    op.change.figures = QStringLiteral("使用积分: ") + QString::number(used) + QStringLiteral(", ") + m_kind.verb
                        + QStringLiteral(": ") + QString::number(gained) + QLatin1Char(' ') + m_kind.unit.left(1);
    run(op);
}
