#pragma once

#include <QString>

// The running program's private folder for its working files (the undo data):
// made on first use under the user's cache folder as "tessary/run-XXXXXX" by
// mkdtemp, so that it is new, mode 0700, and shared with no other running
// instance. It is removed with its content by RemovePrivateWorkFolder, which
// also runs at normal program exit.

// The user's cache folder (e.g. ~/.cache), or the temporary folder when the
// system names none; tests redirect it with the override.
QString SystemCacheFolder();
// An empty text removes the override.
void SetCacheFolderOverride(const QString& folder);

// The folder, made when first asked; empty when it cannot be made (the error
// text then says why).
QString PrivateWorkFolder(QString* errorText = nullptr);
// Deletes the folder and everything in it; the next PrivateWorkFolder makes a
// new one.
void RemovePrivateWorkFolder();

// Creates `path` as a new empty file, mode 0600; fails when the name exists
// already (also as a link), so that a file planted under a predicted name is
// never written through.
bool CreateFileExclusively(const QString& path, QString* errorText = nullptr);
