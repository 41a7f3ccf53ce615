#include "SettingsSave.h"

#include "FunctionLibrary.h"

#include <QFile>
#include <QSaveFile>

namespace SettingsSave {

namespace {

// Puts the file back as it was: its old bytes, or no file when there was none.
void restore(const QString &fileName, bool existed, const QByteArray &bytes)
{
    if (!existed) {
        QFile::remove(fileName);
        return;
    }
    QSaveFile f(fileName);
    if (f.open(QIODevice::WriteOnly) && FunctionLibrary::keepOwner(int(f.handle()), fileName) == 0
        && f.write(bytes) == bytes.size())
        f.commit();
}

} // namespace

bool writeAll(const QList<Entry> &entries)
{
    auto ini = FunctionLibrary::SysconfigRun();
    const QString fileName = ini->fileName();
    QFile original(fileName);
    const bool existed = original.exists();
    QByteArray bytes;
    if (existed) {
        if (!original.open(QIODevice::ReadOnly))
            return false;
        bytes = original.readAll();
        original.close();
    }
    for (const Entry &e : entries) {
        if (!ini->writeString(e.section, e.key, e.value)) {
            restore(fileName, existed, bytes);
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
    for (const Entry &e : entries)
        if (ini->readString(e.section, e.key, unset) != e.value.trimmed())
            changed << e;
    return changed;
}

} // namespace SettingsSave
