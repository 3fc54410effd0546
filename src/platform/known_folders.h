#pragma once

#include <QString>

// The folders the operating system names for the user. Results carry no
// trailing separator. Tests redirect them with the overrides so that they
// never touch the real user folders.

// The user's documents folder; empty when the system names none.
QString SystemDocumentsFolder();
// The temporary folder in its canonical (long) form; empty when there is none.
QString SystemTempFolder();
// The root under which per-vendor configuration folders live (the user's
// config folder, e.g. ~/.config).
QString SystemConfigFolder();
// The folder of the program file.
QString SystemProgramFolder();

// An empty text removes the override.
void SetDocumentsFolderOverride(const QString& folder);
void SetConfigFolderOverride(const QString& folder);
