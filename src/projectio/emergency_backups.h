#pragma once

// The files of the emergency backups. A backup never takes the name of an
// existing file, so an earlier backup the user has not seen yet stays whole,
// and it takes its name by creating it: two programs that write backups into
// one folder at the same moment never share a name. What was written is
// listed in a record beside the backups until the next start has told the
// user of it: the backups are written by the interface thread, by a copy of
// a crashed process and from exit(), and each of them can add a line to a
// plain file.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct TEmergencyBackupFailure
{
    // The project's name as its tab shows it.
    QString project;
    // The save's error text.
    QString error;
};

// One backup and the project it holds.
struct TEmergencyBackup
{
    // The full path when written; the name alone when read from the record.
    QString fileName;
    // The project's name as its tab showed it; empty in a record of an
    // earlier version, which listed only the files.
    QString project;

    friend bool operator==(const TEmergencyBackup&, const TEmergencyBackup&) = default;
};

// What one round of emergency backups wrote and what it could not.
struct TEmergencyBackupResult
{
    QString folder;
    // The backups written, in list order.
    std::vector<TEmergencyBackup> written;
    std::vector<TEmergencyBackupFailure> failed;
    // Why the record does not list the backups written; empty when it does.
    QString recordError;
};

// Takes the name of a new backup by creating it as an empty file:
// "emergency_backup_<n>.tsr" in folder when no file has that name, otherwise
// the first of "emergency_backup_<n> (2).tsr", "(3)", ... that is free. The
// path; empty with error set when no file can be made in the folder.
QString TakeEmergencyBackupName(const QString& folder, int32_t listPosition, QString& error);
// Whether the name (without folder) is one a backup takes.
bool IsEmergencyBackupFileName(const QString& name);

// Adds the backups to the record in folder. Never waits for good: the
// record is written only when it is (or becomes) a regular file, and another
// program that holds it is waited for a moment at most; past that, or when
// nobody can hold it, the lines are kept in a file of their own beside it,
// which the record's next reader reads with it. Empty on success, otherwise
// why the record does not list them.
QString RecordEmergencyBackups(const QString& folder, const std::vector<TEmergencyBackup>& backups);

// The record is read whole; one larger than this is not read.
inline constexpr qint64 EmergencyBackupRecordSizeLimit = 1 << 20;

struct TEmergencyBackupRecord
{
    // The backups the record lists that are still in the folder, each once,
    // in the order written; file names without folder.
    std::vector<TEmergencyBackup> backups;
    // Why the record could not be read; empty when it was, or when there is none.
    QString problem;
    // Why the record's lock could not be taken (a folder or a link in its
    // place, a file system without locks); the record was read all the same.
    QString lockProblem;
};

// Reads the record in folder and drops from it the lines whose backup is gone
// (its name is free for the next backup, of another project). Never waits for
// good: anything but a regular file in its place (a link too) is refused, as
// is a record over the size limit. The record is rewritten, with the lines
// kept beside it folded in, only while no other program holds it, so a line
// added meanwhile stays; where no program can hold it (a file system without
// locks) it is rewritten all the same, but only over the record it read. The
// fold removes what writers killed while they wrote left beside it.
TEmergencyBackupRecord ReadEmergencyBackupRecord(const QString& folder);
// Takes the backups the user has been told of off the record; the record
// goes when it lists no others.
void ForgetRecordedEmergencyBackups(const QString& folder, const QStringList& fileNames);
// The file a start holds locked from reading the record until it has
// forgotten what it told of: only one program tells of a backup.
QString EmergencyBackupClaimName(const QString& folder);
// The file that programs reading or writing the record lock for a moment: it
// stays in its place, whereas a rewrite replaces the record.
QString EmergencyBackupRecordLockName(const QString& folder);
// Tests: runs once, at the next rewrite of a record, between its reading and
// the moment the new record takes its place (a program stopped there).
void SetEmergencyBackupRecordRewriteHookForTesting(std::function<void()> hook);

// The box's text after an internal error: the folder and the backups, then
// the projects that have none, with the save's reason.
QString EmergencyBackupMessage(const QString& folder, const std::vector<TEmergencyBackup>& backups,
                               const std::vector<TEmergencyBackupFailure>& failed = {});
// The projects that have no backup, each with the save's reason.
QString EmergencyBackupFailureMessage(const std::vector<TEmergencyBackupFailure>& failed);
// The start's notice of the backups an earlier run left: what happened, the
// folder whole on a line of its own, each backup with its project, and the
// question whether to open them.
QString EmergencyBackupNotice(const QString& folder, const std::vector<TEmergencyBackup>& backups);
// The lines for standard error, the same facts on one line each; empty when
// there was nothing to save.
QString EmergencyBackupReport(const TEmergencyBackupResult& result);
