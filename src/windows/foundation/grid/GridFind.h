// Find in the list grid (Ctrl+F): the next row after the current one
// (wrapping) with a cell whose text contains the text, without case. Rows
// held whole are looked through as shown; a lazy load is searched by the
// database in another thread, stepping the list's select on a connection of
// its own and matching the values as the grid would show them, while the
// window goes on painting (its input waits; after a moment a progress window
// "<grid>Find" shows and can cancel). Only the pages around the row found are
// read. A new load, clear() or the grid's end while it runs stops it.
#pragma once
#include <QString>

#include <functional>

class DataGrid;
class GridModel;

class GridFind
{
public:
    // Finds in `grid`, whose rows `model` holds. `grow` makes the grid hold at
    // least that many rows of a lazy load (its current row and scroll
    // staying); `loads` tells the grid's loads so far (a new one ends a
    // search); `firstPage` waits for the first page of a lazy load still to
    // come and shows it (or tells why it could not be read).
    GridFind(DataGrid *grid, GridModel *model, std::function<void(int rows)> grow, std::function<int()> loads,
             std::function<void()> firstPage);

    // Selects the next row showing the text; false when none does, the rows
    // cannot be read (told) or the search was stopped.
    bool next(const QString &text);
    // The prompt: asks for a text (the last one offered) and selects the next
    // row holding it, or says that none does.
    void ask();

private:
    // The search of a lazy load in the database; throws Db::Error.
    enum class End { Found, NotFound, Stopped };
    End inDatabase(const QString &text);

    DataGrid *m_grid;
    GridModel *m_model;
    std::function<void(int rows)> m_grow;
    std::function<int()> m_loads;
    std::function<void()> m_firstPage;
    QString m_last; // the text looked for last
};
