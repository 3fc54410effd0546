// 1,000 "GETFRAMECOUNT" requests through the program's macro channel, each
// answered before the next is sent, beside a bare QLocalServer that echoes
// the same frames back. The client is a plain blocking socket on a thread of
// its own; the servers answer from the main thread's event loop, as in the
// program.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "app/macro_service.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "ui/mainwindow/main_form.h"

#include "main_window_fixture.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace macro_channel_bench {
namespace {

constexpr int32_t Requests = 1000;

QByteArray Frame(const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    const auto size = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return frame + payload;
}

bool WriteAll(int handle, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int handle, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t read = ::read(handle, data, size);
        if (read <= 0)
            return false;
        data += read;
        size -= static_cast<size_t>(read);
    }
    return true;
}

// Sends the request frame `Requests` times on one connection, each after the
// answer to the one before; the last answer's text, empty on a failure.
std::string RunClient(const QString& socketName, const QByteArray& request)
{
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketName.toLocal8Bit();
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(handle);
        return {};
    }
    const QByteArray frame = Frame(request);
    std::string answer;
    for (int32_t i = 0; i < Requests; ++i) {
        unsigned char length[4];
        if (!WriteAll(handle, frame.constData(), static_cast<size_t>(frame.size()))
            || !ReadAll(handle, reinterpret_cast<char*>(length), 4)) {
            answer.clear();
            break;
        }
        const uint32_t size = length[0] | (length[1] << 8) | (length[2] << 16) | (uint32_t(length[3]) << 24);
        answer.assign(size, '\0');
        if (!ReadAll(handle, answer.data(), size)) {
            answer.clear();
            break;
        }
    }
    ::close(handle);
    return answer;
}

// Runs the client on its own thread while the event loop serves it.
std::string Converse(const QString& socketName, const QByteArray& request)
{
    std::atomic<bool> done{false};
    std::string answer;
    std::thread client([&] {
        answer = RunClient(socketName, request);
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    client.join();
    return answer;
}

// Echoes every whole frame it receives.
class TEchoServer : public QObject
{
public:
    explicit TEchoServer(const QString& name)
    {
        QLocalServer::removeServer(name);
        FServer.listen(name);
        connect(&FServer, &QLocalServer::newConnection, this, [this] {
            QLocalSocket* socket = FServer.nextPendingConnection();
            auto* pending = new QByteArray;
            connect(socket, &QLocalSocket::readyRead, socket, [socket, pending] {
                *pending += socket->readAll();
                while (pending->size() >= 4) {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(pending->constData());
                    const qsizetype size = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (qsizetype(bytes[3]) << 24);
                    if (pending->size() < 4 + size)
                        break;
                    socket->write(pending->left(4 + size));
                    socket->flush();
                    pending->remove(0, 4 + size);
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, [socket, pending] {
                delete pending;
                socket->deleteLater();
            });
        });
    }
    QString fullName() const { return FServer.fullServerName(); }

private:
    QLocalServer FServer;
};

void BM_MacroChannelGetFrameCount1000(benchmark::State& state)
{
    TMainWindowFixture f;
    TProject* project = ProjectManager()->createNewProject(64, 64, 3, false, false);
    f.form->switchProject(project, true);
    QTemporaryDir folder;
    TMacroService service(*f.form);
    if (!service.listen(folder.path())) {
        state.SkipWithError("the macro channel did not listen");
        return;
    }
    // Macros are answered once the program reached its first idle moment.
    const bool initialized = ApplicationInitialized();
    SetApplicationInitialized(true);
    std::string answer;
    for (auto _ : state)
        answer = Converse(service.socketName(), QByteArrayLiteral("GETFRAMECOUNT"));
    SetApplicationInitialized(initialized);
    if (answer != "3")
        state.SkipWithError(("GETFRAMECOUNT answered \"" + answer + "\"").c_str());
}
BENCHMARK(BM_MacroChannelGetFrameCount1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MacroChannelYardstickLocalSocketEcho1000(benchmark::State& state)
{
    BenchApplication();
    QTemporaryDir folder;
    TEchoServer echo(folder.filePath(QStringLiteral("echo")));
    std::string answer;
    for (auto _ : state)
        answer = Converse(echo.fullName(), QByteArrayLiteral("GETFRAMECOUNT"));
    if (answer != "GETFRAMECOUNT")
        state.SkipWithError("the echo server did not echo");
}
BENCHMARK(BM_MacroChannelYardstickLocalSocketEcho1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace macro_channel_bench
