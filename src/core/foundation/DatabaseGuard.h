#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

namespace FolderFile {
class Folder;
}

// One copy of the program per database. Two counters on one database would
// share one cart and mix their sales, so a start takes this guard before it
// touches the database, and ends when another copy holds it.
//
// The guard is a write lock on one byte of the database file itself, taken
// with the system's record lock (through the lock manager of a network file
// system where the folder is shared), so whoever reaches that file meets it:
// another user, computer, path, symbolic or hard link, a program folder
// copied with its links. The byte lies past the bytes the database's own
// locks use, so the two never meet. The lock belongs to the guard's own open
// file, so no other handle on the file that the program closes (the
// database's own connections do) lets go of it; where the system refuses
// such locks, the process's record lock is taken with a whole-file lock
// (flock) of the guard's open file beside it, which no other close drops
// either; on a network file system, where that whole-file lock would meet
// the database's own locks, the start is refused with the reason. On a local
// disk, where the two kinds of lock never meet, every copy takes the
// whole-file lock beside its lock of the byte, so copies that lock in the
// two ways meet too. The system lets go of the guard when the process ends,
// however it ends (a crash, kill -9). A write lock on the file
// "SoftBase.db.lock" beside the database is taken too, as the program always
// has: made by root, that file belongs to the database's owner, with the
// database's mode (Db::likeDatabase()). A lock file this user may not write
// (left by a start as root before that), or one the program does not take
// (a link, another user's file, a file with another link to it: see
// FolderFile.h), keeps out nobody who may write the database: such a start
// takes the guard on the database file first, then puts a lock file of its
// own in the old one's place, never writing the file a link leads to.
//
// The holder writes its user, computer, process id and the start of that
// process for the next start to name: on the database file (an extended
// attribute, which goes wherever the file is reached from) and in the lock
// file (for a file system without such attributes), and takes them off again
// when it ends. A start that is refused names the holder from the lock file
// when the holder holds that file too, and from the database file otherwise;
// a note whose process on this computer has ended (or is another process
// now) is of an earlier copy and names nobody.
//
// A restore puts a new file in the database's place: renameOver() locks it
// before it is renamed there, so whatever file is the database is guarded,
// and settle() lets go of the files it replaced.
class DatabaseGuard
{
public:
    // Takes the guard of `databaseFile` (the lock file is its name + ".lock").
    explicit DatabaseGuard(const QString &databaseFile);
    // Lets go of it.
    ~DatabaseGuard();
    DatabaseGuard(const DatabaseGuard &) = delete;
    DatabaseGuard &operator=(const DatabaseGuard &) = delete;

    // Held by this process now. A database file this user may not even read
    // is not guarded beyond its lock file: the start cannot open it either,
    // and says so.
    bool held() const { return m_held; }
    // Another process holds it.
    bool inUse() const { return m_inUse; }
    // Who holds it, as the holder wrote (empty when that is not known: a
    // holder that has not written its name yet, or could not).
    QString holderUser() const { return m_holderUser; }
    QString holderComputer() const { return m_holderComputer; }
    // Why it could not be taken, when neither held nor in use: the lock file
    // cannot be made, opened for writing or locked, or the database file
    // cannot be locked (in the operator's words).
    QString failure() const { return m_failure; }
    // The file the failure concerns: the lock file or the database file.
    QString fileName() const { return m_failedFile; }
    bool failedOnDatabase() const { return !m_failedFile.isEmpty() && m_failedFile == m_databaseFile; }

    // The guard this process holds (null when it holds none).
    static DatabaseGuard *current();
    // Renames `file` over the database file `database` in one step, with
    // `file` locked by this process's guard first: no other copy can start
    // on it in between, by any path. The file it replaces stays locked
    // until settle(). False, with why in the operator's words, when `file`
    // cannot be locked (nothing is renamed then) or the rename fails. A
    // process without a guard only renames.
    static bool renameOver(const QString &file, const QString &database, QString *reason = nullptr);
    // Lets go of every file the guard locked but the one that is `database`
    // now.
    static void settle(const QString &database);

    // The byte of the database file that the guard locks.
    static constexpr long long kGuardByte = 0x40000400;
    // Whether locks of open files are asked for; tests clear it to run as on
    // a system that refuses them.
    static inline bool openFileLocks = true;

private:
    void takeOverLockFile(const FolderFile::Folder &folder, int lockError);
    void hold(int lockFd, int databaseFd);
    void readHolder(const QByteArray &holderNote, const QByteArray &endedNote);
    void writeHolder(int databaseFd) const;
    int heldDescriptor(const QString &file) const;

    QString m_databaseFile, m_lockFile, m_failedFile;
    bool m_held = false;
    int m_lockFd = -1;
    // The database files locked: the database, and the files a restore put
    // in its place until it settles.
    std::vector<int> m_databaseFds;
    QByteArray m_note; // what this holder wrote
    bool m_inUse = false;
    QString m_holderUser, m_holderComputer, m_failure;
};
