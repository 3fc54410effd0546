#pragma once

// Plain HTTP GET requests for small documents (the update and news check),
// run to their end before returning. Only a status of 200 counts as success;
// redirects are followed; every request is bounded by its time-outs and by
// a body size limit, so a silent or endless server cannot hold the caller
// (one that trickles only with a total time-out set).
// The HTTP client library is loaded by the first request that needs it; where
// it is missing, requests fail with the loader's error text.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class IHttpClient;

class TBasicUrlDataRetriever
{
public:
    // Bodies above this size fail the request.
    static constexpr int64_t MaxBodySize = 16 * 1024 * 1024;

    TBasicUrlDataRetriever();
    virtual ~TBasicUrlDataRetriever();

    TBasicUrlDataRetriever(const TBasicUrlDataRetriever&) = delete;
    TBasicUrlDataRetriever& operator=(const TBasicUrlDataRetriever&) = delete;

    // Milliseconds; 0 keeps the HTTP client's default. The connection and
    // the transfer each fail after this long without progress.
    int connectTimeout() const { return FConnectTimeout; }
    void setConnectTimeout(int milliseconds) { FConnectTimeout = milliseconds; }
    int readTimeout() const { return FReadTimeout; }
    void setReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }
    // Milliseconds for a whole request, however steadily the answer comes;
    // 0 for no such limit.
    int totalTimeout() const { return FTotalTimeout; }
    void setTotalTimeout(int milliseconds) { FTotalTimeout = milliseconds; }
    // Bodies above this size fail the request; MaxBodySize at first.
    int64_t maxBodySize() const { return FMaxBodySize; }
    void setMaxBodySize(int64_t bytes) { FMaxBodySize = bytes; }
    // A flag that, once set from another thread, ends the running request
    // and fails the following ones; null for none.
    void setCancelFlag(const std::atomic<bool>* cancel) { FCancel = cancel; }

    // True with the body in `data` when the server answered 200; otherwise
    // false with `errorText` ("404 Not Found", or the client's message).
    bool downloadData(const QString& address, QByteArray& data, QString& errorText);
    bool downloadData(const QString& address, QString& data, QString& errorText);
    // The same request, the body dropped.
    bool executeUrl(const QString& address, QString& errorText);

    // Whether the system reports a connection; true when it cannot tell.
    virtual bool internetPresent() const;

    // The proxy taken from `http_proxy` ("host:port", optionally with a
    // scheme in front); both empty when there is none or it has no port.
    QString proxyServer() const { return FProxyServer; }
    QString proxyPort() const { return FProxyPort; }
    // Reads a proxy setting of that form; a setting without port is ignored.
    void readProxySetting(const QString& setting);

    static const char* userAgent();

    // Where the HTTP client library lies; empty for the program's folder.
    void setClientLibraryFolder(const QString& folder) { FClientLibraryFolder = folder; }

private:
    // The client, loaded on first use; null with `errorText` when it cannot be.
    IHttpClient* client(QString& errorText) const;

    QString FClientLibraryFolder;
    mutable std::unique_ptr<IHttpClient> FClient;
    QString FProxyServer;
    QString FProxyPort;
    int FConnectTimeout = 0;
    int FReadTimeout = 0;
    int FTotalTimeout = 0;
    int64_t FMaxBodySize = MaxBodySize;
    const std::atomic<bool>* FCancel = nullptr;
};
