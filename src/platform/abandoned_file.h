#pragma once

// Files a writer makes empty to take a name and fills afterwards, holding
// their lock (a TFileLock) meanwhile: one a killed writer left empty can be
// told from one still being filled, since the system lets the lock go when
// the process ends.

#include <QString>

// Removes the file when it is an empty regular file (never a link) of this
// user that no process holds locked. True when it went. Where the file
// system has no locks nothing tells a writer at work from a killed one: the
// file stays.
bool RemoveEmptyFileIfAbandoned(const QString& fileName);
