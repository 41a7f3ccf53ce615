// Sorting the list grid by a title: the first click on a title sorts
// descending, the next ascending, alternating; another title starts again
// with descending. The header's arrow shows the order the rows are in, and
// the current row goes with its record. Rows held whole (read whole first,
// for a lazy load without keys) are sorted in the window. A lazy load read
// by keys is sorted beside the window: the database orders the list's select
// by the column (text without case, empty first; the orders clicked before
// follow; rows of equal values keep the order they were shown in) and a
// thread of its own reads the keys in that order through a Db::Reader; the
// new order shows when it is there (at once when it comes within a moment).
// A new sort, stop() or the sort's end cancels one under way.
#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataGrid;
class GridModel;
class QThread;

class GridSort : public QObject
{
    Q_OBJECT
public:
    // Sorts the rows `model` holds in `grid`. `grow` makes the grid hold
    // that many rows of a lazy load, all of them (its current row and scroll
    // staying); `firstPage` waits for the first page of a lazy load still to
    // come and shows it (or tells why it could not be read).
    GridSort(DataGrid *grid, GridModel *model, std::function<void(int rows)> grow, std::function<void()> firstPage);
    ~GridSort() override;

    // A title was clicked: it sorts when titles sort, else the arrow stays.
    void titleClicked(int column);
    // Sorts as a click on the title of a shown column does.
    void titleClick(int column);
    // Sorts by a column, ascending or descending. When the rows cannot be
    // read (told) the order stays.
    void sortBy(int column, Qt::SortOrder order);
    // Whether title clicks sort; titles that do not show no arrow.
    void setByTitle(bool on);

    // The rows are in the order they were loaded in: no arrow.
    void clearOrder();
    // Stops a sort under way.
    void stop();
    // A new list: no sort under way, no order, and the orders made before
    // are forgotten.
    void forget();

signals:
    // The current row went with its record to this row (-1 when gone).
    void currentMoved(int row);
    // A sort beside the window has ended (sent from its thread).
    void ready();

private:
    // The new order of a sort beside the window that has ended: the select
    // that gives it and the keys in it, or why the database could not make it
    // (`failure`, empty when cancelled).
    struct Order
    {
        bool ok = false;
        QString failure;
        QString sql;
        std::vector<qint64> keys;
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    struct Sorting;

    // Starts ordering the rows of the lazy load by the field of a column
    // beside the window, the orders made before following; a sort under way
    // stops. Waits a moment for it: true when the order is ready already.
    bool start(int column, Qt::SortOrder order);
    // The order of the sort that has ended (the orders made so far then
    // count for the next sort when it was made); none while none has ended.
    std::optional<Order> take();
    // Shows the order a sort beside the window made, when it is there.
    void sorted();
    // The header's arrow set to the order the rows are in.
    void showOrder();

    DataGrid *m_grid;
    GridModel *m_model;
    std::function<void(int rows)> m_grow;
    std::function<void()> m_firstPage;
    int m_column = -1; // the column the rows are sorted by, -1 for none
    Qt::SortOrder m_order = Qt::AscendingOrder;
    bool m_byTitle = true;
    std::unique_ptr<Sorting> m_sorting;           // the sort beside the window under way
    QList<QPair<QString, Qt::SortOrder>> m_terms; // the orders made, the newest first
};
