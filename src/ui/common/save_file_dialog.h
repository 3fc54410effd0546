#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/file_utils.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/file_type_positions.h"

class QWidget;

// Turns the dialog's answer into the file to be written (the ending of the
// type picked, say); unset, the chosen path itself.
using TFileToWrite = std::function<QString(const TFileDialogAnswer&)>;

// Why the type picked cannot take the picture (a writer's refusal of its
// size or colours), asked once the name passed; empty when it can.
using TPictureRefusal = std::function<QString(const TFileDialogAnswer&)>;

// What the command makes of a file the dialog gave: write it, show the
// dialog again as the user left it (No to the overwrite question, say), or
// end.
enum class TChosenFile
{
    write,
    askAgain,
    cancel
};

// The questions a command asks once the file is chosen (the export
// settings, the overwrite question); unset, every file is written.
using TChosenFileCheck = std::function<TChosenFile(const TFileDialogAnswer&)>;

// The check of a save that writes just the file chosen: No to the overwrite
// question brings the dialog back.
TChosenFile AskToReplaceChosenFile(const TFileDialogAnswer& answer);

// Shows a save dialog until the user names a file that can be written or
// cancels. A blank name, a name too long, a folder or a folder that is not
// there is refused with a word, and so is a type whose pictureRefusal
// speaks; the dialog then comes back with the user's words and type, as it
// does when check asks again.
// The answer carries the file to write and the type picked. headline: the
// refusal's first words, "The File could not be saved." when empty.
std::optional<TFileDialogAnswer> AskForFileToSave(QWidget* parent, TFileDialogRequest request,
                                                  const TFileToWrite& fileToWrite = {},
                                                  const QString& headline = QString(),
                                                  const TPictureRefusal& pictureRefusal = {},
                                                  const TChosenFileCheck& check = {});

// A check of the file to write with the writer of the type picked. (Not
// deduced from: a lambda is taken for it.)
template <typename TWriter>
using TWriterCheck = std::type_identity_t<std::function<TChosenFile(const QString&, TWriter&)>>;

// Why a writer cannot take the picture to be saved; empty when it can. (Not
// deduced from: a lambda is taken for it.)
template <typename TWriter>
using TWriterRefusal = std::type_identity_t<std::function<QString(TWriter&)>>;

// The save dialog of a type list: the file to write, ending as the writer of
// the type picked (or typed) does, and that writer; nothing on cancel.
// refusal: why that writer cannot take the picture, empty when it can; a
// refused type brings the dialog back. check: the command's questions about
// the file and writer (see TChosenFileCheck).
template <typename TWriter>
std::optional<std::pair<QString, TWriter*>>
AskForFileAndWriter(QWidget* parent, const TFileDialogRequest& request, const std::vector<TWriter*>& writers,
                    const TWriterRefusal<TWriter>& refusal = {}, const TWriterCheck<TWriter>& check = {})
{
    TWriter* writer = nullptr;
    TPictureRefusal pictureRefusal;
    if (refusal)
        pictureRefusal = [&writer, &refusal](const TFileDialogAnswer&) {
            return writer != nullptr ? refusal(*writer) : QString();
        };
    TChosenFileCheck chosenFileCheck;
    if (check)
        chosenFileCheck = [&writer, &check](const TFileDialogAnswer& chosen) {
            return writer != nullptr ? check(chosen.fileName, *writer) : TChosenFile::write;
        };
    const std::optional<TFileDialogAnswer> answer = AskForFileToSave(
        parent, request,
        [&writers, &writer](const TFileDialogAnswer& chosen) {
            writer = WriterForPickedType(writers, chosen.fileName, chosen.filterIndex);
            return writer != nullptr ? ReplaceFileExtension(chosen.fileName, writer->getFileExtension())
                                     : chosen.fileName;
        },
        QString(), pictureRefusal, chosenFileCheck);
    if (!answer)
        return std::nullopt;
    return std::make_pair(answer->fileName, writer);
}
