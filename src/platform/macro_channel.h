#pragma once

// The channel external tools drive the running program through. The program
// listens on a per-user local socket "tessary.ImageServer" in the folder of
// the hand-over socket (HandOverFolder: only this user can enter it). Each
// connection is one conversation. Both ways a message is a 32-bit
// little-endian byte count followed by that many bytes of UTF-8: a request
// is one macro, its lines separated by LF (CR LF too); each request gets one
// answer, the item text after the macro. An empty request only reads the
// item text.

#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/local_socket.h"

class QSocketNotifier;

QString MacroSocketName(const QString& folder);

// The lines of a request: split at LF, a CR before it dropped.
QStringList MacroLines(const QString& request);

// The serving side, on plain sockets watched by the event loop. A client
// that has not sent a whole request within the silence time is dropped, and
// of more silent clients than a few the oldest makes way for each newcomer,
// so that idle connections can neither use up the process's file descriptors
// nor keep a working tool out. A conversation whose requests have been answered
// stays open while it waits for its next one. An answer the socket cannot
// take at once goes out as the client reads it, while the event loop runs on;
// the conversation reads no further request until then, and a client that
// stops reading for the write time is dropped.
class TMacroServer
{
public:
    using TOpenHandler = std::function<void()>;
    using TMacroHandler = std::function<QString(const QStringList& lines)>;
    using TReadHandler = std::function<QString()>;
    using TCloseHandler = std::function<void()>;

    TMacroServer();
    ~TMacroServer();

    TMacroServer(const TMacroServer&) = delete;
    TMacroServer& operator=(const TMacroServer&) = delete;

    // Listens on the socket (mode 0600); a socket file left by an instance
    // that died is removed first.
    bool listen(const QString& socketName);
    bool isListening() const { return FAcceptor.isListening(); }
    QString socketName() const { return FAcceptor.socketName(); }

    void setOpenHandler(TOpenHandler handler) { FOpenHandler = std::move(handler); }
    void setMacroHandler(TMacroHandler handler) { FMacroHandler = std::move(handler); }
    void setReadHandler(TReadHandler handler) { FReadHandler = std::move(handler); }
    void setCloseHandler(TCloseHandler handler) { FCloseHandler = std::move(handler); }
    // How long a client may take to send a whole request.
    void setSilenceTimeout(int32_t milliseconds);
    // How long a client may leave its answer unread before it is dropped.
    void setWriteTimeout(int32_t milliseconds) { FWriteTimeoutMs = std::max(1, milliseconds); }

    // Clients that have not sent a whole request yet, held at once.
    static constexpr int MaxSilentConnections = 16;
    // Conversations held at once; more wait until one ends.
    static constexpr int MaxConnections = 64;
    // A longer request is no macro: the connection is dropped.
    static constexpr int32_t MaxRequestBytes = 1 << 20;

private:
    struct TConnection;

    void close();
    bool holds(const TConnection* connection) const;
    void takeConnection(int handle);
    void readRequests(TConnection& connection);
    // Answers the whole requests received while their answers go out at
    // once; false when the connection must end.
    bool answerRequests(TConnection& connection);
    // Sends what the socket takes of the answer; false when the client is gone.
    bool sendAnswer(TConnection& connection);
    void answerWritten(TConnection& connection);
    void dropConnection(const TConnection& connection);
    // Ends the conversation; false when it had ended already.
    bool forgetConnection(const TConnection& connection);
    void dropLateConnections();
    void dropOldestSilentConnectionWhenTooMany();

    TLocalSocketAcceptor FAcceptor;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    QTimer FDeadlineCheck;
    int32_t FSilenceTimeoutMs = 2000;
    int32_t FWriteTimeoutMs = 10000;
    TOpenHandler FOpenHandler;
    TMacroHandler FMacroHandler;
    TReadHandler FReadHandler;
    TCloseHandler FCloseHandler;
};

// The client side, plain blocking calls with a deadline on each: sends the
// macro and returns the answer; nothing when no program listens or it did
// not answer in time.
std::optional<QString> SendMacro(const QString& socketName, const QString& macro, int32_t timeoutMs = 30000);
