#pragma once
// XlsxReader: the sheets of an exported .xlsx file read back.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reads a sheet of an .xlsx file as a spreadsheet program would: rows of
// cells, text as QString (shared or inline strings) and numbers as double.
// Sheets count from 1 in the workbook's order. Empty when the file is not a
// readable workbook or has no such sheet.
QList<QVariantList> readXlsxSheet(const QString &fileName, int sheet = 1);
// The names of the workbook's sheets, in order.
QStringList xlsxSheetNames(const QString &fileName);
