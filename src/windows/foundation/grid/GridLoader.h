// The read of a lazy load beside the window: the first page when the window
// asks for it, then the keys of every row in the list's order, then the count
// and the footers' sums, all in one read transaction so that they agree. It
// runs in a thread of its own on a Db::Reader of its own and touches nothing
// else; each step is told by stepped() as soon as it is read, the end by
// finished(). Destroying it cancels the read and waits for the thread.
#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

class GridLoader : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString sql;
        QVariantList params;
        QString key;            // the column the rows are read by, empty for none (or when its keys are known)
        QString keysSql;        // the keys alone in the list's order, through an index (empty for none)
        QStringList summed;     // GridModel::summedFields()
        bool firstPage = false; // the first page is read first
        int number = 0;         // the grid's number for this read: what it tells belongs to it alone
    };

    GridLoader(Request request, QObject *parent);
    ~GridLoader() override;

    // Starts reading (once the grid listens to stepped() and finished()).
    void start();

    int number() const { return m_request.number; }

    enum Step { Started, PageRead, KeysRead, Finished };
    bool hasReached(Step step);
    // Waits at most `ms` for the read to end; whether it ended.
    bool waitForEnd(int ms);
    // Waits at most `ms` for the first page (or why it could not be read);
    // whether it came.
    bool waitForPage(int ms);
    // Waits at most `ms` for the first page (for a short one, the whole list
    // with its figures); whether it came.
    bool waitForFirstPage(int ms);

    // The first page (taken once), or why it could not be read.
    QStringList fields;
    QList<QVariantList> page;
    std::exception_ptr pageFailure;
    // The grid has taken the page or its failure (the grid's thread alone).
    bool pageTaken = false;
    // The keys of every row in the list's order (taken once), when read.
    std::vector<qint64> keys;
    bool keysRead = false;
    // At the end: the count and the sums (by column), or why they could not
    // be made (empty when cancelled).
    bool ok = false;
    QString failure;
    int count = 0;
    QList<double> sums;

    // The first page is read by the keys alone, not also in the list's order.
    static void setThroughKeysOnly(bool only);
    // While held, a read stops after its first page until let go.
    static void holdAfterFirstPage(bool hold);

signals:
    // A step was read (sent from the reading thread).
    void stepped();
    // The read ended (sent from the reading thread, at its very end).
    void finished();

private:
    void read();
    void reached(Step step);

    const Request m_request;
    const QString m_file; // the database, read through a connection of its own
    const int m_busyTimeoutMs;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    std::condition_variable m_stepped;
    Step m_step = Started;
    std::unique_ptr<QThread> m_thread;
};
