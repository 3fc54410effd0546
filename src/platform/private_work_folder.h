#pragma once

#include <QString>

#include <cstdint>

// The running program's private folder for its working files (the undo data):
// made on first use under the user's cache folder as "tessary/run-PID-XXXXXX"
// by mkdtemp, so that it is new, mode 0700, and shared with no other running
// instance. It is removed with its content by RemovePrivateWorkFolder, which
// also runs at normal program exit; the owner holds a lock on it meanwhile,
// so that the folder a killed instance left can be told from a live one's.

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
// Removes the work folders of this user's instances that are gone (their
// process no longer runs and nobody holds the folder's lock), never the
// folder of a running instance. Folders named before the names carried a
// process id go once nobody has touched them for an hour. Answers how many
// folders went.
int32_t RemoveAbandonedWorkFolders();

// Creates `path` as a new empty file, mode 0600; fails when the name exists
// already (also as a link), so that a file planted under a predicted name is
// never written through.
bool CreateFileExclusively(const QString& path, QString* errorText = nullptr);
