#pragma once

// A plain HTTP server on 127.0.0.1 for tests of the program's web requests:
// Python's http.server serving one folder, started on a free port. Also a
// listening socket that never answers, for time-outs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <netinet/in.h>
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
