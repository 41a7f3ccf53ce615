#pragma once
#include "foundation/IndexBuild.h"

// The small window shown while the database's indexes are built: what is
// done and how far it is. It has no button: the build ends by itself.
namespace IndexBuildWindow {

// How long the build runs before the window shows (ms): a small database is
// done before that. Tests set 0.
extern int DelayMs;

// The watch of the program's build: the window's own loop paints and moves
// the windows while the worker builds; the operator's keys and clicks wait
// until it is done. Without an application of windows the build runs unseen.
void watch(QThread &worker, const IndexBuild::Progress &progress, int count);

// The program's build of the indexes an older database lacks: IndexBuild::run
// watched by the window, and the note over the windows when too little free
// space stopped it.
void build(const QString &fileName, const QStringList &statements);

} // namespace IndexBuildWindow
