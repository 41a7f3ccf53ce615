// The list grid's public header: the one class list windows use. DataGrid
// holds the grid's parts, each a class of its own in this folder: the model
// (GridModel), the read of a lazy load beside the window (GridLoader), the
// sort by a title (GridSort), the footer row
// (GridFooter), column widths and frozen columns (GridColumns), a jump to
// the end before the end is known (GridEndJump), find (GridFind) and the
// export (SheetExport, checked by SpreadsheetCheck); they share the cell
// rules of GridCells and the statements of GridReads.
#pragma once
#include "GridColumn.h"
#include "GridFigures.h"
#include "foundation/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>

class GridColumns;
class GridEndJump;
class GridFind;
class GridFooter;
class GridLoader;
class GridModel;
class GridSort;
class QTableView;

// The list grid every list window shows: the rows of one select, columns
// chosen by field name with their titles, an optional footer row (static text,
// row count or column sum), sorting in memory by a click on a title (the first
// click on a title sorts descending, the next ascending, alternating; another
// title starts again with descending), a find prompt (Ctrl+F) and the export of
// what is shown to a spreadsheet file.
//
// The footers stand for the rows shown: rows loaded whole are counted and
// summed as they were read, a lazy load by the database in the same read as
// its rows (Decimal::Sum, exact to the millionth, 超出范围 beyond its range, a
// text counting as the number the database reads in it: 12.5 in "12.5元", 0
// in "abc"). A footer shows a figure only when it is the list's: a count or
// sum that could not be made shows "未能计算", and a click on the footer
// tries again.
//
// While a statement of the program waits for another program (Db::waiting)
// the windows paint but no row can be read: what a read beside the window
// brings meanwhile (a first page, the count, a sort) is shown once the wait
// is over, and a page that could not be read in it is read again after it.
//
// Each footer cell sits under its column, also after columns are resized,
// moved or scrolled. The first columns can be frozen: they stay in place while
// the others scroll sideways under them, and are not moved. Columns are sized
// to their titles, the first rows and the footers when rows are loaded (they
// only grow); the width the columns leave free goes to the last column
// holding text (or the widest one when the last holds numbers). Once the
// operator sizes a column by hand the grid keeps the widths.
//
// Use: give the columns, then load a select (a list window through
// loadOrTell, which tells the operator of a list that cannot be read); read
// the current row by field.
//     grid->setColumns({{"会员编号", "CardNO", DataGrid::Text, "记录数:"},
//                       {"发卡", "Behavior", DataGrid::Count}});
//     grid->loadOrTell("select * from MemberAddAndDelRecords where ...", {value});
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    using Column = GridColumn;
    using Footer = GridColumn::Footer;
    static constexpr Footer None = GridColumn::None;
    static constexpr Footer Text = GridColumn::Text;
    static constexpr Footer Count = GridColumn::Count;
    static constexpr Footer Sum = GridColumn::Sum;

    explicit DataGrid(QWidget *parent = nullptr, const QString &objectName = QStringLiteral("DBGridEh1"));
    ~DataGrid() override;

    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const;
    void setFooterVisible(bool visible);
    // Freezes the first `count` columns (0: none).
    void setFrozenColumns(int count);
    int frozenColumns() const;

    // Runs the select (values bound in order) and shows its rows in the order
    // the database returns them; a failing select shows no rows, the footers
    // no figure, and throws Db::Error. A row the database cannot read part
    // way through the list is no end of it: the rows before it stay, the
    // footers show no figure, and it throws Db::Error.
    void load(const QString &sql, const QVariantList &params = {});
    // The same for a select of many rows, without holding up the window. The
    // select is read in another thread: its first page, shown as soon as it
    // is read (loadLazily waits a moment for it; when it comes later,
    // rowsLoaded() tells it), then the keys of every row in the list's order
    // when `key` names a column that tells the rows apart (an integer the
    // database finds a row by, as the table's ID or rowid), then the count
    // and the footers' sums (the footers show empty until then; a new load,
    // clear() or the grid's end cancels that read; when it fails the rows
    // read so far stay, and the footers say that their figures could not be
    // made). The other rows are read a page at a time as they are shown or
    // asked for: by their keys once the keys are read (a row deep in the list
    // costs what the first does); without a key, by their place (while the
    // count is to come, scrolling down reads page after page). A jump to the
    // end asked for while the end is still to come (Ctrl+End, the scroll
    // bar's handle dragged to its end) goes on to the last row as soon as
    // the end is known, unless the operator moved elsewhere meanwhile. A
    // new load starts at the top of the list. A search asks the
    // database; a sort reads all rows first; an export streams them from the
    // database. No statement stays open between pages. A first page that
    // fails within that moment throws Db::Error and shows no rows and no
    // figures; later, it is told to the operator (a scan of all rows, a
    // search or a sort then reads it again). Whatever comes first, the first
    // page, the keys, the count or the operator's call for them, the rows
    // show with their values, and the list is whole only once all are there.
    // `keys`, when given, selects the key alone of the same rows in the same
    // order (with the same values) through an index: the first page is
    // looked for at once in the list's order and by the keys read through it
    // (the quicker when few rows match), and the first found is shown.
    void loadLazily(const QString &sql, const QVariantList &params = {}, const QString &key = QString(),
                    const QString &keys = QString());
    // How a list window's load tells the operator of a list that could not be
    // read whole.
    enum class Telling {
        EachTime, // at every load that fails
        NewReason // not again while the loads fail for the reason told last
                  // (a list re-run at each key typed); its footers still say it
    };
    // The load of every list window: load(), meeting a list that cannot be
    // read whole as every list does: the rows read before the failure stay,
    // the footers say "未能计算", and the operator reads why, once, in a note
    // over the grid's window. True when the list was read whole.
    bool loadOrTell(const QString &sql, const QVariantList &params = {}, Telling telling = Telling::EachTime);
    // The same as loadOrTell() for a lazy load: a first page that cannot be
    // read is told (the grid tells what fails later by itself); true when the
    // first page shows or is on its way.
    bool loadLazilyOrTell(const QString &sql, const QVariantList &params = {}, const QString &key = QString(),
                          const QString &keys = QString());
    // Whether the rows shown are the whole list: not after a load that could
    // not be read to its end, nor while a lazy load's count is to come or
    // after it failed. A window that works on all the rows (a total, a save,
    // a deletion or an export of them) asks first, through wholeOrTell()
    // (WholeList.h), which says why not.
    bool isWhole() const;
    // Why the list could not be read whole, in the operator's words; empty
    // while it is whole or its count is to come.
    QString notWholeReason() const { return isWhole() || m_figures.pending ? QString() : m_figures.failure; }
    // The text of a figure that could not be made ("未能计算"), as the footers
    // show it.
    static QString noFigure();
    // The first page is read by the keys alone, not also in the list's
    // order; tests set it.
    static void setFirstPageThroughKeysOnly(bool only);
    // While held, the read of a lazy load stops after its first page (the
    // keys, the count and the footers wait) until let go; tests hold it.
    static void holdReadAfterFirstPage(bool hold);
    // Waits for the count and the footers' sums of a lazy load when they are
    // still to come: what the read found shows with them, its first page and
    // its keys too when they came late.
    void countRows();
    bool totalsPending() const;
    // Reads now every row of a lazy load not read yet (before a scan of all
    // rows). A read the database refuses is told to the operator, the rows
    // read so far staying; false then.
    bool fetchAll();
    void clear();

    int rowCount() const;
    // The value of a field in a row as shown (after sorting); the field need
    // not be a shown column, any column of the select is kept.
    QVariant value(int row, const QString &field) const;
    // The text a cell shows, by row and shown column.
    QString cellText(int row, int column) const;
    // The current (selected) row, or -1.
    int currentRow() const;
    void setCurrentRow(int row);
    QVariant currentValue(const QString &field) const;
    // The row that shows the record of a key of a lazy load (loadLazily's
    // `key`), in the order shown; -1 when none.
    int rowOfKey(qint64 key) const;
    // The footer of a shown column as shown ("" when none).
    QString footerText(int column) const;
    // Where the footer of a column is drawn, in the grid's coordinates (an
    // empty rectangle when the column is hidden or scrolled out of sight).
    QRect footerRect(int column) const;

    // Sorts as a click on the title of a shown column does.
    void titleClick(int column);
    // Sorts by a column, ascending or descending (Qt::DescendingOrder), once
    // a first page still to come is there. The current row stays on its
    // record, and currentRowChanged tells its new place. When the rows cannot
    // be read (told) the order stays.
    void sortBy(int column, Qt::SortOrder order);
    // Whether title clicks sort (a window may show titles that do not); a
    // grid whose titles do not sort shows no sort arrow.
    void setSortingByTitle(bool on);

    // Selects the next row after the current one (wrapping) that has a cell
    // whose text contains the text (without case), once a first page still
    // to come is there; false when none has, the rows cannot be read (told)
    // or the search was stopped. A lazy load is
    // searched by the database, which finds the row's place in the list's
    // order; only the pages around it are read. That search runs in another
    // thread while the window goes on painting (its input waits); after a
    // moment a progress window ("<objectName>Find") shows and can cancel it.
    // A new load, clear() or the grid's end while it runs stops it.
    bool findNext(const QString &text);
    // Writes the titles and the rows as shown into an .xlsx file, numbers as
    // numbers; after rowsPerSheet() rows the rows go on in a further sheet
    // under the same titles. The rows of a lazy load are read from the
    // database as they are written, so memory stays flat. `progress`, when
    // given, is called with the number of rows written every few hundred rows;
    // returning false cancels. The file is written beside the target under a
    // name of its own and read back whole (SpreadsheetCheck) before it takes
    // the target's place. False with a reason when the file cannot be
    // written or does not read back whole, a row cannot be read or the export
    // was cancelled: then no file is left (a file of that name that was there
    // stays as it was). A text longer than a cell holds (32,767 characters)
    // is cut there; `note` then says which.
    bool exportTo(const QString &fileName, QString *error = nullptr,
                  const std::function<bool(qint64 rows)> &progress = {}, QString *note = nullptr) const;
    // The export as the list windows offer it: the save picker (.xlsx, the
    // suggested name preset), then the file with a progress window that can
    // cancel it; a failure or a cut text is noted.
    void exportAsked(const QString &suggestedName = QString());
    // Data rows of one spreadsheet sheet (the format's 1,048,576 rows less the
    // titles); tests lower it, 0 sets it back.
    static int rowsPerSheet();
    static void setRowsPerSheet(int rows);

    QTableView *view() const { return m_view; }
    // The view that shows the frozen columns over the left of view() (null
    // while no column is frozen).
    QTableView *frozenView() const;

signals:
    void currentRowChanged(int row);
    // The count and the footers of a lazy load are shown (or could not be
    // counted: the footers then say so).
    void totalsCounted();
    // The first rows of a lazy load are shown, when they came after
    // loadLazily() had returned.
    void rowsLoaded();
    void rowDoubleClicked(int row);

public slots:
    // The find prompt: asks for a text and selects the next row holding it.
    void find();

private:
    // Runs a read of the rows; a refusal is told as `telling` says. True when
    // it read.
    bool readOrTell(const std::function<void()> &read, Telling telling);
    // The footers say that the list could not be read whole, and why.
    void showUncounted(const QString &reason);
    // Makes the footers' figures of the rows shown: a lazy load counts in
    // another thread, rows held whole are summed at once.
    void makeTotals();
    // Shows the footers for the figures.
    void refreshFooter();
    // A lazy load has at least `count` rows (all of them when `counted`); the
    // current row and the scroll stay.
    void growRows(int count, bool counted);
    // Starts reading the lazy load beside the window (its first page first
    // when asked); stops a read running.
    void startReading(bool firstPage);
    // Shows what the read `number` has found so far; at its end (`finished`)
    // the count and the footers too.
    void applyRead(int number, bool finished);
    // Shows the first page of a lazy load: the whole list when it is short.
    void showFirstPage(const QStringList &fields, QList<QVariantList> page);
    // Counts and sums a lazy load here and now; throws Db::Error.
    void applyTotals();
    // Waits for the first page of a lazy load still to come and shows it (a
    // failure is told); one whose read failed before is read here and now,
    // a refusal told, and counted beside the window.
    void awaitFirstPage();
    // Waits for the read beside the window to end, or for its first page,
    // the windows painting meanwhile; false when the list was loaded again
    // (or cleared) in the wait.
    bool waitForRead(bool toItsEnd);
    // Reads the first page of a lazy load still waiting for it, here and
    // now; throws Db::Error.
    void readFirstPage();
    // Every row of a lazy load, counted first when the count is still to come
    // or failed, its first page read first when its read failed; throws
    // Db::Error, the rows read so far staying.
    void readAll();

    GridModel *m_model;
    QTableView *m_view;
    GridFooter *m_footer;
    GridColumns *m_sizes;
    GridSort *m_sort;
    std::unique_ptr<GridFind> m_find;
    std::unique_ptr<GridEndJump> m_endJump;
    std::unique_ptr<GridLoader> m_loader; // the read of a lazy load under way
    GridFigures m_figures;
    int m_loads = 0;        // loads and clears so far: a search belongs to the last
    int m_reads = 0;        // reads beside the window started so far
    bool m_loading = false; // within loadLazily()
    bool m_readingAll = false; // within readAll()
    QString m_keysSelect;   // loadLazily's `keys`
    Dialogs::RepeatedRead m_toldFailure; // the list's loads: a reason told once while they fail for it
};
