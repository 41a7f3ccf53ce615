#pragma once
// DamagedFile: a database file damaged as a disk fault leaves one.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <sqlite3.h>

// A database file with a damaged page, as a disk fault leaves one: a page of
// a table's b-tree overwritten with garbage. The file must be closed by every
// connection (its write-ahead log folded in) when it is damaged.
namespace DamagedFile {

enum Where {
    FirstPage,  // the table's top page: its first row cannot be read
    MiddlePage, // a page under the top one, in the middle of the table's rows
    Header      // the file's first bytes: no database at all
};

inline QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fingerprint of the file's bytes, compared to show that nothing was written.
inline QByteArray hash(const QString &file)
{
    return QCryptographicHash::hash(bytes(file), QCryptographicHash::Sha256).toHex();
}

// The page number of `table`'s top page (0 when not found).
inline int rootPage(const QString &file, const QString &table)
{
    sqlite3 *db = nullptr;
    int root = 0;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "select rootpage from sqlite_master where type='table' and name=?", -1, &st,
                               nullptr)
            == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                root = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return root;
}

// Overwrites a page of `table` (or the header) with garbage; false when the
// table has no such page (a middle page needs a table of more than one page).
inline bool damage(const QString &file, const QString &table, Where where)
{
    QByteArray content = bytes(file);
    if (content.size() < 100)
        return false;
    if (where == Header) {
        content.replace(0, 16, QByteArray(16, '\xA5'));
    } else {
        const auto big16 = [&](qsizetype at) { return (uchar(content[at]) << 8) | uchar(content[at + 1]); };
        const auto big32 = [&](qsizetype at) {
            return (uint(uchar(content[at])) << 24) | (uint(uchar(content[at + 1])) << 16)
                   | (uint(uchar(content[at + 2])) << 8) | uint(uchar(content[at + 3]));
        };
        const qsizetype pageSize = big16(16) == 1 ? 65536 : big16(16);
        uint page = uint(rootPage(file, table));
        if (page < 2)
            return false;
        if (where == MiddlePage) {
            // an interior page of a table (type 5): cell pointers follow its
            // 12-byte header, each cell starts with its child's page number
            const qsizetype top = qsizetype(page - 1) * pageSize;
            if (uchar(content[top]) != 0x05)
                return false;
            const int cells = big16(top + 3);
            const qsizetype cell = top + big16(top + 12 + 2 * (cells / 2));
            page = big32(cell);
        }
        const qsizetype at = qsizetype(page - 1) * pageSize;
        if (at + pageSize > content.size())
            return false;
        content.replace(at, pageSize, QByteArray(pageSize, '\xA5'));
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size();
}

} // namespace DamagedFile
