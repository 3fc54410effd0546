#pragma once

// The HTTP client behind web requests. It lives in a library of its own (see
// http_client_loader.h), loaded by the first request: the network stack and
// the proxy, resolver and Kerberos libraries it brings cost a program that
// makes no request nothing.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

struct THttpRequest
{
    // An http or https address.
    QString address;
    QString userAgent;
    // Empty for a direct connection; requests to this machine never use one.
    QString proxyHost;
    uint16_t proxyPort = 80;
    // Milliseconds without progress before the request fails; 0 keeps the client's default.
    int timeout = 0;
    // Milliseconds for the whole exchange, connecting included; 0 for no limit.
    // A server that sends a byte now and then passes the time-out above, not this.
    int totalTimeout = 0;
    // Bodies above this size fail the request.
    int64_t maxBodySize = 0;
    // Set from another thread, it ends the request as a failure.
    const std::atomic<bool>* cancel = nullptr;
};

class IHttpClient
{
public:
    virtual ~IHttpClient() = default;

    // A GET request run to its end, redirects followed. True with the body in
    // `data` when the server answered 200; otherwise false with `errorText`
    // ("404 Not Found", or the client's message).
    virtual bool get(const THttpRequest& request, QByteArray& data, QString& errorText) = 0;
    // Whether the system reports a connection; true when it cannot tell.
    virtual bool internetPresent() = 0;
};
