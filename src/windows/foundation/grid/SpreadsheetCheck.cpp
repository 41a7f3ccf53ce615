// The export's read-back check (see SpreadsheetCheck.h): every part of the
// archive read to its end against its checksum, each sheet's rows counted in
// its XML, then the rename over the target. libzip is opened through
// SharedLibrary at the first check.
#include "SpreadsheetCheck.h"

#include "foundation/FunctionLibrary.h"
#include "foundation/SharedLibrary.h"

#include <QByteArray>
#include <QFile>
#include <QByteArrayMatcher>

#include <zip.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace SpreadsheetCheck {

namespace {

// The archive reader, opened at the first check.
struct ZipLibrary
{
    decltype(&zip_open) open = nullptr;
    decltype(&zip_get_num_entries) entries = nullptr;
    decltype(&zip_get_name) name = nullptr;
    decltype(&zip_fopen_index) openEntry = nullptr;
    decltype(&zip_fread) read = nullptr;
    decltype(&zip_fclose) closeEntry = nullptr;
    decltype(&zip_discard) discard = nullptr;
};

const ZipLibrary *zipLibrary()
{
    static const std::optional<ZipLibrary> loaded = []() -> std::optional<ZipLibrary> {
        void *handle = SharedLibrary::open("libzip.so.4");
        ZipLibrary z;
        if (handle && SharedLibrary::find(handle, z.open, "zip_open")
            && SharedLibrary::find(handle, z.entries, "zip_get_num_entries")
            && SharedLibrary::find(handle, z.name, "zip_get_name")
            && SharedLibrary::find(handle, z.openEntry, "zip_fopen_index")
            && SharedLibrary::find(handle, z.read, "zip_fread")
            && SharedLibrary::find(handle, z.closeEntry, "zip_fclose")
            && SharedLibrary::find(handle, z.discard, "zip_discard"))
            return z;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// The sheet a part of the archive holds (1 for xl/worksheets/sheet1.xml), 0
// for any other part.
int sheetOf(const QString &part)
{
    const QString prefix = QStringLiteral("xl/worksheets/sheet"), suffix = QStringLiteral(".xml");
    if (!part.startsWith(prefix) || !part.endsWith(suffix))
        return 0;
    bool ok = false;
    const int sheet = part.mid(prefix.size(), part.size() - prefix.size() - suffix.size()).toInt(&ok);
    return ok && sheet > 0 ? sheet : 0;
}

// The rows of a sheet's XML, fed a piece at a time as the part is read. The
// text of a cell never holds a "<" of its own (the library writes "&lt;"), so
// the row tags are found as they are written, without parsing every cell: a
// sheet of a million rows is read in about the time it takes to unpack.
class SheetRows
{
public:
    void feed(const QByteArray &piece)
    {
        m_pending += piece;
        scan(m_pending.size() - kTagRoom);
    }
    // After the last piece: whether the sheet ends whole, every row closed.
    bool complete()
    {
        const bool ended = m_pending.trimmed().endsWith("</worksheet>");
        scan(m_pending.size());
        return ended && m_closed == m_found.rows;
    }
    const Sheet &found() const { return m_found; }

private:
    // Room for a whole row tag with its number after the place it starts.
    static constexpr qsizetype kTagRoom = 64;

    // Counts the tags that start before `end` and leaves the rest for the next piece.
    void scan(qsizetype end)
    {
        static const QByteArrayMatcher row("<row "), closed("</row>");
        if (end <= 0)
            return;
        for (qsizetype at = row.indexIn(m_pending); at >= 0 && at < end; at = row.indexIn(m_pending, at + 1)) {
            ++m_found.rows;
            const qsizetype number = m_pending.indexOf("r=\"", at) + 3;
            const qsizetype quote = m_pending.indexOf('"', number);
            m_found.lastRow = number >= 3 && quote > number ? m_pending.mid(number, quote - number).toLongLong() : 0;
        }
        for (qsizetype at = closed.indexIn(m_pending); at >= 0 && at < end; at = closed.indexIn(m_pending, at + 1))
            ++m_closed;
        m_pending.remove(0, end);
    }

    QByteArray m_pending; // the end of the part read so far, not scanned yet
    Sheet m_found;
    qint64 m_closed = 0;
};

QString incomplete(const QString &what)
{
    return QStringLiteral("写出的文件读回时不完整 (%1), 可能是磁盘空间不足. 原有的同名文件保持不变.").arg(what);
}

// Reads a part of the archive to its end (the library checks its checksum
// there); each piece read goes to `piece`. False when it cannot be read whole.
template <typename Piece>
bool readPart(const ZipLibrary &zip, zip_t *archive, zip_uint64_t index, Piece piece)
{
    zip_file_t *part = zip.openEntry(archive, index, 0);
    if (!part)
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    zip_int64_t read = 0;
    while ((read = zip.read(part, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
        piece(QByteArray(buffer.constData(), qsizetype(read)));
    zip.closeEntry(part);
    return read == 0;
}

} // namespace

QString problem(const QString &fileName, const QList<Sheet> &sheets)
{
    const ZipLibrary *zip = zipLibrary();
    if (!zip)
        return QStringLiteral("无法加载压缩库 libzip.so.4, 写出的文件无法检查. 原有的同名文件保持不变.");
    int error = 0;
    zip_t *archive = zip->open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return incomplete(QStringLiteral("无法作为表格文件打开"));
    QString found;
    QList<bool> seen(sheets.size(), false);
    const zip_int64_t parts = zip->entries(archive, 0);
    for (zip_int64_t i = 0; i < parts && found.isEmpty(); ++i) {
        const char *name = zip->name(archive, zip_uint64_t(i), 0);
        const QString part = QString::fromUtf8(name ? name : "");
        const int sheet = sheetOf(part);
        SheetRows rows;
        if (!readPart(*zip, archive, zip_uint64_t(i), [&](const QByteArray &piece) {
                if (sheet > 0)
                    rows.feed(piece);
            })) {
            found = incomplete(part + QStringLiteral(" 已损坏"));
        } else if (sheet > sheets.size()) {
            found = incomplete(QStringLiteral("多出第 %1 张工作表").arg(sheet));
        } else if (sheet > 0) {
            const Sheet &expected = sheets.at(sheet - 1);
            seen[sheet - 1] = true;
            if (!rows.complete())
                found = incomplete(QStringLiteral("第 %1 张工作表在第 %2 行之后中断").arg(sheet).arg(rows.found().lastRow));
            else if (rows.found().rows != expected.rows || rows.found().lastRow != expected.lastRow)
                found = incomplete(QStringLiteral("第 %1 张工作表有 %2 行, 应有 %3 行")
                                       .arg(sheet)
                                       .arg(rows.found().rows)
                                       .arg(expected.rows));
        }
    }
    zip->discard(archive);
    if (found.isEmpty() && seen.contains(false))
        found = incomplete(QStringLiteral("缺少第 %1 张工作表").arg(seen.indexOf(false) + 1));
    return found;
}

QString replace(const QString &written, const QString &target)
{
    // The file gets the permissions a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    const QByteArray from = QFile::encodeName(written);
    ::chmod(from.constData(), 0666 & ~mask);
    if (std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("无法保存文件 %1: %2.").arg(target, FunctionLibrary::fileErrorText(errno));
    return QString();
}

} // namespace SpreadsheetCheck
