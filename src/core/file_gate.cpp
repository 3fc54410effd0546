#include "core/file_gate.h"

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/scratch_folder.h"
#include "core/text_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct TPendingWrite
{
    QString temporary;
    QString target; // the file replaced, links followed
    QString named;  // the name the writer was given
};

struct TGateState
{
    std::mutex mutex;
    bool armed = false;
    std::function<QStringList()> ownFolders;
    QSet<QString> confirmed;
    QHash<QString, QStringList> saved;
    int commandDepth = 0;
    bool transactionOpen = false;
    std::vector<TPendingWrite> writes;
    QStringList removals;
    QHash<QString, int> injectedFailures;
};

TGateState& Gate()
{
    static TGateState state;
    return state;
}

thread_local int OwnFilesDepth = 0;

QString Normalized(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

QByteArray NativeName(const QString& fileName)
{
    return QFile::encodeName(fileName);
}

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool IsGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || application->thread() == QThread::currentThread();
}

bool IsInOwnFolder(const QStringList& folders, const QString& normalized)
{
    for (const QString& folder : folders)
        if (normalized.startsWith(folder + u'/'))
            return true;
    return false;
}

// Why the gate keeps the file as it is; empty when it lets the change pass.
// The caller holds the lock; the own folders are asked for without it.
QString RefusalLocked(std::unique_lock<std::mutex>& lock, TGateState& gate, const QString& fileName,
                      const char* key)
{
    if (!gate.armed || OwnFilesDepth > 0 || !NameIsTaken(fileName) || IsInScratchFolder(fileName))
        return QString();
    const QString normalized = Normalized(fileName);
    if (gate.confirmed.contains(normalized))
        return QString();
    const std::function<QStringList()> ownFolders = gate.ownFolders;
    lock.unlock();
    QStringList folders;
    for (const QString& folder : ownFolders ? ownFolders() : QStringList())
        if (!folder.isEmpty())
            folders << Normalized(folder);
    lock.lock();
    if (IsInOwnFolder(folders, normalized))
        return QString();
    return GetTextFormatted(QString::fromLatin1(key), {fileName});
}

int TakeInjectedFailure(TGateState& gate, const QString& fileName)
{
    return gate.injectedFailures.take(Normalized(fileName));
}

void SyncFolder(const QString& folder)
{
    const int handle = ::open(NativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    (void)::fsync(handle);
    ::close(handle);
}

// A second name for a file about to be replaced or removed, so that a commit
// that fails later can put it back; empty when the file system keeps no
// second name (the change then cannot be undone).
QString KeepAside(const QString& fileName, bool moveIt)
{
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        const QString aside = TemporaryFileNameBeside(fileName);
        const int result = moveIt ? ::rename(NativeName(fileName).constData(), NativeName(aside).constData())
                                  : ::link(NativeName(fileName).constData(), NativeName(aside).constData());
        if (result == 0)
            return aside;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString NoFileChangedText(const QString& failure, const QString& fileName, int code)
{
    return FileErrorText(failure, fileName, SystemError(code)) + QStringLiteral("\r\n")
           + GetText(QStringLiteral("STRING_CONST.general.error.noFileOfTheSaveChanged"));
}

} // namespace

TFileCommandScope::TFileCommandScope()
{
    if (!IsGuiThread())
        return;
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    ++gate.commandDepth;
}

TFileCommandScope::~TFileCommandScope()
{
    if (!IsGuiThread())
        return;
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    if (--gate.commandDepth == 0)
        gate.confirmed.clear();
}

TOwnFilesScope::TOwnFilesScope()
{
    ++OwnFilesDepth;
}

TOwnFilesScope::~TOwnFilesScope()
{
    --OwnFilesDepth;
}

void ConfirmFilesForCommand(const QStringList& fileNames)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    for (const QString& fileName : fileNames)
        gate.confirmed.insert(Normalized(fileName));
}

bool IsConfirmedForCommand(const QString& fileName)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    return gate.confirmed.contains(Normalized(fileName));
}

void RecordSavedFiles(const QString& storedName, const QStringList& fileNames)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    gate.saved.insert(Normalized(storedName), fileNames);
}

QStringList SavedFilesOf(const QString& storedName)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    return gate.saved.value(Normalized(storedName));
}

void ArmFileGateWithOwnFolders(std::function<QStringList()> ownFolders)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    gate.armed = true;
    gate.ownFolders = std::move(ownFolders);
    gate.confirmed.clear();
}

void ArmFileGate(const QStringList& ownFolders)
{
    ArmFileGateWithOwnFolders([ownFolders] { return ownFolders; });
}

void DisarmFileGate()
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    gate.armed = false;
    gate.ownFolders = nullptr;
    gate.confirmed.clear();
}

bool IsFileGateArmed()
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    return gate.armed;
}

QString FileReplacementRefusal(const QString& fileName)
{
    TGateState& gate = Gate();
    std::unique_lock lock(gate.mutex);
    return RefusalLocked(lock, gate, fileName, "STRING_CONST.general.error.replacementNotConfirmed");
}

QString RemoveFileThroughGate(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return QString();
    TGateState& gate = Gate();
    {
        std::unique_lock lock(gate.mutex);
        const QString refusal =
            RefusalLocked(lock, gate, fileName, "STRING_CONST.general.error.removalNotConfirmed");
        if (!refusal.isEmpty())
            return refusal;
        if (gate.transactionOpen) {
            // A file written earlier in the same transaction is not written after all.
            const QString normalized = Normalized(fileName);
            std::erase_if(gate.writes, [&normalized](const TPendingWrite& write) {
                if (Normalized(write.named) != normalized)
                    return false;
                ::unlink(NativeName(write.temporary).constData());
                return true;
            });
            if (!gate.removals.contains(fileName))
                gate.removals << fileName;
            return QString();
        }
    }
    if (::unlink(NativeName(fileName).constData()) == 0 || errno == ENOENT)
        return QString();
    return FileErrorText(GetText(QStringLiteral("STRING_CONST.general.error.fileNotRemoved")), fileName,
                         SystemError(errno));
}

bool DeferToFileTransaction(const QString& temporaryFileName, const QString& target, const QString& namedTarget)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    if (!gate.transactionOpen)
        return false;
    const QString normalized = Normalized(namedTarget);
    gate.removals.removeIf([&normalized](const QString& removal) { return Normalized(removal) == normalized; });
    // A file written twice in one transaction keeps its last content.
    std::erase_if(gate.writes, [&normalized](const TPendingWrite& write) {
        if (Normalized(write.named) != normalized)
            return false;
        ::unlink(NativeName(write.temporary).constData());
        return true;
    });
    gate.writes.push_back({temporaryFileName, target, namedTarget});
    return true;
}

TFileTransaction::TFileTransaction()
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    FOuter = !gate.transactionOpen;
    gate.transactionOpen = true;
}

TFileTransaction::~TFileTransaction()
{
    if (!FOuter)
        return;
    cancel();
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    gate.transactionOpen = false;
}

void TFileTransaction::cancel()
{
    if (!FOuter)
        return;
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    for (const TPendingWrite& write : gate.writes)
        ::unlink(NativeName(write.temporary).constData());
    gate.writes.clear();
    gate.removals.clear();
}

QString TFileTransaction::commit()
{
    if (!FOuter)
        return QString();
    TGateState& gate = Gate();
    std::vector<TPendingWrite> writes;
    QStringList removals;
    QHash<QString, int> failures;
    {
        const std::lock_guard lock(gate.mutex);
        writes = std::exchange(gate.writes, {});
        removals = std::exchange(gate.removals, {});
        for (const TPendingWrite& write : writes)
            if (const int code = TakeInjectedFailure(gate, write.target))
                failures.insert(write.target, code);
        for (const QString& removal : removals)
            if (const int code = TakeInjectedFailure(gate, removal))
                failures.insert(removal, code);
    }

    // Each change done so far, with how to undo it.
    struct TDone
    {
        QString fileName;
        QString aside; // the old file's second name; empty: the file was new
    };
    std::vector<TDone> done;
    QString error;
    size_t next = 0;
    for (; next < writes.size() && error.isEmpty(); ++next) {
        const TPendingWrite& write = writes[next];
        const bool existed = QFileInfo::exists(write.target);
        const QString aside = existed ? KeepAside(write.target, false) : QString();
        int code = failures.value(write.target);
        if (code == 0 && ::rename(NativeName(write.temporary).constData(), NativeName(write.target).constData()) != 0)
            code = errno;
        if (code != 0) {
            if (!aside.isEmpty())
                ::unlink(NativeName(aside).constData());
            error = NoFileChangedText(GetText(QStringLiteral("STRING_CONST.001F")), write.named, code);
            break;
        }
        done.push_back({write.target, aside});
    }
    const size_t writesDone = done.size();
    for (const QString& removal : removals) {
        if (!error.isEmpty())
            break;
        int code = failures.value(removal);
        QString aside;
        if (code == 0) {
            aside = KeepAside(removal, true);
            if (aside.isEmpty() && errno != ENOENT)
                code = errno;
        }
        if (code != 0) {
            error = NoFileChangedText(GetText(QStringLiteral("STRING_CONST.general.error.fileNotRemoved")), removal,
                                      code);
            break;
        }
        if (!aside.isEmpty())
            done.push_back({removal, aside});
    }

    if (!error.isEmpty()) {
        // Back to where the command started, newest change first.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (it->aside.isEmpty())
                ::unlink(NativeName(it->fileName).constData());
            else
                (void)::rename(NativeName(it->aside).constData(), NativeName(it->fileName).constData());
        }
        for (size_t i = next; i < writes.size(); ++i)
            ::unlink(NativeName(writes[i].temporary).constData());
        return error;
    }

    QSet<QString> folders;
    for (const TDone& change : done) {
        if (!change.aside.isEmpty())
            ::unlink(NativeName(change.aside).constData());
        folders.insert(QFileInfo(change.fileName).absolutePath());
    }
    for (const QString& folder : folders)
        SyncFolder(folder);
    for (size_t i = 0; i < writesDone; ++i)
        FWritten << writes[i].named;
    for (const QString& removal : removals)
        FRemoved << removal;
    return QString();
}

void InjectCommitFailureForTesting(const QString& fileName, int errorNumber)
{
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    gate.injectedFailures.insert(Normalized(fileName), errorNumber);
}
