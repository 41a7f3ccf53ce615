#pragma once
#include <QUrl>

#include <functional>

// Hands a file or web page to the desktop, which opens it with its usual
// program (the help file in the browser). Tests take the requests instead, so
// that no browser starts.
namespace DesktopShell {

// False when the desktop could not open it.
bool open(const QUrl &url);

using Opener = std::function<bool(const QUrl &)>;
// Replaces the desktop; an empty opener gives the desktop back.
void setOpener(Opener opener);

} // namespace DesktopShell
