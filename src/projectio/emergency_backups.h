#pragma once

// The files of the emergency backups. A backup never takes the name of an
// existing file, so an earlier backup the user has not seen yet stays whole.
// What was written is listed in a record beside the backups until the next
// start has told the user of it: the backups are written by the interface
// thread, by a copy of a crashed process and from exit(), and each of them
// can add a line to a plain file.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TEmergencyBackupFailure
{
    // The project's name as the closing question gives it.
    QString project;
    // The save's error text.
    QString error;
};

// What one round of emergency backups wrote and what it could not.
struct TEmergencyBackupResult
{
    QString folder;
    // The full paths of the backups written, in list order.
    QStringList written;
    std::vector<TEmergencyBackupFailure> failed;
};

// "emergency_backup_<n>.tsr" in folder when no file has that name, otherwise
// the first of "emergency_backup_<n> (2).tsr", "(3)", ... that is free.
QString FreeEmergencyBackupName(const QString& folder, int32_t listPosition);

// Adds the names (paths in folder) to the record there.
void RecordEmergencyBackups(const QString& folder, const QStringList& fileNames);
// The file names the record in folder lists that still exist, each once, in
// the order written; the record is removed, so a second call finds none.
QStringList TakeRecordedEmergencyBackups(const QString& folder);

// The box's text: the folder and the backups' file names, then the projects
// that have none, with the save's reason.
QString EmergencyBackupMessage(const QString& folder, const QStringList& fileNames,
                               const std::vector<TEmergencyBackupFailure>& failed = {});
// The projects that have no backup, each with the save's reason.
QString EmergencyBackupFailureMessage(const std::vector<TEmergencyBackupFailure>& failed);
// The lines for standard error, the same facts on one line each; empty when
// there was nothing to save.
QString EmergencyBackupReport(const TEmergencyBackupResult& result);
