// What the units of the database layer (Database*.cpp) share with each
// other; nothing outside them includes it.
#pragma once
#include "Database.h"

class QSqlDriver;

namespace Db {

// The connection and its statements (Database.cpp).
sqlite3 *handleOf(const QSqlDriver *driver);
void addFunctions(const QSqlDriver *driver);
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &params, bool forwardOnly,
              bool program = false);

// Errors (DatabaseErrors.cpp).
QSqlError withCode(const QSqlDriver *connection, const QSqlError &error);
Error notOpen(const QString &sql);

// Damage met in the file (DatabaseDamage.cpp).
void setDatabaseFile(const QString &file);
void noteDamage();
bool metDamage(const QSqlError &error);
void refuseWriteToDamaged(const QSqlQuery &q, const QString &sql);
QString readSchema(QSqlDatabase &db);

// The schema (DatabaseSchema.cpp).
bool hasMarkerTables(QSqlDatabase &db);
QString createMissingTables(QSqlDatabase &db);
void createMissingIndexes(QSqlDatabase &db);

// Database files (DatabaseFiles.cpp).
bool looksLikeSqlite(const QString &fileName);

// The busy wait (DatabaseWait.cpp): the program's connection's busy handler
// (sqlite3_busy_handler), and the end of a wait.
int mainBusy(void *, int tries);
void waitOver();

// Ends a wait when it goes, however the statement or the opening it guards
// ends.
struct WaitEnds
{
    WaitEnds() = default;
    WaitEnds(const WaitEnds &) = delete;
    WaitEnds &operator=(const WaitEnds &) = delete;
    ~WaitEnds() { waitOver(); }
};

void refuseWhilePainting(const QString &sql);

} // namespace Db
