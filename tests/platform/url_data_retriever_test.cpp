/*
 * These tests run the retriever against small servers on the loopback interface: one that serves a
 * temporary folder, one that stays silent and one that misbehaves in a chosen way. They check that
 * a download gives either the whole body or a failure with an empty body and an error text, and
 * that limits and a cancel flag end a request in time. The last tests need no server, since they
 * cover refused addresses, a client library that cannot be loaded and the reading of proxy
 * settings.
 */
#include "platform/url_data_retriever.h"

#include "platform/http_client_loader.h"

#include "support/loopback_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs on.
void WriteFile(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

class UrlDataRetriever : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The last byte, E4, is not valid UTF-8 on its own, and the lines end in CR LF. A download
        // that decoded the text or changed its line ends would therefore not match.
        WriteFile(folder.filePath("version.cfg"), "[version]\r\nlatest=1\r\n\xE4");
        ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
        WriteFile(folder.filePath("sub/index.html"), "inner");
        server = std::make_unique<TLoopbackHttpServer>(folder.path());
        ASSERT_TRUE(server->running());
        retriever.setConnectTimeout(2000);
        retriever.setReadTimeout(2000);
    }

    QTemporaryDir folder;
    std::unique_ptr<TLoopbackHttpServer> server;
    TBasicUrlDataRetriever retriever;
};

TEST_F(UrlDataRetriever, ReturnsTheBodyOfA200AnswerByteForByte)
{
    QByteArray data;
    QString error;
    // The query after "?" is not part of the file name, so the server still answers with
    // version.cfg.
    EXPECT_TRUE(retriever.downloadData(server->address() + "/version.cfg?123", data, error)) << error.toStdString();
    EXPECT_EQ(data, QByteArray("[version]\r\nlatest=1\r\n\xE4"));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(retriever.executeUrl(server->address() + "/version.cfg", error));
}

TEST_F(UrlDataRetriever, FollowsRedirects)
{
    // The server answers a folder without closing "/" with a redirect.
    QString data;
    QString error;
    EXPECT_TRUE(retriever.downloadData(server->address() + "/sub", data, error)) << error.toStdString();
    EXPECT_EQ(data, "inner");
}

TEST_F(UrlDataRetriever, FailsOnEveryOtherStatusWithCodeAndText)
{
    // Starts with old content to show that a failed download empties the caller's buffer instead
    // of leaving stale data in it.
    QByteArray data = "old";
    QString error;
    EXPECT_FALSE(retriever.downloadData(server->address() + "/missing.cfg", data, error));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(error.startsWith("404 ")) << error.toStdString();
}

TEST_F(UrlDataRetriever, RefusesBodiesAboveTheLimit)
{
    // One byte above the limit is the smallest body that has to be refused.
    WriteFile(folder.filePath("huge.bin"), QByteArray(TBasicUrlDataRetriever::MaxBodySize + 1, 'x'));
    QByteArray data;
    QString error;
    EXPECT_FALSE(retriever.downloadData(server->address() + "/huge.bin", data, error));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(UrlDataRetrieverErrors, ASilentServerFailsWithinTheTimeOut)
{
    TSilentServer silent;
    TBasicUrlDataRetriever retriever;
    retriever.setConnectTimeout(2000);
    retriever.setReadTimeout(2000);
    QElapsedTimer clock;
    clock.start();
    QByteArray data;
    QString error;
    EXPECT_FALSE(retriever.downloadData(silent.address() + "/updater.cfg", data, error));
    // The bound leaves room for the connect and read limits of 2000 ms to run out one after the
    // other.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(error.isEmpty());
}

// Each bad server ends the request by its own limit: a trickle that always
// makes progress by the time for the whole exchange, a stall by the time
// without progress, an endless body by the size limit.
TEST(UrlDataRetrieverErrors, ServersThatTrickleStallOrFloodFailWithinTheLimits)
{
    const struct
    {
        const char* name;
        TMisbehavingServer::TMode mode;
    } cases[] = {
        {"trickle", TMisbehavingServer::TMode::Trickle},
        {"stall", TMisbehavingServer::TMode::Stall},
        {"flood", TMisbehavingServer::TMode::Flood},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMisbehavingServer server(c.mode);
        TBasicUrlDataRetriever retriever;
        retriever.setConnectTimeout(1000);
        // The trickle keeps sending, so this limit does not end it; the total limit of 2000 ms
        // does. The stall makes no progress and ends here after 1000 ms.
        retriever.setReadTimeout(1000);
        retriever.setTotalTimeout(2000);
        // The flood is cut off at 262144 bytes, which keeps the test short compared with the
        // default limit.
        retriever.setMaxBodySize(256 * 1024);
        QElapsedTimer clock;
        clock.start();
        QByteArray data;
        QString error;
        EXPECT_FALSE(retriever.downloadData(server.address() + "/updater.cfg", data, error));
        EXPECT_LT(clock.elapsed(), 4000) << error.toStdString();
        EXPECT_TRUE(data.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        // A request that ran into a limit is not tried again.
        EXPECT_EQ(server.requestCount(), 1);
    }
}

// Another thread may end a request that runs, and the ones after it.
TEST(UrlDataRetrieverErrors, ACancelFlagEndsARunningRequestAndTheFollowingOnes)
{
    TMisbehavingServer trickle(TMisbehavingServer::TMode::Trickle);
    TBasicUrlDataRetriever retriever;
    std::atomic<bool> cancel{false};
    // The retriever gets the address of the flag and sees changes made later, so the flag has to
    // live as long as requests may run.
    retriever.setCancelFlag(&cancel);
    std::thread canceller([&cancel] {
        // The delay gives the request time to reach the server, so that the flag ends a running
        // exchange and not one that has yet to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray data;
    QString error;
    EXPECT_FALSE(retriever.downloadData(trickle.address() + "/updater.cfg", data, error));
    // The thread must be joined before it is destroyed, or the program terminates. The check above
    // is an EXPECT, so even its failure still leads here.
    canceller.join();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(retriever.downloadData(trickle.address() + "/news.rtf", data, error));
    // The flag is still set, so the second request fails before it reaches the server and the
    // count stays at one.
    EXPECT_EQ(trickle.requestCount(), 1);
}

TEST(UrlDataRetrieverErrors, RefusesAddressesThatAreNotWebAddresses)
{
    TBasicUrlDataRetriever retriever;
    // The first two are well-formed addresses with a scheme other than http or https; the third
    // has no scheme at all.
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not an address"}) {
        QByteArray data;
        QString error;
        EXPECT_FALSE(retriever.downloadData(QString::fromLatin1(address), data, error)) << address;
        EXPECT_FALSE(error.isEmpty()) << address;
    }
}

// The client library is loaded by the first request; without it every request
// fails with the loader's text and the connection counts as present (unknown).
TEST(UrlDataRetrieverErrors, AMissingOrForeignClientLibraryFailsRequestsWithTheLoadersText)
{
    // The first round leaves the folder empty; the second puts a text file there under the
    // library's name, so the file is found but cannot be loaded.
    for (const bool foreignFile : {false, true}) {
        QTemporaryDir folder;
        if (foreignFile)
            WriteFile(QDir(folder.path()).filePath(HttpLibraryFileName()), "not a library");
        TBasicUrlDataRetriever retriever;
        retriever.setClientLibraryFolder(folder.path());
        EXPECT_TRUE(retriever.internetPresent()) << foreignFile;
        QByteArray data = "old";
        QString error;
        // The error has to name the library file, which shows that the request failed at loading
        // and not at connecting to the port.
        EXPECT_FALSE(retriever.downloadData(QStringLiteral("http://127.0.0.1:9/updater.cfg"), data, error)) << foreignFile;
        EXPECT_TRUE(data.isEmpty());
        EXPECT_TRUE(error.contains(HttpLibraryFileName())) << error.toStdString();
    }
}

TEST(UrlDataRetrieverProxy, TakesHostAndPortAndIgnoresASettingWithoutPort)
{
    struct TCase
    {
        const char* setting;
        const char* host;
        const char* port;
    };
    // Host and port are taken together or not at all: "proxy.lan" lacks a port and ":80" lacks a
    // host, so both leave the two values empty. A scheme in front and a slash at the end are
    // dropped.
    const TCase cases[] = {
        {"proxy.lan:3128", "proxy.lan", "3128"},
        {"http://proxy.lan:8080/", "proxy.lan", "8080"},
        {"proxy.lan", "", ""},
        {"", "", ""},
        {":80", "", ""},
    };
    // Removes the variable from the environment so that the results depend on the setting passed
    // in alone.
    qunsetenv("http_proxy");
    for (const TCase& c : cases) {
        TBasicUrlDataRetriever retriever;
        retriever.readProxySetting(QString::fromLatin1(c.setting));
        EXPECT_EQ(retriever.proxyServer(), c.host) << c.setting;
        EXPECT_EQ(retriever.proxyPort(), c.port) << c.setting;
    }
}

} // namespace
