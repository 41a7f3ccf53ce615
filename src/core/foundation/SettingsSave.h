#pragma once
#include <QList>
#include <QString>

// Saving a settings window: every key of the save reaches "Sysconfig.ini", or
// none does. When one write fails (a read-only file or folder), the file is
// put back as it was before the save.
namespace SettingsSave {

struct Entry
{
    QString section;
    QString key;
    QString value; // Booleans as "1"/"0", integers as their decimal text
};

inline Entry boolEntry(const QString &section, const QString &key, bool value)
{
    return {section, key, value ? QStringLiteral("1") : QStringLiteral("0")};
}
inline Entry intEntry(const QString &section, const QString &key, int value)
{
    return {section, key, QString::number(value)};
}
inline Entry textEntry(const QString &section, const QString &key, const QString &value)
{
    return {section, key, value};
}

// False when the file could not be written; it is then unchanged.
bool writeAll(const QList<Entry> &entries);

// The refusal shown when a save could not be written (a window saves
// through SettingsSaveWindow, which shows it).
QString failureText();

// The entries whose stored value differs (a missing key differs from every
// value); values compare as stored, without surrounding blanks.
QList<Entry> changed(const QList<Entry> &entries);

} // namespace SettingsSave
