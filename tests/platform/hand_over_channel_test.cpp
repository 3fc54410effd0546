#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/hand_over_channel.h"

namespace {

// Runs the sender on its own thread while this one serves the events of the receiver.
template <typename TSend>
void SendWhileServing(TSend send)
{
    std::atomic<bool> done = false;
    std::thread sender([&] {
        send();
        done = true;
    });
    // The sender's own time limits end it, however slow the machine is.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    QCoreApplication::processEvents();
}

// One raw frame and its answer, to reach the steps the sender never sends.
std::optional<int32_t> ExchangeRawFrame(const QString& socketName, int32_t step, int32_t value)
{
    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    std::optional<int32_t> answer;
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const int32_t frame[2] = {step, value}; // little-endian host
        int32_t reply = -1;
        if (::send(handle, frame, sizeof frame, 0) == sizeof frame && ::recv(handle, &reply, sizeof reply, MSG_WAITALL) == sizeof reply)
            answer = reply;
    }
    ::close(handle);
    return answer;
}

// Sends a name of `units` units one by one, each after the answer to the one
// before; the units the receiver answered before it hung up.
int UnitsTakenBeforeHangUp(const QString& socketName, int units)
{
    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    int taken = -1;
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        for (int index = 0; index <= units; ++index) {
            const int32_t frame[2] = {index == 0 ? 0 : 1, index == 0 ? 0 : 'x'}; // little-endian host
            int32_t reply = 0;
            if (::send(handle, frame, sizeof frame, MSG_NOSIGNAL) != sizeof frame
                || ::recv(handle, &reply, sizeof reply, MSG_WAITALL) != sizeof reply)
                break;
            taken = index;
        }
    }
    ::close(handle);
    return taken;
}

class HandOverChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        socketName = HandOverSocketName(folder.path());
        server.setFileHandler([this](const QString& fileName) { received.append(fileName); });
        server.setIdleHandler([this] { ++idleRuns; });
    }

    QTemporaryDir folder;
    QString socketName;
    THandOverServer server;
    QStringList received;
    int idleRuns = 0;
};

// Names arrive unit by unit, a character outside the basic plane as its two
// units; a second transfer starts afresh and carries nothing of the first.
TEST_F(HandOverChannelTest, DeliversEachNameExactlyAndInOrder)
{
    ASSERT_TRUE(server.listen(socketName));
    const QString first = QStringLiteral("/tmp/abc\U0001D11Edefgh.tsr");
    const QString second = QStringLiteral("/b.tsr");
    THandOverResult results[2] = {horNoInstance, horNoInstance};
    SendWhileServing([&] {
        results[0] = SendToRunningInstance(socketName, first);
        results[1] = SendToRunningInstance(socketName, second);
    });
    EXPECT_EQ(results[0], horHandedOver);
    EXPECT_EQ(results[1], horHandedOver);
    EXPECT_EQ(received, (QStringList{first, second}));
    EXPECT_EQ(idleRuns, 0);
}

// A start with many files hands over every one of them, in order, on one
// connection; a list without names only pings.
TEST_F(HandOverChannelTest, DeliversEveryNameOfAList)
{
    ASSERT_TRUE(server.listen(socketName));
    QStringList names;
    for (int i = 0; i < 1000; ++i)
        names << QStringLiteral("/home/someone/sprites/sprite-%1.png").arg(i);
    THandOverResult result = horNoInstance;
    THandOverResult ping = horNoInstance;
    SendWhileServing([&] {
        result = SendToRunningInstance(socketName, names);
        ping = SendToRunningInstance(socketName, QStringList{});
    });
    EXPECT_EQ(result, horHandedOver);
    EXPECT_EQ(ping, horHandedOver);
    EXPECT_EQ(received, names);
}

// The sender is released before the receiver starts opening the file.
TEST_F(HandOverChannelTest, AnswersTheCommitBeforeHandlingTheFile)
{
    ASSERT_TRUE(server.listen(socketName));
    std::atomic<bool> senderReturned = false;
    bool returnedBeforeHandler = false;
    server.setFileHandler([&](const QString&) {
        QElapsedTimer wait;
        wait.start();
        while (!senderReturned && wait.elapsed() < 10000)
            std::this_thread::yield();
        returnedBeforeHandler = senderReturned;
    });
    SendWhileServing([&] {
        SendToRunningInstance(socketName, QStringLiteral("/x.tsr"));
        senderReturned = true;
    });
    EXPECT_TRUE(returnedBeforeHandler);
}

// A ping only: no file is handed over. An unknown step is answered 0 and
// runs the idle duties.
TEST_F(HandOverChannelTest, PingsAndUnknownSteps)
{
    ASSERT_TRUE(server.listen(socketName));
    THandOverResult ping = horNoInstance;
    std::optional<int32_t> unknown;
    SendWhileServing([&] {
        ping = SendToRunningInstance(socketName, QString());
        unknown = ExchangeRawFrame(socketName, 7, 0);
    });
    EXPECT_EQ(ping, horHandedOver);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(idleRuns, 1);
}

// Nothing listening, or a socket file left by an instance that was killed:
// the start is the first one, and it can listen in the stale file's place.
TEST_F(HandOverChannelTest, TreatsAMissingOrStaleSocketAsNoInstance)
{
    EXPECT_EQ(SendToRunningInstance(socketName, QStringLiteral("/a.tsr")), horNoInstance);

    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale); // the file stays, nobody listens
    ASSERT_TRUE(QFile::exists(socketName));

    EXPECT_EQ(SendToRunningInstance(socketName, QStringLiteral("/a.tsr")), horNoInstance);
    EXPECT_TRUE(server.listen(socketName));
}

// Something that accepts but never answers is not taken for a running instance.
TEST_F(HandOverChannelTest, ReportsAReceiverThatDoesNotAnswer)
{
    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0); // connections wait in the backlog, unanswered
    EXPECT_EQ(SendToRunningInstance(socketName, QStringLiteral("/a.tsr"), 200), horNotAnswering);
    ::close(silent);
}

// A raw connection that sends frames in whatever pieces it is given.
class TRawSender
{
public:
    explicit TRawSender(const QString& socketName)
    {
        const QByteArray path = QFile::encodeName(socketName);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        FHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        FConnected = ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRawSender() { ::close(FHandle); }

    bool connected() const { return FConnected; }
    void send(const QByteArray& bytes)
    {
        ASSERT_EQ(::send(FHandle, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    }
    // Whole blocks until the socket takes no more; the bytes written.
    qsizetype sendUntilFull(const QByteArray& block)
    {
        qsizetype written = 0;
        while (::send(FHandle, block.constData(), size_t(block.size()), MSG_DONTWAIT) == block.size())
            written += block.size();
        return written;
    }
    // True once the receiver has hung up (answers read up to then are skipped).
    bool closedByPeer()
    {
        char answers[4096];
        ssize_t count = 0;
        while ((count = ::recv(FHandle, answers, sizeof answers, MSG_DONTWAIT)) > 0) {
        }
        return count == 0 || (count < 0 && errno == ECONNRESET);
    }
    static QByteArray frame(int32_t step, int32_t value)
    {
        const int32_t words[2] = {step, value}; // little-endian host
        return QByteArray(reinterpret_cast<const char*>(words), sizeof words);
    }

private:
    int FHandle = -1;
    bool FConnected = false;
};

void ServeFor(int32_t milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop, sleeping while nothing happens; the CPU time this
// thread used meanwhile, in milliseconds.
double CpuMsWhileWaiting(int32_t milliseconds)
{
    rusage before {};
    rusage after {};
    ::getrusage(RUSAGE_THREAD, &before);
    bool due = false;
    QTimer::singleShot(milliseconds, [&due] { due = true; });
    while (!due)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ::getrusage(RUSAGE_THREAD, &after);
    const auto ms = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    return ms(after) - ms(before);
}

// Connects without waiting: false when the backlog is full.
int ConnectWithoutWaiting(const QString& socketName)
{
    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (handle >= 0 && ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return handle;
    if (handle >= 0)
        ::close(handle);
    return -1;
}

// Two senders at once keep their own names, also when their frames arrive
// interleaved and cut into pieces.
TEST_F(HandOverChannelTest, KeepsTheNamesOfTwoSendersApart)
{
    ASSERT_TRUE(server.listen(socketName));
    TRawSender first(socketName);
    TRawSender second(socketName);
    ASSERT_TRUE(first.connected() && second.connected());
    const QByteArray startFrame = TRawSender::frame(0, 0);
    first.send(startFrame);
    second.send(startFrame);
    const QByteArray a = TRawSender::frame(1, 'a');
    first.send(a.left(3));
    second.send(TRawSender::frame(1, 'b'));
    ServeFor(50);
    first.send(a.mid(3));
    second.send(TRawSender::frame(2, 0));
    ServeFor(50);
    first.send(TRawSender::frame(2, 0));
    QElapsedTimer timer;
    timer.start();
    while (received.size() < 2 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

// A sender that writes frames without taking their answers is dropped once
// the answers back up, after handling a few hundred of them: the receiver
// does not read and handle everything the sender could push meanwhile.
TEST_F(HandOverChannelTest, DropsASenderThatDoesNotTakeItsAnswers)
{
    ASSERT_TRUE(server.listen(socketName));
    TRawSender flooder(socketName);
    ASSERT_TRUE(flooder.connected());
    QByteArray block;
    for (int i = 0; i < 4096; ++i)
        block += TRawSender::frame(7, 0);
    const qsizetype written = flooder.sendUntilFull(block);
    const qsizetype frames = written / block.size() * 4096;
    ASSERT_GT(frames, 8000);
    ServeFor(300);
    EXPECT_GT(idleRuns, 0);
    EXPECT_LT(idleRuns, frames / 4);
    EXPECT_TRUE(flooder.closedByPeer());
}

// Connections that never send take only a few places and are dropped once
// silent for long: a sender after a crowd of them is served, and so is one
// after the crowd left.
TEST_F(HandOverChannelTest, IdleConnectionsNeitherPileUpNorKeepSendersOut)
{
    // Far longer than the crowd takes to connect: none of it is dropped
    // before all of it has tried.
    server.setSilenceTimeout(1000);
    ASSERT_TRUE(server.listen(socketName));
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        const int handle = ConnectWithoutWaiting(socketName);
        if (handle >= 0)
            idle.push_back(handle);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(idle.size(), size_t(THandOverServer::MaxConnections));
    EXPECT_LT(idle.size(), size_t(THandOverServer::MaxConnections + 40)); // the rest found the backlog full
    // Both senders' time limits are far above the silence time.
    THandOverResult result = horNoInstance;
    SendWhileServing([&] { result = SendToRunningInstance(socketName, QStringLiteral("/while-crowded.tsr"), 20000); });
    EXPECT_EQ(result, horHandedOver);
    for (const int handle : idle)
        ::close(handle);
    ServeFor(50);
    SendWhileServing([&] { result = SendToRunningInstance(socketName, QStringLiteral("/after.tsr"), 20000); });
    EXPECT_EQ(result, horHandedOver);
    EXPECT_EQ(received, (QStringList{QStringLiteral("/while-crowded.tsr"), QStringLiteral("/after.tsr")}));
}

// With the process out of descriptors a waiting connection cannot be taken:
// the server waits instead of spinning on it, and takes it once descriptors
// are free again.
TEST_F(HandOverChannelTest, WaitsOutDescriptorExhaustion)
{
    ASSERT_TRUE(server.listen(socketName));
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    for (int handle = ::dup(0); handle >= 0; handle = ::dup(0))
        fillers.push_back(handle);
    ASSERT_EQ(errno, EMFILE);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back()); // room for the client's end only
    fillers.pop_back();
    const int waiting = ConnectWithoutWaiting(socketName);
    ASSERT_GE(waiting, 0);
    const double cpuMs = CpuMsWhileWaiting(300);
    for (const int handle : fillers)
        ::close(handle);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_LT(cpuMs, 100.0);
    ServeFor(400);
    ::close(waiting);
    THandOverResult result = horNoInstance;
    SendWhileServing([&] { result = SendToRunningInstance(socketName, QStringLiteral("/later.tsr"), 20000); });
    EXPECT_EQ(result, horHandedOver);
    EXPECT_EQ(received, QStringList{QStringLiteral("/later.tsr")});
}

// No path is longer than 4096 bytes: a longer name is cut off as soon as it
// passes the limit and never handed to the program.
TEST_F(HandOverChannelTest, RefusesANameLongerThanAnyPath)
{
    ASSERT_TRUE(server.listen(socketName));
    const QString longest = u'/' + QString(THandOverServer::MaxNameLength - 1, u'a');
    const QString tooLong = longest + u'b';
    int unitsTaken = 0;
    SendWhileServing([&] {
        SendToRunningInstance(socketName, QString(800000, u'x'));
        SendToRunningInstance(socketName, tooLong);
        SendToRunningInstance(socketName, longest);
        unitsTaken = UnitsTakenBeforeHangUp(socketName, 2 * THandOverServer::MaxNameLength);
    });
    EXPECT_EQ(received, QStringList{longest});
    EXPECT_GE(unitsTaken, THandOverServer::MaxNameLength);
    EXPECT_LE(unitsTaken, THandOverServer::MaxNameLength + 1) << "the name was not cut off at once";
}

// Only this user may connect, and the socket file goes with the server.
TEST_F(HandOverChannelTest, ListensOnAPrivateSocketThatGoesWithIt)
{
    {
        THandOverServer listening;
        ASSERT_TRUE(listening.listen(socketName));
        EXPECT_TRUE(listening.isListening());
        EXPECT_EQ(listening.socketName(), socketName);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(socketName).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(QFile::exists(socketName));
    EXPECT_EQ(SendToRunningInstance(socketName, QString()), horNoInstance);
}

// The runtime folder only when it is private; a shared one (such as a
// sticky, world-writable folder) could hold another user's socket.
TEST(HandOverFolderTest, UsesTheRuntimeFolderOrAPrivateOne)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(HandOverFolder(), runtime.path());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 01777);
    const QString fallback = HandOverFolder();
    EXPECT_NE(fallback, runtime.path());
    EXPECT_TRUE(fallback.startsWith(QDir::tempPath()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString own = HandOverFolder();
    EXPECT_EQ(own, fallback);
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QFile::permissions(own) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFileDevice::Permissions{});
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
