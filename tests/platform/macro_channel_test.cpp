#include "platform/macro_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <thread>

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
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    QCoreApplication::processEvents();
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

TEST(MacroLinesTest, SplitsAtLineFeedsWithOrWithoutCarriageReturns)
{
    EXPECT_EQ(MacroLines(QStringLiteral("A\r\nB\nC")), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(MacroLines(QStringLiteral("A\n")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(MacroLines(QStringLiteral("A\n\nB")), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
}

} // namespace
