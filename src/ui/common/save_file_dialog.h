#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "ui/common/dialog_presenters.h"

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
