#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

class QDateTime;
class QObject;
class QSqlError;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The program's one database connection (DataBase/SoftBase.db) and the
// helpers every window uses to reach it. Every value is bound as a parameter;
// a failing statement throws Db::Error.
namespace Db {

class Error : public std::runtime_error
{
public:
    // `message` is for the log (where it is written at once); `reason` is
    // what the operator reads, the message when empty.
    explicit Error(const QString &message, const QString &reason = QString());
    // A statement the database refused: the operator reads this program's
    // own sentence for the database's result code (refusal()); the
    // database's words and the statement go to the log only.
    static Error refused(const QSqlError &error, const QString &statement);
    QString reason() const { return m_reason; }
    // The note of a window whose read the database refused: "对不起, 查询失败! "
    // and the reason.
    QString readFailure() const;
    // The note of a window whose write the database refused: the window's
    // own failure text and, on a line of its own, "原因: " and the reason.
    QString saveFailure(const QString &text) const;

private:
    Error(const QString &message, const QString &reason, bool logged);
    QString m_reason;
};

// The operator's sentence for a refusal of the database, from SQLite's result
// code (QSqlError::nativeErrorCode; extended codes count as their primary
// one): another program holding the database, a full disk, a read-only
// file, an input/output error, a damaged file, a file that cannot be opened;
// any other code is named by its number.
QString refusal(const QSqlError &error);
// The sentence of that list for another program holding the database.
extern const QString BusyRefusal;
// The sentence of that list for a damaged file ("database disk image is
// malformed", "file is not a database"): it names the program's database
// file and tells how to get a sound one back.
QString damageRefusal();

// Opens the connection on an existing database of this system. False when the
// file is missing, is not a database, is damaged beyond reading its tables,
// or lacks the system's tables; `reason` then says why in the operator's
// words, and nothing is written. A file that opens, but whose damage shows
// at once (a table whose first rows cannot be read), is open for reading
// only: damaged() holds, and nothing of the upgrade below is written.
bool open(const QString &fileName, QString *reason = nullptr);
// Whether the program has met damage in its database file: at open, or in
// any statement since (SQLite's "database disk image is malformed" or "file
// is not a database"). From then on every statement that would write is
// refused with damageRefusal(), so that nothing more goes into the damaged
// file; reading goes on where the pages can be read. It holds for that file
// until a sound one takes its place (a restore).
bool damaged();
// Open also creates the tables (and columns) that later versions added and
// an existing database lacks. When the database refused that (another
// program held it past the busy time-out, a read-only file), the operator's
// words for the refusal; the empty text when everything is there. Without
// them no member card may be changed: the caller says so before the login.
QString upgradeRefusal();
// Tries that creation again; true when everything is there now.
bool upgrade();
void close();
bool isOpen();
// How long a statement waits for a lock that another program holds on the
// database before it fails with "database is locked" (milliseconds). Open
// sets the program's time-out; tests shorten it. While a statement waits,
// the windows go on painting and the wait cursor shows; the operator's
// input waits until the statement is done.
extern const int BusyTimeoutMs;
void setBusyTimeout(int ms);
// The busy time-out in force on the connection (milliseconds).
int busyTimeout();
// Whether a statement of the program's connection is waiting for another
// program now: the windows are painting in that wait (calls posted to them
// run in it too), and any statement started meanwhile is refused as busy.
bool waiting();
// The window's thread waits for a read beside it (a list's first page or
// count, read on a connection of its own that may wait for another program)
// until `doneWithin(ms)`, each call waiting at most `ms`, says it is done:
// as in a statement's wait, the windows go on painting after a moment and
// the wait cursor shows; the operator's input waits, and calls put off
// with afterWait() come once it is over.
void waitBeside(const std::function<bool(int ms)> &doneWithin);
// Runs `call` once no statement waits: posted at once when none does, else
// when the statement that waits is done. Nothing runs when `context` is gone.
void afterWait(QObject *context, std::function<void()> call);
// For its life, statements wait for another program at most `ms` (never
// longer than the time-out in force): a window that polls, or the clean-up
// after a refusal that has already waited out the time-out once.
class BriefWait
{
public:
    explicit BriefWait(int ms);
    ~BriefWait();
    BriefWait(const BriefWait &) = delete;
    BriefWait &operator=(const BriefWait &) = delete;

private:
    int m_was;
};
QSqlDatabase connection();
// The file of the open database (empty when none is open).
QString fileName();

// Runs one statement with its values bound in order ("?" placeholders).
QSqlQuery exec(const QString &sql, const QVariantList &params = {});
// The same for a select read once from its first row to its last: the
// driver keeps no copy of the rows (next() only).
QSqlQuery readOnce(const QString &sql, const QVariantList &params = {});
// All rows of a select, each as column name -> value (a row that cannot be
// read throws, as the select itself does).
QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {});
// The first row, if any.
std::optional<QVariantMap> row(const QString &sql, const QVariantList &params = {});
// The first column of the first row (an invalid QVariant when there is none).
QVariant scalar(const QString &sql, const QVariantList &params = {});
// A typed text for a LIKE with ESCAPE (write "like ? escape '\'"): "%",
// "_" and the backslash stand for themselves, not for wildcards.
QString likeText(const QString &text);
// A test that `column` holds `text` anywhere, as "like '%text%'" with the
// typed text standing for itself; `value` is what its "?" takes. A text with
// no ASCII letter has no case to fold: instr() finds it a third faster than
// LIKE, which matters on a list of millions of rows.
QString containsTest(const QString &column, const QString &text, QVariant &value);

// A read-only connection of its own on a database file, for a long read that
// must not hold up the window (counting a large list in another thread,
// streaming it into a file). It is made, used and destroyed in one thread,
// any thread; with write-ahead logging it reads the last committed state
// while the program goes on writing. It waits for another program's lock as
// long as `busyTimeoutMs`. Setting `cancelled` or `alsoCancelled` (from any
// thread) stops a running statement within a few milliseconds: the statement
// then fails (Error, or next() false with the reason in lastError()); a stop
// asked for is not a refusal and is not logged.
class Reader
{
public:
    Reader(const QString &fileName, int busyTimeoutMs, const std::atomic<bool> *cancelled = nullptr,
           const std::atomic<bool> *alsoCancelled = nullptr);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // A select read once from its first row to its last (next() only).
    // Every query made here, and every Scan, must be gone before the reader is.
    QSqlQuery readOnce(const QString &sql, const QVariantList &params = {});

    struct Handlers;

private:
    friend class Scan;
    // The reader's connection; throws Error when it could not be opened.
    QSqlDatabase database() const;

    QString m_name;
    Handlers *m_handlers;
};

// A select stepped without making values of its rows, for a search that
// looks at every row of a long list: the columns of the current row are
// looked at where the database holds them. It runs on the program's
// connection (only this thread uses the connection while a scan is open) or
// on a reader's (in the reader's thread; the reader's cancel flag stops a
// step within milliseconds, as a refusal). A refusal throws Error.
class Scan
{
public:
    Scan(const QString &sql, const QVariantList &params = {});
    Scan(Reader &reader, const QString &sql, const QVariantList &params = {});
    ~Scan();
    Scan(const Scan &) = delete;
    Scan &operator=(const Scan &) = delete;

    // Steps to the next row: false after the last one.
    bool next();
    // Starts again before the first row.
    void restart();
    // The place of the column of that name (case does not count), -1 when
    // the select has none.
    int column(const QString &name) const;
    // A column of the current row, valid until the next step.
    sqlite3_value *value(int column) const;

private:
    // Prepares the select on a connection and binds its values.
    void prepare(sqlite3 *db, const QVariantList &params);

    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    bool m_program = false; // on the program's connection
};

// A select read row by row stops at its last row or at a refusal of the
// database: after the last next(), this throws the refusal (Error, in the
// operator's words) when there was one.
void checkRead(const QSqlQuery &query);

// Whether the select returns at least one row.
bool exists(const QString &sql, const QVariantList &params = {});

// A column that holds serials; both names are the program's own, never typed in.
struct SerialColumn
{
    QString table;
    QString column;
};

// The first serial, from `moment` on second by second, that none of `columns`
// holds yet: `prefix` and the date and time in `format` (Clock::SerialFormat,
// Clock::ShortSerialFormat). Two documents made in one second get numbers a
// second apart. Looked for inside the transaction that inserts it, it cannot
// be taken by another terminal in between: the transaction holds the write
// lock from its start.
QString freeSerial(const QList<SerialColumn> &columns, const QString &prefix, const QString &format,
                   QDateTime moment);

// The statements of one operation: rolled back unless commit() is reached.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    bool m_done = false;
};

// Whether a file is a database of this system (its tables are there). The
// file alone is read, as a copy of it would be: a log beside it is not, and
// nothing is made beside it.
bool isSystemDatabase(const QString &fileName);
// Whether SQLite's integrity check finds every page of the file sound (read
// only; a file that cannot be opened is not). `alone`: the file by itself,
// as isSystemDatabase() reads it (a read-only connection on a database in
// write-ahead log mode otherwise leaves its log and index beside it).
bool passesIntegrityCheck(const QString &fileName, bool alone = false);

// Makes the open file `fd`, which is to guard or become the database
// `databaseFile`, usable by everyone who may write the database, whoever runs
// the program: made by root, it belongs to the database file's owner and
// group; it has the database's mode (its read and write bits). 0, or the
// error (errno) when it cannot be done.
int likeDatabase(int fd, const QString &databaseFile);
// Copies `source` into the new file `target` (which must not exist yet),
// made likeDatabase() for `databaseFile`, and syncs it to the disk. On
// failure nothing is left at `target`, and `reason` says why in the
// operator's words.
bool copyAsDatabase(const QString &source, const QString &target, const QString &databaseFile,
                    QString *reason = nullptr);
// Tests: the error (errno) a copy into `target` meets as it writes (ENOSPC:
// a full disk); 0, none, everywhere else.
extern std::function<int(const QString &target)> copyWriteError;
// Tests: called as restore() passes a step ("second name": the damaged
// database has its second name, and the restored file takes the first
// next), for a test to cut the restore off there; nothing everywhere else.
extern std::function<void(const char *step)> restoreStep;
// Makes a new database file from a schema script, readable by its owner only.
// Does nothing and returns false when the file exists already.
bool createFromSchema(const QString &fileName, const QString &schemaFile, QString *error = nullptr);
// A consistent snapshot of the open database into `target`, through the
// new file "." + its name + ".tmp" made in the target's folder (never one
// that is there, nor through a link there; see FolderFile.h) and then
// renamed over it. The copy is readable by its owner only; made by root in
// another user's folder, it is that user's. With `likeDatabaseFile`, the
// copy is made likeDatabase() for that database instead. On failure
// `reason` says why in the operator's words; the log has the details. A
// damaged database is not copied (damaged()).
bool snapshot(const QString &target, QString *reason = nullptr, const QString &likeDatabaseFile = QString());
// What restore() did.
struct Restore
{
    enum Outcome {
        Restored, // the backup is the database now; the connection is closed
        Refused,  // nothing was replaced (`reason`); the connection is open again
        Damaged,  // the backup's pages are not all sound: nothing was replaced
        PutBack,  // the restored file cannot be opened (`reason`): the database is back as it was, open
        Lost,     // the database is not back, or does not open: the connection is closed, and
                  // `reason` says where the database was kept and what the shop must do
    };
    Outcome outcome = Refused;
    QString reason; // in the operator's words
};
// Puts the backup `backup` (a database of this system) in the place of the
// open database `databaseFile` (the file a link leads to): the backup is
// copied in beside it under a temporary name, made likeDatabase(), checked
// page by page, and renamed over it in one step once the database is kept
// as "SoftBase_" + a serial + ".bak" beside it. Beside the database it
// leaves only the database, its journal files, its lock file and the kept
// copy; what a restore cut off by a crash left is cleared first.
Restore restore(const QString &backup, const QString &databaseFile);

// A failure's text and, on a line of its own, "原因: " and the reason.
QString withReason(const QString &text, const QString &reason);

} // namespace Db
