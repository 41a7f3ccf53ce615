#pragma once
#include <QString>

// One copy of the program per database. Two counters on one database would
// share one cart and mix their sales, so a start takes this guard before it
// touches the database, and ends when another copy holds it.
//
// The guard is a write lock on the file "SoftBase.db.lock" beside the
// database, taken with the system's record lock (through the lock manager of
// a network file system where the folder is shared), so it is one lock
// whichever user, computer, path or link reaches the folder. The system lets
// go of it when the process ends, however it ends (a crash, kill -9): the
// file stays, never deleted, and never blocks a start. The holder writes its
// user, computer and process id into the file, for the next start to name.
class DatabaseGuard
{
public:
    // Takes the guard of `databaseFile` (the lock file is its name + ".lock").
    explicit DatabaseGuard(const QString &databaseFile);
    // Lets go of it.
    ~DatabaseGuard();
    DatabaseGuard(const DatabaseGuard &) = delete;
    DatabaseGuard &operator=(const DatabaseGuard &) = delete;

    // Held by this process now.
    bool held() const { return m_fd >= 0; }
    // Another process holds it.
    bool inUse() const { return m_inUse; }
    // Who holds it, as the lock file says (empty when that is not known: a
    // holder that has not written its name yet).
    QString holderUser() const { return m_holderUser; }
    QString holderComputer() const { return m_holderComputer; }
    // Why it could not be taken, when neither held nor in use: the lock file
    // cannot be made, opened for writing or locked (in the operator's words).
    QString failure() const { return m_failure; }
    QString fileName() const { return m_fileName; }

private:
    void readHolder();

    QString m_fileName;
    int m_fd = -1;
    bool m_inUse = false;
    QString m_holderUser, m_holderComputer, m_failure;
};
