#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The member photo as the card issue and the member data change handle it:
// the photo box, loading a picture file, the screen capture, the viewer and
// the JPEG form stored in CustomerInfo.MPhoto.
namespace MemberPhoto {

// The photo box: 120 x 170.
QSize boxSize();
// Shows the photo scaled into the box, centred; a null photo empties it.
void show(QLabel *box, const QImage &photo);
// The photo viewer over `parent`, for a photo that is there.
void view(QWidget *parent, const QImage &photo);
// A picture file chosen by the operator: a null image when the picker was
// cancelled or the file holds no readable picture (refused with a note).
QImage fromFile(QWidget *parent, const QString &caption, const QString &filter);
// Runs the screen-capture command and waits for it; the clipboard's picture
// when the command ended with exit code 0, a null image otherwise.
// `settleMs` is the wait between its end and taking the clipboard.
QImage fromScreenCapture(int settleMs);
// The JPEG bytes of the photo for the member row; false when it cannot be
// encoded.
bool toJpeg(const QImage &photo, QByteArray &jpeg);
// The photo of a member row's MPhoto (null when there is none).
QImage fromStored(const QVariant &stored);
// Waits `ms` milliseconds while the windows keep painting.
void pause(int ms);

} // namespace MemberPhoto
