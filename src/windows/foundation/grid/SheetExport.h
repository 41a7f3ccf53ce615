// The export of the list grid to an .xlsx file: the titles and the rows as
// shown (columns in the order and visibility of the view's header), numbers
// as numbers, a further sheet under the same titles when one is full. The
// rows of a lazy load stream from the database on a connection of their own.
// The file is written beside the target under a name of its own and read
// back whole (SpreadsheetCheck) before it takes the target's place; a failed
// or cancelled export leaves no file (and the disk as it was).
#pragma once
#include <QString>

#include <functional>

class DataGrid;
class GridModel;
class QHeaderView;

class SheetExport
{
public:
    // The rows of `model` in the columns `header` shows.
    SheetExport(const GridModel &model, const QHeaderView *header) : m_model(model), m_header(header) {}

    // Writes the file (see DataGrid::exportTo).
    bool write(const QString &fileName, QString *error = nullptr, const std::function<bool(qint64 rows)> &progress = {},
               QString *note = nullptr) const;
    // The export as the list windows offer it, from the grid `grid`: the save
    // picker, then the file with a progress window ("<grid>Export", out of
    // the rows once they are counted) that can cancel it; a failure or a cut
    // text is noted. Rows held that are not the whole list are not exported
    // (wholeOrTell); a lazy load's rows come whole from the database.
    void ask(DataGrid *grid, const QString &suggestedName) const;

    // Data rows of one sheet (the format's 1,048,576 rows less the titles);
    // tests lower it, 0 sets it back.
    static int rowsPerSheet();
    static void setRowsPerSheet(int rows);

private:
    const GridModel &m_model;
    const QHeaderView *m_header;
};
