#include "AutomationConsumption.h"

#include "cashier/SalePosting.h"
#include "cards/CardEdit.h"
#include "cards/MemberRow.h"
#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/Session.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

// The terminal's face: what a member sees on the screen beside the reader.
QPixmap terminalPicture(const QSize &size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0.0, QColor(20, 110, 60));
    gradient.setColorAt(1.0, QColor(8, 60, 30));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, size.width(), 60), Qt::AlignCenter, QStringLiteral("计次消费"));
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, 80, size.width(), 40), Qt::AlignCenter, QStringLiteral("请将会员卡放到读卡器上"));
    return picture;
}

} // namespace

AutomationConsumption::AutomationConsumption(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AutomationConsumption"));
    setWindowTitle(QStringLiteral("计次消费(自动化)"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(300, 150);

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(rect());
    img1->setPixmap(terminalPicture(size()));
    img1->installEventFilter(this);

    btn1 = new QPushButton(QStringLiteral("关闭"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(width() + 20, height() + 20, 60, 24); // outside the visible area
    btn1->setAutoDefault(false);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(Interval);
    connect(tmr1, &QTimer::timeout, this, &AutomationConsumption::tmr1Timer);
    tmr1->start();
}

void AutomationConsumption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr; over && over->isVisible())
        move(over->frameGeometry().center() - rect().center());
}

void AutomationConsumption::tmr1Timer()
{
    // Nobody is at the keyboard: whatever fails ends the tick quietly.
    try {
        charge(Clock::now());
    } catch (...) {
    }
}

bool AutomationConsumption::charge(const QDateTime &moment)
{
    using namespace QXKVU;
    QByteArray serial;
    if (rf_card(icdev, 0, serial) != 0) {
        m_charged.clear(); // the card charged last has gone
        return false;
    }
    const QString serialText = hex_asc(serial, static_cast<int>(serial.size()));
    if (serialText == m_charged)
        return false; // still the same tap
    m_charged.clear();
    // What a change cut off on this card left behind is settled first.
    tmr1->stop();
    const bool settled = PendingCardChangeWindow::settleCard(this, &m_told, true);
    tmr1->start();
    if (!settled)
        return false;
    const QString member = memberNumber(serial);

    // A card of this installation, in use, valid after today, with times left.
    if (!authenticate(sectorOf(MemberCard::IssuerId))
        || rf_read(icdev, MemberCard::IssuerId, sWriteData) != 0 || hex_asc(sWriteData, 16) != Session::SDID)
        return false;
    if (readText(MemberCard::InUse) != InUseText)
        return false;
    if (!authenticate(sectorOf(MemberCard::ValidDate)))
        return false;
    const QDate validUntil = Clock::parseDate(readText(MemberCard::ValidDate).value_or(QString()));
    if (!validUntil.isValid() || Clock::today() >= validUntil)
        return false;
    if (!authenticate(sectorOf(MemberCard::Times)))
        return false;
    const std::optional<qint32> times = readValue(MemberCard::Times);
    if (!times || *times <= 0)
        return false;
    // A blacklisted card is refused here as at the counter.
    if (Db::exists(QStringLiteral("select 1 from MBlackList where CardNo=?"), {member}))
        return false;
    CardEdit card(QStringLiteral("计次消费(自动化)"));
    if (!card.add(MemberCard::Times, -1)) {
        if (card.undo())
            return false;
        // The card may have lost the time (it left the reader during the
        // step) and could not be put back: said as when the database fails,
        // and the tap counts as charged, so it is not tried again.
        m_charged = serialText;
        tmr1->stop();
        Dialogs::note(this, card.failedNote(member, QStringLiteral("消费")));
        tmr1->start();
        return false;
    }
    m_charged = serialText;
    beep();

    QString name, cardType;
    if (authenticate(sectorOf(MemberCard::Name)))
        name = readText(MemberCard::Name).value_or(QString());
    if (authenticate(sectorOf(MemberCard::CardType)))
        cardType = readText(MemberCard::CardType).value_or(QString());

    MemberRow::Change change;
    change.member = member;
    change.what = QStringLiteral("消费");
    change.statements = [&] {
        SalePosting::recordCountedUse({member, name, cardType, QStringLiteral("1")}, moment);
    };
    change.figures = QStringLiteral("扣除次数: 1");
    // The member's row follows the card.
    const MemberRow::Result result = MemberRow::commit(card, change);
    if (result.outcome != MemberRow::Outcome::Done) {
        // The time goes back onto the card while it is on the reader, or at
        // the card's next read when it cannot; nothing was recorded either
        // way. The terminal waits while the note is shown. This tap is not
        // tried again until the card has left the reader.
        tmr1->stop();
        Dialogs::note(this, result.note);
        tmr1->start();
        return false;
    }
    return true;
}

void AutomationConsumption::img1DblClick()
{
    reject();
}

bool AutomationConsumption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == img1) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            img1DblClick();
            return true;
        }
        // The window has no frame: dragging the picture moves it.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && windowHandle())
            windowHandle()->startSystemMove();
    }
    return QDialog::eventFilter(watched, event);
}
