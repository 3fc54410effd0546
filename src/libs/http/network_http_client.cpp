#include "libs/http/network_http_client.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString TooLargeText(int64_t limit)
{
    return QStringLiteral("The answer is larger than %1 bytes").arg(limit);
}

} // namespace

bool TNetworkHttpClient::internetPresent()
{
    // Without a back-end that knows, the connection is taken as present.
    if (QNetworkInformation::instance() == nullptr
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* information = QNetworkInformation::instance();
    return information == nullptr || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool TNetworkHttpClient::get(const THttpRequest& request, QByteArray& data, QString& errorText)
{
    data.clear();
    errorText.clear();
    const QUrl url(request.address);

    QNetworkAccessManager client;
    if (!request.proxyHost.isEmpty() && !IsLoopbackHost(url.host()))
        client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, request.proxyHost, request.proxyPort));
    else
        client.setProxy(QNetworkProxy::NoProxy);
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest networkRequest(url);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    if (request.timeout > 0)
        networkRequest.setTransferTimeout(request.timeout);

    QNetworkReply* reply = client.get(networkRequest);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > request.maxBodySize || total > request.maxBodySize) {
            tooLarge = true;
            reply->abort();
        }
    });
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    bool ok = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        errorText = TooLargeText(request.maxBodySize);
    } else if (status != 0 && (reply->error() == QNetworkReply::NoError || status != 200)) {
        if (status == 200) {
            data = reply->readAll();
            ok = data.size() <= request.maxBodySize;
            if (!ok) {
                data.clear();
                errorText = TooLargeText(request.maxBodySize);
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
