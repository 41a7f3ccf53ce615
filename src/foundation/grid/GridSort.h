// A title click on a lazy load read by keys sorts beside the window
// (DataGrid::Sorting), private to the grid's files: the database orders the
// list's select by the column (text without case, empty first; rows of equal
// values keep the order they were shown in) and a thread of its own reads
// the keys in that order through a Db::Reader; the grid then shows the rows
// in the new order, read by their keys. Destroying it cancels the sort.
#pragma once
#include "DataGrid.h"

#include <QString>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <exception>
#include <vector>

struct DataGrid::Sorting
{
    QString file;
    int busyTimeoutMs = 0;
    QString sql; // the list's select in the new order
    QString keysSql; // its keys alone in that order: only the columns the order needs are carried
    QVariantList params;
    QString key;
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    QThread *thread = nullptr;
    int load = 0;

    std::exception_ptr failure;
    bool ok = false;
    std::vector<qint64> keys; // in the new order

    ~Sorting()
    {
        cancelled = true;
        thread->wait();
        delete thread;
    }
};
