#pragma once
// OtherProgramWrites: another program writing to the database from a thread of its own.

#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Another program that writes to the database for a while: a connection of
// its own, in a thread of its own, takes the write lock, changes a row and
// commits after `ms` milliseconds. Made, it holds the lock already.
// `whileHeld` runs in its thread a third of the way through the hold.
class OtherProgramWrites
{
public:
    OtherProgramWrites(const QString &file, int ms, std::function<void()> whileHeld = {})
    {
        m_thread = std::thread([this, path = file.toUtf8(), ms, whileHeld] {
            sqlite3 *db = nullptr;
            if (sqlite3_open(path.constData(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                    && sqlite3_exec(db, "update AdminInfo set UserName=UserName", nullptr, nullptr, nullptr)
                           == SQLITE_OK) {
                    m_held = true;
                    m_ready = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms / 3));
                    if (whileHeld)
                        whileHeld();
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms - ms / 3));
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                }
            }
            m_ready = true;
            sqlite3_close(db);
        });
        while (!m_ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~OtherProgramWrites() { m_thread.join(); }
    OtherProgramWrites(const OtherProgramWrites &) = delete;
    OtherProgramWrites &operator=(const OtherProgramWrites &) = delete;

    bool held() const { return m_held; }

private:
    std::atomic<bool> m_held{false}, m_ready{false};
    std::thread m_thread;
};
