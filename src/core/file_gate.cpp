/*
 * Decides whether a file may be replaced or removed, and gathers the writes and removals of a
 * command so that they can take effect together. One process-wide state behind a mutex holds what
 * was confirmed, which the command scopes clear, and what earlier saves wrote. Two thread-local
 * variables hold what concerns the running thread alone: its own-files scopes and its open
 * transaction. A change first passes the refusal check and is then either handed to the open
 * transaction or done at once. Deferred changes reach their targets only when the outermost
 * transaction commits.
 */
#include "core/file_gate.h"

#include "core/file_utils.h"
#include "core/open_temporary_files.h"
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

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The mutex guards the other members. It is not recursive, so code that holds it must not call a
// function that locks the gate.
struct TGateState
{
    std::mutex mutex;
    std::atomic<bool> armed{false};
    std::function<QStringList()> ownFolders;
    QSet<QString> confirmed;
    QHash<QString, QStringList> saved;
    // Open command scopes, counted on the GUI thread; nested events raise it above one.
    int commandDepth = 0;
};

// Never destroyed: the last resort at exit still passes the gate.
TGateState& Gate()
{
    static TGateState* const state = new TGateState;
    return *state;
}

// A count and not a flag, so that the end of an inner scope does not end the outer one.
thread_local int OwnFilesDepth = 0;
// The transaction of the command running on this thread, if any.
thread_local TFileTransaction* CurrentTransaction = nullptr;

// The key under which names are compared: absolute, without "." or ".." parts. Links are not
// resolved, so a link and the file it points to are two different keys.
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

// Without an application object every thread counts as the GUI thread, so command scopes also work
// then.
bool IsGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || application->thread() == QThread::currentThread();
}

bool IsInOwnFolder(const QStringList& folders, const QString& normalized)
{
    // The slash keeps a sibling out: with the folder "/a/set", "/a/set/x" is inside but
    // "/a/settings/x" is not.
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
    // A name nobody holds passes at once: creating a new file destroys nothing.
    if (!gate.armed.load() || !NameIsTaken(fileName) || IsInScratchFolder(fileName))
        return QString();
    const QString normalized = Normalized(fileName);
    if (gate.confirmed.contains(normalized))
        return QString();
    // Copied while the lock is held, because arming or disarming may replace the function once the
    // lock is released. The callback runs unlocked so that it can do slow work, or use the gate
    // itself, without a deadlock.
    const std::function<QStringList()> ownFolders = gate.ownFolders;
    lock.unlock();
    QStringList folders;
    for (const QString& folder : ownFolders ? ownFolders() : QStringList())
        if (!folder.isEmpty())
            folders << Normalized(folder);
    // Locked again because the caller's lock object is expected to hold the mutex on return.
    lock.lock();
    if (IsInOwnFolder(folders, normalized))
        return QString();
    return GetTextFormatted(QString::fromLatin1(key), {fileName});
}

// The program's own files go straight to disk, also while a command has a
// transaction open: those it writes under a TOwnFilesScope and its scratch
// files. Its own folders hold the user's palettes and patterns too, whose
// saves stay all or nothing.
bool IsOwnFile(const QString& fileName)
{
    return OwnFilesDepth > 0 || IsInScratchFolder(fileName);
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

// Only the outermost scope clears the confirmations. When an event nested in a command ends, the
// depth falls from 2 to 1 and the command keeps what the user agreed to.
TFileCommandScope::~TFileCommandScope()
{
    if (!IsGuiThread())
        return;
    TGateState& gate = Gate();
    const std::lock_guard lock(gate.mutex);
    if (--gate.commandDepth == 0)
        gate.confirmed.clear();
}

// Takes the open transaction away from the thread and remembers it. A nested scope finds nullptr
// and puts nullptr back, so scopes must end in the reverse order of their start, as local
// variables do.
TOwnFilesScope::TOwnFilesScope() : FSuspended(std::exchange(CurrentTransaction, nullptr))
{
    ++OwnFilesDepth;
}

TOwnFilesScope::~TOwnFilesScope()
{
    --OwnFilesDepth;
    CurrentTransaction = FSuspended;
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

// A later save under the same stored name replaces the earlier list; the two are not merged.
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

// Confirmations given before arming are dropped. The lists of saved files stay, here and when
// disarming.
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
    // Checked before any lock: the last resort may run where another thread
    // stopped for good while it held one.
    if (OwnFilesDepth > 0)
        return QString();
    TGateState& gate = Gate();
    std::unique_lock lock(gate.mutex);
    return RefusalLocked(lock, gate, fileName, "STRING_CONST.general.error.replacementNotConfirmed");
}

// Three stages: the refusal check, then deferral to an open transaction, then the direct unlink. A
// link whose target is gone still counts as a file to remove, hence the separate isSymLink test.
QString RemoveFileThroughGate(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (OwnFilesDepth == 0) {
        TGateState& gate = Gate();
        std::unique_lock lock(gate.mutex);
        const QString refusal =
            RefusalLocked(lock, gate, fileName, "STRING_CONST.general.error.removalNotConfirmed");
        if (!refusal.isEmpty())
            return refusal;
    }
    if (TFileTransaction* transaction = CurrentTransaction; transaction != nullptr && !IsOwnFile(fileName)) {
        // A file written earlier in the same transaction is not written after all.
        const QString normalized = Normalized(fileName);
        // Matched by the name the writer was given, not by the link's target. The temporary file
        // is unlinked here, since no later commit or cancel will see its entry.
        std::erase_if(transaction->FWrites, [&normalized](const TFileReplacement& write) {
            if (Normalized(write.named) != normalized)
                return false;
            ::unlink(NativeName(write.temporary).constData());
            ForgetTemporaryFile(write.temporary);
            return true;
        });
        if (!transaction->FRemovals.contains(fileName))
            transaction->FRemovals << fileName;
        return QString();
    }
    // ENOENT means that something else removed the file after the check above, which is the wanted
    // result.
    if (::unlink(NativeName(fileName).constData()) == 0 || errno == ENOENT)
        return QString();
    return FileErrorText(GetText(QStringLiteral("STRING_CONST.general.error.fileNotRemoved")), fileName,
                         SystemError(errno));
}

// On true the transaction owns the temporary file and the writer must neither rename nor delete
// it; on false the writer puts it in place itself.
bool DeferToFileTransaction(const QString& temporaryFileName, const QString& target, const QString& namedTarget)
{
    TFileTransaction* transaction = CurrentTransaction;
    if (transaction == nullptr || IsOwnFile(target))
        return false;
    const QString normalized = Normalized(namedTarget);
    // The later request wins: a file first marked for removal and then written must not be removed
    // by the commit. RemoveFileThroughGate does the reverse.
    transaction->FRemovals.removeIf(
        [&normalized](const QString& removal) { return Normalized(removal) == normalized; });
    // A file written twice in one transaction keeps its last content.
    std::erase_if(transaction->FWrites, [&normalized](const TFileReplacement& write) {
        if (Normalized(write.named) != normalized)
            return false;
        ::unlink(NativeName(write.temporary).constData());
        ForgetTemporaryFile(write.temporary);
        return true;
    });
    transaction->FWrites.push_back({temporaryFileName, target, namedTarget});
    // Abandoned, not committed, should the program end before the commit.
    RememberTemporaryFile(temporaryFileName);
    return true;
}

// Only the first transaction on the thread registers itself. An inner one stays empty, because
// deferred work goes to CurrentTransaction, and its commit and cancel do nothing.
TFileTransaction::TFileTransaction()
{
    FOuter = CurrentTransaction == nullptr;
    if (FOuter)
        CurrentTransaction = this;
}

// After a commit both lists are empty, so this cancel then has no effect; without one it deletes
// the temporary files.
TFileTransaction::~TFileTransaction()
{
    if (!FOuter)
        return;
    cancel();
    if (CurrentTransaction == this)
        CurrentTransaction = nullptr;
}

void TFileTransaction::cancel()
{
    if (!FOuter)
        return;
    for (const TFileReplacement& write : FWrites) {
        ::unlink(NativeName(write.temporary).constData());
        ForgetTemporaryFile(write.temporary);
    }
    FWrites.clear();
    FRemovals.clear();
}

QString TFileTransaction::commit()
{
    if (!FOuter)
        return QString();
    // The lists are emptied before the work starts, so that a later cancel, or the destructor,
    // cannot unlink these temporary names again, whatever the result.
    const std::vector<TFileReplacement> writes = std::exchange(FWrites, {});
    const QStringList removals = std::exchange(FRemovals, {});
    const QString error = CommitFileChanges(writes, removals);
    if (!error.isEmpty())
        return error;
    // Recorded only after success, and added to what earlier commits of this object recorded.
    for (const TFileReplacement& write : writes)
        FWritten << write.named;
    FRemoved << removals;
    return QString();
}
