// The count of a lazy load in another thread (DataGrid::Counting), private to
// the grid's files: the grid holds it while the count runs, and destroying it
// cancels the count and waits for the thread. The thread reads through a
// Db::Reader of its own; see GridCount.cpp.
#pragma once
#include "DataGrid.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QVariantList>

#include <atomic>

// What a count in another thread reads and finds. The thread touches nothing
// else; the grid reads the findings once the thread has finished.
struct DataGrid::Counting
{
    QString file;
    int busyTimeoutMs = 0;
    QList<Column> columns;
    QString sql;
    QVariantList params;
    std::atomic<bool> cancelled{false};
    QThread *thread = nullptr;
    int load = 0;

    bool ok = false;
    int count = 0;
    QList<double> sums;

    ~Counting()
    {
        cancelled = true;
        thread->wait();
        delete thread;
    }
};
