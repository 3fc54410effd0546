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
    // Only a file this save writes again goes unasked, and only while it
    // holds what the project left there: one it removes was read or written
    // with the picture, and its content would be gone.
    const QStringList leftAsIs = FilesLeftByProjects().leftAsIs(project, files.all());
    const auto rewritten = [&leftAsIs, &files](const QString& file) {
        return leftAsIs.contains(file) && files.written.contains(file);
    };
    QStringList unasked = leftAsIs;
    unasked.removeIf([&rewritten](const QString& file) { return !rewritten(file); });
    ConfirmFilesForCommand(unasked);
    TFilesToWrite others = FilesToWrite(files);
    others.named.removeIf(rewritten);
    others.beside.removeIf(
        [&rewritten](const TFilesToWrite::TSideFile& side) { return !side.removed && rewritten(side.fileName); });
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
