#include "DatabaseGuard.h"

#include "FunctionLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The extended attribute of the database file that names its holder.
constexpr char kHolderAttribute[] = "user.icsystem.holder";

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

// The holder's "key=value" lines: user and computer.
void parseHolder(const QByteArray &note, QString &user, QString &computer)
{
    for (const QByteArray &line : note.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = shown(QString::fromUtf8(line.mid(equals + 1)));
        if (key == "user")
            user = value;
        else if (key == "computer")
            computer = value;
    }
}

} // namespace

DatabaseGuard::DatabaseGuard(const QString &databaseFile)
    : m_databaseFile(databaseFile), m_lockFile(databaseFile + QStringLiteral(".lock"))
{
    const QByteArray lockPath = QFile::encodeName(m_lockFile);
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Whoever may write the database may take its guard.
        struct stat database;
        if (::stat(QFile::encodeName(databaseFile).constData(), &database) == 0)
            ::fchmod(fd, database.st_mode & 0666);
    } else if (errno == EEXIST) {
        fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        m_failure = FunctionLibrary::fileErrorText(errno);
        m_failedFile = m_lockFile;
        return;
    }
    if (!lock(fd, 0, true, m_lockFile))
        return;
    m_lockFd = fd;

    // A write lock needs the file open for writing; a user who may only read
    // the database takes a read lock, which keeps out a copy that could write.
    const QByteArray databasePath = QFile::encodeName(databaseFile);
    bool write = true;
    fd = ::open(databasePath.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        write = false;
        fd = ::open(databasePath.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd >= 0) {
        if (!lock(fd, kGuardByte, write, m_databaseFile)) {
            ::close(m_lockFd);
            m_lockFd = -1;
            return;
        }
        m_databaseFd = fd;
    }
    m_held = true;

    // Only a courtesy for the next start: a holder that cannot write its name
    // still holds the guard.
    const QByteArray holder = "user=" + userName().toUtf8() + "\ncomputer=" + QSysInfo::machineHostName().toUtf8()
                              + "\npid=" + QByteArray::number(QCoreApplication::applicationPid()) + "\n";
    if (m_databaseFd >= 0 && write)
        ::fsetxattr(m_databaseFd, kHolderAttribute, holder.constData(), size_t(holder.size()), 0);
    if (::ftruncate(m_lockFd, 0) == 0 && ::pwrite(m_lockFd, holder.constData(), size_t(holder.size()), 0) == holder.size())
        ::fsync(m_lockFd); // seen at once from another computer
}

DatabaseGuard::~DatabaseGuard()
{
    if (m_databaseFd >= 0)
        ::close(m_databaseFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool DatabaseGuard::lock(int fd, long long start, bool write, const QString &file)
{
    struct flock lock = {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = start == 0 ? 0 : 1; // 0: the whole file
    // A lock of this open file: unlike a lock of the process, it is not lost
    // when the process opens and closes the same file elsewhere (the
    // database's own connections do), and it meets no lock of the database.
    int taken = ::fcntl(fd, F_OFD_SETLK, &lock);
    if (taken != 0 && errno == EINVAL) // a system without such locks
        taken = ::fcntl(fd, F_SETLK, &lock);
    if (taken == 0)
        return true;
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) {
        m_inUse = true;
        readHolder();
    } else {
        m_failure = FunctionLibrary::fileErrorText(error);
        m_failedFile = file;
    }
    return false;
}

void DatabaseGuard::readHolder()
{
    // The database file's own note first: the lock file beside this path may
    // be another folder's, or gone.
    char note[4096];
    const ssize_t size =
        ::getxattr(QFile::encodeName(m_databaseFile).constData(), kHolderAttribute, note, sizeof note);
    if (size > 0)
        parseHolder(QByteArray(note, size), m_holderUser, m_holderComputer);
    if (!m_holderUser.isEmpty() || !m_holderComputer.isEmpty())
        return;
    QFile file(m_lockFile);
    if (file.open(QIODevice::ReadOnly))
        parseHolder(file.read(4096), m_holderUser, m_holderComputer);
}
