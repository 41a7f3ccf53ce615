// The schema the program expects of its database: the tables that mark a
// database of this system, and the tables, columns and indexes that later
// versions added and a database made by an earlier one lacks.
#include "Database.h"
#include "DatabaseInternal.h"

#include "IndexBuild.h"
#include "WindowLink.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QtGlobal>

#include <utility>

// The schema script is built into the program (schema.qrc).
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace Db {

namespace {

// Tables whose presence marks a database of this system.
const char *const kMarkerTables[] = {"AdminInfo", "UserRights", "CustomerInfo", "Deposit", "ConsumerRecord",
                                     "ProductInfo", "UnitInfo"};

} // namespace

bool hasMarkerTables(QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    for (const char *t : kMarkerTables) {
        bool found = false;
        for (const QString &name : tables)
            found = found || name.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

namespace {

// The index statements of the schema ("CREATE INDEX IF NOT EXISTS name ..."),
// by index name (lower case).
QMap<QString, QString> schemaIndexes()
{
    static const QMap<QString, QString> indexes = [] {
        QMap<QString, QString> found;
        initSchemaResource();
        QFile file(QStringLiteral(":/db/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        // a statement starts a line and runs to its semicolon
        const QByteArray prefix = "CREATE INDEX IF NOT EXISTS ";
        const QByteArray script = file.readAll();
        for (qsizetype at = 0; at < script.size();) {
            qsizetype end = script.indexOf('\n', at);
            if (end < 0)
                end = script.size();
            if (script.mid(at, prefix.size()).toUpper() == prefix) {
                const qsizetype semicolon = script.indexOf(';', at);
                if (semicolon < 0)
                    break;
                const QString sql = QString::fromUtf8(script.mid(at, semicolon + 1 - at));
                const QString name = sql.mid(prefix.size()).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                if (sql.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive) > 0 && !name.isEmpty())
                    found.insert(name.toLower(), sql);
                end = semicolon;
            }
            at = end + 1;
        }
        return found;
    }();
    return indexes;
}

} // namespace

// Creates the schema's indexes that an existing database lacks (one made by
// an earlier version of the program), with a window while it takes long.
// Tables and rows are not touched. A database that cannot be changed
// (read-only, busy, a full disk) stays as it is: the program works without
// the indexes, only slower.
void createMissingIndexes(QSqlDatabase &db)
{
    const QMap<QString, QString> wanted = schemaIndexes();
    if (wanted.isEmpty())
        return;
    QStringList present;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select name from sqlite_master where type='index' and sql is not null")))
            return;
        while (q.next())
            present << q.value(0).toString();
    }
    QStringList changes;
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        bool found = false;
        for (const QString &name : std::as_const(present))
            found = found || name.toLower() == it.key();
        if (!found)
            changes << it.value();
    }
    if (changes.isEmpty())
        return;
    if (WindowLink::platform.buildIndexes) {
        WindowLink::platform.buildIndexes(db.databaseName(), changes);
        return;
    }
    const IndexBuild::Built built = IndexBuild::run(db.databaseName(), changes);
    if (!built.note.isEmpty())
        qWarning("%s", qPrintable(built.note));
}

namespace {

// The column definitions of a CREATE TABLE statement of the schema script,
// by column name (one definition a line, as the script writes them).
QMap<QString, QString> columnsOf(const QString &statement)
{
    QMap<QString, QString> columns;
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return columns;
    for (QString line : statement.mid(open + 1, close - open - 1).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty() && !line.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            columns.insert(name.toLower(), line);
    }
    return columns;
}

} // namespace

// Creates the schema's tables marked "CREATE TABLE IF NOT EXISTS" (tables
// added after databases were already in use) that an existing database
// lacks, and the columns such a table lacks. Gives the operator's words for
// what the database refused (another program holding it past the busy
// time-out, a read-only file), or the empty text when all is there.
QString createMissingTables(QSqlDatabase &db)
{
    initSchemaResource();
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString script = QString::fromUtf8(file.readAll());
    static const QRegularExpression statement(QStringLiteral("^CREATE TABLE IF NOT EXISTS (\\w+)[^;]*;"),
                                              QRegularExpression::MultilineOption);
    const QStringList present = db.tables();
    QSqlQuery q(db);
    auto run = [&](const QString &table, const QString &sql) {
        if (q.exec(sql))
            return true;
        qWarning("cannot create table %s or its columns: %s", qPrintable(table), qPrintable(q.lastError().text()));
        return false;
    };
    for (auto it = statement.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString table = match.captured(1);
        if (!present.contains(table, Qt::CaseInsensitive)) {
            if (!run(table, match.captured(0)))
                return refusal(withCode(db.driver(), q.lastError()));
            continue;
        }
        const QSqlRecord record = db.record(table);
        const QMap<QString, QString> wanted = columnsOf(match.captured(0));
        for (auto column = wanted.begin(); column != wanted.end(); ++column) {
            if (record.indexOf(column.key()) < 0
                && !run(table, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column.value())))
                return refusal(withCode(db.driver(), q.lastError()));
        }
    }
    return QString();
}

} // namespace Db
