#include "CardDialog.h"

#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/QXKVU.h"
#include "foundation/MainWindowLink.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The prompt in white at the top of a dark picture of a card.
QPixmap promptPicture(const QString &prompt)
{
    QPixmap picture(300, 150);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 10, 300, 34), Qt::AlignCenter, prompt);
    p.setPen(QPen(QColor(0x60, 0xA0, 0xE0), 2));
    p.setBrush(QColor(0x20, 0x40, 0x70));
    p.drawRoundedRect(QRectF(110, 62, 80, 50), 6, 6);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(110, 62, 80, 50), Qt::AlignCenter, QStringLiteral("CARD"));
    return picture;
}

} // namespace

CardDialog::CardDialog(QWidget *parent, const QString &caption, const QString &prompt, QString &result,
                       std::function<QString()> check)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_result(result), m_check(std::move(check))
{
    setWindowTitle(caption);
    setFixedSize(300, 150);

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(0, 0, 300, 150);
    img1->setPixmap(promptPicture(prompt));
    img1->installEventFilter(this);

    btn1 = new QPushButton(this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(-21, -21, 20, 20);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(300);
    connect(tmr1, &QTimer::timeout, this, &CardDialog::tmr1Timer);
    tmr1->start();
}

void CardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Over the main window once it is placed; before that (the staff card at
    // login) in the middle of the screen.
    const QWidget *main = MainWindowLink::MainWindow;
    if (main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    else if (const QScreen *shown = screen())
        move(shown->availableGeometry().center() - rect().center());
    // The first look at the reader as soon as the window is up (a card laid
    // down before costs no wait); the timer's 300 ms count from there.
    QMetaObject::invokeMethod(this, &CardDialog::firstLook, Qt::QueuedConnection);
}

void CardDialog::firstLook()
{
    if (!m_lookAtOpen || !isVisible() || !tmr1->isActive())
        return;
    m_lookAtOpen = false;
    tmr1Timer();
}

bool CardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == img1 && event->type() == QEvent::MouseButtonDblClick) {
        reject();
        return true;
    }
    // The left button held down on the picture drags the borderless window
    // (from the first move, so that a double click still reaches the picture).
    if (watched == img1 && event->type() == QEvent::MouseMove
        && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton) && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CardDialog::tmr1Timer()
{
    tmr1->stop();
    // A change cut off on this card is settled before the card is taken.
    if (!PendingCardChangeWindow::settleCard(this, &m_told)) {
        tmr1->start();
        return;
    }
    m_result = m_check();
    if (m_result.isEmpty()) {
        tmr1->start();
        return;
    }
    m_result = QXKVU::HexToDec(m_result);
    accept();
}
