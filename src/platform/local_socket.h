#pragma once

// Plain local (AF_UNIX) stream sockets shared by the program's channels: the
// listening side for the event loop to watch, and a blocking client with a
// deadline on every transfer, usable before any application object exists.

#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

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

// The listening side of a server on the event loop: accepts connections as
// they come, as long as the owner has room for another, and hands each one's
// socket (non-blocking, close-on-exec) to the owner. While the owner is full,
// or the process is out of descriptors, the rest wait in the backlog.
class TLocalSocketAcceptor
{
public:
    // Takes over the accepted socket.
    using TAcceptHandler = std::function<void(int handle)>;
    // True while another connection may be taken.
    using TRoomCheck = std::function<bool()>;

    TLocalSocketAcceptor();
    ~TLocalSocketAcceptor();
    TLocalSocketAcceptor(const TLocalSocketAcceptor&) = delete;
    TLocalSocketAcceptor& operator=(const TLocalSocketAcceptor&) = delete;

    // Listens on the socket file (ListenOnLocalSocket); false when it cannot.
    bool listen(const QString& socketName, TAcceptHandler accepted, TRoomCheck hasRoom);
    // Stops listening and removes the socket file.
    void close();
    bool isListening() const { return FHandle >= 0; }
    QString socketName() const { return FSocketName; }
    // Takes the connections that waited, once the owner has room again.
    void resume();

private:
    void acceptConnections();
    void pause(int32_t retryMs);

    int FHandle = -1;
    QString FSocketName;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FRetry;
    TAcceptHandler FAccepted;
    TRoomCheck FHasRoom;
};
