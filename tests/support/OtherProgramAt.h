#pragma once
// OtherProgramAt: another program that locks the database at one chosen statement.

#include "DatabaseLock.h"
#include "SqliteHandle.h"
#include "foundation/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <sqlite3.h>

// Another program that reaches for the database at one exact moment: when the
// program's own connection starts a statement that begins with a given text.
// The file uses the rollback journal meanwhile, where a program that is
// reading keeps every other one from committing a write; the program's own
// statements fail at once instead of waiting out the busy time-out.
class OtherProgramAt
{
public:
    enum Kind {
        Reading,    // starts reading and stays in the middle of it
        Everything, // tries to take the database for itself
        Recording   // runs the statement `records` (another terminal's sale) and lets go
    };

    OtherProgramAt(const QString &statementStart, Kind kind, const QString &records = QString())
        : m_start(statementStart.toUtf8()), m_kind(kind), m_records(records)
    {
        Db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        Db::setBusyTimeout(1);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        m_db.setDatabaseName(Db::connection().databaseName());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_db.open();
        sqlite3_trace_v2(sqliteHandle(), SQLITE_TRACE_STMT, &OtherProgramAt::statement, this);
    }
    ~OtherProgramAt() { release(); }
    OtherProgramAt(const OtherProgramAt &) = delete;
    OtherProgramAt &operator=(const OtherProgramAt &) = delete;

    // Whether the statement came, and whether the other program then got
    // what it reached for.
    bool came() const { return m_came; }
    bool held() const { return m_held; }

    void release()
    {
        if (!m_db.isOpen())
            return;
        sqlite3_trace_v2(sqliteHandle(), 0, nullptr, nullptr);
        DatabaseLock::endOtherProgram(m_db, name(), true);
    }

private:
    static QString name() { return QStringLiteral("OtherProgramAt"); }
    static int statement(unsigned, void *self, void *, void *sql)
    {
        auto *other = static_cast<OtherProgramAt *>(self);
        if (!other->m_came && qstrnicmp(static_cast<const char *>(sql), other->m_start.constData(),
                                        other->m_start.size()) == 0) {
            other->m_came = true;
            other->reach();
        }
        return 0;
    }
    void reach()
    {
        QSqlQuery q(m_db);
        if (m_kind == Reading) {
            m_held = q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("select count(*) from AdminInfo"))
                     && q.next();
        } else if (m_kind == Recording) {
            m_held = q.exec(m_records);
        } else {
            m_held = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
    }

    QByteArray m_start;
    Kind m_kind;
    QString m_records;
    QSqlDatabase m_db;
    bool m_came = false;
    bool m_held = false;
};
