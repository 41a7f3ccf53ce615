/*
 * Builds the About box: a frameless, fixed-size dialog with a raised panel holding a group of
 * labels and a return button. The version text is read from the settings on the first show only.
 * One event filter serves the panel, the group and the link label. It opens the maker's page on a
 * click of the link, closes the box on a double click, and lets the box be dragged by its group.
 * Enter, like Esc and the button, closes the box through reject.
 */
#include "AboutSoftware.h"

#include "foundation/DesktopShell.h"
#include "foundation/FunctionLibrary.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const QString AboutSoftware::WebSite = QStringLiteral("https://www.quillmark.example/");

AboutSoftware::AboutSoftware(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutSoftware"));
    setWindowTitle(QStringLiteral("关于软件"));
    // The box is frameless, so it cannot be resized by hand.
    setFixedSize(572, 261);

    pnl1 = new QFrame(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFrameShape(QFrame::Panel);
    pnl1->setFrameShadow(QFrame::Raised);
    grp2 = new QGroupBox(pnl1);
    grp2->setObjectName(QStringLiteral("grp2"));

    auto *title = new QLabel(QStringLiteral("悦卡通"), grp2);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(26);
    big.setBold(true);
    title->setFont(big);
    lbl3 = new QLabel(grp2);
    lbl3->setObjectName(QStringLiteral("lbl3"));
    Label2 = new QLabel(QStringLiteral("Quillmark 软件工作室 版权所有"), grp2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(WebSite, grp2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: blue"));
    QFont link = Label4->font();
    link.setItalic(true);
    link.setUnderline(true);
    Label4->setFont(link);
    Label4->setCursor(Qt::PointingHandCursor);
    btn2 = new QPushButton(QStringLiteral("返  回"), grp2);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setDefault(true);

    // The title, version and maker each span both columns. Row 3 pairs a caption with the link,
    // and the button sits at the right of row 4.
    auto *inner = new QGridLayout(grp2);
    inner->addWidget(title, 0, 0, 1, 2);
    inner->addWidget(lbl3, 1, 0, 1, 2);
    inner->addWidget(Label2, 2, 0, 1, 2);
    inner->addWidget(new QLabel(QStringLiteral("公司网址："), grp2), 3, 0);
    inner->addWidget(Label4, 3, 1);
    inner->addWidget(btn2, 4, 1, Qt::AlignRight);
    (new QVBoxLayout(pnl1))->addWidget(grp2);
    auto *layout = new QVBoxLayout(this);
    // With zero margins the raised panel fills the borderless box edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnl1);

    // All three share one filter; eventFilter tells them apart by the watched object.
    for (QObject *o : {static_cast<QObject *>(pnl1), static_cast<QObject *>(grp2), static_cast<QObject *>(Label4)})
        o->installEventFilter(this);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void AboutSoftware::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each later show, after the box is hidden and shown again, skips the settings read.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void AboutSoftware::FormShow()
{
    // When the key is missing, the text ends after the prefix.
    lbl3->setText(QStringLiteral("Version: 悦卡连锁版 ")
                  + FunctionLibrary::SysconfigRun()->readString(QStringLiteral("BasicConfiguration"),
                                                                QStringLiteral("Version"), QString()));
}

void AboutSoftware::Label4Click()
{
    DesktopShell::open(QUrl(WebSite));
}

void AboutSoftware::keyPressEvent(QKeyEvent *event)
{
    // Enter closes the box as Esc does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutSoftware::eventFilter(QObject *watched, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The link opens on a left-button release. Returning false lets the label still get the event.
    if (watched == Label4) {
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            Label4Click();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Returning true consumes the double click so that it goes no further.
        reject(); // a double click on the panel or the group closes the box
        return true;
    case QEvent::MouseButtonPress:
        // The borderless box is dragged by its group.
        if (watched == grp2 && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Stores the cursor's offset from the window's corner. If the cursor is at (500,300)
            // and the frame at (400,200), the grab is (100,100). Moving the cursor to (600,350)
            // then moves the box to (500,250). A press on the panel outside the group starts no
            // drag.
            m_grab = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        break;
    case QEvent::MouseMove:
        // The drag also needs the left button still held.
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            move(mouse->globalPosition().toPoint() - m_grab);
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    // Events other than the double click go on to the watched widget.
    return false;
}
