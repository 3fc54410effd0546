/*
 * Repeats a save dialog until an answer passes three checks in turn: the name, then the picture,
 * then the caller's own questions. fileToWrite runs first in each round, so the later callbacks
 * can use what it worked out, and they receive its path instead of the typed one. A refused round,
 * or one that asks again, puts the answer back into the request before the dialog reopens.
 */
#include "ui/common/save_file_dialog.h"

#include <QDir>
#include <QFileInfo>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"

namespace {

// The dialog again as the user left it: the chosen name in its folder when
// that is there, else as typed from the folder the dialog showed.
void KeepUsersWords(TFileDialogRequest& request, const TFileDialogAnswer& answer)
{
    request.filterIndex = answer.filterIndex;
    const QFileInfo chosen(answer.fileName);
    if (QFileInfo(chosen.absolutePath()).isDir() && !chosen.fileName().isEmpty()) {
        request.folder = chosen.absolutePath();
        request.fileName = chosen.fileName();
        return;
    }
    // With folder /a and the answer /a/x/y.png where /a/x does not exist, the folder stays /a and
    // the name becomes x/y.png.
    request.fileName = QDir(request.folder).relativeFilePath(answer.fileName);
    // relativeFilePath drops a trailing slash; without it a typed folder would come back looking
    // like a file name.
    if (answer.fileName.endsWith(u'/'))
        request.fileName += u'/';
}

} // namespace

TChosenFile AskToReplaceChosenFile(const TFileDialogAnswer& answer)
{
    return ConfirmOverwrite(answer.fileName) ? TChosenFile::write : TChosenFile::askAgain;
}

std::optional<TFileDialogAnswer> AskForFileToSave(QWidget* parent, TFileDialogRequest request,
                                                  const TFileToWrite& fileToWrite, const QString& headline,
                                                  const TPictureRefusal& pictureRefusal,
                                                  const TChosenFileCheck& check)
{
    for (;;) {
        const std::optional<TFileDialogAnswer> answer = ExecuteTypedFileDialog(parent, request);
        if (!answer)
            return std::nullopt;
        const QString fileName = fileToWrite ? fileToWrite(*answer) : answer->fileName;
        const QString refusal = SaveFileNameRefusal(answer->fileName, fileName);
        if (refusal.isEmpty()) {
            const TFileDialogAnswer chosen(fileName, answer->filterIndex);
            const QString refusedPicture = pictureRefusal ? pictureRefusal(chosen) : QString();
            if (refusedPicture.isEmpty()) {
                const TChosenFile decision = check ? check(chosen) : TChosenFile::write;
                if (decision == TChosenFile::write)
                    return chosen;
                if (decision == TChosenFile::cancel)
                    return std::nullopt;
            } else {
                // The type's own words, as a failed write would give them.
                ExecuteMessage(refusedPicture, mtError, {mbOK});
            }
        } else {
            const QString words =
                headline.isEmpty() ? GetText(QStringLiteral("STRING_CONST.general.error.fileNotSaved")) : headline;
            ExecuteMessage(FileErrorText(words, fileName, refusal), mtError, {mbOK});
        }
        // Takes the dialog's own answer, not fileName, so an ending put on by fileToWrite does not
        // replace what the user typed.
        KeepUsersWords(request, *answer);
    }
}
