#include "app/single_instance.h"

#include <QDir>

#include "core/file_utils.h"
#include "platform/file_lock.h"
#include "platform/hand_over_channel.h"

namespace {

// Long enough for a running instance to start listening, short enough that a
// stuck one does not hold a start up for good.
constexpr int LockTimeoutMs = 10000;
// An instance that has just started listening answers once its start-up is
// through; a start at the same moment waits for it rather than opening a
// second window.
constexpr int AnswerTimeoutMs = 20000;

} // namespace

QStringList HandOverArguments(const QStringList& arguments, const QString& workingFolder)
{
    return CommandLineFiles(arguments, workingFolder);
}

TSingleInstance::TSingleInstance() = default;
TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::handOverToRunningInstance(const QStringList& arguments)
{
    FFolder = HandOverFolder();
    if (FFolder.isEmpty())
        return false;
    FLock = std::make_unique<TFileLock>(HandOverLockName(FFolder));
    if (!FLock->tryLock(LockTimeoutMs)) {
        FLock.reset();
        return false;
    }
    const QString socketName = HandOverSocketName(FFolder);
    switch (SendToRunningInstance(socketName, HandOverArguments(arguments, QDir::currentPath()), AnswerTimeoutMs)) {
    case horHandedOver:
        FLock.reset();
        return true;
    case horNoInstance:
        FMayListen = true;
        return false;
    case horNotAnswering:
        // Someone holds the socket without answering: leave it to them.
        FLock.reset();
        return false;
    }
    return false;
}

std::unique_ptr<THandOverServer> TSingleInstance::startServer()
{
    std::unique_ptr<THandOverServer> server;
    if (FMayListen) {
        server = std::make_unique<THandOverServer>();
        if (!server->listen(HandOverSocketName(FFolder)))
            server.reset();
    }
    FLock.reset();
    return server;
}
