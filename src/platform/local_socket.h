#pragma once

// Plain local (AF_UNIX) stream sockets shared by the program's channels: the
// listening side for the event loop to watch, and a blocking client with a
// deadline on every transfer, usable before any application object exists.

#include <QString>

#include <cstddef>
#include <cstdint>

// A non-blocking socket listening on the file socketName, which only this
// user may connect to (mode 0600); a socket file left there is removed first.
// -1 when it cannot listen (errno tells why).
int ListenOnLocalSocket(const QString& socketName);

// A connected stream socket with deadlines on every send and receive.
class TBlockingLocalSocket
{
public:
    TBlockingLocalSocket() = default;
    ~TBlockingLocalSocket();
    TBlockingLocalSocket(const TBlockingLocalSocket&) = delete;
    TBlockingLocalSocket& operator=(const TBlockingLocalSocket&) = delete;

    // errno tells why it failed.
    bool connectTo(const QString& socketName);
    // Sends or receives exactly size bytes; false when the other side ended
    // or did not take part within timeoutMs for any piece.
    bool transfer(char* data, size_t size, int32_t timeoutMs, bool sending);

private:
    int FHandle = -1;
};
