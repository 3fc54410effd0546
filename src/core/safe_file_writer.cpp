#include "core/safe_file_writer.h"

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/open_temporary_files.h"
#include "core/scratch_folder.h"
#include "core/text_table.h"
#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Temporary files named before the names carried their owner go once unused this long.
constexpr qint64 UnownedFileAgeSeconds = 60 * 60;

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The error number every write gives while a test asks for it; 0 for none.
int InjectedWriteError = 0;

// What the user reads: what failed, the file, the system's reason and
// whether the file on disk is still the old one.
QString ErrorText(const QString& failure, const QString& target, const QString& reason, bool targetUnchanged)
{
    QString text = FileErrorText(failure, target, reason);
    if (targetUnchanged)
        text += QStringLiteral("\r\n") + GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
    return text;
}

QString WriteErrorText(const QString& target, const QString& reason, bool targetUnchanged)
{
    return ErrorText(GetText(QStringLiteral("STRING_CONST.001F")), target, reason, targetUnchanged);
}

QByteArray NativeName(const QString& fileName)
{
    return QFile::encodeName(fileName);
}

// The file a save replaces: a link stays a link, and the file it points to
// gets the new content. A link whose target is missing (or a loop) is never
// followed: the link itself is replaced, so that a save never makes a file
// outside the folder the user picked.
QString ResolvedTarget(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int32_t depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() || !info.exists() ? fileName : info.filePath();
}

// The new file keeps the permissions of the one it replaces.
void TakeOverPermissions(int handle, const QString& target)
{
    struct stat existing{};
    if (::stat(NativeName(target).constData(), &existing) == 0)
        (void)::fchmod(handle, existing.st_mode & 07777);
}

// Writes every byte at `offset`; 0 or the error number. The kernel may take
// fewer bytes than asked (a file-size limit): the rest is tried again, which
// then gives the error.
int WriteAllAt(int handle, const char* data, qint64 length, qint64 offset)
{
    constexpr qint64 MaxPiece = qint64{1} << 30;
    if (InjectedWriteError != 0 && length > 0)
        return InjectedWriteError;
    while (length > 0) {
        const ssize_t written = ::pwrite(handle, data, static_cast<size_t>(std::min(length, MaxPiece)),
                                         static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        length -= written;
        offset += written;
    }
    return 0;
}

// Makes a rename in the file's folder last through a crash.
QString SyncFolderOf(const QString& fileName)
{
    const int folder =
        ::open(NativeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return SystemError(errno);
    // Some file systems cannot sync a folder (EINVAL): there is nothing more to do.
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
    const int code = errno;
    ::close(folder);
    return synced ? QString() : SystemError(code);
}

// Syncs and closes the finished temporary file, renames it over the target
// and syncs the folder. The handle is closed in every case, and the temporary
// file is gone: renamed or removed, or handed to the open file transaction,
// which puts it in place with the rest of its files. A file the file gate
// keeps (one the command did not confirm) is not replaced. `named`: the
// target as the writer was given it (a link's own name).
QString PutInPlace(int handle, const QString& temporary, const QString& target, const QString& named)
{
    const bool scratch = IsInScratchFolder(target);
    if (const QString refusal = FileReplacementRefusal(named); !refusal.isEmpty()) {
        ::close(handle);
        ::unlink(NativeName(temporary).constData());
        return refusal;
    }
    QString error;
    if (!scratch && ::fsync(handle) != 0)
        error = SystemError(errno);
    // A network file system may report a failed write only here.
    if (::close(handle) != 0 && error.isEmpty())
        error = SystemError(errno);
    if (error.isEmpty() && InjectedWriteError != 0)
        error = SystemError(InjectedWriteError);
    if (error.isEmpty() && DeferToFileTransaction(temporary, target, named))
        return QString();
    if (error.isEmpty() && ::rename(NativeName(temporary).constData(), NativeName(target).constData()) != 0)
        error = SystemError(errno);
    if (!error.isEmpty()) {
        ::unlink(NativeName(temporary).constData());
        return WriteErrorText(target, error, true);
    }
    if (scratch)
        return QString();
    // The new file is in place already: only the lasting of the rename is in doubt.
    const QString syncError = SyncFolderOf(target);
    return syncError.isEmpty() ? QString() : WriteErrorText(target, syncError, false);
}

} // namespace

qsizetype LongestFileNameIn(const QString& folder)
{
    const long longest = ::pathconf(NativeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<qsizetype>(longest) : NAME_MAX;
}

TSafeFileWriter::TSafeFileWriter(const QString& targetFileName) : FTarget(targetFileName) {}

TSafeFileWriter::~TSafeFileWriter()
{
    cancel();
}

QString TSafeFileWriter::errorString(const QString& failure) const
{
    return FError.isEmpty() ? QString() : ErrorText(failure, FTarget, FReason, true);
}

bool TSafeFileWriter::open()
{
    cancel();
    FError.clear();
    FReason.clear();
    FSize = 0;
    FReplaced = ResolvedTarget(FTarget);
    // Refused before a byte is written: the gate keeps the file as it is.
    if (const QString refusal = FileReplacementRefusal(FTarget); !refusal.isEmpty()) {
        FReason = refusal;
        FError = refusal;
        return false;
    }
    const QByteArray target = NativeName(FReplaced);
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        return fail(SystemError(EACCES));
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = TemporaryFileNameBeside(FReplaced);
        const int handle = ::open(NativeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            // Tells the clean-up of abandoned temporary files that this one is in use.
            (void)::flock(handle, LOCK_EX | LOCK_NB);
            FHandle = handle;
            FTemporary = temporary;
            TakeOverPermissions(handle, FReplaced);
            return true;
        }
        const int code = errno;
        ForgetTemporaryFile(temporary);
        if (code != EEXIST)
            return fail(SystemError(code));
    }
    return fail(SystemError(EEXIST));
}

bool TSafeFileWriter::fail(const QString& reason)
{
    FReason = reason;
    FError = WriteErrorText(FTarget, reason, true);
    cancel();
    return false;
}

bool TSafeFileWriter::write(const char* data, qint64 length)
{
    if (!FError.isEmpty())
        return false;
    if (FHandle < 0)
        return fail(QStringLiteral("File not open"));
    if (length <= 0)
        return true;
    const int error = WriteAllAt(FHandle, data, length, FSize);
    if (error != 0)
        return fail(SystemError(error));
    FSize += length;
    return true;
}

bool TSafeFileWriter::write(const QByteArray& data)
{
    return write(data.constData(), data.size());
}

bool TSafeFileWriter::writeAt(qint64 offset, const char* data, qint64 length)
{
    if (!FError.isEmpty())
        return false;
    if (FHandle < 0)
        return fail(QStringLiteral("File not open"));
    if (offset < 0 || length < 0 || offset + length > FSize)
        return fail(SystemError(EINVAL));
    const int error = WriteAllAt(FHandle, data, length, offset);
    return error == 0 || fail(SystemError(error));
}

QString TSafeFileWriter::commit()
{
    if (!FError.isEmpty()) {
        cancel();
        return FError;
    }
    if (FHandle < 0)
        return FError = WriteErrorText(FTarget, QStringLiteral("File not open"), true);
    // Every write was checked; the length on disk is checked as well before
    // the file takes the target's place.
    struct stat written{};
    if (::fstat(FHandle, &written) != 0) {
        fail(SystemError(errno));
        return FError;
    }
    if (written.st_size != FSize) {
        fail(SystemError(EIO));
        return FError;
    }
    const int handle = std::exchange(FHandle, -1);
    const QString temporary = std::exchange(FTemporary, QString());
    FError = PutInPlace(handle, temporary, FReplaced, FTarget);
    // Only now is the file renamed, removed or the transaction's (which
    // remembers it itself): until then, through the sync, the end of the
    // program removes it.
    ForgetTemporaryFile(temporary);
    return FError;
}

void TSafeFileWriter::cancel()
{
    if (FHandle >= 0)
        ::close(std::exchange(FHandle, -1));
    if (!FTemporary.isEmpty()) {
        const QString temporary = std::exchange(FTemporary, QString());
        ::unlink(NativeName(temporary).constData());
        ForgetTemporaryFile(temporary);
    }
}

QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content)
{
    return WriteFileReplacing(targetFileName, content, GetText(QStringLiteral("STRING_CONST.001F")));
}

QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content, const QString& openingFailure)
{
    return WriteFileReplacing(targetFileName, content, openingFailure, GetText(QStringLiteral("STRING_CONST.001F")));
}

QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content, const QString& openingFailure,
                           const QString& writingFailure)
{
    TSafeFileWriter writer(targetFileName);
    if (!writer.open())
        return writer.errorString(openingFailure);
    // A failed write has dropped the temporary file already.
    if (!writer.write(content))
        return writer.errorString(writingFailure);
    return writer.commit();
}

QString TemporaryFileNameBeside(const QString& targetFileName)
{
    const QString target = ResolvedTarget(targetFileName);
    const QString ending = QStringLiteral(".~%1-%2.tmp")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // A name the file system takes keeps a temporary name it takes too: the
    // target's own name is cut short as far as the ending needs.
    const QFileInfo info(target);
    const qsizetype nameStart = target.size() - info.fileName().size();
    const qsizetype room = LongestFileNameIn(info.path()) - NativeName(ending).size();
    QString name = info.fileName();
    while (name.size() > 1 && NativeName(name).size() > room) {
        name.chop(1);
        if (name.size() > 1 && name.back().isHighSurrogate())
            name.chop(1);
    }
    const QString temporary = target.left(nameStart) + name + ending;
    // Until it is in place, the end of the program abandons it.
    RememberTemporaryFile(temporary);
    return temporary;
}

namespace {

// The owner's process id of a temporary file name "NAME.~PID-0a1b2c3d.tmp";
// 0 for a name of the older form "NAME.~0a1b2c3d.tmp"; -1 for any other name.
// Read without static objects: the clean-up may run while the program ends.
qint64 TemporaryFileOwner(const QString& name)
{
    const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    if (!name.endsWith(QLatin1String(".tmp")) || name.size() < 15)
        return -1;
    const qsizetype hexStart = name.size() - 12;
    for (qsizetype i = hexStart; i < hexStart + 8; ++i)
        if (!isHex(name[i]))
            return -1;
    const QChar before = name[hexStart - 1];
    if (before == u'~')
        return hexStart >= 3 && name[hexStart - 2] == u'.' ? 0 : -1;
    if (before != u'-')
        return -1;
    qsizetype digits = hexStart - 1;
    while (digits > 0 && name[digits - 1].isDigit() && name[digits - 1].unicode() < 128)
        --digits;
    const qsizetype count = hexStart - 1 - digits;
    if (count < 1 || count > 10 || digits < 3 || name[digits - 1] != u'~' || name[digits - 2] != u'.')
        return -1;
    return name.mid(digits, count).toLongLong();
}

} // namespace

int32_t RemoveAbandonedTemporaryFiles(const QString& folder)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int32_t removed = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const qint64 owner = TemporaryFileOwner(name);
        if (owner < 0)
            continue;
        const bool ownerNamed = owner > 0;
        if (ownerNamed && IsProcessRunning(owner))
            continue;
        const QByteArray path = NativeName(folder + u'/' + name);
        const int handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;
        struct stat info{};
        const bool ours = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
        // A writer holds the lock while it writes.
        bool abandoned = ours && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
        if (abandoned && !ownerNamed)
            abandoned = now - static_cast<qint64>(info.st_mtime) > UnownedFileAgeSeconds;
        if (abandoned && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(handle);
    }
    return removed;
}

QString ReplaceFileWithTemporary(const QString& temporaryFileName, const QString& targetFileName)
{
    const int handle = ::open(NativeName(temporaryFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        const QString error = WriteErrorText(targetFileName, SystemError(errno), true);
        QFile::remove(temporaryFileName);
        ForgetTemporaryFile(temporaryFileName);
        return error;
    }
    const QString target = ResolvedTarget(targetFileName);
    TakeOverPermissions(handle, target);
    const QString error = PutInPlace(handle, temporaryFileName, target, targetFileName);
    // Renamed, removed or the open transaction's (which remembers it itself).
    ForgetTemporaryFile(temporaryFileName);
    return error;
}

void SetInjectedWriteErrorForTesting(int errorNumber)
{
    InjectedWriteError = errorNumber;
}
