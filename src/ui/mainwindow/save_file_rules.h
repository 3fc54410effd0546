#pragma once

// The rules every image, animation and brush save of the main window keeps:
// what it asks before it replaces or removes a file, and that it writes all
// of its files or none.

#include <QString>
#include <QStringList>

#include <functional>

#include "fileformats/accessor_support.h"

// With the dialog, one question names every existing file the save writes or
// removes. Without it (a save by its key under a stored name), the files the
// last confirmed save under that name wrote (or the opening read) are
// replaced unasked when this save writes them again; any other existing file,
// and every file the save removes, is named in the question. False on No.
bool ConfirmSaveFiles(const TSaveFiles& files, bool withDialog, const QString& storedName);

// Runs the write inside a file transaction and commits it: on any failure no
// file changed and the text says why (and, for a save of several files, that
// none of them changed). On success `written` holds the files
// put in place.
QString WriteAllOrNothing(const std::function<QString()>& write, const TSaveFiles& files, QStringList& written);
