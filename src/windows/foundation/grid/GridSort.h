// A title click on a lazy load read by keys sorts beside the window: the
// database orders the list's select by the column (text without case, empty
// first; the orders clicked before follow; rows of equal values keep the
// order they were shown in) and a thread of its own reads the keys in that
// order through a Db::Reader. ready() tells when the order is there to take;
// a new sort, stop() or the sort's end cancels one under way.
#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class GridModel;
class QThread;

class GridSort : public QObject
{
    Q_OBJECT
public:
    explicit GridSort(QObject *parent);
    ~GridSort() override;

    // Starts ordering the rows of the model's lazy load by the field of a
    // column, the orders made before following; a sort under way stops.
    // Waits a moment for it: true when the order is ready already.
    bool start(const GridModel &model, int column, Qt::SortOrder order);
    // Stops a sort under way.
    void stop();
    // A new list: no sort under way, and the orders made before are forgotten.
    void forget();

    // The new order of a sort that has ended: the select that gives it and
    // the keys in it, or why the database could not make it (`failure`,
    // empty when cancelled). The orders made so far then count for the next
    // sort when it was made. None while no sort has ended since the last.
    struct Order
    {
        bool ok = false;
        QString failure;
        QString sql;
        std::vector<qint64> keys;
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    std::optional<Order> take();

signals:
    // A sort has ended (sent from its thread).
    void ready();

private:
    struct Sorting;
    std::unique_ptr<Sorting> m_sorting;
    QList<QPair<QString, Qt::SortOrder>> m_terms; // the orders made, the newest first
};
