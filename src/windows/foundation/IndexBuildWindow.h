#pragma once
#include "foundation/IndexBuild.h"

// The small window shown while the database's indexes are built: what is
// done and how far it is. It has no button: the build ends by itself.
namespace IndexBuildWindow {

// How long the build runs before the window shows (ms): a small database is
// done before that. Tests set 0.
extern int DelayMs;

// IndexBuild::Watch of the program: the window's own loop paints and moves
// the windows while the worker builds; the operator's keys and clicks wait
// until it is done. Without an application of windows the build runs unseen.
void Watch(QThread &worker, const IndexBuild::Progress &progress, int count);

} // namespace IndexBuildWindow
