#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/file_utils.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/file_type_positions.h"

class QWidget;

// Turns the dialog's answer into the file to be written (the ending of the
// type picked, say); unset, the chosen path itself.
using TFileToWrite = std::function<QString(const TFileDialogAnswer&)>;

// Shows a save dialog until the user names a file that can be written or
// cancels. A blank name, a folder or a folder that is not there is refused
// with a word, and the dialog comes back with the user's words and type.
// The answer carries the file to write and the type picked. headline: the
// refusal's first words, "The File could not be saved." when empty.
std::optional<TFileDialogAnswer> AskForFileToSave(QWidget* parent, TFileDialogRequest request,
                                                  const TFileToWrite& fileToWrite = {},
                                                  const QString& headline = QString());

// The save dialog of a type list: the file to write, ending as the writer of
// the type picked (or typed) does, and that writer; nothing on cancel.
template <typename TWriter>
std::optional<std::pair<QString, TWriter*>> AskForFileAndWriter(QWidget* parent, const TFileDialogRequest& request,
                                                                 const std::vector<TWriter*>& writers)
{
    TWriter* writer = nullptr;
    const std::optional<TFileDialogAnswer> answer =
        AskForFileToSave(parent, request, [&writers, &writer](const TFileDialogAnswer& chosen) {
            writer = WriterForPickedType(writers, chosen.fileName, chosen.filterIndex);
            return writer != nullptr ? ReplaceFileExtension(chosen.fileName, writer->getFileExtension())
                                     : chosen.fileName;
        });
    if (!answer)
        return std::nullopt;
    return std::make_pair(answer->fileName, writer);
}
