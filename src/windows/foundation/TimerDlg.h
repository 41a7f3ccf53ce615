#pragma once

class QMessageBox;

// The self-closing message box: SetDlgAutoClose arms a countdown for the next
// note box; the box shows the seconds left in its caption, "(5)  信息", and
// closes itself when they run out. One countdown at a time.
namespace TimerDlg {

void SetDlgAutoClose(int timeoutMs, bool showCountdown, bool closeByEnter);
void ResetDlgAutoClose();

// Whether a countdown is armed or running, and its time-out.
bool isArmed();
int armedTimeout();

// Called by the dialog module for a note box about to be shown: when a
// countdown is armed, the box becomes the one that counts down.
void takeBox(QMessageBox *box);
// Called by the dialog module for any other box (warning, question, prompt):
// an armed countdown that no box has taken yet is dropped, so it never
// reaches a later note.
void otherBoxShown();

} // namespace TimerDlg
