#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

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
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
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

// The sender is released before the receiver starts opening the file.
TEST_F(HandOverChannelTest, AnswersTheCommitBeforeHandlingTheFile)
{
    ASSERT_TRUE(server.listen(socketName));
    std::atomic<bool> senderReturned = false;
    bool returnedBeforeHandler = false;
    server.setFileHandler([&](const QString&) {
        QElapsedTimer wait;
        wait.start();
        while (!senderReturned && wait.elapsed() < 3000)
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
    ServeFor(100);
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

TEST(HandOverFolderTest, UsesTheRuntimeFolderOrAPrivateOne)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(HandOverFolder(), runtime.path());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString own = HandOverFolder();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QFile::permissions(own) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFileDevice::Permissions{});
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
