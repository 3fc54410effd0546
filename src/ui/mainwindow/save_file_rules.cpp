#include "ui/mainwindow/save_file_rules.h"

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/text_table.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_manager.h"

bool ConfirmSaveFiles(const TSaveFiles& files, bool withDialog, const TProject& project)
{
    if (withDialog)
        return ConfirmOverwrite(FilesToWrite(files));
    const QStringList leftAsIs = FilesLeftByProjects().leftAsIs(project, files.all());
    ConfirmFilesForCommand(leftAsIs);
    TFilesToWrite others = FilesToWrite(files);
    others.named.removeIf([&leftAsIs](const QString& file) { return leftAsIs.contains(file); });
    others.beside.removeIf(
        [&leftAsIs](const TFilesToWrite::TSideFile& side) { return leftAsIs.contains(side.fileName); });
    return ConfirmOverwrite(others);
}

QString WriteAllOrNothing(const std::function<QString()>& write, const TSaveFiles& files, QStringList& written,
                          const TProject* writer)
{
    TFileTransaction transaction;
    QString error = write();
    if (!error.isEmpty()) {
        // The writer speaks of its one file; the others of the save are kept
        // too, and the user is told so.
        const QString kept = GetText(QStringLiteral("STRING_CONST.general.error.noFileOfTheSaveChanged"));
        if (files.written.size() > 1 && !error.contains(kept))
            error += QStringLiteral("\r\n") + kept;
        return error;
    }
    error = transaction.commit();
    if (!error.isEmpty())
        return error;
    written = transaction.filesWritten();
    TakeOverSavedFiles(ProjectManager(), writer, written);
    // A transaction inside an outer one puts nothing in place itself.
    if (written.isEmpty())
        written = files.written;
    return QString();
}
