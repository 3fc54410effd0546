#pragma once

// The message boxes of the document commands, asked through the event bus.

#include <QString>

#include <cstdint>

#include "core/message_dialog_types.h"

namespace CommandMessages
{
// Shows the text of the key and answers the chosen TModalResult (0 when no
// handler showed it).
int32_t show(const QString& textKey, TMsgDlgType type, TMsgDlgButtons buttons);
void showError(const QString& textKey);
} // namespace CommandMessages
