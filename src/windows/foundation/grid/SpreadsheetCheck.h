// The read-back check of the list grid's export, and the rename that puts a
// checked file in place (SheetExport.cpp uses both). Reads the .xlsx archive
// through libzip, opened when first needed.
#pragma once
#include <QList>
#include <QString>

// The export's file checks: a spreadsheet file the grid's export wrote under
// a name of its own is read back before it replaces anything, then renamed
// over the file asked for. The spreadsheet library ignores the errors of the
// temporary files it writes the rows to (a full disk leaves a file that opens
// but lacks rows), so only the file read back tells whether it is whole.
//
// Relies on libzip (libzip.so.4, opened at the first check) to read the
// archive, and on the layout the library writes: the sheets are the parts
// xl/worksheets/sheet1.xml, sheet2.xml, ... in order, each row a <row r="n">
// element of the sheet's XML.
namespace SpreadsheetCheck {

// What was written into one sheet: the rows that hold at least one cell, and
// the number of the last of them (the titles' row is row 1).
struct Sheet
{
    qint64 rows = 0;
    qint64 lastRow = 0;
};

// The empty text when the .xlsx file reads back whole: every part of the
// archive reads to its end and matches its checksum, and each sheet's XML is
// complete and holds the rows written into it, the last at its place.
// Otherwise the reason, in the operator's words.
QString problem(const QString &fileName, const QList<Sheet> &sheets);

// Puts the file `written` in place of `target` in one rename, with the
// permissions a new file gets. The empty text, or the reason in the
// operator's words; `target` then stays as it was.
QString replace(const QString &written, const QString &target);

} // namespace SpreadsheetCheck
