#pragma once
// DatabaseLock: another program holding a lock on the database.

#include "foundation/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// Another program holding the database: a second connection on the same file
// that keeps a lock until it is released. The program's own statements fail
// at once ("database is locked") instead of waiting out the busy time-out.
class DatabaseLock
{
public:
    enum Kind {
        Writes, // others may read, nobody else may write
        All     // nobody else may read or write
    };

    explicit DatabaseLock(Kind kind = All)
    {
        // In write-ahead logging a reader is never held up: for a lock on
        // everything the file goes back to the rollback journal, as on a
        // folder where the log cannot be used.
        if (kind == All)
            Db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        m_kind = kind;
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        m_db.setDatabaseName(Db::connection().databaseName());
        m_db.open();
        QSqlQuery q(m_db);
        if (kind == All)
            q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        q.exec(kind == All ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
        // a write takes the lock on the file in every journal mode
        m_held = q.exec(QStringLiteral("update AdminInfo set UserName=UserName"));
        Db::setBusyTimeout(1);
    }
    ~DatabaseLock() { release(); }

    bool held() const { return m_held; }

    void release()
    {
        if (m_db.isOpen())
            endOtherProgram(m_db, name(), m_kind == All);
    }

    // Ends another program's connection `name`: what it holds is given up,
    // and the program's own connection waits out the busy time-out again,
    // back in write-ahead logging when `backToLog`.
    static void endOtherProgram(QSqlDatabase &db, const QString &name, bool backToLog)
    {
        {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        Db::setBusyTimeout(Db::BusyTimeoutMs);
        if (backToLog)
            Db::exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }

    // Every row of every table, as text: compared before and after to show
    // that nothing was written.
    static QString dump()
    {
        QStringList out;
        QStringList tables = Db::connection().tables();
        // The record of a card change (and its counter) is no record of the
        // operation: one put back may stay until the card's next read ends it.
        tables.removeAll(QStringLiteral("PendingCardChange"));
        tables.sort();
        for (const QString &table : tables) {
            QSqlQuery q(Db::connection());
            q.exec(QStringLiteral("select * from \"%1\" order by rowid").arg(table));
            while (q.next()) {
                if (table == QLatin1String("sqlite_sequence") && q.value(0).toString() == QLatin1String("PendingCardChange"))
                    continue;
                QStringList cells{table};
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out.join(QLatin1Char('\n'));
    }

private:
    static QString name() { return QStringLiteral("OtherProgram"); }
    QSqlDatabase m_db;
    Kind m_kind = All;
    bool m_held = false;
};
