#pragma once
// OtherProgramHolding: another program holding the whole database, then letting readers in while it writes.

#include "OtherProgramWrites.h"
#include "foundation/Database.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

// Another program that first holds the whole database, so that nobody reads
// or writes (the file uses the rollback journal meanwhile), and then lets
// readers in while it goes on writing for a while: a read held up in another
// thread goes on at once, while the program's own writes wait for the
// writing to end. The program's busy time-out is left as it is.
class OtherProgramHolding
{
public:
    OtherProgramHolding() : m_file(Db::fileName())
    {
        Db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (sqlite3_open(QFile::encodeName(m_file).constData(), &m_all) == SQLITE_OK)
            m_held = sqlite3_exec(m_all, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgramHolding()
    {
        if (m_lettingGo.joinable())
            m_lettingGo.join();
        letReadersIn(0);
        m_writes.reset();
        Db::exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    OtherProgramHolding(const OtherProgramHolding &) = delete;
    OtherProgramHolding &operator=(const OtherProgramHolding &) = delete;

    bool held() const { return m_held; }

    // Lets go of everything and, at once, holds the writes alone for `ms`
    // milliseconds (none for 0). True when the writes are held.
    bool letReadersIn(int ms)
    {
        if (m_all) {
            sqlite3_exec(m_all, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_all);
            m_all = nullptr;
            if (ms > 0)
                m_writes = std::make_unique<OtherProgramWrites>(m_file, ms);
        }
        return m_writes && m_writes->held();
    }

    // Lets go of everything `ms` milliseconds from now, from a thread of its
    // own: the program's thread may be waiting for it meanwhile.
    void letGoAfter(int ms)
    {
        m_lettingGo = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            letReadersIn(0);
        });
    }

private:
    QString m_file;
    sqlite3 *m_all = nullptr;
    bool m_held = false;
    std::unique_ptr<OtherProgramWrites> m_writes;
    std::thread m_lettingGo;
};
