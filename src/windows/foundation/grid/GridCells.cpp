// The shared cell rules of the list grid (see GridCells.h): how a value is
// recognised as a number, shown, compared for sorting, and how a row and the
// column names of a select are read.
#include "GridCells.h"

#include "foundation/Decimal.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace GridCells {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString display(const QVariant &v, int decimals)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (isNumber(v)) {
        if (decimals >= 0)
            return QString::number(Decimal::round(v.toDouble(), decimals), 'f', decimals);
        return Decimal::text(v.toDouble());
    }
    return v.toString();
}

int compare(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

QVariantList readRow(const QSqlQuery &query, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row << query.value(i);
    return row;
}

QStringList fieldNames(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    return fields;
}

} // namespace GridCells
