/*
 * Fetches a document over HTTP or HTTPS in one blocking call, through a client that is loaded when
 * first needed and then kept. The text and discarding variants go through the byte variant, which
 * checks the address, gets the client and fills a request from the stored settings. Those are read
 * anew for each request, except the library folder, which counts only until the client is loaded.
 */
#include "platform/url_data_retriever.h"

#include "platform/http_client.h"
#include "platform/http_client_loader.h"

#include <QUrl>

#include <algorithm>

TBasicUrlDataRetriever::TBasicUrlDataRetriever()
{
    readProxySetting(qEnvironmentVariable("http_proxy"));
}

TBasicUrlDataRetriever::~TBasicUrlDataRetriever() = default;

const char* TBasicUrlDataRetriever::userAgent()
{
    return "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";
}

void TBasicUrlDataRetriever::readProxySetting(const QString& setting)
{
    QString hostAndPort = setting.trimmed();
    const qsizetype schemeEnd = hostAndPort.indexOf(u"://");
    if (schemeEnd >= 0)
        hostAndPort = hostAndPort.mid(schemeEnd + 3);
    while (hostAndPort.endsWith(u'/'))
        hostAndPort.chop(1);
    const QStringList parts = hostAndPort.split(u':');
    if (parts.size() != 2 || parts[0].isEmpty())
        return;
    FProxyServer = parts[0];
    FProxyPort = parts[1];
}

IHttpClient* TBasicUrlDataRetriever::client(QString& errorText) const
{
    errorText.clear();
    // A failed load is not remembered: while there is no client, each call tries again.
    if (!FClient)
        FClient = LoadHttpClient(errorText, FClientLibraryFolder);
    return FClient.get();
}

bool TBasicUrlDataRetriever::internetPresent() const
{
    // A missing client cannot tell; the request then fails with its own text.
    QString errorText;
    IHttpClient* http = client(errorText);
    return http == nullptr || http->internetPresent();
}

bool TBasicUrlDataRetriever::downloadData(const QString& address, QByteArray& data, QString& errorText)
{
    // Cleared first, so that an early return leaves no content of a previous request.
    data.clear();
    errorText.clear();
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        errorText = QStringLiteral("Unsupported address: %1").arg(address);
        return false;
    }
    IHttpClient* http = client(errorText);
    if (http == nullptr)
        return false;

    THttpRequest request;
    request.address = address;
    request.userAgent = QString::fromLatin1(userAgent());
    if (!FProxyServer.isEmpty()) {
        bool numeric = false;
        const int port = FProxyPort.toInt(&numeric);
        request.proxyHost = FProxyServer;
        // A port that is not a number falls back to 80.
        request.proxyPort = numeric ? uint16_t(port) : uint16_t(80);
    }
    // The client has one time-out for a transfer without progress; it covers the
    // connection as well as the reading.
    request.timeout = std::max(FConnectTimeout, FReadTimeout);
    request.totalTimeout = FTotalTimeout;
    request.maxBodySize = FMaxBodySize;
    request.cancel = FCancel;
    // A flag that is already set ends the request before the client is asked to send it.
    if (FCancel != nullptr && FCancel->load()) {
        errorText = QStringLiteral("The request was cancelled");
        return false;
    }
    return http->get(request, data, errorText);
}

bool TBasicUrlDataRetriever::downloadData(const QString& address, QString& data, QString& errorText)
{
    QByteArray body;
    const bool ok = downloadData(address, body, errorText);
    // The text is replaced on failure too, so only the returned value tells whether it is a
    // complete answer.
    data = QString::fromUtf8(body);
    return ok;
}

bool TBasicUrlDataRetriever::executeUrl(const QString& address, QString& errorText)
{
    QByteArray ignored;
    return downloadData(address, ignored, errorText);
}
