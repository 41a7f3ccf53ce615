/*
 * Helpers for the member photo: showing it in a fixed 120 x 170 box, opening the viewer, loading
 * it from a file or a screen capture, and turning it to and from the JPEG bytes kept on the member
 * row.
 */
#include "MemberPhoto.h"

#include "AddMember.h"
#include "foundation/Dialogs.h"
#include "foundation/Image.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVariant>

namespace MemberPhoto {

QSize boxSize()
{
    return QSize(120, 170);
}

void show(QLabel *box, const QImage &photo)
{
    // KeepAspectRatio fits the photo inside 120 x 170. A 600 x 600 picture becomes 120 x 120.
    if (photo.isNull())
        box->clear();
    else
        box->setPixmap(QPixmap::fromImage(photo.scaled(boxSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void view(QWidget *parent, const QImage &photo)
{
    Image viewer(parent);
    viewer.setPicture(QPixmap::fromImage(photo));
    viewer.exec();
}

QImage fromFile(QWidget *parent, const QString &caption, const QString &filter)
{
    const QString file = Dialogs::openFile(parent, caption, filter);
    if (file.isEmpty())
        return QImage();
    const QImage picture(file);
    if (picture.isNull())
        Dialogs::note(parent, QStringLiteral("对不起, 所选文件不是可读取的图片!"));
    return picture;
}

QImage fromScreenCapture(int settleMs)
{
    const int exitCode = AddMember::WinExecAndWait32(AddMember::screenCaptureCommand(), true);
    // A nonzero exit code gives a null image, even when the clipboard already holds a picture.
    if (exitCode != 0)
        return QImage();
    if (settleMs > 0)
        pause(settleMs);
    return QApplication::clipboard()->image();
}

bool toJpeg(const QImage &photo, QByteArray &jpeg)
{
    // The buffer appends into jpeg, so it is cleared first. When save fails, jpeg may still hold
    // part of the output.
    jpeg.clear();
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    return photo.save(&buffer, "JPG");
}

QImage fromStored(const QVariant &stored)
{
    if (stored.isNull())
        return QImage();
    return QImage::fromData(stored.toByteArray());
}

void pause(int ms)
{
    // The local event loop ends when the single-shot timer quits it, and events keep being
    // processed in the meantime.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace MemberPhoto
