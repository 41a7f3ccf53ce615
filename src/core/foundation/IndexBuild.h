#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

// Building the indexes that a database made by an earlier version of the
// program lacks. On a shop with years of sales this reads every sale and takes
// a while: the statements run in a worker thread on a connection of their
// own, while a small window says what is being done and how far it is. The
// free space the build needs is checked first. All indexes are made in one
// transaction, so a program ended half-way leaves the database as it was and
// the next start builds them again.
namespace IndexBuild {

// The free bytes on the disk that holds `folder` (tests replace it).
extern std::function<qint64(const QString &folder)> freeSpace;

// How far the build is, as the worker tells it.
struct Progress
{
    std::atomic<int> step{-1};    // the index being made; -1 while the space is measured
    std::atomic<int> permille{0}; // of the whole build
};

// Starts the worker and returns once it has finished, showing meanwhile
// what is done and how far (`count` indexes): the build's window
// (IndexBuildWindow::watch).
using Watch = std::function<void(QThread &worker, const Progress &progress, int count)>;

struct Built
{
    bool built = false;
    QString note; // for the operator when too little free space stopped the build
};

// Runs the "CREATE INDEX ... ON table (columns)" statements on the database
// file, watched by `watch` (without one the build runs unseen). Not built:
// too little free space (the note says so, for the operator), or a
// database that refused them (locked, read-only: logged).
Built run(const QString &fileName, const QStringList &statements, const Watch &watch = {});

// The operator's note when the disk lacks room for the build.
QString noSpaceText(const QString &folder, qint64 neededBytes, qint64 freeBytes);

} // namespace IndexBuild
