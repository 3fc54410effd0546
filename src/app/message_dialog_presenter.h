#pragma once

#include <QString>

#include <cstdint>

#include "core/message_dialog_types.h"

// Shows a message that model code asked for (through the bus or the UI
// services) as a modal message box over the main window and answers with the
// pressed button's result code (see TMessageDialog: "All" and "Yes to all"
// are two buttons, Help leaves the box open).
int32_t ShowMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
