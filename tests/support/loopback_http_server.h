#pragma once

// A plain HTTP server on 127.0.0.1 for tests of the program's web requests:
// Python's http.server serving one folder, started on a free port. Also a
// listening socket that never answers, for time-outs, and a server that
// answers every request badly: slowly, not at all after a start, or without end.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class TLoopbackHttpServer
{
public:
    explicit TLoopbackHttpServer(const QString& folder)
    {
        // Debian's own interpreter: a version manager's shim in the PATH costs seconds per start.
        const QString debianPython = QStringLiteral("/usr/bin/python3");
        FProcess.setProgram(QFileInfo::exists(debianPython) ? debianPython : QStringLiteral("python3"));
        FProcess.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                               folder, QStringLiteral("0")});
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start();
        const QRegularExpression serving(QStringLiteral("port (\\d+)"));
        QDeadlineTimer deadline(10000);
        while (FPort == 0 && !deadline.hasExpired() && FProcess.state() != QProcess::NotRunning) {
            FProcess.waitForReadyRead(100);
            FOutput += FProcess.readAllStandardOutput();
            const QRegularExpressionMatch match = serving.match(QString::fromUtf8(FOutput));
            if (match.hasMatch())
                FPort = match.captured(1).toInt();
        }
    }
    ~TLoopbackHttpServer()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    bool running() const { return FPort != 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

    // Requests the server has logged so far.
    int requestCount()
    {
        QCoreApplication::processEvents();
        FProcess.waitForReadyRead(200);
        FOutput += FProcess.readAllStandardOutput();
        return int(FOutput.count("\"GET "));
    }

private:
    QProcess FProcess;
    // The banner with the port, then one log line per request.
    QByteArray FOutput;
    int FPort = 0;
};

// Accepts connections into its queue and never answers.
class TSilentServer
{
public:
    TSilentServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(FSocket, 8) == 0
            && ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TSilentServer() { ::close(FSocket); }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

private:
    int FSocket = -1;
    int FPort = 0;
};

// Answers each request, one connection at a time, in one of three bad ways:
// a 200 announcing a large body of which it sends one byte every 200 ms
// (always progress, never an end), a 200 that stops after a few bytes, or a
// 200 without length whose body never ends, sent as fast as it goes.
class TMisbehavingServer
{
public:
    enum class TMode { Trickle, Stall, Flood };

    explicit TMisbehavingServer(TMode mode) : FMode(mode)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(FSocket, 8) == 0
            && ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { serve(); });
    }
    ~TMisbehavingServer()
    {
        FStop.store(true);
        FThread.join();
        ::close(FSocket);
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    int requestCount() const { return FRequests.load(); }

private:
    static constexpr int PollMs = 20;

    void serve()
    {
        while (!FStop.load()) {
            pollfd waiting{FSocket, POLLIN, 0};
            if (::poll(&waiting, 1, PollMs) <= 0)
                continue;
            const int connection = ::accept(FSocket, nullptr, nullptr);
            if (connection < 0)
                continue;
            if (readRequest(connection)) {
                ++FRequests;
                answer(connection);
            }
            ::close(connection);
        }
    }

    // Up to the blank line that ends the request's head.
    bool readRequest(int connection)
    {
        QByteArray head;
        while (!FStop.load() && !head.contains("\r\n\r\n")) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, PollMs) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            head.append(buffer, got);
        }
        return head.contains("\r\n\r\n");
    }

    // False once the client has gone or the server stops.
    bool send(int connection, const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (FStop.load())
                return false;
            pollfd writable{connection, POLLOUT, 0};
            if (::poll(&writable, 1, PollMs) <= 0)
                continue;
            if ((writable.revents & (POLLERR | POLLHUP)) != 0)
                return false;
            const ssize_t written = ::send(connection, bytes.constData() + sent, size_t(bytes.size() - sent),
                                           MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            sent += std::max<ssize_t>(written, 0);
        }
        return true;
    }

    // Waits up to `ms`; false once the client has gone or the server stops.
    bool clientStays(int connection, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!FStop.load() && std::chrono::steady_clock::now() < end) {
            pollfd gone{connection, POLLIN | POLLRDHUP, 0};
            if (::poll(&gone, 1, PollMs) > 0) {
                char byte;
                if (::recv(connection, &byte, 1, MSG_DONTWAIT) <= 0)
                    return false;
            }
        }
        return !FStop.load();
    }

    void answer(int connection)
    {
        switch (FMode) {
        case TMode::Trickle:
            if (!send(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n"))
                return;
            while (send(connection, "x") && clientStays(connection, 200)) {
            }
            return;
        case TMode::Stall:
            if (send(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\nstart"))
                while (clientStays(connection, 1000)) {
                }
            return;
        case TMode::Flood: {
            if (!send(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"))
                return;
            const QByteArray block(64 * 1024, 'x');
            while (!FStop.load() && send(connection, block)) {
            }
            return;
        }
        }
    }

    TMode FMode;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

