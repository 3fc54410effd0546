#include "ui/mainwindow/save_file_rules.h"

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/text_table.h"

bool ConfirmSaveFiles(const TSaveFiles& files, bool withDialog, const QString& storedName)
{
    if (withDialog)
        return ConfirmOverwrite(FilesToWrite(files));
    // Only a file this save writes again goes unasked: one it removes was
    // read or written with the picture, and its content would be gone.
    const QStringList recorded = SavedFilesOf(storedName);
    const auto rewritten = [&recorded, &files](const QString& file) {
        return recorded.contains(file) && files.written.contains(file);
    };
    QStringList unasked = recorded;
    unasked.removeIf([&rewritten](const QString& file) { return !rewritten(file); });
    ConfirmFilesForCommand(unasked);
    TFilesToWrite others = FilesToWrite(files);
    others.named.removeIf(rewritten);
    others.beside.removeIf(
        [&rewritten](const TFilesToWrite::TSideFile& side) { return !side.removed && rewritten(side.fileName); });
    return ConfirmOverwrite(others);
}

QString WriteAllOrNothing(const std::function<QString()>& write, const TSaveFiles& files, QStringList& written)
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
    // A transaction inside an outer one puts nothing in place itself.
    if (written.isEmpty())
        written = files.written;
    return QString();
}
