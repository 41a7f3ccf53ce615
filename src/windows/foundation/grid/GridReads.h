// The statements the list grid's parts share: a select run on some
// connection, the keys of a list, the rows of some of its keys, its count
// and sums. The window's own connection (Db::readOnce) reads pages; the
// reads beside the window (the load, a sort, a recount) each use a
// Db::Reader of their own.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

class QSqlQuery;
namespace Db {
class Reader;
}

namespace GridReads {

// Runs a select on some connection; throws Db::Error.
using Read = std::function<QSqlQuery(const QString &sql, const QVariantList &params)>;
Read through(Db::Reader &reader);

// The first column of every row of a select, as keys; throws Db::Error.
std::vector<qint64> keys(const Read &read, const QString &sql, const QVariantList &params);

// The first `count` rows of a select, in its order (the names of its columns
// in `fieldsRead`). Throws Db::Error.
QList<QVariantList> firstRows(const Read &read, const QString &select, const QVariantList &params, int count,
                              QStringList &fieldsRead);

// The rows of a select whose key is one of `count` values (its "?"s after
// the select's own).
QString keysSelect(const QString &select, const QString &key, qsizetype count);

// The rows of the keys from `first` of a select, in the keys' order (the
// names of the select's columns in `fieldsRead`). A row gone since the keys
// were read comes empty. Throws Db::Error.
QList<QVariantList> rowsByKeys(const Read &read, const QString &select, const QVariantList &params, const QString &key,
                               const std::vector<qint64> &keys, int first, int count,
                               QStringList *fieldsRead = nullptr);

// The row count of a select and the sums of `summed` (by entry, exact to the
// millionth as Decimal::Sum adds; NaN for a sum beyond its range; an empty
// name sums nothing: 0). Throws Db::Error.
int countAndSums(const Read &read, const QStringList &summed, const QString &sql, const QVariantList &params,
                 QList<double> &sums);

} // namespace GridReads
