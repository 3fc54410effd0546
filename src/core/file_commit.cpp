/*
 * Makes a group of file writes and removals take effect together, or puts the old files back.
 * CommitFileChanges plans the steps, writes a locked record of them, then renames each old file
 * aside and each temporary file into place. A failing step makes Undo walk back over the steps in
 * reverse; success deletes the files kept aside. If the program is killed midway, the record
 * stays, and PutBackCutShortCommits later reads it and finishes or reverses the work. The record
 * folder and the test injections are shared process-wide through Settings.
 */
#include "core/file_commit.h"

#include "core/file_utils.h"
#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// PutBack acts on a record only when its first line equals this text.
const QByteArray RecordHeading = QByteArrayLiteral("tessary file commit 1");
const QByteArray RecordDone = QByteArrayLiteral("done");
const QString RecordPrefix = QStringLiteral("commit-");
const QString RecordSuffix = QStringLiteral(".txt");

struct TCommitSettings
{
    std::mutex mutex;
    QString recordFolder;
    QHash<QString, int> commitFailures;
    QHash<QString, int> undoFailures;
    void (*stepHook)(int) = nullptr;
};

// Never destroyed: a commit may run while the program ends.
TCommitSettings& Settings()
{
    static TCommitSettings* const settings = new TCommitSettings;
    return *settings;
}

QByteArray NativeName(const QString& fileName)
{
    return QFile::encodeName(fileName);
}

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Brings relative and absolute spellings of a path to one key, as the failure tables need;
// symbolic links are not resolved.
QString Normalized(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// Removes and returns the error number injected for the file, or 0 when there is none, so an
// injected failure strikes once. The member pointer selects the commit or the undo table.
int TakeInjected(QHash<QString, int> TCommitSettings::*failures, const QString& fileName)
{
    TCommitSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    return (settings.*failures).take(Normalized(fileName));
}

// Looks at the name itself: a symbolic link counts as existing even when its target is gone.
bool Exists(const QString& fileName)
{
    struct stat info{};
    return ::lstat(NativeName(fileName).constData(), &info) == 0;
}

// A folder of the name is never moved aside: a file does not take its place,
// and it is not removed as a file.
bool IsFolder(const QString& fileName)
{
    struct stat info{};
    return ::lstat(NativeName(fileName).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A free name beside the file for its old content while the commit runs.
QString AsideNameFor(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The folder part is kept as the caller wrote it, so the old content stays in the same folder
    // and can be moved there and back by a plain rename.
    const qsizetype nameStart = fileName.size() - info.fileName().size();
    for (;;) {
        // Process 4321 with the random value 0x1f gives ".~4321-0000001f.old".
        const QString ending = QStringLiteral(".~%1-%2.old")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // A name near the file system's limit is cut short to leave room for the ending.
        const qsizetype room = LongestFileNameIn(info.path()) - NativeName(ending).size();
        QString name = info.fileName();
        // The room is counted in encoded bytes but the name is cut by UTF-16 units, so the length
        // is measured again after each cut. At least one unit of the name stays.
        while (name.size() > 1 && NativeName(name).size() > room) {
            name.chop(1);
            // Cutting the low half of a surrogate pair leaves the high half behind, which is no
            // valid character alone and has to go too.
            if (name.size() > 1 && name.back().isHighSurrogate())
                name.chop(1);
        }
        const QString aside = fileName.left(nameStart) + name + ending;
        if (!Exists(aside))
            return aside;
    }
}

// Renames and deletions are changes to the folder, so syncing a file does not secure them. This is
// a best effort: failures are ignored.
void SyncFolder(const QString& folder)
{
    const int handle = ::open(NativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    (void)::fsync(handle);
    ::close(handle);
}

// One step of a commit: a file written (its temporary file takes its place)
// or a file removed.
struct TStep
{
    bool removal = false;
    QString file;      // the target or the file removed
    QString shown;     // the name the user knows
    QString temporary; // writes only
    QString aside;     // empty: no old file to keep
    // A rename keeps device and inode, so these numbers, taken from the temporary file, let
    // PutBack recognise the committed file under its final name.
    dev_t newDevice = 0;
    ino_t newInode = 0;
    // How far the step went.
    bool keptAside = false;
    // Set without keptAside, the target is a new file and undoing deletes it; set together with
    // keptAside, undoing renames the old file over it.
    bool placed = false;
};

// Encodes tab, line feed and "%" in a name as %09, %0A and %25, so a name cannot break the
// record's lines and fields. "/a b" becomes "%2Fa%20b".
QByteArray Field(const QString& fileName)
{
    return NativeName(fileName).toPercentEncoding();
}

QString FromField(const QByteArray& field)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

// The record of a commit in progress: written and synced before the first
// file changes place, locked for as long as the commit runs, gone after it.
class TCommitRecord
{
public:
    ~TCommitRecord() { close(); }

    // When no record can be made, FHandle stays negative, the commit runs without one, and
    // markDone and close do nothing.
    void open(const QString& folder, const std::vector<TStep>& steps)
    {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        QByteArray content = RecordHeading + '\n';
        // A removal has three tab-separated fields and a write six. PutBack tells them apart by
        // letter and count, so writer and reader must change together. A new file leaves its third
        // field empty.
        for (const TStep& step : steps) {
            if (step.removal)
                content += "R\t" + Field(step.file) + '\t' + Field(step.aside) + '\n';
            else
                content += "W\t" + Field(step.file) + '\t' + Field(step.aside) + '\t' + Field(step.temporary) + '\t'
                           + QByteArray::number(qulonglong(step.newDevice)) + '\t'
                           + QByteArray::number(qulonglong(step.newInode)) + '\n';
        }
        // O_EXCL refuses a name already in use. Only that collision draws another random name, up
        // to ten times; other errors give up at once.
        for (int32_t attempt = 0; attempt < 10 && FHandle < 0; ++attempt) {
            const QString name = folder + u'/' + RecordPrefix
                                 + QStringLiteral("%1-%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 + RecordSuffix;
            const int handle =
                ::open(NativeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (handle < 0) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            FHandle = handle;
            FName = name;
        }
        if (FHandle < 0)
            return;
        (void)::flock(FHandle, LOCK_EX | LOCK_NB);
        // A record that may be incomplete on disk is withdrawn, not left for a later start to act
        // on.
        if (!append(content) || ::fsync(FHandle) != 0) {
            close();
            return;
        }
        SyncFolder(folder);
    }

    // Every file is in place: a program killed from now on only leaves old
    // content that nobody needs.
    void markDone()
    {
        if (FHandle >= 0 && append(RecordDone + '\n'))
            (void)::fdatasync(FHandle);
    }

    // The name is removed before the handle is closed, because closing releases the lock and an
    // unlocked record looks abandoned. Resetting the handle makes the destructor's later call do
    // nothing.
    void close()
    {
        if (FHandle < 0)
            return;
        ::unlink(NativeName(FName).constData());
        ::close(FHandle);
        FHandle = -1;
    }

private:
    // One write call may take only part of the bytes or be interrupted by a signal, so the loop
    // goes on with the rest. An error or a write of zero bytes answers false.
    bool append(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(FHandle, data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            left -= written;
        }
        return true;
    }

    int FHandle = -1;
    QString FName;
};

QString Line(const QString& key, const QStringList& arguments)
{
    return GetTextFormatted(key, arguments);
}

// Undoes the steps done so far, newest first, checking each. Answers a line
// for every file that is not as it was; empty when each is.
QStringList Undo(std::vector<TStep>& steps)
{
    QStringList problems;
    // A step with neither mark changed nothing and is passed over. The newest one may be half
    // done, with its old file aside and no new file placed.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->placed && !step->keptAside) {
            // A new file: it goes again.
            int code = TakeInjected(&TCommitSettings::undoFailures, step->file);
            // A new file that is already gone counts as undone.
            if (code == 0 && ::unlink(NativeName(step->file).constData()) != 0 && errno != ENOENT)
                code = errno;
            if (code != 0)
                problems << Line(QStringLiteral("STRING_CONST.general.error.newFileNotRemoved"),
                                 {step->shown, SystemError(code)});
        } else if (step->keptAside) {
            int code = TakeInjected(&TCommitSettings::undoFailures, step->file);
            // The rename also replaces a new file already in place, so a half-done step and a
            // finished replacement need the same call.
            if (code == 0 && ::rename(NativeName(step->aside).constData(), NativeName(step->file).constData()) != 0)
                code = errno;
            if (code != 0)
                problems << Line(QStringLiteral("STRING_CONST.general.error.oldFileNotPutBack"),
                                 {step->shown, SystemError(code), step->aside});
        }
    }
    return problems;
}

} // namespace

// Files move by rename, which does not copy between file systems, so each temporary file must lie
// on the file system of its target. On failure the temporary files not yet placed are deleted here
// as well.
QString CommitFileChanges(const std::vector<TFileReplacement>& writes, const QStringList& removals)
{
    std::vector<TStep> steps;
    for (const TFileReplacement& write : writes) {
        TStep step;
        step.file = write.target;
        step.shown = write.named;
        step.temporary = write.temporary;
        // A target that does not exist gets no aside name. That marks it as new, so undoing
        // deletes it where otherwise old content would be restored.
        if (Exists(write.target))
            step.aside = AsideNameFor(write.target);
        struct stat info{};
        if (::stat(NativeName(write.temporary).constData(), &info) == 0) {
            step.newDevice = info.st_dev;
            step.newInode = info.st_ino;
        }
        steps.push_back(step);
    }
    for (const QString& removal : removals) {
        // A file already gone makes no step, so it can neither fail the commit nor appear in the
        // record.
        if (!Exists(removal))
            continue;
        TStep step;
        step.removal = true;
        step.file = removal;
        step.shown = removal;
        step.aside = AsideNameFor(removal);
        steps.push_back(step);
    }

    QString folder;
    {
        // The folder is copied under the lock, so the mutex is not held during the file work.
        TCommitSettings& settings = Settings();
        const std::lock_guard lock(settings.mutex);
        folder = settings.recordFolder;
    }
    TCommitRecord record;
    record.open(folder, steps);

    QString error;
    // Declared outside the loop because the undo below needs the index of the failing step.
    size_t next = 0;
    for (; next < steps.size(); ++next) {
        TStep& step = steps[next];
        int code = TakeInjected(&TCommitSettings::commitFailures, step.file);
        if (code == 0 && IsFolder(step.file))
            code = EISDIR;
        // A removal whose file vanished since the planning counts as done, and keptAside stays
        // false because there is nothing to restore. For a write the same ENOENT is an error.
        if (code == 0 && !step.aside.isEmpty()) {
            if (::rename(NativeName(step.file).constData(), NativeName(step.aside).constData()) == 0)
                step.keptAside = true;
            else if (!(step.removal && errno == ENOENT))
                code = errno;
        }
        if (code == 0 && !step.removal) {
            if (::rename(NativeName(step.temporary).constData(), NativeName(step.file).constData()) == 0) {
                step.placed = true;
                ForgetTemporaryFile(step.temporary);
            } else {
                code = errno;
            }
        }
        // The hook receives the number of finished steps, 1 after the first, and is not called for
        // a failing one.
        if (code == 0)
            if (void (*hook)(int) = Settings().stepHook)
                hook(static_cast<int>(next + 1));
        if (code != 0) {
            error = FileErrorText(GetText(step.removal ? QStringLiteral("STRING_CONST.general.error.fileNotRemoved")
                                                       : QStringLiteral("STRING_CONST.001F")),
                                  step.shown, SystemError(code));
            break;
        }
    }

    if (!error.isEmpty()) {
        // The failing step is included, since it may have moved its old file aside before the
        // error. A failure at index 2 hands over steps 0, 1 and 2; later steps have touched
        // nothing.
        std::vector<TStep> done(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(next + 1));
        const QStringList problems = Undo(done);
        // A placed step used up its temporary file in the rename; the others, the failing one
        // included, still have theirs to delete.
        for (const TStep& step : steps)
            if (!step.removal && !step.placed) {
                ::unlink(NativeName(step.temporary).constData());
                ForgetTemporaryFile(step.temporary);
            }
        // The undo has run, so the record goes even when a file could not be restored. No later
        // start tries again; the lines returned tell the user what is left.
        record.close();
        if (problems.isEmpty())
            return error + QStringLiteral("\r\n")
                   + GetText(QStringLiteral("STRING_CONST.general.error.noFileOfTheSaveChanged"));
        return error + QStringLiteral("\r\n")
               + GetText(QStringLiteral("STRING_CONST.general.error.notEveryFileAsItWas")) + QStringLiteral("\r\n")
               + problems.join(QStringLiteral("\r\n"));
    }

    // This has to precede deleting the old files. Once the record holds the line, a later start
    // deletes what is left of them; without it, that start would rename them back over the new
    // files.
    record.markDone();
    // A set, so several files changed in one folder cost one sync.
    QSet<QString> folders;
    for (const TStep& step : steps) {
        if (step.keptAside)
            ::unlink(NativeName(step.aside).constData());
        folders.insert(QFileInfo(step.file).absolutePath());
    }
    for (const QString& changed : folders)
        SyncFolder(changed);
    // The record outlives the deletions, so if the program is killed among them, the remaining old
    // files can still be found and removed.
    record.close();
    return QString();
}

void SetFileCommitRecordFolder(const QString& folder)
{
    TCommitSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    settings.recordFolder = folder;
}

namespace {

// A record's owner is gone when nobody holds its lock; where the folder
// allows no locks, when the process its name gives runs no more.
bool OwnerIsGone(int handle, const QString& name)
{
    // The lock gained here stays with the handle until the caller closes it, which keeps another
    // instance from handling the same record meanwhile.
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    // "commit-4321-0000001f.txt" yields the process number 4321. A name without a number there is
    // taken as still owned, and its record is left alone.
    const QString middle = name.mid(RecordPrefix.size());
    bool valid = false;
    const qint64 owner = middle.left(middle.indexOf(u'-')).toLongLong(&valid);
    return valid && !IsProcessRunning(owner);
}

// Puts back one cut-short commit; answers the lines to tell.
QStringList PutBack(const QByteArray& content)
{
    QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || lines.front() != RecordHeading)
        return {};
    // The whole line must match, so a marker cut off while being written leaves the commit
    // unfinished.
    const bool done = lines.contains(RecordDone);
    QStringList told;
    // Newest step first, as an undo runs.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QList<QByteArray> fields = line->split('\t');
        // The field counts also pass over the heading, the empty text after the last line feed and
        // a line cut off before its last field.
        const bool removal = fields.size() == 3 && fields[0] == "R";
        const bool write = fields.size() == 6 && fields[0] == "W";
        if (!removal && !write)
            continue;
        const QString file = FromField(fields[1]);
        const QString aside = fields[2].isEmpty() ? QString() : FromField(fields[2]);
        if (write) {
            const QString temporary = FromField(fields[3]);
            if (::unlink(NativeName(temporary).constData()) == 0 || errno != ENOENT)
                ForgetTemporaryFile(temporary);
        }
        if (done) {
            // Every file was in place: only old content is left to go.
            if (!aside.isEmpty())
                ::unlink(NativeName(aside).constData());
            continue;
        }
        // An aside file that exists shows that the old file had been moved. If it is missing, the
        // target is left as it is.
        if (!aside.isEmpty() && Exists(aside)) {
            if (::rename(NativeName(aside).constData(), NativeName(file).constData()) == 0)
                told << Line(QStringLiteral("STRING_CONST.general.commitPutBack.file"), {file});
            else
                told << Line(QStringLiteral("STRING_CONST.general.error.oldFileNotPutBack"),
                             {file, SystemError(errno), aside});
        } else if (write && aside.isEmpty()) {
            // A file the commit made: it goes only while it is that file.
            struct stat info{};
            if (::lstat(NativeName(file).constData(), &info) == 0
                && info.st_dev == static_cast<dev_t>(fields[4].toULongLong())
                && info.st_ino == static_cast<ino_t>(fields[5].toULongLong())) {
                if (::unlink(NativeName(file).constData()) == 0)
                    told << Line(QStringLiteral("STRING_CONST.general.commitPutBack.newFile"), {file});
                else
                    told << Line(QStringLiteral("STRING_CONST.general.error.newFileNotRemoved"),
                                 {file, SystemError(errno)});
            }
        }
    }
    return told;
}

} // namespace

// Handles only records whose owner is gone; those of a running commit stay untouched. Answers an
// empty text when there is nothing to tell.
QString PutBackCutShortCommits(const QString& folder)
{
    QStringList told;
    const QDir records(folder);
    for (const QString& name : records.entryList({RecordPrefix + u'*' + RecordSuffix}, QDir::Files | QDir::Hidden)) {
        const QString path = records.filePath(name);
        const int handle = ::open(NativeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (handle < 0)
            continue;
        if (OwnerIsGone(handle, name)) {
            QFile file;
            QByteArray content;
            // DontCloseHandle keeps the handle, and the lock with it, until the close below. At
            // most 16 MiB (16 << 20 = 16777216 bytes) are read.
            if (file.open(handle, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                content = file.read(16 << 20);
            // The record is deleted only afterwards, so a run killed midway can be repeated: files
            // already put back have no aside file left and are skipped.
            told << PutBack(content);
            ::unlink(NativeName(path).constData());
        }
        ::close(handle);
    }
    if (told.isEmpty())
        return QString();
    return GetText(QStringLiteral("STRING_CONST.general.commitPutBack")) + QStringLiteral("\r\n")
           + told.join(QStringLiteral("\r\n"));
}

void InjectCommitFailureForTesting(const QString& fileName, int errorNumber)
{
    TCommitSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    // The number 0 injects nothing, since TakeInjected also answers 0 for a file without an entry.
    settings.commitFailures.insert(Normalized(fileName), errorNumber);
}

void InjectUndoFailureForTesting(const QString& fileName, int errorNumber)
{
    TCommitSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    settings.undoFailures.insert(Normalized(fileName), errorNumber);
}

void SetCommitStepHookForTesting(void (*hook)(int stepsDone))
{
    TCommitSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    // Null switches the hook off, as the commit tests it before the call.
    settings.stepHook = hook;
}
