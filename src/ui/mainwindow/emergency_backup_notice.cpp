#include "ui/mainwindow/emergency_backup_notice.h"

#include <cstdio>

#include "core/file_utils.h"
#include "core/ui_services.h"
#include "platform/file_lock.h"
#include "projectio/emergency_backups.h"

namespace {

void TellProblem(const QString& problem)
{
    std::fputs((problem.simplified() + u'\n').toLocal8Bit().constData(), stderr);
    WriteLog(problem, false);
}

} // namespace

void AskAboutEmergencyBackups(const QString& folder, const std::function<bool(const TEmergencyBackup&)>& open)
{
    // Held until every backup told of is opened or declined; the system lets
    // it go when the program ends in any way.
    TFileLock claim(EmergencyBackupClaimName(folder));
    if (!claim.tryLock(0)) {
        // Only another program telling of them now withholds them: a lock
        // that cannot be had at all would withhold them at every start.
        if (claim.errorString().isEmpty())
            return;
        TellProblem(QStringLiteral("The lock ") + EmergencyBackupClaimName(folder)
                    + QStringLiteral(" could not be taken: ") + claim.errorString()
                    + QStringLiteral(". The emergency backups are told of all the same."));
    }
    const TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder);
    if (!record.lockProblem.isEmpty())
        TellProblem(record.lockProblem);
    if (!record.problem.isEmpty())
        TellProblem(record.problem);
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
    // load, or an opening the user cancelled, tells of the rest again.
    for (const TEmergencyBackup& backup : record.backups) {
        if (!open({CombinePath(folder, backup.fileName), backup.project}))
            return;
        ForgetRecordedEmergencyBackups(folder, {backup.fileName});
    }
}
