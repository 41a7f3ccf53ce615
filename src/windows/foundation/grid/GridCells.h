// How the list grid reads, shows and orders the values of its cells: the
// small rules its model, footers, find and export share. Numbers are shown
// through Decimal (the shortest decimal text, or a fixed number of places);
// rows are read from a QSqlQuery positioned on a row.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QSqlQuery;

namespace GridCells {

// What a footer shows in place of a figure that could not be made.
inline const QString kNoFigure = QStringLiteral("未能计算");

bool isNumber(const QVariant &v);

// The text of a value as a cell shows it: numbers with `decimals` places
// (-1 the shortest decimal text), nothing for an empty value.
QString display(const QVariant &v, int decimals);

// Order of two values of one column: empty first, numbers by value, text
// without case.
int compare(const QVariant &a, const QVariant &b);

// One row of a select, its columns in order.
QVariantList readRow(const QSqlQuery &query, int columns);

// The names of the columns of a select, in order.
QStringList fieldNames(const QSqlQuery &query);

} // namespace GridCells
