#pragma once

// What each open project last left in the files it wrote or opened, so that
// a save by its key replaces unasked only a file that still holds that: not
// one another project saved over since, nor one another program changed.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

#include "platform/file_identity.h"

class TProject;
class TProjectManager;

class TFilesLeftByProjects
{
public:
    // The project opened these files: each as it is now.
    void rememberOpened(const TProject& project, const QStringList& files);
    // The project (none: a save of no project's, such as a brush) wrote these
    // files: each as it is now, and no other project left them any more.
    void rememberWritten(const TProject* project, const QStringList& files);
    // Whether the file exists and is still as the project last left it.
    bool leftAsIs(const TProject& project, const QString& file) const;
    // Those of the files that are.
    QStringList leftAsIs(const TProject& project, const QStringList& files) const;
    void forget(const TProject& project);

private:
    using TFiles = QHash<QString, TFileIdentity>;
    void remember(TFiles& files, const QStringList& names);

    mutable QMutex FMutex;
    // By the project's number, which no later project of the run takes.
    std::map<int32_t, TFiles> FProjects;
};

// The program's record; kept to the process' very end.
TFilesLeftByProjects& FilesLeftByProjects();

// After a save of `writer` (none for a save of no project's) put these files
// in place: they hold what it left, and every other project of `open` saved
// under one of them (its project file, or without one its animation or a
// frame's picture) has its work in no file now and is marked unsaved.
void TakeOverSavedFiles(const TProjectManager* open, const TProject* writer, const QStringList& files);
