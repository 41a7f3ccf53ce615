#pragma once
// OtherProgramInTheWait: another program holding the write lock while a transaction waits.

#include "SqliteHandle.h"
#include "foundation/Database.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <sqlite3.h>

#include <functional>

// Another program that takes the database's write lock just as the program
// begins its next transaction ("BEGIN IMMEDIATE"), so that the transaction
// waits with the program's own busy time-out. `during` runs inside that wait
// (the wait lets posted calls run once it has lasted 100 ms); the
// transaction tries for the lock again only after it returns. The lock goes
// when `during` calls release(), at the latest when it returns. `during`
// must not use the program's connection: it is in the middle of a statement.
class OtherProgramInTheWait
{
public:
    explicit OtherProgramInTheWait(std::function<void(OtherProgramInTheWait &)> during) : m_during(std::move(during))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        m_db.setDatabaseName(Db::connection().databaseName());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_db.open();
        sqlite3_trace_v2(sqliteHandle(), SQLITE_TRACE_STMT, &OtherProgramInTheWait::statement, this);
    }
    ~OtherProgramInTheWait()
    {
        sqlite3_trace_v2(sqliteHandle(), 0, nullptr, nullptr);
        release();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    OtherProgramInTheWait(const OtherProgramInTheWait &) = delete;
    OtherProgramInTheWait &operator=(const OtherProgramInTheWait &) = delete;

    // Whether the lock was taken and `during` ran inside the wait.
    bool ran() const { return m_ran; }
    void release()
    {
        if (m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }

private:
    static QString name() { return QStringLiteral("OtherProgramInTheWait"); }
    static int statement(unsigned, void *self, void *, void *sql)
    {
        auto *other = static_cast<OtherProgramInTheWait *>(self);
        if (other->m_came || qstrnicmp(static_cast<const char *>(sql), "BEGIN IMMEDIATE", 15) != 0)
            return 0;
        other->m_came = true;
        QSqlQuery q(other->m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))
            || !q.exec(QStringLiteral("update AdminInfo set UserName=UserName")))
            return 0;
        // Held: the program's statement cannot go on before the call has run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [other] {
                other->m_during(*other);
                other->release();
                other->m_ran = true;
            },
            Qt::QueuedConnection);
        return 0;
    }

    std::function<void(OtherProgramInTheWait &)> m_during;
    QSqlDatabase m_db;
    bool m_came = false;
    bool m_ran = false;
};
