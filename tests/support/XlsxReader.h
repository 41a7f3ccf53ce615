#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// Reads the first sheet of an .xlsx file as a spreadsheet program would:
// rows of cells, text as QString and numbers as double. Empty when the file
// is not a readable workbook.
QList<QVariantList> readXlsxSheet(const QString &fileName);
