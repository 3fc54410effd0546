#include "platform/macro_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the client on its own thread while this one serves the server's events.
template <typename TClient>
void RunWhileServing(TClient client)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        client();
        done = true;
    });
    // The client's own time limits end it, however slow the machine is.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    QCoreApplication::processEvents();
}

// A raw conversation, to hold the socket open, send nothing or read nothing.
class TRawClient
{
public:
    explicit TRawClient(const QString& socketName)
    {
        const QByteArray path = QFile::encodeName(socketName);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        FConnected = ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRawClient() { ::close(FHandle); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool connected() const { return FConnected; }

    static QByteArray request(const QByteArray& text)
    {
        const uint32_t length = uint32_t(text.size()); // little-endian host
        return QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + text;
    }

    // Sends and reads at the same time, as a client that sends its requests
    // without waiting for each answer; false when the server hung up or
    // stalled before `expected` bytes of answers came.
    bool exchange(const QByteArray& requests, qsizetype expected, QByteArray* answers = nullptr)
    {
        qsizetype sent = 0;
        qsizetype received = 0;
        char buffer[65536];
        while (received < expected) {
            pollfd watched {FHandle, short(POLLIN | (sent < requests.size() ? POLLOUT : 0)), 0};
            if (::poll(&watched, 1, 5000) <= 0)
                return false;
            if (sent < requests.size() && (watched.revents & POLLOUT) != 0) {
                const ssize_t count = ::send(FHandle, requests.constData() + sent, size_t(requests.size() - sent),
                                             MSG_NOSIGNAL);
                if (count < 0 && errno != EAGAIN)
                    return false;
                sent += std::max<ssize_t>(count, 0);
            }
            if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t count = ::recv(FHandle, buffer, sizeof buffer, 0);
                if (count == 0 || (count < 0 && errno != EAGAIN))
                    return false;
                if (count > 0 && answers != nullptr)
                    answers->append(buffer, count);
                received += std::max<ssize_t>(count, 0);
            }
        }
        return true;
    }

    void send(const QByteArray& bytes) { ::send(FHandle, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }

    // True once the server has hung up (answers read up to then are skipped).
    bool closedByServer()
    {
        char answers[4096];
        ssize_t count = 0;
        while ((count = ::recv(FHandle, answers, sizeof answers, MSG_DONTWAIT)) > 0) {
        }
        return count == 0 || (count < 0 && errno == ECONNRESET);
    }

private:
    int FHandle = -1;
    bool FConnected = false;
};

// Serves until `done` holds; the limit only keeps a fault from hanging the test.
template <typename TDone>
void ServeUntil(TDone done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class MacroChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        socketName = MacroSocketName(folder.path());
        ASSERT_TRUE(server.listen(socketName));
        server.setOpenHandler([this] { ++opened; });
        server.setCloseHandler([this] { ++closed; });
        server.setReadHandler([this] { return item; });
        server.setMacroHandler([this](const QStringList& lines) {
            received.append(lines);
            item = QString::number(lines.size()) + u':' + lines.join(u'|');
            return item;
        });
    }

    QTemporaryDir folder;
    QString socketName;
    TMacroServer server;
    QString item = QStringLiteral("first");
    QList<QStringList> received;
    int opened = 0;
    int closed = 0;
};

TEST_F(MacroChannelTest, AMacroOfSeveralLinesIsAnsweredWithTheItem)
{
    std::optional<QString> read, answer, again;
    RunWhileServing([&] {
        read = SendMacro(socketName, QString());
        answer = SendMacro(socketName, QStringLiteral("GOTOFRAME(2)\r\nSENDFRAME\n"));
        again = SendMacro(socketName, QString());
    });
    EXPECT_EQ(read, QStringLiteral("first"));
    EXPECT_EQ(answer, QStringLiteral("2:GOTOFRAME(2)|SENDFRAME"));
    EXPECT_EQ(again, answer) << "an empty request reads the item";
    ASSERT_EQ(received.size(), 1);
    // Each request came on a conversation of its own, and each one ended.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(closed, 3);
}

TEST_F(MacroChannelTest, UnicodeTravelsAsUtf8)
{
    std::optional<QString> answer;
    RunWhileServing([&] { answer = SendMacro(socketName, QStringLiteral("SETCURRENTFILENAME(/tmp/Zeichnung äöü.gif)")); });
    EXPECT_EQ(answer, QStringLiteral("1:SETCURRENTFILENAME(/tmp/Zeichnung äöü.gif)"));
}

TEST_F(MacroChannelTest, ARequestLongerThanAnyMacroEndsTheConversationWithoutAnAnswer)
{
    bool answered = true;
    RunWhileServing([&] {
        const QByteArray path = QFile::encodeName(socketName);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const uint32_t length = TMacroServer::MaxRequestBytes + 1; // little-endian host
            ::send(handle, &length, sizeof length, MSG_NOSIGNAL);
            char reply[4];
            answered = ::recv(handle, reply, sizeof reply, MSG_WAITALL) > 0;
        }
        ::close(handle);
    });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(MacroChannelTest, TheSocketIsPrivateAndGoesWithTheServer)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(socketName).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        TMacroServer second;
        ASSERT_TRUE(second.listen(folder.filePath(QStringLiteral("second"))));
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("second"))));
    EXPECT_EQ(SendMacro(folder.filePath(QStringLiteral("second")), QStringLiteral("X"), 1000), std::nullopt);
}

// Clients that connect and say nothing are dropped after the silence time
// and, however many there are, never keep a tool out: the oldest make way.
// A conversation that has been answered stays open while it waits.
TEST_F(MacroChannelTest, SilentClientsNeitherKeepToolsOutNorStay)
{
    constexpr int SilenceTimeoutMs = 2000;
    server.setSilenceTimeout(SilenceTimeoutMs);
    TRawClient working(socketName);
    ASSERT_TRUE(working.connected());
    RunWhileServing([&] { EXPECT_TRUE(working.exchange(TRawClient::request(QByteArray()), 9)); });
    std::vector<std::unique_ptr<TRawClient>> silent;
    for (int i = 0; i < 3 * TMacroServer::MaxSilentConnections; ++i) {
        silent.push_back(std::make_unique<TRawClient>(socketName));
        ASSERT_TRUE(silent.back()->connected());
        QCoreApplication::processEvents();
    }
    QElapsedTimer timer;
    timer.start();
    std::optional<QString> answer;
    RunWhileServing([&] { answer = SendMacro(socketName, QStringLiteral("GETFRAMECOUNT")); });
    EXPECT_EQ(answer, QStringLiteral("1:GETFRAMECOUNT"));
    // Waiting for silent clients to be dropped would take the silence time.
    EXPECT_LT(timer.elapsed(), SilenceTimeoutMs) << "silent clients delayed a request";

    const auto dropped = [&silent] {
        return std::count_if(silent.begin(), silent.end(), [](const auto& client) { return client->closedByServer(); });
    };
    ServeUntil([&] { return dropped() == qsizetype(silent.size()); });
    EXPECT_EQ(dropped(), qsizetype(silent.size()));
    // Silent for longer than that, but after an answer: still served.
    QByteArray again;
    RunWhileServing([&] { EXPECT_TRUE(working.exchange(TRawClient::request("GOTOFRAME(2)"), 18, &again)); });
    EXPECT_EQ(again.mid(4), "1:GOTOFRAME(2)");
}

// A request begun but not finished within the silence time ends the
// conversation, also from a client answered before.
TEST_F(MacroChannelTest, ARequestThatNeverArrivesWholeEndsTheConversation)
{
    server.setSilenceTimeout(200);
    TRawClient client(socketName);
    RunWhileServing([&] { EXPECT_TRUE(client.exchange(TRawClient::request(QByteArray()), 9)); });
    client.send(TRawClient::request("GOTOFRAME(2)").left(8));
    ServeUntil([&client] { return client.closedByServer(); });
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(received.isEmpty());
}

// An answer larger than the socket takes at once goes out as the client
// reads it, and so do the answers to requests sent without waiting.
TEST_F(MacroChannelTest, LargeAndManyAnswersArriveWholeToAReadingClient)
{
    const QString longLine(2 * 1024 * 1024, u'A');
    server.setMacroHandler([&](const QStringList& lines) { return lines.first() == u"LONG" ? longLine : lines.first(); });
    std::optional<QString> answer;
    RunWhileServing([&] { answer = SendMacro(socketName, QStringLiteral("LONG")); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->size(), longLine.size());
    EXPECT_EQ(*answer, longLine);

    constexpr int Requests = 50000;
    QByteArray requests;
    for (int i = 0; i < Requests; ++i)
        requests += TRawClient::request(QByteArray());
    TRawClient client(socketName);
    QByteArray answers;
    RunWhileServing([&] { EXPECT_TRUE(client.exchange(requests, qsizetype(Requests) * 9, &answers)); });
    EXPECT_EQ(answers.size(), qsizetype(Requests) * 9);
    EXPECT_EQ(answers.right(5), "first");
    EXPECT_EQ(closed, 1) << "only the first conversation ended";
}

// A client that stops reading its answer is dropped after the write time;
// meanwhile the event loop runs on and other tools are served. The served
// answer is short, so that it is done far within the write time however slow
// the machine is; the stalled one is far more than the socket takes at once.
TEST_F(MacroChannelTest, AClientThatStopsReadingIsDroppedWithoutHoldingUpOthers)
{
    constexpr int WriteTimeoutMs = 2000;
    server.setWriteTimeout(WriteTimeoutMs);
    constexpr int StalledAnswerSize = 4 * 1024 * 1024;
    server.setMacroHandler([](const QStringList& lines) {
        return lines.first() == u"STALL" ? QString(StalledAnswerSize, u'X') : lines.first();
    });
    QElapsedTimer sinceStall;
    sinceStall.start();
    TRawClient stalled(socketName);
    stalled.send(TRawClient::request("STALL"));
    std::optional<QString> answer;
    RunWhileServing([&] { answer = SendMacro(socketName, QStringLiteral("GETFRAMECOUNT")); });
    EXPECT_EQ(answer, QStringLiteral("GETFRAMECOUNT"));
    EXPECT_EQ(closed, 1) << "only the served conversation ended yet";
    ServeUntil([&] { return closed == 2; });
    EXPECT_TRUE(stalled.closedByServer());
    EXPECT_EQ(closed, 2);
    EXPECT_GE(sinceStall.elapsed(), WriteTimeoutMs) << "dropped before the write time";
}

TEST(MacroLinesTest, SplitsAtLineFeedsWithOrWithoutCarriageReturns)
{
    EXPECT_EQ(MacroLines(QStringLiteral("A\r\nB\nC")), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(MacroLines(QStringLiteral("A\n")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(MacroLines(QStringLiteral("A\n\nB")), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
}

} // namespace
