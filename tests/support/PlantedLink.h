#pragma once
// PlantedLink: the other user puts a link where the program is about to write a copy of its database.

#include "OtherUser.h"
#include "SqliteHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// While it lives: as the program's connection begins its next VACUUM INTO
// (a backup, a restore's kept copy), before the database engine reaches the
// file by its name, the other user (OtherUser) puts a link at `name` leading
// to `to`, in a process of its own, in place of whatever is there.
class PlantedLink
{
public:
    PlantedLink(const QString &name, const QString &to) : m_name(name), m_to(to)
    {
        sqlite3_trace_v2(sqliteHandle(), SQLITE_TRACE_STMT, &PlantedLink::traced, this);
    }
    ~PlantedLink() { sqlite3_trace_v2(sqliteHandle(), 0, nullptr, nullptr); }
    PlantedLink(const PlantedLink &) = delete;
    PlantedLink &operator=(const PlantedLink &) = delete;

    // Whether the link was put there.
    bool planted() const { return m_planted; }

private:
    static int traced(unsigned, void *context, void *, void *sql)
    {
        auto *link = static_cast<PlantedLink *>(context);
        if (!link->m_tried && qstrnicmp(static_cast<const char *>(sql), "VACUUM INTO", 11) == 0) {
            link->m_tried = true;
            link->m_planted = OtherUser::run(QStringLiteral("ln -sfn '%1' '%2'").arg(link->m_to, link->m_name)) == 0;
        }
        return 0;
    }

    QString m_name, m_to;
    bool m_tried = false;
    bool m_planted = false;
};

// Where a planted link leads: a folder only root may write, with a file not
// there yet (`made`) and an empty file of root's (`empty`).
struct RootOnlyFiles
{
    RootOnlyFiles()
    {
        QFile file(empty);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        before = OtherUser::described(empty);
    }

    // Nothing was made, written or given away there.
    bool untouched() const
    {
        return !QFileInfo::exists(made) && QFileInfo(empty).size() == 0 && !before.isEmpty()
               && OtherUser::described(empty) == before;
    }

    QTemporaryDir folder;
    const QString made = folder.filePath(QStringLiteral("made"));
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QString before; // the empty file's owner and mode
};
