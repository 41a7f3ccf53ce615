/*
 * Sends each open request to the installed opener when one is set, otherwise to QDesktopServices.
 */
#include "DesktopShell.h"

#include <QDesktopServices>

namespace DesktopShell {

namespace {
Opener &opener()
{
    static Opener o;
    return o;
}
} // namespace

bool open(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener o)
{
    opener() = std::move(o);
}

} // namespace DesktopShell
