#pragma once

// The channel a second start of the program uses to hand its files to the
// instance already running. The first instance listens on a per-user local
// socket; a second start connects and sends frames of two 32-bit little-endian
// numbers (step, value), each answered by one 32-bit number:
//     step 0  start of a transfer (empties the receive buffer)   answer 255
//     step 1  one UTF-16 code unit in the low 16 bits of value   answer 255
//     step 2  end of the transfer: the buffer is one file name   answer 255
//     other   the receiver only runs its idle duties             answer 0
// A start with several files sends one transfer per file on the same
// connection. The answer to step 2 goes out before the receiver opens the
// file, so the sender goes on (or ends) at once.

#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/local_socket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

inline constexpr int32_t HandOverReplyAlive = 255;

// The per-user folder of the socket and its lock: XDG_RUNTIME_DIR when it is
// ours with mode 0700, else a folder of our own in the temporary folder,
// created with mode 0700 and refused when another user owns it. Empty when
// there is none.
QString HandOverFolder();
QString HandOverSocketName(const QString& folder);
QString HandOverLockName(const QString& folder);

// The receiving side, on plain sockets watched by the event loop (the
// program loads no network library for it). One receive buffer per
// connection, so two senders at once cannot mix their names. Senders that
// stall are dropped after a while and only a few are served at once, so that
// idle connections can neither use up the process's file descriptors nor
// keep later senders out for long; a name longer than any path is refused.
class THandOverServer
{
public:
    using TFileHandler = std::function<void(const QString& fileName)>;
    using TIdleHandler = std::function<void()>;

    THandOverServer();
    ~THandOverServer();

    THandOverServer(const THandOverServer&) = delete;
    THandOverServer& operator=(const THandOverServer&) = delete;

    // Listens on the socket; a socket file left by an instance that died is
    // removed first. The caller holds the lock file of HandOverLockName, so that no
    // second start connects or listens in between.
    bool listen(const QString& socketName);
    bool isListening() const;
    QString socketName() const;

    void setFileHandler(TFileHandler handler) { FFileHandler = std::move(handler); }
    void setIdleHandler(TIdleHandler handler) { FIdleHandler = std::move(handler); }
    // How long a sender may stay silent before it is dropped.
    void setSilenceTimeout(int32_t milliseconds);

    static constexpr int MaxConnections = 32;
    static constexpr int MaxNameLength = 4096;

private:
    struct TConnection;

    void close();
    void takeConnection(int handle);
    void readFrames(TConnection& connection);
    // Answers and handles the whole frames received; false when an answer
    // could not be sent.
    bool answerFrames(TConnection& connection);
    void dropConnection(const TConnection& connection);
    void dropSilentConnections();

    TLocalSocketAcceptor FAcceptor;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    QTimer FSilenceCheck;
    int32_t FSilenceTimeoutMs = 10000;
    TFileHandler FFileHandler;
    TIdleHandler FIdleHandler;
};

enum THandOverResult : uint8_t {
    horHandedOver,  // an instance answered; the file (if any) went to it
    horNoInstance,  // nothing listens, or only a stale socket was left
    horNotAnswering // something accepted the connection but did not answer in time
};

// The sending side, plain blocking socket calls so that it works before the
// application object exists. An empty file name only pings the instance.
THandOverResult SendToRunningInstance(const QString& socketName, const QString& fileName, int32_t timeoutMs = 5000);
// Every name in its own transfer on one connection, in order; without names
// it only pings the instance.
THandOverResult SendToRunningInstance(const QString& socketName, const QStringList& fileNames,
                                      int32_t timeoutMs = 5000);
