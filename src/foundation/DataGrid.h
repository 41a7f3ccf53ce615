#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class QTableView;
class QTableWidget;

// The list grid every list window shows: the rows of one select, columns
// chosen by field name with their titles, an optional footer row (static text,
// row count or column sum), sorting in memory by a click on a title (the first
// click on a title sorts descending, the next ascending, alternating; another
// title starts again with descending), a find prompt (Ctrl+F) and the export of
// what is shown to a spreadsheet file.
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
    // Reads now every row of a lazy load not read yet (before a scan of all rows).
    void fetchAll();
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

    // Sorts as a click on the title of a shown column does.
    void titleClick(int column);
    // Sorts by a column, ascending or descending (Qt::DescendingOrder).
    void sortBy(int column, Qt::SortOrder order);
    // Whether title clicks sort (a window may show titles that do not).
    void setSortingByTitle(bool on) { m_sortByTitle = on; }

    // Selects the next row after the current one (wrapping) that has a cell
    // containing the text (without case); false when none has.
    bool findNext(const QString &text);
    // Writes the titles and the rows as shown into an .xlsx file, numbers as
    // numbers; false with a reason when the file cannot be written.
    bool exportTo(const QString &fileName, QString *error = nullptr) const;
    // The export as the list windows offer it: the save picker (.xlsx, the
    // suggested name preset), then the file; a failure is noted.
    void exportAsked(const QString &suggestedName = QString());

    QTableView *view() const { return m_view; }

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);

public slots:
    // The find prompt: asks for a text and selects the next row holding it.
    void find();

private:
    class Model;
    void refreshFooter();
    void syncFooterWidths();
    int countTotals(const QString &sql, const QVariantList &params, QList<double> &sums) const;
    void setLazySums(const QList<double> &sums);

    QList<Column> m_columns;
    Model *m_model;
    QTableView *m_view;
    QTableWidget *m_footer;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortByTitle = true;
    QString m_lastFind;
    QList<double> m_lazySums; // footers counted by the database, by column
    bool m_totalsPending = false;
    int m_loads = 0; // loads and clears so far: totals that follow belong to the last
};
