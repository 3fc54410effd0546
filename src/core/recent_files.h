#pragma once

#include <QString>
#include <QStringList>

// The recently used files, newest first. Projects keep up to about half of
// the list, so opening many images does not push them out.

// The global list; null outside the preference module's initialize .. tearDown.
extern QStringList* RecentFiles;

// Moves the file to the top (an entry in other letter case is replaced); when
// the list holds more than 60 entries, one old entry gives way first. An
// empty name does nothing.
void AddRecentFile(QStringList& list, const QString& fileName);
// Removes the entries whose file no longer exists, then later exact duplicates.
void PruneRecentFiles(QStringList& list);

// The same on the global list; nothing while it does not exist.
void AddRecentFile(const QString& fileName);
void PruneRecentFiles();
