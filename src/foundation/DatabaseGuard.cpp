#include "DatabaseGuard.h"

#include "FunctionLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QString userName()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

// A name from the lock file as it may be shown: printable characters only,
// and not more than a box can hold.
QString shown(const QString &text)
{
    QString kept;
    for (const QChar c : text)
        if (c.isPrint())
            kept += c;
    return kept.trimmed().left(64);
}

} // namespace

DatabaseGuard::DatabaseGuard(const QString &databaseFile) : m_fileName(databaseFile + QStringLiteral(".lock"))
{
    const QByteArray path = QFile::encodeName(m_fileName);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Whoever may write the database may take its guard.
        struct stat database;
        if (::stat(QFile::encodeName(databaseFile).constData(), &database) == 0)
            ::fchmod(fd, database.st_mode & 0666);
    } else if (errno == EEXIST) {
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        m_failure = FunctionLibrary::FileErrorText(errno);
        return;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // the whole file
    // A lock of this open file: unlike a lock of the process, it is not lost
    // when the process opens and closes the same file elsewhere.
    int taken = ::fcntl(fd, F_OFD_SETLK, &lock);
    if (taken != 0 && errno == EINVAL) // a system without such locks
        taken = ::fcntl(fd, F_SETLK, &lock);
    if (taken != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) {
            m_inUse = true;
            readHolder();
        } else {
            m_failure = FunctionLibrary::FileErrorText(error);
        }
        return;
    }
    m_fd = fd;
    // Only a courtesy for the next start: a holder that cannot write its name
    // still holds the guard.
    const QByteArray holder = "user=" + userName().toUtf8() + "\ncomputer=" + QSysInfo::machineHostName().toUtf8()
                              + "\npid=" + QByteArray::number(QCoreApplication::applicationPid()) + "\n";
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, holder.constData(), size_t(holder.size()), 0) == holder.size())
        ::fsync(m_fd); // seen at once from another computer
}

DatabaseGuard::~DatabaseGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void DatabaseGuard::readHolder()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.read(4096).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = shown(QString::fromUtf8(line.mid(equals + 1)));
        if (key == "user")
            m_holderUser = value;
        else if (key == "computer")
            m_holderComputer = value;
    }
}
