// The list grid's public header: the one class list windows use. The grid is
// made of the files of this folder, one for each part: DataGrid.cpp, the
// model (GridModel), the footers' figures (GridCount) and bar (GridFooter),
// frozen columns and sizing (GridColumns), find (GridFind) and the export
// (SheetExport, checked by SpreadsheetCheck).
#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
class QTableView;
namespace Db {
class Reader;
}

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
// Use: give the columns, then load a select; read the current row by field.
//     grid->setColumns({{"会员编号", "CardNO", DataGrid::Text, "记录数:"},
//                       {"发卡", "Behavior", DataGrid::Count}});
//     grid->load("select * from MemberAddAndDelRecords where ...", {value});
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    enum Footer { None, Text, Count, Sum };
    struct Column
    {
        QString title;
        QString field;            // column of the select, compared without case
        Footer footer = None;
        QString footerText = {};  // for Text
        int decimals = -1;        // for numbers shown: -1 the shortest decimal text
    };

    explicit DataGrid(QWidget *parent = nullptr, const QString &objectName = QStringLiteral("DBGridEh1"));
    ~DataGrid() override;

    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    void setFooterVisible(bool visible);
    // Freezes the first `count` columns (0: none).
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozenCount; }

    // Runs the select (values bound in order) and shows its rows in the order
    // the database returns them; a failing select shows no rows and throws Db::Error.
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
    // fails within that moment throws Db::Error and shows no rows; later, it
    // is told to the operator.
    // `keys`, when given, selects the key alone of the same rows in the same
    // order (with the same values) through an index: the first page is
    // looked for at once in the list's order and by the keys read through it
    // (the quicker when few rows match), and the first found is shown.
    void loadLazily(const QString &sql, const QVariantList &params = {}, const QString &key = QString(),
                    const QString &keys = QString());
    // The first page is read by the keys alone, not also in the list's
    // order; tests set it.
    static void setFirstPageThroughKeysOnly(bool only);
    // While held, the read of a lazy load stops after its first page (the
    // keys, the count and the footers wait) until let go; tests hold it.
    static void holdReadAfterFirstPage(bool hold);
    // Waits for the count and the footers' sums of a lazy load when they are
    // still to come.
    void countRows();
    bool totalsPending() const { return m_totalsPending; }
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
    // Sorts by a column, ascending or descending (Qt::DescendingOrder). The
    // current row stays on its record, and currentRowChanged tells its new
    // place. When the rows cannot be read (told) the order stays.
    void sortBy(int column, Qt::SortOrder order);
    // Whether title clicks sort (a window may show titles that do not); a
    // grid whose titles do not sort shows no sort arrow.
    void setSortingByTitle(bool on);

    // Selects the next row after the current one (wrapping) that has a cell
    // whose text contains the text (without case); false when none has, the
    // rows cannot be read (told) or the search was stopped. A lazy load is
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
    QTableView *frozenView() const { return m_frozen; }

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The model (GridModel.h) and the footer bar (GridFooter.h).
    class Model;
    class FooterBar;

    // The view, the loads and sorting (DataGrid.cpp).
    // The header's arrow set to the order the rows are in.
    void showSortOrder();
    // Notes what the operator does in the views: a jump to the end while the
    // end is still to come, or a move elsewhere that drops it.
    void noteOperator(QObject *watched, QEvent *event);
    void noteScrollAction(int action);
    // Goes to the last row when a jump to the end was asked for and the end
    // is known now.
    void goToAskedEnd();

    // The footers' figures (GridCount.cpp).
    struct Counting;
    // Runs a select on some connection (Db::readOnce, readBy(reader)).
    using Read = std::function<QSqlQuery(const QString &sql, const QVariantList &params)>;
    static Read readBy(Db::Reader &reader);
    // The first column of every row of a select, as keys; throws Db::Error.
    static std::vector<qint64> readKeys(const Read &read, const QString &sql, const QVariantList &params);
    // The row count and the footers' sums (by column, 0 for a column without
    // a sum) of a select, read through `read`: how the footers of a lazy
    // load are made. Throws Db::Error.
    static int countTotals(const Read &read, const QList<Column> &columns, const QString &sql,
                           const QVariantList &params, QList<double> &sums);
    // Makes the footers' figures of the rows loaded: a lazy load counts in
    // another thread, rows held whole are summed at once.
    void makeTotals();
    // The sums of rows held whole, from the rows.
    void sumWholeRows();
    // A lazy load has at least `count` rows (all of them when `counted`).
    void growRows(int count, bool counted);
    // Starts reading the lazy load in another thread (its first page first
    // when asked); stops a read running.
    void startCounting(bool firstPage);
    // What that thread does.
    static void readBeside(Counting &c, DataGrid *grid);
    // Waits a moment for the first page (and for a short one its figures);
    // whether it came.
    bool waitForFirstPage();
    // Shows what the read of the load `load` has found so far; at its end
    // (`finished`) the count and the footers too.
    void applyRead(int load, bool finished);
    // Shows the first page of a lazy load: the whole list when it is short.
    void showFirstPage(const QStringList &fields, QList<QVariantList> page);
    void stopCounting();
    // Shows what the count of the load `load` found.
    void counted(int load);
    // Counts and sums a lazy load here and now; throws Db::Error.
    void applyTotals();
    // Every row of a lazy load, counted first when the count is still to come
    // or failed; throws Db::Error, the rows read so far staying.
    void readAll();

    // Sorting a lazy load by its keys beside the window (GridSort.cpp).
    struct Sorting;
    void startSorting(int column, Qt::SortOrder order);
    void stopSorting();
    static void sortBeside(Sorting &s);
    // Shows the order the sort of the load `load` made.
    void sorted(int load);

    // The footers (GridFooter.cpp).
    void refreshFooter();
    // Footers show that their figures could not be made.
    bool figuresMissing() const;

    // Frozen columns and column widths (GridColumns.cpp).
    void fitColumns();
    void spreadSpareWidth();
    void setSectionWidth(int column, int width);
    void layOutFrozen();
    void columnMoved(int logical, int from, int to);
    void columnResized(int logical, int newSize);

    // Find (GridFind.cpp).
    // The search of a lazy load in the database, in another thread while the
    // window goes on; throws Db::Error. Stopped when cancelled, or when a new
    // load, clear() or the grid's end came while it ran (nothing changed
    // then, and the grid may be gone).
    enum class FindEnd { Found, NotFound, Stopped };
    FindEnd findInDatabase(const QString &text);
    // Whether a cell of a row shows the text.
    bool rowShows(int row, const QString &text) const;

    QList<Column> m_columns;
    Model *m_model;
    QTableView *m_view;
    FooterBar *m_footer;
    QTableView *m_frozen = nullptr;
    int m_frozenCount = 0;
    QList<int> m_fitted;      // widths the contents ask for, by column
    bool m_sizing = false;    // the grid itself is sizing columns
    bool m_sizedByHand = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortByTitle = true;
    QString m_lastFind;
    std::optional<QList<double>> m_sums = QList<double>(); // footers' sums by column; none when they could not be made
    bool m_totalsPending = false;
    bool m_uncounted = false; // the count of a lazy load failed: rows past those read are unknown
    QString m_figuresFailure; // why it failed, in the operator's words
    bool m_endAsked = false;  // the operator asked for the end before it was known
    std::unique_ptr<Counting> m_counting; // the count of a lazy load under way
    int m_loads = 0; // loads and clears so far: totals that follow belong to the last
    bool m_loading = false; // within loadLazily()
    QString m_keysSelect;   // loadLazily's `keys`
    std::unique_ptr<Sorting> m_sorting; // the sort of a lazy load under way
    QList<QPair<QString, Qt::SortOrder>> m_sortTerms;    // the orders of a lazy load, the newest first
    QList<QPair<QString, Qt::SortOrder>> m_pendingTerms; // the same with the sort under way
};
