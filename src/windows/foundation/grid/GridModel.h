// The list grid's model: its columns and the rows of one select, held whole
// or, for a lazy load, read a page at a time by statements of their own on
// the program's connection (Db::readOnce), nothing left open between pages.
// It also tells what the grid's other parts ask of the rows: the text a cell
// shows, whether a row shows a text, the sums of the rows held.
#pragma once
#include "GridColumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

#include <optional>

#include <vector>

class GridModel : public QAbstractTableModel
{
public:
    using Column = GridColumn;

    explicit GridModel(QObject *parent) : QAbstractTableModel(parent) {}

    // The columns shown (the views start again on them).
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : (m_lazy ? m_count : int(m_rows.size()));
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int fieldIndex(const QString &field) const { return m_fields.indexOf(field.toLower()); }
    QVariant value(int row, const QString &field) const;
    QVariant cell(int row, int column) const { return value(row, m_columns.at(column).field); }
    // The text a cell shows.
    QString text(int row, int column) const;
    // Whether a cell of a row shows the text (without case).
    bool rowShows(int row, const QString &text) const;
    // The field of each column with a sum in its footer, an empty name for
    // the others.
    QStringList summedFields() const;
    // The footers' sums (by column, 0 for a column without one) of the rows
    // held whole, as the database sums them (GridReads::countAndSums); NaN
    // beyond the exact range; none when a summed column is not in the select.
    std::optional<QList<double>> sumsOfRows() const;

    // Rows held whole, read by a select.
    void reset(const QStringList &newFields, QList<QVariantList> newRows, const QString &sql = QString(),
               const QVariantList &params = {});
    // Rows of a select to be read a page at a time, by the keys of the rows
    // (the column `key`) once they are known: no rows until the first page
    // is given.
    void resetWaiting(const QString &sql, const QVariantList &params, const QString &key);
    // The first page is read: the rows of that page until growTo() tells the
    // count. Only the pages read are kept.
    void resetLazily(const QStringList &newFields, QList<QVariantList> firstPage);
    bool isLazy() const { return m_lazy; }
    // A lazy load waits for its first page.
    bool waiting() const { return m_lazy && m_waiting; }
    // The column the rows are read by (empty for none), and whether the keys
    // of every row are known.
    const QString &key() const { return m_key; }
    bool hasKeys() const { return m_hasKeys; }
    // The keys of every row in the list's order: the pages are read by them.
    void setKeys(std::vector<qint64> keys);
    // How the list as loaded orders its keys: Qt::AscendingOrder or
    // Qt::DescendingOrder when they rise or fall all the way (a list in the
    // order of its key), none when not (or before its keys came).
    std::optional<Qt::SortOrder> loadedKeyOrder() const { return m_loadedKeyOrder; }
    // The rows in another order: the select that gives it (what scans of
    // every row read from now on) and the keys in that order.
    void setOrder(const QString &sql, std::vector<qint64> keys);
    // The select a row is found in by its key: the list's select as loaded.
    const QString &pageSelect() const { return m_pageSelect; }
    // The row of a key (-1 when none).
    int rowOfKey(qint64 key) const;
    // The select the rows come from (empty for none).
    const QString &select() const { return m_select; }
    const QVariantList &parameters() const { return m_params; }
    // A lazy load has at least `count` rows; all of them when `counted`. The
    // views start again on the new rows (a reset costs them nothing, while
    // inserting a million rows costs them a second): the grid puts back its
    // current row and scroll.
    void growTo(int count, bool counted);

    // Whether every row of the list is known (held whole, or counted).
    bool endKnown() const { return !m_lazy || (!m_waiting && m_counted); }
    // While the count of a lazy load without a key is to come, the view asks
    // for the next page as it is scrolled to the end of the rows known. A
    // load with a key has its rows past the first page when its keys come,
    // read by them: a page is never looked for by its place in the list
    // meanwhile (for an old month of a long list that would read most of it).
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Reads every row of a lazy load; the grid then holds all rows in memory
    // (as many as were counted). When the database refuses, nothing changes
    // and the refusal is thrown (Db::Error).
    void fetchAll();
    // Sorts the rows (all read) by a field. The current row, the selection and
    // every other index the views keep follow their rows.
    void sortRows(const QString &field, Qt::SortOrder order);
    // Reads the page of a row and the pages on either side of it (what a view
    // centred on the row shows) in one statement, in place of any read
    // before. Throws Db::Error.
    void readAround(int row);

    static constexpr int kPageRows = 200;

private:
    // Rows of a lazy load from the `first`, read by a statement of its own,
    // finished at once: by their keys when they are known, else by their
    // place.
    QList<QVariantList> readRows(int first, int count) const;
    QList<QVariantList> readByKeys(int first, int count) const;

    QList<QVariantList> readPage(int page) const { return readRows(page * kPageRows, kPageRows); }
    // Reads the page that holds a row, when it is not read yet. The rows of a
    // page that cannot be read show empty; refused only because a statement
    // waits for another program, it is read again once the wait is over.
    void fetchPageOf(int row) const;
    void readAgainAfterWait();

    QList<Column> m_columns;
    QStringList m_fields;       // of the select, in lower case
    QList<QVariantList> m_rows; // all rows, when not lazy
    bool m_lazy = false;
    QString m_select;
    QVariantList m_params;
    int m_count = 0;        // lazy mode: the rows known
    bool m_counted = false; // lazy mode: m_count is the count of the select
    bool m_endSeen = false; // lazy mode: a page read past the end before the count came
    bool m_waiting = false; // lazy mode: the first page is still to come
    QString m_key;          // lazy mode: the column the rows are read by
    QString m_pageSelect;   // lazy mode: the select as loaded
    bool m_hasKeys = false;
    std::optional<Qt::SortOrder> m_loadedKeyOrder; // see loadedKeyOrder()
    std::vector<qint64> m_keys; // lazy mode: the key of each row, once known
    mutable QHash<int, QList<QVariantList>> m_pages; // lazy mode: the pages read, by number
    mutable QSet<int> m_unread; // lazy mode: pages shown empty until a wait for another program is over
};
