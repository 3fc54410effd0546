#pragma once

// The rules every image, animation and brush save of the main window keeps:
// what it asks before it replaces or removes a file, and that it writes all
// of its files or none.

#include <QString>
#include <QStringList>

#include <functional>

#include "fileformats/accessor_support.h"

class TProject;

// With the dialog, one question names every existing file the save writes or
// removes. Without it (a save by its key under a stored name), a file the
// save writes again that still holds what the project last wrote or opened
// there is replaced unasked; any other existing file (one another project or
// another program wrote since), and every file the save removes, is named in
// the question first. False on No.
bool ConfirmSaveFiles(const TSaveFiles& files, bool withDialog, const TProject& project);

// Runs the write inside a file transaction and commits it: on any failure no
// file changed and the text says why (and, for a save of several files, that
// none of them changed). On success `written` holds the files put in place,
// which now hold what `writer` left (none: a save of no project's), and
// other projects saved under them are marked unsaved.
QString WriteAllOrNothing(const std::function<QString()>& write, const TSaveFiles& files, QStringList& written,
                          const TProject* writer);
