#include "projectio/emergency_backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <utility>

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "platform/abandoned_file.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"

namespace {

const QString RecordName = QStringLiteral("emergency_backups.txt");
// Lines added while another program held the record, each round in a file of
// its own, until a program that holds the record folds them into it.
const QString AddedRecordPattern = QStringLiteral("emergency_backups.added-*.txt");
const QString AddedRecordTemplate = QStringLiteral("emergency_backups.added-XXXXXX.txt");

// How long a reader or writer of the record waits for another one's rewrite
// or append, which takes a moment: a program stopped while it holds the
// record, or a crashed program's copy whose original held it, must not hold
// this one for good.
constexpr int32_t RecordLockWaitMs = 2000;

// How often a rewrite that finds the record changed since it read it (by a
// program that could not hold it either) reads it again before it leaves it
// as it is.
constexpr int32_t RewriteRounds = 8;

// How many names an added record tries while a fold holds the one it took.
constexpr int32_t AddedRecordNameTries = 4;

// More copies of one list position than any user keeps: past them the
// folder is taken to be unusable rather than full of backups.
constexpr int32_t CopyLimit = 100000;

QString RecordPath(const QString& folder)
{
    return CombinePath(folder, RecordName);
}

QString RecordWritingFailure(const QString& folder, const QString& reason)
{
    return QStringLiteral("The list of emergency backups ") + RecordPath(folder)
           + QStringLiteral(" could not be written, so the next start will not name them: ") + reason;
}

QString CandidateName(const QString& folder, int32_t listPosition, int32_t copy)
{
    const QString stem = QStringLiteral("emergency_backup_") + QString::number(listPosition);
    return CombinePath(folder, copy < 2 ? stem + QStringLiteral(".tsr") : stem + QStringLiteral(" (%1).tsr").arg(copy));
}

// A name that is taken in any way: a file, a folder, a dangling link.
bool NameTaken(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

// The record's line of a backup: the file name, a tab and the project's name.
// The project's name is the user's own text: its line breaks and tabs
// would break the line apart.
QByteArray RecordLine(const TEmergencyBackup& backup)
{
    QString project = backup.project;
    for (QChar& c : project)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    QByteArray line = QFileInfo(backup.fileName).fileName().toUtf8();
    if (!project.isEmpty())
        line += '\t' + project.toUtf8();
    return line + '\n';
}

// The file name a record line lists, and the project's name after it.
TEmergencyBackup ParseRecordLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0)
        return {QString::fromUtf8(line), QString()};
    return {QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1))};
}

// Why the record could not be opened, in the system's words or as a file of
// the wrong kind.
QString RefusalText(const TFileOpening& opening)
{
    return opening.refusal == TFileRefusal::system
               ? opening.systemReason
               : FileProblemText(QStringLiteral("STRING_CONST.general.error.fileIsNoRegularFile"));
}

// The record's lock: a file beside it that no rewrite replaces, so every
// program locks the same file however often the record is replaced. Only a
// program that holds it appends to the record; the others keep their lines
// beside it, where no rewrite drops them. Where nobody can hold it (a file
// system without locks, a folder or a link in its place), a rewrite puts its
// record in place only while the record is still the one it read.
class TRecordLock
{
public:
    explicit TRecordLock(const QString& folder) : FName(EmergencyBackupRecordLockName(folder)), FLock(FName)
    {
        (void)FLock.tryLock(RecordLockWaitMs);
    }

    bool isLocked() const { return FLock.isLocked(); }
    bool heldElsewhere() const { return FLock.heldElsewhere(); }
    // Why nobody can hold it; empty when this program or another one does.
    QString problem() const
    {
        if (FLock.errorString().isEmpty())
            return QString();
        return QStringLiteral("The lock ") + FName + QStringLiteral(" could not be taken: ") + FLock.errorString()
               + QStringLiteral(". The list of emergency backups is read and written all the same.");
    }

private:
    QString FName;
    TFileLock FLock;
};

// The added records in the folder, oldest first, and their lines in that
// order. One is made whole before it takes its name and never written again,
// so what is read is all it holds. An empty one is still being filled, and
// stays, or was left by a writer that was killed, and goes; anything but a
// regular file (a link too) is left alone.
struct TAddedRecords
{
    QStringList files;
    QByteArray lines;
};

TAddedRecords ReadAddedRecords(const QString& folder)
{
    TAddedRecords added;
    const QFileInfoList found = QDir(folder).entryInfoList({AddedRecordPattern}, QDir::Files | QDir::NoSymLinks,
                                                           QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : found) {
        QFile file(info.filePath());
        if (!OpenRegularFileForReading(file, QIODevice::ReadOnly, TLinkHandling::refuse).isOpen())
            continue;
        QByteArray lines = file.read(EmergencyBackupRecordSizeLimit + 1);
        if (lines.isEmpty())
            (void)RemoveEmptyFileIfAbandoned(info.filePath());
        if (lines.isEmpty() || lines.size() > EmergencyBackupRecordSizeLimit
            || added.lines.size() + lines.size() > EmergencyBackupRecordSizeLimit)
            continue;
        if (!lines.endsWith('\n'))
            lines += '\n';
        added.files.append(info.filePath());
        added.lines += lines;
    }
    return added;
}

void RemoveAddedRecords(const TAddedRecords& added)
{
    for (const QString& file : added.files)
        QFile::remove(file);
}

// Keeps lines beside the record while this program cannot hold it: another
// one may replace the record at any moment with what it read before them. The
// file takes a name no other file has, and its lines take that name at once,
// whole. It is held locked while it is empty, so that a fold tells it from
// one a killed writer left. Empty on success, otherwise why not.
QString WriteAddedRecord(const QString& folder, const QByteArray& lines)
{
    for (int32_t tries = 0; tries < AddedRecordNameTries; ++tries) {
        QTemporaryFile name(CombinePath(folder, AddedRecordTemplate));
        name.setAutoRemove(false);
        if (!name.open())
            return name.errorString();
        name.close();
        // Held by a fold that took it for a killed writer's and removes it.
        TFileLock filling(name.fileName());
        if (!filling.tryLock(RecordLockWaitMs) && filling.heldElsewhere())
            continue;
        TSafeFileWriter writer(name.fileName());
        if (writer.open() && writer.write(lines) && writer.commit().isEmpty())
            return QString();
        // The empty file that held the name goes too.
        QFile::remove(name.fileName());
        return writer.failureReason();
    }
    return QStringLiteral("The files beside it were held by another program");
}

std::function<void()>& RewriteHook()
{
    static std::function<void()> hook;
    return hook;
}

// One reading of the record for a rewrite, with the added records, and the
// state the record was read in.
class TRecordReading
{
public:
    explicit TRecordReading(const QString& folder) : FFolder(folder), FPath(RecordPath(folder)) {}

    // False with problem set when the record cannot be read; a missing
    // record is an empty one.
    bool read(QString& problem)
    {
        const QString& path = FPath;
        const auto unreadable = [&](const QString& reason) {
            problem = QStringLiteral("The list of emergency backups ") + path + QStringLiteral(" could not be read: ")
                      + reason;
            return false;
        };
        // Read before the record: one that a rewrite folds in meanwhile is
        // then in the record, which is read after it.
        FAdded = ReadAddedRecords(FFolder);
        // Taken before the opening: a record made right after it is not
        // taken for the missing one.
        FRead = FileIdentityOfName(path);
        // Never waits: a pipe or a device in its place is refused, not opened.
        // A link is refused too: it could lead to a file of the user's, which
        // the record's rewriting would replace.
        QFile file(FPath);
        const TFileOpening opening = OpenRegularFileForReading(file, QIODevice::ReadOnly, TLinkHandling::refuse);
        if (!opening.isOpen())
            return NameTaken(path) ? unreadable(RefusalText(opening)) : true;
        // Of the file read, before its reading: lines added after it are
        // seen as a change.
        FRead = FileIdentityOfHandle(file.handle());
        FContent = file.read(EmergencyBackupRecordSizeLimit + 1);
        if (FContent.size() > EmergencyBackupRecordSizeLimit) {
            FContent.clear();
            // Put aside, so that the backups of later runs are listed anew.
            const QString kept = KeepDamagedFile(path);
            return unreadable(FileTooLargeText(EmergencyBackupRecordSizeLimit)
                              + (kept.isEmpty() ? QString() : QStringLiteral(" It is kept as ") + kept));
        }
        return true;
    }

    // The record's lines, then those added beside it.
    QByteArray content() const
    {
        // A record cut short by hand would join its last line to the next.
        return FContent.isEmpty() || FContent.endsWith('\n') ? FContent + FAdded.lines
                                                             : FContent + '\n' + FAdded.lines;
    }

    // Writes the lines back when they differ from the record read, and takes
    // the added records that are now in it away; the record goes when no
    // line is left. False when another program changed the record since it
    // was read: it is left as it is then, to be read again.
    bool rewrite(const QList<QByteArray>& lines)
    {
        QByteArray rest;
        for (const QByteArray& line : lines)
            rest += line + '\n';
        if (rest != FContent) {
            switch (replaceRecord(rest)) {
            case TReplacing::replaced:
                break;
            case TReplacing::recordChanged:
                return false;
            case TReplacing::failed:
                return true;
            }
        }
        RemoveAddedRecords(FAdded);
        return true;
    }

private:
    enum class TReplacing : uint8_t { replaced, recordChanged, failed };

    TReplacing replaceRecord(const QByteArray& rest) const
    {
        // The record is the program's own file, wherever its folder lies.
        const TOwnFilesScope ownRecord;
        // Written whole beside it first, so that the look at the record and
        // the rename follow each other at once.
        const QString scratch = rest.isEmpty() ? QString() : TemporaryFileNameBeside(FPath);
        if (!scratch.isEmpty() && !WriteFileReplacing(scratch, rest).isEmpty())
            return TReplacing::failed;
        if (std::function<void()> hook = std::exchange(RewriteHook(), {}))
            hook();
        // A link in its place is a change as well: it is never replaced.
        if (!FileIdentityOfName(FPath).sameAs(FRead)) {
            if (!scratch.isEmpty())
                QFile::remove(scratch);
            return TReplacing::recordChanged;
        }
        if (!FileReplacementRefusal(FPath).isEmpty()) {
            if (!scratch.isEmpty())
                QFile::remove(scratch);
            return TReplacing::failed;
        }
        if (scratch.isEmpty())
            return QFile::remove(FPath) || !NameTaken(FPath) ? TReplacing::replaced : TReplacing::failed;
        if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(FPath).constData()) == 0)
            return TReplacing::replaced;
        QFile::remove(scratch);
        return TReplacing::failed;
    }

    QString FFolder;
    QString FPath;
    TFileIdentity FRead;
    QByteArray FContent;
    TAddedRecords FAdded;
};

// The lines of content that still stand, in the order written: those of a
// backup in the folder, not among `forgotten`. A backup's name is free
// again once its file is gone, so of two lines with one name the later one
// tells of the file there now.
QList<QByteArray> StandingLines(const QString& folder, const QByteArray& content, const QStringList& forgotten)
{
    QList<QByteArray> lines;
    QStringList names;
    const QList<QByteArray> all = content.split('\n');
    for (auto line = all.crbegin(); line != all.crend(); ++line) {
        const QString name = ParseRecordLine(*line).fileName;
        // Only backups in the folder itself: the record is a plain file anyone could edit.
        if (!IsEmergencyBackupFileName(name) || names.contains(name) || forgotten.contains(name))
            continue;
        const QFileInfo file(CombinePath(folder, name));
        if (!file.isFile() || file.isSymLink())
            continue;
        names.append(name);
        lines.prepend(*line);
    }
    return lines;
}

// Reads the record with the lines added beside it and writes back its
// standing lines, without those of `forgotten`: a line whose backup is gone
// would name the next backup that takes its name with the wrong project.
// Never while another program holds the record. Where nobody can hold it,
// another program may change it meanwhile: it is then read again, a few
// times at most before it is left as it is.
TEmergencyBackupRecord RewriteRecord(const QString& folder, const QStringList& forgotten)
{
    TEmergencyBackupRecord result;
    const TRecordLock lock(folder);
    result.lockProblem = lock.problem();
    // What writers killed while they wrote the added records left.
    (void)RemoveAbandonedTemporaryFiles(folder);
    for (int32_t round = 0; round < RewriteRounds; ++round) {
        TRecordReading reading(folder);
        result.backups.clear();
        if (!reading.read(result.problem))
            break;
        const QList<QByteArray> lines = StandingLines(folder, reading.content(), forgotten);
        for (const QByteArray& line : lines)
            result.backups.push_back(ParseRecordLine(line));
        // The holder may replace the record now with what it read, which
        // would drop what this one writes; and it may fold the added
        // records in.
        if (lock.heldElsewhere() || reading.rewrite(lines))
            break;
    }
    return result;
}

QString BackupLine(const TEmergencyBackup& backup)
{
    const QString name = QFileInfo(backup.fileName).fileName();
    return backup.project.isEmpty() ? name : name + QStringLiteral(" (") + backup.project + u')';
}

} // namespace

QString TakeEmergencyBackupName(const QString& folder, int32_t listPosition, QString& error)
{
    for (int32_t copy = 1; copy < CopyLimit; ++copy) {
        const QString name = CandidateName(folder, listPosition, copy);
        if (NameTaken(name))
            continue;
        // Made only when no file has the name, by the system in one step:
        // another program that tries the same name at the same moment fails
        // and takes the next one.
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Taken between the look and the making; any other failure is the folder's.
        if (!NameTaken(name)) {
            error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001F")), name, file.errorString());
            return QString();
        }
    }
    error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001F")), CandidateName(folder, listPosition, CopyLimit),
                          QStringLiteral("Too many emergency backups"));
    return QString();
}

bool IsEmergencyBackupFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^emergency_backup_\\d{1,9}( \\(\\d{1,9}\\))?\\.tsr$"));
    return pattern.match(name).hasMatch();
}

QString RecordEmergencyBackups(const QString& folder, const std::vector<TEmergencyBackup>& backups)
{
    if (backups.empty())
        return QString();
    QByteArray lines;
    for (const TEmergencyBackup& backup : backups)
        lines += RecordLine(backup);
    const TRecordLock lock(folder);
    // Unless this program holds the record, another one may replace it at
    // any moment with what it read before these lines (one that holds it past
    // the wait, or one of those that cannot hold it): they are kept beside it.
    if (!lock.isLocked()) {
        const QString reason = WriteAddedRecord(folder, lines);
        return reason.isEmpty() ? QString() : RecordWritingFailure(folder, reason);
    }
    // Held, the record takes the lines added beside it first, so that it
    // keeps the order they were written in.
    const TAddedRecords added = ReadAddedRecords(folder);
    // Appended in one write: a backup round that dies halfway through the
    // record leaves the lines before it, and two programs that record at
    // once keep each other's lines. A pipe in the record's place would
    // hold a program that is ending for good.
    QFile record(RecordPath(folder));
    const TFileOpening opening = OpenRegularFileForAppending(record, TLinkHandling::refuse);
    if (!opening.isOpen())
        return RecordWritingFailure(folder, RefusalText(opening));
    const QByteArray written = added.lines + lines;
    // Flushed here: a failure (a full disk) would otherwise be dropped
    // when the file closes.
    if (record.write(written) != written.size() || !record.flush())
        return RecordWritingFailure(folder, record.errorString());
    RemoveAddedRecords(added);
    return QString();
}

TEmergencyBackupRecord ReadEmergencyBackupRecord(const QString& folder)
{
    return RewriteRecord(folder, {});
}

void ForgetRecordedEmergencyBackups(const QString& folder, const QStringList& fileNames)
{
    // Read anew: another program may have added its backups since.
    (void)RewriteRecord(folder, fileNames);
}

void SetEmergencyBackupRecordRewriteHookForTesting(std::function<void()> hook)
{
    RewriteHook() = std::move(hook);
}

QString EmergencyBackupClaimName(const QString& folder)
{
    return CombinePath(folder, QStringLiteral("emergency_backups.lock"));
}

QString EmergencyBackupRecordLockName(const QString& folder)
{
    return CombinePath(folder, QStringLiteral("emergency_backups.txt.lock"));
}

QString EmergencyBackupMessage(const QString& folder, const std::vector<TEmergencyBackup>& backups,
                               const std::vector<TEmergencyBackupFailure>& failed)
{
    QString where = folder;
    for (const TEmergencyBackup& backup : backups)
        where += QStringLiteral("\r\n") + BackupLine(backup);
    QString text = GetTextFormatted(QStringLiteral("STRING_CONST.general.error.emergencyBackupCreated"), {where});
    if (!failed.empty())
        text += QStringLiteral("\r\n\r\n") + EmergencyBackupFailureMessage(failed);
    return text;
}

QString EmergencyBackupFailureMessage(const std::vector<TEmergencyBackupFailure>& failed)
{
    QString text = GetText(QStringLiteral("STRING_CONST.general.error.emergencyBackupFailed"));
    for (const TEmergencyBackupFailure& failure : failed)
        text += QStringLiteral("\r\n") + failure.project + QStringLiteral(": ") + failure.error;
    return text;
}

QString EmergencyBackupNotice(const QString& folder, const std::vector<TEmergencyBackup>& backups)
{
    QStringList lines;
    for (const TEmergencyBackup& backup : backups)
        lines.append(BackupLine(backup));
    return GetTextFormatted(QStringLiteral("STRING_CONST.general.emergencyBackupsLeft"),
                            {folder, lines.join(QStringLiteral("\r\n"))});
}

QString EmergencyBackupReport(const TEmergencyBackupResult& result)
{
    QString report;
    if (!result.written.empty()) {
        QStringList names;
        for (const TEmergencyBackup& backup : result.written)
            names.append(BackupLine(backup));
        report += QStringLiteral("Emergency backups of the unsaved projects are in ") + result.folder
                  + QStringLiteral(": ") + names.join(QStringLiteral(", ")) + u'\n';
    }
    // The save's reason on the same line: its line breaks only lay out a box.
    for (const TEmergencyBackupFailure& failure : result.failed)
        report += QStringLiteral("No emergency backup of ") + failure.project + QStringLiteral(" could be written to ")
                  + result.folder + QStringLiteral(": ") + failure.error.simplified() + u'\n';
    if (!result.recordError.isEmpty())
        report += result.recordError.simplified() + u'\n';
    return report;
}
