#pragma once
// FailedRead: a select of the program's that the database stops part way, as a failing disk does.

#include "SqliteHandle.h"

#include <QByteArray>
#include <QString>

#include <cstring>

#include <sqlite3.h>

// While it lives, every select of the program's own connection whose text
// holds `part` is refused by the database after its first `rows` rows
// (before its first with 0): the rows read so far came, the next read fails
// (SQLite's interrupt, the program's "数据库出错 (错误代码 9)."). Unlike a
// damaged page it leaves the file sound, so that the program may go on
// writing, as it may after a disk's read error.
class FailedRead
{
public:
    FailedRead(const QString &part, int rows) : m_part(part.toUtf8()), m_rows(rows), m_db(sqliteHandle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &FailedRead::traced, this);
    }
    ~FailedRead() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    FailedRead(const FailedRead &) = delete;
    FailedRead &operator=(const FailedRead &) = delete;

    // How many of the selects were stopped.
    int stopped() const { return m_stopped; }

private:
    static int traced(unsigned type, void *self, void *statement, void *)
    {
        auto *read = static_cast<FailedRead *>(self);
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        if (!sql || !std::strstr(sql, read->m_part.constData()))
            return 0;
        if (type == SQLITE_TRACE_STMT)
            read->m_read = 0;
        else
            ++read->m_read;
        // The statement stops at its next step.
        if (read->m_read == read->m_rows) {
            sqlite3_interrupt(read->m_db);
            ++read->m_stopped;
        }
        return 0;
    }

    QByteArray m_part;
    int m_rows;
    sqlite3 *m_db;
    int m_read = 0;
    int m_stopped = 0;
};
