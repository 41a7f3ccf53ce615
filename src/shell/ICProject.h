#pragma once
#include <QString>

#include <memory>

class QLockFile;

// Program entry: one instance at a time, the main window, the message loop.
namespace ICProject {

// The name of the single-instance guard.
extern const QString AtomName; // "Brevalon_for-IC"

// Takes the single-instance guard in `folder` (the user's runtime folder when
// empty); null when another instance holds it.
std::unique_ptr<QLockFile> AcquireInstanceGuard(const QString &folder = QString());

// Runs the program inside an existing QApplication; returns the exit code.
int Run();

} // namespace ICProject
