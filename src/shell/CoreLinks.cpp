/*
 * Fills WindowLink::platform with the platform-side hooks the core calls: a beep, the wait cursor,
 * painting while the core waits, and the index build's window.
 */
#include "CoreLinks.h"

#include "foundation/IndexBuildWindow.h"
#include "foundation/WindowLink.h"

#include <QApplication>
#include <QCursor>

namespace CoreLinks {

void fill()
{
    WindowLink::platform = {
        .beep = [] { QApplication::beep(); },
        .waitCursor =
            [](bool shown) {
                // Qt keeps override cursors on a stack, so each shown call needs a matching hidden
                // call to restore the cursor.
                if (shown)
                    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                else
                    QGuiApplication::restoreOverrideCursor();
            },
        .paint =
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers); },
        .buildIndexes = IndexBuildWindow::build,
    };
}

} // namespace CoreLinks
