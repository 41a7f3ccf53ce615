/*
 * An HTTP server on a loopback port that the system chooses, served by a background thread from
 * construction until destruction. The constructor binds, listens and opens a stop pipe, then
 * starts run(); the destructor writes one byte to that pipe, which wakes any wait, then joins the
 * thread and closes the descriptors. run() serves one connection at a time: it reads until the
 * headers and Content-Length bytes of body have arrived, stores the request under the mutex, then
 * answers as the mode says. requests() copies the list under the same mutex, so a test may read it
 * while the thread runs.
 */
#pragma once
// A text-message gateway run by a test on 127.0.0.1.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

// A gateway run by the test on 127.0.0.1: it records each request and answers
// with a fixed reply, with an HTTP error, or not at all. Every wait is bounded.
class Gateway
{
public:
    enum class Mode { Answer, Error, Silent };

    explicit Gateway(Mode mode = Mode::Answer, QByteArray reply = "result=\"1\"") : m_mode(mode), m_reply(reply)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // The port stays 0, so the system picks a free one, which getsockname reads back into
        // addr.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || ::pipe(m_stop) != 0) {
            ADD_FAILURE() << "cannot start the test gateway";
            // On failure no thread starts: host() then gives port 0, and the destructor closes
            // only the descriptors that are not -1.
            return;
        }
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Gateway()
    {
        if (m_thread.joinable()) {
            (void)::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    struct Request
    {
        QByteArray head; // request line and headers
        QByteArray body;
    };
    QList<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Waits for `fd` or the stop signal; false on stop or time-out.
    bool wait(int fd, int ms) const
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // True only when poll saw an event, the stop pipe is not readable and `fd` is; when both
        // are ready, stop wins.
        return ::poll(p, 2, ms) > 0 && !(p[1].revents & POLLIN) && (p[0].revents & POLLIN);
    }

    void run()
    {
        // Serving ends after 30 s without a new connection, or at stop.
        while (wait(m_listener, 30000)) {
            const int c = ::accept(m_listener, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray data;
            qsizetype headEnd = -1;
            qsizetype length = 0;
            char buf[4096];
            // Each read waits at most 5 s, so a client that goes quiet ends its request with
            // whatever has arrived.
            while (wait(c, 5000)) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                data.append(buf, n);
                // The headers are parsed once, when the blank line first appears; the header name
                // is matched in any case, and mid(15) skips the 15 characters of
                // "content-length:".
                if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
                    for (const QByteArray &line : data.left(headEnd).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                }
                // For example, headEnd 100 and length 20 make the request complete once 124 bytes
                // are in: headers, the four-byte blank line, then the body.
                if (headEnd >= 0 && data.size() >= headEnd + 4 + length)
                    break;
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.append({data.left(headEnd), data.mid(headEnd + 4)});
            }
            if (m_mode == Mode::Silent) {
                // A silent gateway keeps this connection open without answering until stop or 30
                // s, then its thread ends and it accepts no further connection.
                wait(m_stop[0], 30000); // holds the connection until the test ends
                ::close(c);
                return;
            }
            const QByteArray status = m_mode == Mode::Error ? "500 Internal Server Error" : "200 OK";
            // Connection: close plus closing the socket gives one request per connection.
            const QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                        + "Content-Length: " + QByteArray::number(m_reply.size())
                                        + "\r\nConnection: close\r\n\r\n" + m_reply;
            (void)::write(c, response.constData(), response.size());
            ::close(c);
        }
    }

    Mode m_mode;
    QByteArray m_reply;
    int m_listener = -1;
    // The stop pipe: [0] is polled by the thread, and [1] is written by the destructor.
    int m_stop[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    // Mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};
