#pragma once
// sqliteHandle: the program's own database connection as SQLite's handle, for the hooks tests put on it.

#include "foundation/Database.h"

#include <QSqlDriver>
#include <QVariant>

#include <cstring>

#include <sqlite3.h>

// The SQLite handle under the program's connection; null when the
// connection is not SQLite's.
inline sqlite3 *sqliteHandle()
{
    const QVariant v = Db::connection().driver()->handle();
    if (!v.isValid() || std::strcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}
