#include "ui/mainwindow/emergency_backup_notice.h"

#include <cstdio>

#include "core/file_utils.h"
#include "core/ui_services.h"
#include "platform/file_lock.h"
#include "projectio/emergency_backups.h"

void AskAboutEmergencyBackups(const QString& folder, const std::function<void(const TEmergencyBackup&)>& open)
{
    // Held until every backup told of is opened or declined; the system lets
    // it go when the program ends in any way.
    TFileLock claim(EmergencyBackupClaimName(folder));
    if (!claim.tryLock(0))
        return;
    const TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder);
    if (!record.problem.isEmpty()) {
        std::fputs((record.problem.simplified() + u'\n').toLocal8Bit().constData(), stderr);
        WriteLog(record.problem, false);
    }
    IUiServices* services = InstalledUiServices();
    if (record.backups.empty() || services == nullptr)
        return;

    const QString text = EmergencyBackupNotice(folder, record.backups);
    if (services->showMessageDialog(text, mtWarning, {mbYes, mbNo}) != mrYes) {
        QStringList names;
        for (const TEmergencyBackup& backup : record.backups)
            names.append(backup.fileName);
        ForgetRecordedEmergencyBackups(folder, names);
        return;
    }
    // Each off the record only once it is open: a program ended while they
    // load tells of the rest again.
    for (const TEmergencyBackup& backup : record.backups) {
        open({CombinePath(folder, backup.fileName), backup.project});
        ForgetRecordedEmergencyBackups(folder, {backup.fileName});
    }
}
