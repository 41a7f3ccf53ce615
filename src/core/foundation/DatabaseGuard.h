#pragma once
#include <QString>

// One copy of the program per database. Two counters on one database would
// share one cart and mix their sales, so a start takes this guard before it
// touches the database, and ends when another copy holds it.
//
// The guard is a write lock on one byte of the database file itself, taken
// with the system's record lock (through the lock manager of a network file
// system where the folder is shared), so whoever reaches that file meets it:
// another user, computer, path, symbolic or hard link, a program folder
// copied with its links. The byte lies past the bytes the database's own
// locks use, so the two never meet. The system lets go of it when the
// process ends, however it ends (a crash, kill -9). A write lock on the file
// "SoftBase.db.lock" beside the database is taken too, as the program always
// has.
//
// The holder writes its user, computer and process id for the next start to
// name: on the database file (an extended attribute, which goes wherever the
// file is reached from) and in the lock file (for a file system without
// such attributes).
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
    // holder that has not written its name yet).
    QString holderUser() const { return m_holderUser; }
    QString holderComputer() const { return m_holderComputer; }
    // Why it could not be taken, when neither held nor in use: the lock file
    // cannot be made, opened for writing or locked, or the database file
    // cannot be locked (in the operator's words).
    QString failure() const { return m_failure; }
    // The file the failure concerns: the lock file or the database file.
    QString fileName() const { return m_failedFile; }
    bool failedOnDatabase() const { return !m_failedFile.isEmpty() && m_failedFile == m_databaseFile; }

    // The byte of the database file that the guard locks.
    static constexpr long long kGuardByte = 0x40000400;

private:
    // Locks `fd` (from `start`, one byte, or the whole file when 0): true
    // when taken; otherwise m_inUse or m_failure say why.
    bool lock(int fd, long long start, bool write, const QString &file);
    void readHolder();

    QString m_databaseFile, m_lockFile, m_failedFile;
    bool m_held = false;
    int m_lockFd = -1;
    int m_databaseFd = -1;
    bool m_inUse = false;
    QString m_holderUser, m_holderComputer, m_failure;
};
