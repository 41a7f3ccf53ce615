/*
 * Shows one pixmap in a label sized to the picture, inside a layout without margins, and fixes the
 * dialog to that size when shown. The dialog filters the label's mouse events itself. A left press
 * stores the offset from the frame's top-left, and moves follow the cursor while dragging. Release
 * ends the drag, and a double-click rejects the dialog.
 */
#include "Image.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

Image::Image(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Image"));
    setWindowTitle(QStringLiteral("图像"));
    imgSimg = new QLabel(this);
    imgSimg->setObjectName(QStringLiteral("imgSimg"));
    imgSimg->setToolTip(QStringLiteral("提示: 点击可拖动, 双击可关闭."));
    imgSimg->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imgSimg);
}

void Image::setPicture(const QPixmap &picture)
{
    imgSimg->setPixmap(picture);
    // With zero layout margins, the label's fixed size becomes the dialog's size.
    imgSimg->setFixedSize(picture.size());
}

void Image::showEvent(QShowEvent *event)
{
    // A null pixmap leaves the dialog's size as it is; otherwise the dialog can no longer be
    // resized.
    const QPixmap pm = imgSimg->pixmap();
    if (!pm.isNull())
        setFixedSize(pm.size());
    // centred on the window that opened it, as every dialog (ScreenFit)
    QDialog::showEvent(event);
}

bool Image::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != imgSimg)
        return QDialog::eventFilter(watched, event);
    auto *me = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        reject();
        return true;
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) {
            m_dragging = true;
            // The offset is taken from the frame, because move() places the frame. Example: a
            // press at (500,300) with the frame at (400,200) stores (100,100), and a move to
            // (520,310) puts the frame at (420,210).
            m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        // Presses of other buttons are swallowed too, without starting a drag.
        return true;
    case QEvent::MouseMove:
        if (m_dragging)
            move(me->globalPosition().toPoint() - m_dragOffset);
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
