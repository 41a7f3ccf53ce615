#pragma once

class QEvent;
class QObject;
class QWidget;

// Keeps every window of the program within the free area of its screen (the
// screen less the desktop's panels), frame included, down to the small
// screens of the shops (1366 x 768, or 1280 x 720 at a scale of 150 %). A
// window larger than that area is made smaller, down to what its layout
// needs; where its layout needs more, the window's contents scroll inside it.
// Then its frame is moved wholly onto the area. A window that fits keeps the
// size and the place it was given; one shown without a place of its own
// (the main window, a dialog) opens centred on the window that opened it,
// or on the screen when none did.
namespace ScreenFit {

// The application hands every event here before Qt delivers it. In a
// window whose contents scroll, the mouse wheel scrolls the window: a list
// box, a number box or a date box there takes the wheel only while it has
// the focus, and the wheel gives it none. Qt still delivers every wheel, so
// that it follows a touchpad's scroll from its begin to its end.
void arriving(QObject *receiver, QEvent *event);

// The application hands every event here once the receiver has had it: a
// window is fitted as it shows, after its own show handler sized and placed
// it, before the window system puts it on the screen; and once more when the
// window system has drawn its frame, whose size it could only guess before.
void delivered(QObject *receiver, QEvent *event);

// Fits a shown window again, after the program resized or moved it.
void fit(QWidget *window);

} // namespace ScreenFit
