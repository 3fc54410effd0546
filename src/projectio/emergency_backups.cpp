#include "projectio/emergency_backups.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"

namespace {

const QString RecordName = QStringLiteral("emergency_backups.txt");

// How long a reader or writer of the record waits in all for another one's
// rewrite or append, which takes a moment: a program stopped while it holds
// the record, or a crashed program's copy whose original held it, must not
// hold this one for good.
constexpr int32_t RecordLockWaitMs = 2000;
// Rewrites that replace the record while this program waits for it, each
// one opened anew: past this many the record is taken as it is.
constexpr int32_t RecordReopenLimit = 100;

// More copies of one list position than any user keeps: past them the
// folder is taken to be unusable rather than full of backups.
constexpr int32_t CopyLimit = 100000;

QString RecordPath(const QString& folder)
{
    return CombinePath(folder, RecordName);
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

// Opens the record with `open` and locks it against the other programs'
// appends and rewrites. A rewrite puts a new file in the record's place, so
// the lock counts only on the file still at its name: one that was replaced
// while this program waited is opened anew. `locked` tells whether the lock
// was had; a holder that keeps it past the wait (a program stopped halfway)
// leaves the file open but unlocked.
TFileOpening OpenLockedRecord(QFile& record, const QString& path, const std::function<TFileOpening(QFile&)>& open,
                              bool& locked)
{
    locked = false;
    QElapsedTimer waited;
    waited.start();
    for (int32_t attempt = 0; attempt < RecordReopenLimit; ++attempt) {
        // A file opened by its handle forgets its name when it closes.
        record.setFileName(path);
        const TFileOpening opening = open(record);
        const auto left = static_cast<int32_t>(std::max<qint64>(0, RecordLockWaitMs - waited.elapsed()));
        if (!opening.isOpen() || !LockOpenFile(record.handle(), left))
            return opening;
        if (IsFileAtName(record.handle(), path)) {
            locked = true;
            return opening;
        }
        record.close();
    }
    record.setFileName(path);
    return open(record);
}

// The record read for a rewrite, held locked until it goes: no other
// program appends or rewrites between the reading and the new file.
class TRecordRewrite
{
public:
    explicit TRecordRewrite(const QString& folder) : FPath(RecordPath(folder)) {}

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
        // Never waits: a pipe or a device in its place is refused, not opened.
        // A link is refused too: it could lead to a file of the user's, which
        // the record's rewriting would replace.
        const TFileOpening opening = OpenLockedRecord(
            FFile, FPath,
            [](QFile& file) { return OpenRegularFileForReading(file, QIODevice::ReadOnly, TLinkHandling::refuse); },
            FLocked);
        if (!opening.isOpen())
            return NameTaken(path) ? unreadable(RefusalText(opening)) : true;
        FContent = FFile.read(EmergencyBackupRecordSizeLimit + 1);
        if (FContent.size() > EmergencyBackupRecordSizeLimit) {
            FContent.clear();
            // Put aside, so that the backups of later runs are listed anew.
            const QString kept = KeepDamagedFile(path);
            return unreadable(FileTooLargeText(EmergencyBackupRecordSizeLimit)
                              + (kept.isEmpty() ? QString() : QStringLiteral(" It is kept as ") + kept));
        }
        return true;
    }

    const QByteArray& content() const { return FContent; }

    // Writes the lines back when they differ from what was read; the record
    // goes when none is left.
    void rewrite(const QList<QByteArray>& lines)
    {
        QByteArray rest;
        for (const QByteArray& line : lines)
            rest += line + '\n';
        // Unlocked, the new file could drop a line another program adds now.
        if (rest == FContent || !FLocked)
            return;
        const QString& path = FPath;
        // The replacing writer would write through a link into the file it leads to.
        if (QFileInfo(path).isSymLink())
            return;
        if (rest.isEmpty())
            QFile::remove(path);
        else
            (void)WriteFileReplacing(path, rest);
    }

private:
    QString FPath;
    QFile FFile;
    QByteArray FContent;
    bool FLocked = false;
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
    const QString path = RecordPath(folder);
    // Appended in one write: a backup round that dies halfway through the
    // record leaves the lines before it, and two programs that record at
    // once keep each other's lines. A pipe in the record's place would
    // hold a program that is ending for good.
    // Locked against a rewrite that would replace the record without them;
    // past the wait they go into the record as it is.
    QFile record(path);
    bool locked = false;
    const TFileOpening opening = OpenLockedRecord(
        record, path, [](QFile& file) { return OpenRegularFileForAppending(file, TLinkHandling::refuse); }, locked);
    QString reason;
    if (opening.isOpen()) {
        // Flushed here: a failure (a full disk) would otherwise be dropped
        // when the file closes.
        if (record.write(lines) != lines.size() || !record.flush())
            reason = record.errorString();
    } else {
        reason = RefusalText(opening);
    }
    return reason.isEmpty() ? QString()
                            : QStringLiteral("The list of emergency backups ") + path
                                  + QStringLiteral(" could not be written, so the next start will not name them: ")
                                  + reason;
}

TEmergencyBackupRecord ReadEmergencyBackupRecord(const QString& folder)
{
    TEmergencyBackupRecord result;
    TRecordRewrite record(folder);
    if (!record.read(result.problem))
        return result;
    const QList<QByteArray> lines = StandingLines(folder, record.content(), {});
    for (const QByteArray& line : lines)
        result.backups.push_back(ParseRecordLine(line));
    // A line whose backup is gone would name the next backup that takes
    // its name with the wrong project.
    record.rewrite(lines);
    return result;
}

void ForgetRecordedEmergencyBackups(const QString& folder, const QStringList& fileNames)
{
    // Read anew: another program may have added its backups since.
    TRecordRewrite record(folder);
    QString problem;
    if (record.read(problem))
        record.rewrite(StandingLines(folder, record.content(), fileNames));
}

QString EmergencyBackupClaimName(const QString& folder)
{
    return CombinePath(folder, QStringLiteral("emergency_backups.lock"));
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
