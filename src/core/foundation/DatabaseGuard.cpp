#include "DatabaseGuard.h"

#include "Database.h"
#include "FolderFile.h"
#include "FunctionLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The extended attribute of the database file that names its holder.
constexpr char kHolderAttribute[] = "user.icsystem.holder";

DatabaseGuard *g_current = nullptr;

QString userName()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

// A name the holder wrote, as it may be shown: printable characters only,
// and not more than a box can hold.
QString shown(const QString &text)
{
    QString kept;
    for (const QChar c : text)
        if (c.isPrint())
            kept += c;
    return kept.trimmed().left(64);
}

QByteArray fileText(const char *path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

// The start of process `pid` of this computer, told apart from any other
// process that had or will have its number: the system's boot and the
// moment after it the process began. Empty when it is not known (no such
// process).
QByteArray processStart(qint64 pid)
{
    const QByteArray stat = fileText(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    // "pid (name) state ppid ...": the start is the 20th field after the name.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
    const QByteArray boot = fileText("/proc/sys/kernel/random/boot_id").trimmed();
    if (fields.size() < 20 || boot.isEmpty())
        return QByteArray();
    return boot + '/' + fields.at(19);
}

// What a holder wrote: "key=value" lines. Earlier copies wrote the user,
// computer and process id; copies of this version add the process's start.
struct Holder
{
    QString user, computer;
    qint64 pid = 0;
    QByteArray started;
};

Holder parseHolder(const QByteArray &note)
{
    Holder holder;
    for (const QByteArray &line : note.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "user")
            holder.user = shown(QString::fromUtf8(value));
        else if (key == "computer")
            holder.computer = shown(QString::fromUtf8(value));
        else if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "started")
            holder.started = value;
    }
    return holder;
}

// Whether the copy that wrote `holder` has surely ended: its process on this
// computer is gone, or its number is another process's now. A copy on
// another computer cannot be told ended.
bool hasEnded(const Holder &holder)
{
    if (holder.computer != QSysInfo::machineHostName() || holder.pid <= 0)
        return false;
    if (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray started = processStart(holder.pid);
    return !holder.started.isEmpty() && !started.isEmpty() && started != holder.started;
}

QByteArray readNote(int fd)
{
    char note[4096];
    const ssize_t size = ::pread(fd, note, sizeof note, 0);
    return size > 0 ? QByteArray(note, size) : QByteArray();
}

QByteArray databaseNote(int fd)
{
    char note[4096];
    const ssize_t size = ::fgetxattr(fd, kHolderAttribute, note, sizeof note);
    return size > 0 ? QByteArray(note, size) : QByteArray();
}

bool takenByOther(int error)
{
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

// Locks `length` bytes of `fd` from `start` (0: to the end of the file): 0
// when taken, or the error. `openFile` tells whether the lock is the open
// file's own (false: the process's, where the system refuses the other).
int setLock(int fd, bool write, long long start, long long length, bool &openFile)
{
    struct flock lock = {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = off_t(length);
    openFile = DatabaseGuard::openFileLocks;
    if (openFile) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EINVAL) // EINVAL: a system without such locks
            return errno;
        openFile = false;
    }
    return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}

// A network file system on which a whole-file lock (flock) is sent to the
// server as a record lock of the whole file, where it would meet the
// database's own locks: NFS, SMB/CIFS, 9P.
bool flockMeetsRecordLocks(int fd)
{
    struct statfs fs = {};
    if (::fstatfs(fd, &fs) != 0)
        return true; // not known: taken for one that does
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9P
        return true;
    default:
        return false;
    }
}

// The guard on a database file: the descriptor it holds, or why there is
// none.
struct Locked
{
    int fd = -1;
    bool write = false; // a write lock (a read lock for a user who may only read the file)
    bool inUse = false;
    int openError = 0; // the file cannot be opened
    QString failure; // the file cannot be locked
};

Locked lockDatabaseFile(const QString &file)
{
    Locked locked;
    // A write lock needs the file open for writing; a user who may only read
    // the database takes a read lock, which keeps out a copy that could write.
    const QByteArray path = QFile::encodeName(file);
    bool write = true;
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        write = false;
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        locked.openError = errno;
        return locked;
    }
    bool openFile = true;
    int error = setLock(fd, write, DatabaseGuard::kGuardByte, 1, openFile);
    // The process's lock goes as soon as the process closes any handle on
    // the file: a whole-file lock of this open file keeps the guard. A copy
    // whose lock of its open file holds takes that whole-file lock beside it
    // too, so that it meets a copy that could take only the whole-file lock
    // (on a local disk the two kinds of lock never meet each other).
    const int whole = (write ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (error == 0 && !openFile) {
        if (flockMeetsRecordLocks(fd)) {
            ::close(fd);
            locked.failure = QStringLiteral("本系统不支持锁定单个打开的文件, 在此网络文件夹上无法可靠锁定数据库文件. "
                                            "请将程序文件夹放在本机磁盘上");
            return locked;
        }
        error = ::flock(fd, whole) == 0 ? 0 : errno;
    } else if (error == 0 && !flockMeetsRecordLocks(fd) && ::flock(fd, whole) != 0 && takenByOther(errno)) {
        // Any other refusal: no copy can take the whole-file lock there, and
        // the lock of the open file guards alone.
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        if (takenByOther(error))
            locked.inUse = true;
        else
            locked.failure = FunctionLibrary::fileErrorText(error);
        return locked;
    }
    locked.fd = fd;
    locked.write = write;
    return locked;
}

// Makes the lock file `name` in `folder` for the database `databaseFile`
// (see Db::likeDatabase()): its descriptor, or -1 with why in `error`.
int newLockFile(const FolderFile::Folder &folder, const QString &name, const QString &databaseFile, int &error)
{
    const int fd = FolderFile::make(folder, name, O_RDWR, 0600, error);
    // A lock file that cannot be given to the database's owner keeps nobody
    // out: the owner's next start replaces it (takeOverLockFile()).
    if (fd >= 0)
        Db::likeDatabase(fd, databaseFile);
    return fd;
}

QByteArray readableNote(const QString &file)
{
    const QFileInfo info(file);
    int error = 0;
    const int fd = FolderFile::open(FolderFile::Folder(info.absolutePath()), info.fileName(), O_RDONLY, error);
    if (fd < 0)
        return QByteArray();
    const QByteArray note = readNote(fd);
    ::close(fd);
    return note;
}

} // namespace

DatabaseGuard::DatabaseGuard(const QString &databaseFile)
    : m_databaseFile(databaseFile), m_lockFile(databaseFile + QStringLiteral(".lock"))
{
    const QFileInfo lockFile(m_lockFile);
    const FolderFile::Folder folder(lockFile.absolutePath());
    int openError = 0;
    int fd = newLockFile(folder, lockFile.fileName(), databaseFile, openError);
    if (fd < 0 && openError == EEXIST) {
        fd = FolderFile::open(folder, lockFile.fileName(), O_RDWR, openError);
        // One this user may not write, or one the program does not take (a
        // link, another user's file): a lock file of its own takes its place.
        if (fd < 0
            && (openError == EACCES || openError == EPERM
                || (FolderFile::refusedFound(openError) && openError != EISDIR))) {
            takeOverLockFile(folder, openError);
            return;
        }
    }
    if (fd < 0) {
        m_failure = FunctionLibrary::fileErrorText(openError);
        m_failedFile = m_lockFile;
        return;
    }
    bool openFile = true; // the lock file is opened nowhere else: either lock keeps
    const int error = setLock(fd, true, 0, 0, openFile);
    if (error != 0) {
        // The holder of the lock file wrote in it.
        const QByteArray holderNote = readNote(fd);
        ::close(fd);
        if (takenByOther(error)) {
            m_inUse = true;
            readHolder(holderNote, QByteArray());
        } else {
            m_failure = FunctionLibrary::fileErrorText(error);
            m_failedFile = m_lockFile;
        }
        return;
    }
    // Taken: what it holds now is of a copy of this path that has ended.
    const QByteArray endedNote = readNote(fd);

    const Locked locked = lockDatabaseFile(databaseFile);
    if (locked.inUse || !locked.failure.isEmpty()) {
        ::close(fd);
        if (locked.inUse) {
            m_inUse = true;
            readHolder(QByteArray(), endedNote);
        } else {
            m_failure = locked.failure;
            m_failedFile = m_databaseFile;
        }
        return;
    }
    hold(fd, locked.fd);
}

void DatabaseGuard::takeOverLockFile(const FolderFile::Folder &folder, int lockError)
{
    if (lockError != EACCES && lockError != EPERM)
        qWarning("database guard: %s not used: %s", qPrintable(m_lockFile),
                 qPrintable(FunctionLibrary::fileErrorText(lockError)));
    // The guard on the database file is what keeps every other copy out,
    // whatever lock file it reaches: taken first, it decides.
    const Locked locked = lockDatabaseFile(m_databaseFile);
    if (locked.inUse) {
        m_inUse = true;
        readHolder(readableNote(m_lockFile), QByteArray());
        return;
    }
    if (!locked.failure.isEmpty()) {
        m_failure = locked.failure;
        m_failedFile = m_databaseFile;
        return;
    }
    if (!locked.write) {
        // Who may not write the database has no lock file to take it with.
        if (locked.fd >= 0)
            ::close(locked.fd);
        m_failure = FunctionLibrary::fileErrorText(lockError);
        m_failedFile = m_lockFile;
        return;
    }
    // A lock file of its own, locked before it takes the old one's place (the
    // rename replaces a link itself, never the file it leads to). Where the
    // folder does not allow that, the database file's guard keeps the other
    // copies out alone.
    const QString name = QFileInfo(m_lockFile).fileName();
    const QString fresh = name + QStringLiteral(".new");
    const QByteArray freshName = QFile::encodeName(fresh);
    ::unlinkat(folder.fd(), freshName.constData(), 0); // left by a start that ended here
    int error = 0;
    int fd = newLockFile(folder, fresh, m_databaseFile, error);
    bool openFile = true;
    if (fd >= 0
        && (setLock(fd, true, 0, 0, openFile) != 0
            || ::renameat(folder.fd(), freshName.constData(), folder.fd(), QFile::encodeName(name).constData()) != 0)) {
        ::close(fd);
        ::unlinkat(folder.fd(), freshName.constData(), 0);
        fd = -1;
    }
    hold(fd, locked.fd);
}

void DatabaseGuard::hold(int lockFd, int databaseFd)
{
    m_lockFd = lockFd;
    if (databaseFd >= 0)
        m_databaseFds.push_back(databaseFd);
    m_held = true;
    g_current = this;

    // Only a courtesy for the next start: a holder that cannot write its name
    // still holds the guard.
    const qint64 pid = QCoreApplication::applicationPid();
    m_note = "user=" + userName().toUtf8() + "\ncomputer=" + QSysInfo::machineHostName().toUtf8()
             + "\npid=" + QByteArray::number(pid) + "\nstarted=" + processStart(pid) + "\n";
    if (databaseFd >= 0)
        writeHolder(databaseFd);
    if (m_lockFd >= 0 && ::ftruncate(m_lockFd, 0) == 0
        && ::pwrite(m_lockFd, m_note.constData(), size_t(m_note.size()), 0) == m_note.size())
        ::fsync(m_lockFd); // seen at once from another computer
}

DatabaseGuard::~DatabaseGuard()
{
    if (g_current == this)
        g_current = nullptr;
    // A copy that ends leaves no name behind for the next start to read.
    for (const int fd : m_databaseFds) {
        if (!m_note.isEmpty() && databaseNote(fd) == m_note)
            ::fremovexattr(fd, kHolderAttribute);
        ::close(fd);
    }
    if (m_lockFd >= 0) {
        if (::ftruncate(m_lockFd, 0) == 0)
            ::fsync(m_lockFd);
        ::close(m_lockFd);
    }
}

DatabaseGuard *DatabaseGuard::current()
{
    return g_current;
}

void DatabaseGuard::writeHolder(int databaseFd) const
{
    // A user who may only read the file cannot write on it.
    ::fsetxattr(databaseFd, kHolderAttribute, m_note.constData(), size_t(m_note.size()), 0);
}

void DatabaseGuard::readHolder(const QByteArray &holderNote, const QByteArray &endedNote)
{
    // The lock file's note when its holder wrote it (the holder of the lock
    // file holds the database too); then the database file's own, which a
    // holder through another path wrote, unless it is what an ended copy
    // left. A holder that could write neither (a user who may only read the
    // database, through another path) is named by neither.
    char text[4096];
    const ssize_t size = ::getxattr(QFile::encodeName(m_databaseFile).constData(), kHolderAttribute, text, sizeof text);
    const QByteArray databaseText = size > 0 ? QByteArray(text, size) : QByteArray();
    for (const QByteArray &note : {holderNote, databaseText == endedNote ? QByteArray() : databaseText}) {
        const Holder holder = parseHolder(note);
        if ((holder.user.isEmpty() && holder.computer.isEmpty()) || hasEnded(holder))
            continue;
        m_holderUser = holder.user;
        m_holderComputer = holder.computer;
        return;
    }
}

int DatabaseGuard::heldDescriptor(const QString &file) const
{
    struct stat wanted;
    if (::stat(QFile::encodeName(file).constData(), &wanted) != 0)
        return -1;
    for (const int fd : m_databaseFds) {
        struct stat held;
        if (::fstat(fd, &held) == 0 && held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino)
            return fd;
    }
    return -1;
}

bool DatabaseGuard::renameOver(const QString &file, const QString &database, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    DatabaseGuard *guard = g_current;
    int locked = -1; // a file this guard did not hold yet
    if (guard && !guard->m_databaseFds.empty() && guard->heldDescriptor(file) < 0) {
        const Locked taken = lockDatabaseFile(file);
        if (taken.fd < 0)
            return fail(taken.inUse ? QStringLiteral("另一个本程序副本正在使用该文件.")
                        : taken.failure.isEmpty() ? FunctionLibrary::fileErrorText(taken.openError)
                                                  : taken.failure);
        locked = taken.fd;
    }
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(database).constData()) != 0) {
        const int error = errno;
        if (locked >= 0)
            ::close(locked);
        return fail(FunctionLibrary::fileErrorText(error));
    }
    if (locked >= 0) {
        guard->m_databaseFds.push_back(locked);
        guard->writeHolder(locked);
    }
    return true;
}

void DatabaseGuard::settle(const QString &database)
{
    DatabaseGuard *guard = g_current;
    if (!guard)
        return;
    const int kept = guard->heldDescriptor(database);
    if (kept < 0)
        return; // not a file it holds: it lets go of none
    for (const int fd : guard->m_databaseFds)
        if (fd != kept) {
            if (databaseNote(fd) == guard->m_note)
                ::fremovexattr(fd, kHolderAttribute);
            ::close(fd);
        }
    guard->m_databaseFds = {kept};
}
