// The read of a lazy load in another thread (DataGrid::Counting), private to
// the grid's files: the first page when the window asks for it, then the keys
// of every row in the list's order, then the count and the footers' sums. The
// grid holds it while it runs; destroying it cancels the read and waits for
// the thread. The thread reads through a Db::Reader of its own and touches
// nothing else; see GridCount.cpp.
#pragma once
#include "DataGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

struct DataGrid::Counting
{
    QString file;
    int busyTimeoutMs = 0;
    QList<Column> columns;
    QString sql;
    QVariantList params;
    QString key;             // the column the rows are read by, empty for none
    QString keysSql;         // the keys alone in the list's order, through an index (empty for none)
    bool firstPage = false;  // the first page is read first
    std::atomic<bool> cancelled{false};
    QThread *thread = nullptr;
    int load = 0;

    // What the thread has read so far, told under `lock`; each step is also
    // posted to the grid.
    enum Step { Started, PageRead, KeysRead, Finished };
    std::mutex lock;
    std::condition_variable stepped;
    Step step = Started;
    void reached(Step s)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            step = s;
        }
        stepped.notify_all();
    }
    bool hasReached(Step s)
    {
        const std::lock_guard<std::mutex> guard(lock);
        return step >= s;
    }

    // The first page, or why it could not be read.
    QStringList fields;
    QList<QVariantList> page;
    std::exception_ptr pageFailure;
    // The keys of every row, in the list's order.
    std::vector<qint64> keys;
    bool keysRead = false;
    // The count and the sums, or why they could not be made.
    bool ok = false;
    QString failure;
    int count = 0;
    QList<double> sums;

    ~Counting()
    {
        cancelled = true;
        thread->wait();
        delete thread;
    }
};
