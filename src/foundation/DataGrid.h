#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class QTableView;

// The list grid every list window shows: the rows of one select, columns
// chosen by field name with their titles, an optional footer row (static text,
// row count or column sum), sorting in memory by a click on a title (the first
// click on a title sorts descending, the next ascending, alternating; another
// title starts again with descending), a find prompt (Ctrl+F) and the export of
// what is shown to a spreadsheet file.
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
        QString footerText;       // for Text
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
    // The same for a select of many rows: the database counts the rows and
    // sums the footers, and the rows are read a page at a time as they are
    // shown or asked for, so the grid opens at once whatever the number of
    // rows. Sorting, finding and exporting read all rows first. No statement
    // stays open between pages.
    // With Totals::Later only the first page is read at once: the count and
    // the footers (and the rows past the first page) follow at the next turn
    // of the event loop, or at once with countRows(); the footers show empty
    // until then.
    enum class Totals { Now, Later };
    void loadLazily(const QString &sql, const QVariantList &params = {}, Totals totals = Totals::Now);
    // Counts the rows and sums the footers of a lazy load whose totals are
    // still to come.
    void countRows();
    bool totalsPending() const { return m_totalsPending; }
    // Reads now every row of a lazy load not read yet (before a scan of all
    // rows). A read the database refuses is told to the operator, the rows
    // read so far staying; false then.
    bool fetchAll();
    // Shows rows given as field -> value maps.
    void setRows(const QList<QVariantMap> &rows);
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
    // Whether title clicks sort (a window may show titles that do not).
    void setSortingByTitle(bool on) { m_sortByTitle = on; }

    // Selects the next row after the current one (wrapping) that has a cell
    // containing the text (without case); false when none has or the rows
    // cannot be read (told).
    bool findNext(const QString &text);
    // Writes the titles and the rows as shown into an .xlsx file, numbers as
    // numbers; false with a reason when the file cannot be written or the
    // rows cannot all be read (then no file is written).
    bool exportTo(const QString &fileName, QString *error = nullptr) const;
    // The export as the list windows offer it: the save picker (.xlsx, the
    // suggested name preset), then the file; a failure is noted.
    void exportAsked(const QString &suggestedName = QString());

    QTableView *view() const { return m_view; }
    // The view that shows the frozen columns over the left of view() (null
    // while no column is frozen).
    QTableView *frozenView() const { return m_frozen; }

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);

public slots:
    // The find prompt: asks for a text and selects the next row holding it.
    void find();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;
    class FooterBar;
    void refreshFooter();
    void fitColumns();
    void spreadSpareWidth();
    void setSectionWidth(int column, int width);
    void layOutFrozen();
    void columnMoved(int logical, int from, int to);
    void columnResized(int logical, int newSize);
    int countTotals(const QString &sql, const QVariantList &params, QList<double> &sums) const;
    void setLazySums(const QList<double> &sums);
    // Counts and sums a lazy load; throws Db::Error.
    void applyTotals();
    // Every row of a lazy load, counted first when the count is still to come
    // or failed; throws Db::Error, the rows read so far staying.
    void readAll();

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
    QList<double> m_lazySums; // footers counted by the database, by column
    bool m_totalsPending = false;
    bool m_uncounted = false; // the count of a lazy load failed: rows past those read are unknown
    int m_loads = 0; // loads and clears so far: totals that follow belong to the last
};
