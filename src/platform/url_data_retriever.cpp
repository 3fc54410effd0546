#include "platform/url_data_retriever.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringConverter>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

TBasicUrlDataRetriever::TBasicUrlDataRetriever()
{
    readProxySetting(qEnvironmentVariable("http_proxy"));
}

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

bool TBasicUrlDataRetriever::internetPresent() const
{
    // Without a back-end that knows, the connection is taken as present.
    if (QNetworkInformation::instance() == nullptr
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* information = QNetworkInformation::instance();
    return information == nullptr || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool TBasicUrlDataRetriever::downloadData(const QString& address, QByteArray& data, QString& errorText)
{
    data.clear();
    errorText.clear();
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        errorText = QStringLiteral("Unsupported address: %1").arg(address);
        return false;
    }

    QNetworkAccessManager client;
    if (!FProxyServer.isEmpty() && !IsLoopbackHost(url.host())) {
        bool numeric = false;
        const int port = FProxyPort.toInt(&numeric);
        client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, FProxyServer, numeric ? quint16(port) : quint16(80)));
    } else {
        client.setProxy(QNetworkProxy::NoProxy);
    }
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(userAgent()));
    // Qt has one time-out for a transfer without progress; it covers the
    // connection as well as the reading.
    const int timeout = std::max(FConnectTimeout, FReadTimeout);
    if (timeout > 0)
        request.setTransferTimeout(timeout);

    QNetworkReply* reply = client.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > MaxBodySize || total > MaxBodySize) {
            tooLarge = true;
            reply->abort();
        }
    });
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    bool ok = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        errorText = QStringLiteral("The answer is larger than %1 bytes").arg(MaxBodySize);
    } else if (status != 0 && (reply->error() == QNetworkReply::NoError || status != 200)) {
        if (status == 200) {
            data = reply->readAll();
            ok = data.size() <= MaxBodySize;
            if (!ok) {
                data.clear();
                errorText = QStringLiteral("The answer is larger than %1 bytes").arg(MaxBodySize);
            }
        } else {
            errorText = QStringLiteral("%1 %2").arg(status).arg(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
    } else {
        errorText = reply->errorString();
    }
    delete reply;
    return ok;
}

bool TBasicUrlDataRetriever::downloadData(const QString& address, QString& data, QString& errorText)
{
    QByteArray body;
    const bool ok = downloadData(address, body, errorText);
    data = QString::fromUtf8(body);
    return ok;
}

bool TBasicUrlDataRetriever::executeUrl(const QString& address, QString& errorText)
{
    QByteArray ignored;
    return downloadData(address, ignored, errorText);
}
