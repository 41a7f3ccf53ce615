// The statements the list grid's parts share (see GridReads.h).
#include "GridReads.h"

#include "GridCells.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>

namespace GridReads {

Read through(Db::Reader &reader)
{
    return [&reader](const QString &sql, const QVariantList &params) { return reader.readOnce(sql, params); };
}

std::vector<qint64> keys(const Read &read, const QString &sql, const QVariantList &params)
{
    std::vector<qint64> found;
    QSqlQuery query = read(sql, params);
    while (query.next())
        found.push_back(query.value(0).toLongLong());
    Db::checkRead(query);
    return found;
}

QList<QVariantList> firstRows(const Read &read, const QString &select, const QVariantList &params, int count,
                              QStringList &fieldsRead)
{
    QSqlQuery query = read(QStringLiteral("select * from (") + select + QStringLiteral(") limit ?"),
                           params + QVariantList{count});
    fieldsRead = GridCells::fieldNames(query);
    QList<QVariantList> rows;
    while (query.next())
        rows << GridCells::readRow(query, int(fieldsRead.size()));
    Db::checkRead(query);
    return rows;
}

QString keysSelect(const QString &select, const QString &key, qsizetype count)
{
    return QStringLiteral("select * from (") + select + QStringLiteral(") where [") + key + QStringLiteral("] in (")
           + QStringList(count, QStringLiteral("?")).join(u',') + QStringLiteral(")");
}

QList<QVariantList> rowsByKeys(const Read &read, const QString &select, const QVariantList &params, const QString &key,
                               const std::vector<qint64> &keys, int first, int count, QStringList *fieldsRead)
{
    // The database finds each row by its key; the rows come in the order it
    // likes and are put in the list's order here.
    QVariantList values = params;
    for (int i = first; i < first + count; ++i)
        values << keys.at(i);
    QSqlQuery query = read(keysSelect(select, key, count), values);
    const QStringList names = GridCells::fieldNames(query);
    if (fieldsRead)
        *fieldsRead = names;
    const int keyField = int(names.indexOf(key, Qt::CaseInsensitive));
    QHash<qint64, QVariantList> found;
    found.reserve(count);
    while (query.next())
        found.insert(query.value(keyField).toLongLong(), GridCells::readRow(query, int(names.size())));
    Db::checkRead(query);
    QList<QVariantList> rows;
    rows.reserve(count);
    for (int i = first; i < first + count; ++i)
        rows << found.value(keys.at(i));
    return rows;
}

int countAndSums(const Read &read, const QStringList &summed, const QString &sql, const QVariantList &params,
                 QList<double> &sums)
{
    // Each summed column named in brackets: a name in double quotes that the
    // select lacks would be taken for a text, and sum to 0.
    QString totals = QStringLiteral("select count(*)");
    for (const QString &field : summed)
        if (!field.isEmpty())
            totals += QStringLiteral(", ") + Decimal::Sum::sql(QLatin1Char('[') + field + QLatin1Char(']'));
    QSqlQuery counted = read(totals + QStringLiteral(" from (") + sql + QStringLiteral(")"), params);
    const bool found = counted.next();
    Db::checkRead(counted);
    sums.clear();
    int next = 1;
    for (const QString &field : summed) {
        const Decimal::Sum sum = !field.isEmpty() && found ? Decimal::Sum::fromSql(counted.value(next++))
                                                           : Decimal::Sum();
        // A sum beyond the exact range is no figure to show (NaN: the footer says so).
        sums << (sum.overflowed() ? qQNaN() : sum.value());
    }
    return found ? counted.value(0).toInt() : 0;
}

} // namespace GridReads
