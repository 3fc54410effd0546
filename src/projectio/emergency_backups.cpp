#include "projectio/emergency_backups.h"

#include <QFile>
#include <QFileInfo>

#include "core/file_utils.h"
#include "core/text_table.h"

namespace {

const QString RecordName = QStringLiteral("emergency_backups.txt");

QString RecordPath(const QString& folder)
{
    return CombinePath(folder, RecordName);
}

} // namespace

QString FreeEmergencyBackupName(const QString& folder, int32_t listPosition)
{
    const QString stem = QStringLiteral("emergency_backup_") + QString::number(listPosition);
    QString name = CombinePath(folder, stem + QStringLiteral(".tsr"));
    // A name that is taken in any way (a file, a folder, a dangling link)
    // is never written over.
    for (int32_t copy = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++copy)
        name = CombinePath(folder, stem + QStringLiteral(" (%1).tsr").arg(copy));
    return name;
}

void RecordEmergencyBackups(const QString& folder, const QStringList& fileNames)
{
    if (fileNames.isEmpty())
        return;
    QByteArray lines;
    for (const QString& fileName : fileNames)
        lines += QFileInfo(fileName).fileName().toUtf8() + '\n';
    // One write, appended: a backup round that dies halfway through the
    // record leaves the lines before it.
    QFile record(RecordPath(folder));
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write(lines);
}

QStringList TakeRecordedEmergencyBackups(const QString& folder)
{
    QFile record(RecordPath(folder));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = record.readAll();
    record.close();
    record.remove();
    QStringList names;
    for (const QByteArray& line : content.split('\n')) {
        const QString name = QString::fromUtf8(line);
        // Only names in the folder itself: the record is a plain file anyone could edit.
        if (name.isEmpty() || name.contains(u'/') || names.contains(name))
            continue;
        if (QFileInfo::exists(CombinePath(folder, name)))
            names.append(name);
    }
    return names;
}

QString EmergencyBackupMessage(const QString& folder, const QStringList& fileNames,
                               const std::vector<TEmergencyBackupFailure>& failed)
{
    QString where = folder;
    for (const QString& fileName : fileNames)
        where += QStringLiteral("\r\n") + QFileInfo(fileName).fileName();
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

QString EmergencyBackupReport(const TEmergencyBackupResult& result)
{
    QString report;
    if (!result.written.isEmpty()) {
        QStringList names;
        for (const QString& fileName : result.written)
            names.append(QFileInfo(fileName).fileName());
        report += QStringLiteral("Emergency backups of the unsaved projects are in ") + result.folder
                  + QStringLiteral(": ") + names.join(QStringLiteral(", ")) + u'\n';
    }
    // The save's reason on the same line: its line breaks only lay out a box.
    for (const TEmergencyBackupFailure& failure : result.failed)
        report += QStringLiteral("No emergency backup of ") + failure.project + QStringLiteral(" could be written to ")
                  + result.folder + QStringLiteral(": ") + failure.error.simplified() + u'\n';
    return report;
}
