#pragma once

// The messages of the project-wide commands, sent synchronously on the bus;
// nothing happens while no bus exists.

#include <QString>

#include <cstdint>

// An error box with OK showing the text of the key.
void ShowProcessingErrorBox(const QString& textKey);
// An error notification with the text of the key, closed after closeTime ms.
void ShowProcessingErrorNotification(const QString& textKey, int32_t closeTime);
