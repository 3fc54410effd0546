#include "ui/mainwindow/emergency_backup_notice.h"

#include <cstdio>

#include "core/file_utils.h"
#include "core/ui_services.h"
#include "projectio/emergency_backups.h"

QStringList AskAboutEmergencyBackups(const QString& folder)
{
    const TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder);
    if (!record.problem.isEmpty()) {
        std::fputs((record.problem.simplified() + u'\n').toLocal8Bit().constData(), stderr);
        WriteLog(record.problem, false);
    }
    IUiServices* services = InstalledUiServices();
    if (record.backups.empty() || services == nullptr)
        return {};

    const QString text = EmergencyBackupNotice(folder, record.backups);
    const bool open = services->showMessageDialog(text, mtWarning, {mbYes, mbNo}) == mrYes;
    QStringList names;
    for (const TEmergencyBackup& backup : record.backups)
        names.append(backup.fileName);
    // Only now: a program ended while the box showed tells of them again.
    ForgetRecordedEmergencyBackups(folder, names);
    if (!open)
        return {};
    QStringList paths;
    for (const QString& name : names)
        paths.append(CombinePath(folder, name));
    return paths;
}
