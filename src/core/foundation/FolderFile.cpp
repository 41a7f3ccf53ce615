#include "FolderFile.h"

#include "FunctionLibrary.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace FolderFile {

namespace {

// A link at the name is not followed; a pipe or device there does not hold
// up the open (it is refused once open).
constexpr int kFound = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// 0 when the file open as `fd`, found in `folder`, may be taken; why not
// otherwise.
int refusal(int fd, const struct stat &folder)
{
    struct stat found;
    if (::fstat(fd, &found) != 0)
        return errno;
    if (S_ISDIR(found.st_mode))
        return EISDIR;
    if (!S_ISREG(found.st_mode))
        return ENXIO;
    if (found.st_uid != ::geteuid() && found.st_uid != folder.st_uid)
        return OthersFile;
    // A second name of one of this user's files, in another user's folder,
    // is a name that user may have given a file of this user's elsewhere. A
    // file of the folder's owner with two names (a folder copied with
    // cp -al) is that owner's to write.
    if (found.st_nlink != 1 && found.st_uid == ::geteuid() && folder.st_uid != ::geteuid())
        return EMLINK;
    return 0;
}

// The descriptor of a file taken, without the non-blocking open it needed.
int taken(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool refusedFound(int error)
{
    return error == ELOOP || error == EISDIR || error == ENXIO || error == EMLINK || error == OthersFile;
}

Folder::Folder(const QString &path) : m_path(path)
{
    take(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Folder::Folder(const Folder &parent, const QString &name, bool make) : m_path(parent.filePath(name))
{
    if (!parent.isOpen()) {
        m_error = parent.error();
        return;
    }
    const QByteArray folder = encoded(name);
    const bool made = make && ::mkdirat(parent.fd(), folder.constData(), 0777) == 0;
    take(::openat(parent.fd(), folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat found;
    if (m_error == ENOTDIR && ::fstatat(parent.fd(), folder.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(found.st_mode))
        m_error = ELOOP; // a link in the folder's place
    // keepOwner() gives away only a folder of this user's: not another that
    // took the new one's place in between.
    if (made && isOpen() && FunctionLibrary::keepOwner(m_fd, parent.info().st_uid, parent.info().st_gid) == 0)
        ::fstat(m_fd, &m_info);
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Folder::take(int fd)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    if (::fstat(fd, &m_info) != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

QString Folder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

int open(const Folder &folder, const QString &name, int flags, int &error)
{
    if (!folder.isOpen()) {
        error = folder.error();
        return -1;
    }
    const int fd = ::openat(folder.fd(), encoded(name).constData(), flags | kFound);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = refusal(fd, folder.info());
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return taken(fd);
}

int make(const Folder &folder, const QString &name, int flags, mode_t mode, int &error)
{
    if (!folder.isOpen()) {
        error = folder.error();
        return -1;
    }
    const int fd = ::openat(folder.fd(), encoded(name).constData(), flags | O_CREAT | O_EXCL | kFound, mode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    return taken(fd);
}

int openOrMake(const Folder &folder, const QString &name, int flags, mode_t mode, int &error, bool &made)
{
    // Twice: a file removed between the two opens is made the second time.
    for (int tries = 0; tries < 2; ++tries) {
        int fd = make(folder, name, flags, mode, error);
        made = fd >= 0;
        if (made || error != EEXIST)
            return fd;
        fd = open(folder, name, flags, error);
        if (fd >= 0 || error != ENOENT)
            return fd;
    }
    return -1;
}

int readAll(const Folder &folder, const QString &name, QByteArray &bytes, struct stat *info)
{
    int error = 0;
    const int fd = open(folder, name, O_RDONLY, error);
    if (fd < 0)
        return error;
    if (info)
        ::fstat(fd, info);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? 0 : EIO;
}

int replace(const Folder &folder, const QString &name, const QByteArray &bytes, mode_t mode, const struct stat &owner)
{
    if (!folder.isOpen())
        return folder.error();
    QString temp;
    int fd = -1;
    int error = EEXIST;
    for (int tries = 0; fd < 0 && error == EEXIST && tries < 16; ++tries) {
        temp = QStringLiteral(".%1.%2").arg(name).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        fd = make(folder, temp, O_WRONLY, mode, error);
    }
    if (fd < 0)
        return error;
    error = ::fchmod(fd, mode) == 0 ? FunctionLibrary::keepOwner(fd, owner.st_uid, owner.st_gid) : errno;
    for (qsizetype done = 0; error == 0 && done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno != EINTR)
            error = errno;
        done += qMax<ssize_t>(written, 0);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    const QByteArray made = encoded(temp);
    if (error == 0 && ::renameat(folder.fd(), made.constData(), folder.fd(), encoded(name).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder.fd(), made.constData(), 0);
    return error;
}

AsOwner::AsOwner(const Folder &folder)
{
    const struct stat &owner = folder.info();
    if (::geteuid() != 0 || owner.st_uid == 0)
        return;
    // setfsuid() answers with the value before, whether or not it changed:
    // asked again, it answers the value in force.
    m_group = ::setfsgid(owner.st_gid);
    m_user = ::setfsuid(owner.st_uid);
    m_changed = true;
    m_taken = ::setfsuid(owner.st_uid) == int(owner.st_uid) && ::setfsgid(owner.st_gid) == int(owner.st_gid);
}

AsOwner::~AsOwner()
{
    if (!m_changed)
        return;
    ::setfsuid(uid_t(m_user));
    ::setfsgid(gid_t(m_group));
}

} // namespace FolderFile
