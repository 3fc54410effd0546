/*
 * Fetches a web address synchronously, within limits on size and time. After starting the
 * transfer, get blocks in an event loop where the size check, the overall timer and the cancel
 * poll can each abort the reply, which finishes it and so ends the loop. Each sets its own flag
 * before aborting, because the reply itself would report just a cancelled operation; the flags
 * then choose the error text. internetPresent works apart from this and answers from Qt's
 * reachability information.
 */
#include "libs/http/network_http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// How often a waiting request looks whether it was cancelled.
constexpr int CancelPollMs = 50;

QString TooLargeText(int64_t limit)
{
    return QStringLiteral("The answer is larger than %1 bytes").arg(limit);
}

} // namespace

bool TNetworkHttpClient::internetPresent()
{
    // Without a back-end that knows, the connection is taken as present.
    if (QNetworkInformation::instance() == nullptr) {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return true;
        // Loaded by a request on a thread of its own, it stays with the program.
        QNetworkInformation* loaded = QNetworkInformation::instance();
        const QCoreApplication* application = QCoreApplication::instance();
        if (loaded != nullptr && application != nullptr && loaded->thread() != application->thread())
            loaded->moveToThread(application->thread());
    }
    const QNetworkInformation* information = QNetworkInformation::instance();
    // Just a definite Disconnected counts as offline; an unknown state still answers true.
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
    // This limit restarts whenever bytes move, so a server that trickles data can stay under it;
    // the wholeExchange timer bounds the full duration.
    if (request.timeout > 0)
        networkRequest.setTransferTimeout(request.timeout);

    QNetworkReply* reply = client.get(networkRequest);
    // A bounded buffer makes the transfer wait for the reader: an endless
    // answer reaches the size limit, and the transfer thread stays free to
    // take the abort instead of reading on as long as the server sends.
    if (request.maxBodySize > 0)
        reply->setReadBufferSize(request.maxBodySize + 1);
    QEventLoop loop;
    bool tooLarge = false;
    bool tooSlow = false;
    bool cancelled = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so received is checked too; a declared length
        // over the limit stops the transfer early.
        if (received > request.maxBodySize || total > request.maxBodySize) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer wholeExchange;
    wholeExchange.setSingleShot(true);
    QObject::connect(&wholeExchange, &QTimer::timeout, &loop, [&] {
        tooSlow = true;
        reply->abort();
    });
    if (request.totalTimeout > 0)
        wholeExchange.start(request.totalTimeout);
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&] {
        if (request.cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });
    if (request.cancel != nullptr)
        cancelWatch.start(CancelPollMs);
    // A request cancelled beforehand skips the loop; its reply is still unfinished, so the next
    // block aborts it and marks it cancelled.
    if (!reply->isFinished() && !(request.cancel != nullptr && request.cancel->load()))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) {
        cancelled = true;
        reply->abort();
    }

    bool ok = false;
    // Stays 0 when no HTTP answer arrived. A 200 with a network error, such as a connection lost
    // midway, ends in the errorString branch, so a partial body is not returned; a 404 is reported
    // by its status although Qt also calls it an error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        errorText = TooLargeText(request.maxBodySize);
    } else if (tooSlow) {
        errorText = QStringLiteral("No whole answer within %1 ms").arg(request.totalTimeout);
    } else if (cancelled) {
        errorText = QStringLiteral("The request was cancelled");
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
