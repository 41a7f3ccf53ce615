#pragma once
// DatabaseWatch: the columns and rows the program's statements read.

#include "SqliteHandle.h"
#include "foundation/Database.h"

#include <QSet>
#include <QString>

#include <sqlite3.h>

// Watches the program's database connection while it lives: which columns
// the statements prepared read, and how many rows they return.
class DatabaseWatch
{
public:
    DatabaseWatch() : m_db(sqliteHandle())
    {
        sqlite3_set_authorizer(m_db, &DatabaseWatch::authorize, this);
        sqlite3_trace_v2(m_db, SQLITE_TRACE_ROW, &DatabaseWatch::row, this);
    }
    ~DatabaseWatch()
    {
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    DatabaseWatch(const DatabaseWatch &) = delete;
    DatabaseWatch &operator=(const DatabaseWatch &) = delete;

    // Whether a statement read the column of the table (names without case).
    bool read(const QString &table, const QString &column) const
    {
        return m_reads.contains(table.toLower() + QLatin1Char('.') + column.toLower());
    }
    int rows() const { return m_rows; }
    void reset()
    {
        m_reads.clear();
        m_rows = 0;
    }

private:
    static int authorize(void *self, int action, const char *table, const char *column, const char *, const char *)
    {
        if (action == SQLITE_READ && table && column)
            static_cast<DatabaseWatch *>(self)->m_reads.insert(QString::fromUtf8(table).toLower() + QLatin1Char('.') +
                                                               QString::fromUtf8(column).toLower());
        return SQLITE_OK;
    }
    static int row(unsigned, void *self, void *, void *)
    {
        ++static_cast<DatabaseWatch *>(self)->m_rows;
        return 0;
    }

    sqlite3 *m_db;
    QSet<QString> m_reads;
    int m_rows = 0;
};
