/*
 * Saves a group of settings entries all or nothing. writeAll first takes a snapshot of
 * Sysconfig.ini's bytes and metadata through FolderFile, then writes the entries one at a time
 * through the settings object; at the first write that fails, restore puts back the snapshot, or
 * removes the file when there was none. changed lets a window keep only the entries that differ
 * from what is stored.
 */
#include "SettingsSave.h"

#include "FolderFile.h"
#include "FunctionLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace SettingsSave {

namespace {

// Puts the file back as it was: its old bytes, or no file when there was none.
void restore(const FolderFile::Folder &folder, const QString &name, bool existed, const QByteArray &bytes,
             const struct stat &found)
{
    // The file did not exist before the save, so any file that the earlier writes made is removed.
    if (!existed)
        ::unlinkat(folder.fd(), QFile::encodeName(name).constData(), 0);
    else
        FolderFile::replace(folder, name, bytes, 0600, found);
}

} // namespace

bool writeAll(const QList<Entry> &entries)
{
    auto ini = FunctionLibrary::SysconfigRun();
    const QFileInfo file(ini->fileName());
    const FolderFile::Folder folder(file.absolutePath());
    QByteArray bytes;
    struct stat found = {};
    // ENOENT only means there is no file yet and the save goes on; any other read error stops the
    // save before anything is written.
    const int error = FolderFile::readAll(folder, file.fileName(), bytes, &found);
    if (error != 0 && error != ENOENT)
        return false;
    for (const Entry &e : entries) {
        // Earlier entries have already reached the file, so a failure here must undo them as well.
        if (!ini->writeString(e.section, e.key, e.value)) {
            restore(folder, file.fileName(), error == 0, bytes, found);
            return false;
        }
    }
    return true;
}

QString failureText()
{
    return QStringLiteral("对不起, 无法写入系统配置文件 Sysconfig.ini, 设置未保存!");
}

QList<Entry> changed(const QList<Entry> &entries)
{
    const auto ini = FunctionLibrary::SysconfigRun();
    const QString unset = QStringLiteral("\x01"); // in no stored value
    QList<Entry> changed;
    // The stored value is compared with the new value trimmed; a missing key yields the sentinel,
    // which matches no value.
    for (const Entry &e : entries)
        if (ini->readString(e.section, e.key, unset) != e.value.trimmed())
            changed << e;
    return changed;
}

} // namespace SettingsSave
