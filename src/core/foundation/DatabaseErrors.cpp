// Errors of the database layer: the refusals of the database, the
// operator's sentences for them, and the notes windows make of them.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QSqlError>
#include <QtGlobal>

#include <sqlite3.h>

namespace Db {

const QString BusyRefusal = QStringLiteral("另一程序正在使用数据库, 请稍后再试.");

Error::Error(const QString &message, const QString &reason) : Error(message, reason, true) {}

Error::Error(const QString &message, const QString &reason, bool logged)
    : std::runtime_error(message.toStdString()), m_reason(reason.isEmpty() ? message : reason)
{
    if (logged)
        qWarning("database: %s", what());
}

Error Error::refused(const QSqlError &error, const QString &statement)
{
    QString words = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (!driver.isEmpty() && driver != words)
        words = words.isEmpty() ? driver : driver + QStringLiteral(": ") + words;
    const QString code = error.nativeErrorCode().isEmpty() ? QStringLiteral("?") : error.nativeErrorCode();
    // Only the program stops a statement (a reader cancelled): no refusal to log.
    const bool stopped = (code.toInt() & 0xFF) == SQLITE_INTERRUPT;
    metDamage(error);
    return Error(QStringLiteral("refused (SQLite %1) %2 [%3]").arg(code, words, statement), refusal(error), !stopped);
}

QString refusal(const QSqlError &error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    switch (isNumber ? code & 0xFF : -1) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return BusyRefusal;
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满, 数据无法保存.");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件为只读, 数据无法保存.");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错 (磁盘或网络故障).");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damageRefusal();
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件.");
    case -1:
        return QStringLiteral("数据库出错.");
    default:
        return QStringLiteral("数据库出错 (错误代码 %1).").arg(code);
    }
}

QString Error::readFailure() const
{
    return QStringLiteral("对不起, 查询失败! ") + m_reason;
}

QString Error::saveFailure(const QString &text) const
{
    return withReason(text, m_reason);
}

QString withReason(const QString &text, const QString &reason)
{
    return text + QStringLiteral("\n原因: ") + reason;
}

// The driver leaves the result code out of some refusals (a statement that
// cannot be prepared): the connection's last one is taken then.
QSqlError withCode(const QSqlDriver *connection, const QSqlError &error)
{
    if (!error.nativeErrorCode().isEmpty())
        return error;
    sqlite3 *db = handleOf(connection);
    if (!db || sqlite3_errcode(db) == SQLITE_OK)
        return error;
    return QSqlError(error.driverText(), error.databaseText(), error.type(),
                     QString::number(sqlite3_extended_errcode(db)));
}

Error notOpen(const QString &sql)
{
    return Error(QStringLiteral("not open [") + sql + QLatin1Char(']'), QStringLiteral("数据库未打开."));
}

} // namespace Db
