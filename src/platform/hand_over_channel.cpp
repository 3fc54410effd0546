#include "platform/hand_over_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/local_socket.h"

namespace {

constexpr int32_t FrameSize = 8;
constexpr int32_t StepStart = 0;
constexpr int32_t StepCharacter = 1;
constexpr int32_t StepCommit = 2;
const QString SocketFileName = QStringLiteral("tessary-8.socket");
const QString LockFileName = QStringLiteral("tessary-8.lock");

// A folder only this user can enter: ours and mode 0700.
bool IsPrivateFolder(const QString& folder)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0077) == 0;
}

} // namespace

QString HandOverFolder()
{
    // A runtime folder others may enter could hold another user's socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/tessary-") + QString::number(::geteuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Someone else's folder under our name would let them answer for us.
    return IsPrivateFolder(folder) ? folder : QString();
}

QString HandOverSocketName(const QString& folder)
{
    return folder + u'/' + SocketFileName;
}

QString HandOverLockName(const QString& folder)
{
    return folder + u'/' + LockFileName;
}

// One accepted sender: its socket, what arrived of an unfinished frame and
// the name being received.
struct THandOverServer::TConnection
{
    int handle = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending;
    QString buffer;
    // Restarted by every piece that arrives.
    QDeadlineTimer silenceDeadline;
    // Inside its handlers, which may run an event loop: not to be dropped
    // from outside then.
    bool busy = false;

    ~TConnection()
    {
        notifier.reset();
        ::close(handle);
    }
};

THandOverServer::THandOverServer()
{
    FSilenceCheck.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FSilenceCheck, &QTimer::timeout, [this] { dropSilentConnections(); });
    setSilenceTimeout(FSilenceTimeoutMs);
}

void THandOverServer::setSilenceTimeout(int32_t milliseconds)
{
    FSilenceTimeoutMs = std::max(1, milliseconds);
    FSilenceCheck.setInterval(std::clamp(FSilenceTimeoutMs / 4, 1, 1000));
}

THandOverServer::~THandOverServer()
{
    close();
}

void THandOverServer::close()
{
    FSilenceCheck.stop();
    FConnections.clear();
    FAcceptor.close();
}

bool THandOverServer::listen(const QString& socketName)
{
    close();
    // The caller's lock keeps every other start away meanwhile.
    return FAcceptor.listen(
        socketName, [this](int handle) { takeConnection(handle); },
        [this] { return FConnections.size() < size_t(MaxConnections); });
}

bool THandOverServer::isListening() const
{
    return FAcceptor.isListening();
}

QString THandOverServer::socketName() const
{
    return FAcceptor.socketName();
}

void THandOverServer::takeConnection(int handle)
{
    auto connection = std::make_unique<TConnection>();
    connection->handle = handle;
    connection->silenceDeadline.setRemainingTime(FSilenceTimeoutMs);
    connection->notifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Read);
    TConnection* accepted = connection.get();
    QObject::connect(accepted->notifier.get(), &QSocketNotifier::activated, accepted->notifier.get(),
                     [this, accepted] { readFrames(*accepted); });
    FConnections.push_back(std::move(connection));
    if (!FSilenceCheck.isActive())
        FSilenceCheck.start();
    readFrames(*accepted);
}

void THandOverServer::dropSilentConnections()
{
    std::vector<const TConnection*> silent;
    for (const auto& connection : FConnections)
        if (!connection->busy && connection->silenceDeadline.hasExpired())
            silent.push_back(connection.get());
    for (const TConnection* connection : silent)
        dropConnection(*connection);
}

void THandOverServer::readFrames(TConnection& connection)
{
    // The handlers may run an event loop: this connection is not read again
    // meanwhile.
    connection.notifier->setEnabled(false);
    connection.busy = true;
    bool closed = false;
    while (!closed) {
        char data[512];
        const ssize_t count = ::recv(connection.handle, data, sizeof data, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // Each piece is answered before the next is read, so a sender that
        // never stops cannot pile up data here.
        connection.silenceDeadline.setRemainingTime(FSilenceTimeoutMs);
        connection.pending.append(data, qsizetype(count));
        closed = !answerFrames(connection);
    }
    connection.busy = false;
    if (closed)
        dropConnection(connection);
    else
        connection.notifier->setEnabled(true);
}

bool THandOverServer::answerFrames(TConnection& connection)
{
    bool answered = true;
    qsizetype used = 0;
    while (connection.pending.size() - used >= FrameSize) {
        const char* frame = connection.pending.constData() + used;
        used += FrameSize;
        const int32_t step = qFromLittleEndian<int32_t>(frame);
        const int32_t value = qFromLittleEndian<int32_t>(frame + 4);
        const bool known = step == StepStart || step == StepCharacter || step == StepCommit;
        // No path is longer: the sender is cut off without an answer.
        if (step == StepCharacter && connection.buffer.size() >= MaxNameLength)
            return false;
        char reply[4];
        qToLittleEndian<int32_t>(known ? HandOverReplyAlive : 0, reply);
        // The sender waits for each answer, so the socket has room for it.
        if (::send(connection.handle, reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply))
            answered = false;
        if (step == StepStart)
            connection.buffer.clear();
        else if (step == StepCharacter)
            connection.buffer.append(QChar(char16_t(uint32_t(value) & 0xFFFF)));
        if (step == StepCommit && FFileHandler)
            FFileHandler(connection.buffer);
        else if (!known && FIdleHandler)
            FIdleHandler();
    }
    connection.pending.remove(0, used);
    return answered;
}

void THandOverServer::dropConnection(const TConnection& connection)
{
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
                                    [&connection](const auto& held) { return held.get() == &connection; });
    if (found == FConnections.end())
        return;
    // Not from inside its own notifier's signal: the notifier goes later.
    QSocketNotifier* notifier = (*found)->notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    FConnections.erase(found);
    if (FConnections.empty())
        FSilenceCheck.stop();
    FAcceptor.resume();
}

namespace {

// The frames of the hand-over on a blocking socket.
class THandOverSocket
{
public:
    bool connectTo(const QString& socketName) { return FSocket.connectTo(socketName); }

    // The answer to the frame; nothing when the receiver did not answer in time.
    std::optional<int32_t> send(int32_t step, int32_t value, int32_t timeoutMs)
    {
        char frame[FrameSize];
        qToLittleEndian<int32_t>(step, frame);
        qToLittleEndian<int32_t>(value, frame + 4);
        if (!FSocket.transfer(frame, FrameSize, timeoutMs, true))
            return std::nullopt;
        char reply[4];
        if (!FSocket.transfer(reply, sizeof reply, timeoutMs, false))
            return std::nullopt;
        return qFromLittleEndian<int32_t>(reply);
    }

private:
    TBlockingLocalSocket FSocket;
};

} // namespace

THandOverResult SendToRunningInstance(const QString& socketName, const QString& fileName, int32_t timeoutMs)
{
    return SendToRunningInstance(socketName, fileName.isEmpty() ? QStringList() : QStringList{fileName}, timeoutMs);
}

THandOverResult SendToRunningInstance(const QString& socketName, const QStringList& fileNames, int32_t timeoutMs)
{
    THandOverSocket socket;
    if (!socket.connectTo(socketName))
        return horNoInstance; // missing, or refused: a socket nobody listens on any more
    if (socket.send(StepStart, 0, timeoutMs) != HandOverReplyAlive)
        return horNotAnswering;
    // The instance is alive; a transfer that breaks off now still counts as
    // handed over, as a second window would not help the user.
    for (const QString& fileName : fileNames) {
        if (fileName.isEmpty())
            continue;
        if (socket.send(StepStart, 0, timeoutMs) != HandOverReplyAlive)
            return horHandedOver;
        for (const QChar unit : fileName)
            if (socket.send(StepCharacter, unit.unicode(), timeoutMs) != HandOverReplyAlive)
                return horHandedOver;
        if (socket.send(StepCommit, 0, timeoutMs) != HandOverReplyAlive)
            return horHandedOver;
    }
    return horHandedOver;
}
