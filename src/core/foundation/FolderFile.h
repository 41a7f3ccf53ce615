#pragma once
#include <QByteArray>
#include <QString>

#include <cerrno>

#include <sys/stat.h>

// Files the program opens or makes in a folder that another user may write:
// the program folder and its DataBase/, Log/ and Backup/, given to the
// shop's user while root runs the program (a start through sudo). That user
// may put a link, or a file that is not the program's, where the program is
// about to write. So the folder is opened once and its files are reached
// from it: a link there is never followed, a new file is made in the folder
// itself and never over one that is there (O_EXCL), and a file found there
// is taken only when it is a plain file of this user or of the folder's
// owner, and, when it is this user's in another user's folder, with no other
// link to it. Made by root, a new file may be given to the folder's owner
// (FunctionLibrary::keepOwner); a file found is not.
namespace FolderFile {

// Why a file found was not taken, as errno values (fileErrorText() tells
// them): a link (ELOOP), a folder (EISDIR), not a plain file (ENXIO),
// another link to this user's file (EMLINK), or another user's (OthersFile).
constexpr int OthersFile = EUSERS;
// Whether `error` is one of those.
bool refusedFound(int error);

// An open folder, closed with this.
class Folder
{
public:
    // The folder at `path` (a link to it is followed: the path is the
    // program's own or the one the operator chose).
    explicit Folder(const QString &path);
    // The folder `name` in `parent`, never through a link; with `make`, made
    // when it is not there, and given to `parent`'s owner when root makes it.
    Folder(const Folder &parent, const QString &name, bool make);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Why it could not be opened (errno).
    int error() const { return m_error; }
    // The opened folder's owner and group.
    const struct stat &info() const { return m_info; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

private:
    void take(int fd);

    int m_fd = -1;
    int m_error = 0;
    QString m_path;
    struct stat m_info = {};
};

// Opens the file `name` found in `folder` with `flags` (O_RDONLY, O_RDWR,
// O_WRONLY | O_APPEND), taken only as above: its descriptor, or -1 with why
// in `error` (ENOENT when there is none).
int open(const Folder &folder, const QString &name, int flags, int &error);
// Makes the new file `name` in `folder` with `mode` and opens it with
// `flags`; never one that is there (EEXIST).
int make(const Folder &folder, const QString &name, int flags, mode_t mode, int &error);
// open(), or make() when there is none; `made` tells which.
int openOrMake(const Folder &folder, const QString &name, int flags, mode_t mode, int &error, bool &made);
// The whole of the file `name` found in `folder` (taken as open() takes
// it), and what fstat tells of it: 0, or the error (ENOENT when there is
// none).
int readAll(const Folder &folder, const QString &name, QByteArray &bytes, struct stat *info = nullptr);
// Puts a new file holding `bytes` in the place of `name` in `folder`: made
// in the folder under a name of its own, with `mode`, given to `owner`'s
// owner and group when root makes it, synced, and renamed over `name`, which
// replaces whatever is there (a link itself, never the file it leads to). 0,
// or the error; nothing is left of the new file then.
int replace(const Folder &folder, const QString &name, const QByteArray &bytes, mode_t mode, const struct stat &owner);

// While it lives, where root runs the program, this thread opens and makes
// files with the rights of `folder`'s owner and group: for another program
// (the database engine) that reaches a file in the folder by its name and
// would follow a link there. Nothing for any other user, or a folder of
// root's.
class AsOwner
{
public:
    explicit AsOwner(const Folder &folder);
    ~AsOwner();
    AsOwner(const AsOwner &) = delete;
    AsOwner &operator=(const AsOwner &) = delete;
    // False when the rights could not be taken (nothing is to be done then).
    bool taken() const { return m_taken; }

private:
    bool m_changed = false;
    bool m_taken = true;
    int m_user = 0, m_group = 0; // the rights before
};

} // namespace FolderFile
