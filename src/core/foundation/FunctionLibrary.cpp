/*
 * Reads and writes the program's settings file with CSimpleIniA, loading it afresh on every call
 * from an opened folder through FolderFile, so a link in the folder is never followed, and
 * rewriting the whole file with FolderFile::replace after each change. Reads fall back to the
 * caller's default when the file is missing, cannot be read or holds a zero byte. Writes are
 * refused when a file that is there failed to load, so its other keys are kept. Beside this are
 * helpers for text boxes, ownership for files root makes, operator error texts and the date
 * formats kept at start.
 */
#include "FunctionLibrary.h"

#include "Clock.h"
#include "FolderFile.h"
#include "ProgramFolder.h"

#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FunctionLibrary {

// Set only by GetDateTimeFormat, each cut to at most 100 characters.
QString GPrevShortDate;
QString GPrevLongDate;
QString GPrevTimeFormat;

namespace {

// Missing lets reads give their defaults and a write make the file; Failed also blocks every
// write.
enum class Load { Loaded, Missing, Failed };

// The settings file of `folder`: never read through a link, nor one that is
// not a plain file of this user or the folder's owner (FolderFile.h).
Load load(CSimpleIniA &ini, const FolderFile::Folder &folder, const QString &name, struct stat *found = nullptr,
          int *why = nullptr)
{
    // Multi-key off keeps one value per key, so a later SetValue replaces the stored value instead
    // of adding a second one.
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    // A folder that could not be opened counts as no file, not as a failure.
    if (!folder.isOpen())
        return Load::Missing;
    QByteArray data;
    const int error = FolderFile::readAll(folder, name, data, found);
    // The raw readAll result, ENOENT included, so writeString can tell a refused or unreadable
    // file (non-zero) from bad contents (0).
    if (why)
        *why = error;
    if (error == ENOENT)
        return Load::Missing;
    // A zero byte is in no settings text: it is what a crash or a disk
    // fault leaves in a file, and the keys that were there are lost.
    if (error != 0 || data.contains('\0'))
        return Load::Failed;
    // A three-byte mark at the very start is stripped so the first section line parses as written.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return ini.LoadData(data.constData(), static_cast<size_t>(data.size())) >= 0 ? Load::Loaded : Load::Failed;
}

// Opens the file's folder by its absolute path, then reads the file from it; the Folder is closed
// when this returns.
Load load(CSimpleIniA &ini, const QString &fileName)
{
    const QFileInfo file(fileName);
    return load(ini, FolderFile::Folder(file.absolutePath()), file.fileName());
}

std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

// Base 10 after trimming, and value is untouched on failure: " 12 " gives 12, while "1.5" or
// "0x10" fails.
bool parseInteger(const QString &text, int &value)
{
    bool ok = false;
    int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// Only the path is kept; nothing is opened until a read or write.
SysconfigFile::SysconfigFile(const QString &fileName) : m_fileName(fileName) {}

QString SysconfigFile::readString(const QString &section, const QString &key, const QString &def) const
{
    CSimpleIniA ini;
    if (load(ini, m_fileName) != Load::Loaded)
        return def;
    // Null means the key is absent, which is not the same as an empty value.
    const char *v = ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr);
    if (!v)
        return def;
    return QString::fromUtf8(v).trimmed();
}

int SysconfigFile::readInteger(const QString &section, const QString &key, int def) const
{
    // Either a missing key (the marker comes back) or a text toInt refuses gives def; the marker
    // only tells the two apart.
    const QString missing = QStringLiteral("\x01");
    QString text = readString(section, key, missing);
    int value = def;
    if (text == missing || !parseInteger(text, value))
        return def;
    return value;
}

bool SysconfigFile::readBool(const QString &section, const QString &key, bool def) const
{
    // The default becomes 1 or 0 so a missing or unreadable value returns it: "2" or "-1" read
    // true, "0" false, "yes" the default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool SysconfigFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A value runs to the end of its line: a line break would end it early and
    // let the rest of the text be read as further keys or sections.
    for (const QString &text : {section, key, value})
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
            return false;
    // A file that is there but could not be read is never written over: the
    // rewrite would hold only this key, and every other setting (the card
    // issuer id among them) would be lost.
    const QFileInfo file(m_fileName);
    // One opened folder serves both the load and the replace, so both reach the same folder.
    const FolderFile::Folder folder(file.absolutePath());
    CSimpleIniA ini;
    struct stat found = {};
    int error = 0;
    // found receives the existing file's stat, whose owner and group the rewritten file gets.
    const Load loaded = load(ini, folder, file.fileName(), &found, &error);
    if (loaded == Load::Failed) {
        // A zero byte in the file leaves error at 0: the write is refused without a warning.
        if (error != 0)
            qWarning("settings: %s not written: %s", qPrintable(m_fileName), qPrintable(fileErrorText(error)));
        return false;
    }
    // Stored trimmed; SetValue adds the section and key when they are not there yet.
    ini.SetValue(utf8(section).c_str(), utf8(key).c_str(), utf8(value.trimmed()).c_str());
    std::string out;
    if (ini.Save(out) < 0)
        return false;
    // The file holds secrets (the pass phrase, the gateway key): readable by
    // its owner only. Rewritten by root, it stays its owner's (a new one, the
    // folder's).
    return FolderFile::replace(folder, file.fileName(), QByteArray(out.data(), qsizetype(out.size())), 0600,
                               loaded == Load::Loaded ? found : folder.info())
           == 0;
}

// Loads the whole file again on each call, so it tells the file's state now.
bool SysconfigFile::loadFailed() const
{
    CSimpleIniA ini;
    return load(ini, m_fileName) == Load::Failed;
}

bool SysconfigFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool SysconfigFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::unique_ptr<SysconfigFile> SysconfigRun()
{
    // A new object on each call, for the file in the program folder.
    return std::make_unique<SysconfigFile>(ProgramFolder::file(QStringLiteral("Sysconfig.ini")));
}

void MxFormatKeyPress(const QString &text, qsizetype from, qsizetype to, QChar &key, int decimals)
{
    // Backspace always passes, before any check of the text.
    const QChar backspace(8);
    if (key == backspace)
        return;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    // Any other key, such as "-" or ",", is nulled.
    if (key != QLatin1Char('.') && !digit) {
        key = QChar(0);
        return;
    }
    // The text the key would leave: with "12.3", from and to at 4, key "4" and decimals 2 it is
    // "12.34" and passes; a further "5" gives "12.345" and is nulled.
    if (!numericTextAllowed(text.left(from) + key + text.mid(to), decimals))
        key = QChar(0);
}

bool numericTextAllowed(const QString &text, int decimals)
{
    int point = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            // A second point refuses the text; an empty text passes.
            if (point >= 0)
                return false;
            point = i;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    // Digits after the point are size minus (point + 1): "1.25" has 4 - 2 = 2. "5." passes with
    // any limit.
    return decimals <= 0 || point < 0 || text.size() - (point + 1) <= decimals;
}

// Any user but root returns 0 before like is looked at; root takes like's owner and group by stat.
int keepOwner(int fd, const QString &like)
{
    struct stat owner;
    if (::geteuid() != 0)
        return 0;
    if (::stat(QFile::encodeName(like).constData(), &owner) != 0)
        return errno;
    return keepOwner(fd, owner.st_uid, owner.st_gid);
}

int keepOwner(int fd, uid_t owner, gid_t group)
{
    struct stat made;
    if (::geteuid() != 0)
        return 0;
    // fstat on the descriptor, so the checks below concern the open file itself, not a name.
    if (::fstat(fd, &made) != 0)
        return errno;
    // Already matching: nothing to do, whoever owns it.
    if (made.st_uid == owner && made.st_gid == group)
        return 0;
    // A file of another owner or with a second link (st_nlink 2) gives EPERM and is never handed
    // over.
    if (made.st_uid != 0 || !(S_ISDIR(made.st_mode) || (S_ISREG(made.st_mode) && made.st_nlink == 1)))
        return EPERM;
    return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

// Several errno values share a text; FolderFile's refusals (ELOOP, ENXIO, EMLINK, OthersFile) each
// have their own, and any other value shows its number.
QString fileErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("该磁盘只能读取");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EBUSY:
        return QStringLiteral("文件正被使用");
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("该磁盘或网络共享不支持文件锁");
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ELOOP:
        return QStringLiteral("此处是一个链接, 本程序不经链接打开文件");
    case ENXIO:
        return QStringLiteral("该文件不是普通文件");
    case EMLINK:
        return QStringLiteral("该文件另有硬链接");
    case FolderFile::OthersFile:
        return QStringLiteral("该文件属于其他用户");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

QString typedText(const QString &text, int form)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        // Control characters and line or paragraph separators are dropped whatever the flags say.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            continue;
        if ((form & NoBlanks) && c.isSpace())
            continue;
        // Only ASCII a to z change; with UpperCase | NoBlanks, "ab c" becomes "ABC".
        if ((form & UpperCase) && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        kept += c;
    }
    return kept;
}

bool IsPhoen(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only the length and the first character decide.
    return text.length() == 11 && text.startsWith(QLatin1Char('1'));
}

// Read once from the system locale, before SetDateTimeFormat changes the program's own.
void GetDateTimeFormat()
{
    const QLocale locale = QLocale::system();
    GPrevShortDate = locale.dateFormat(QLocale::ShortFormat).left(100);
    GPrevLongDate = locale.dateFormat(QLocale::LongFormat).left(100);
    GPrevTimeFormat = locale.timeFormat(QLocale::LongFormat).left(100);
}

// Sets only Clock's formats; the three saved G variables keep the user's formats.
void SetDateTimeFormat()
{
    Clock::ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    Clock::LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
    Clock::TimeFormat = QStringLiteral("HH:mm:ss");
}

} // namespace FunctionLibrary
