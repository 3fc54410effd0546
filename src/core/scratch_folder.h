#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// A private folder below the system's temporary folder for the pieces of a
// file being built or taken apart (the entries of a project file). Its files
// are read back by this process and removed with the folder, so replacing
// one skips the syncs to disk that guard a user's file: they protect nothing
// here and cost milliseconds per file. The folder and everything in it go
// when the object does.
//
// A process killed meanwhile leaves its folder behind; the next start
// removes it (RemoveAbandonedScratchFolders). So that no live instance loses
// its folder, the name carries the owner's process id
// ("tessary-save-4711-Xa81kq") and the owner holds a lock on the folder for
// as long as it uses it: the system drops the lock when the process ends.
class TScratchFolder
{
public:
    // `prefix` starts the folder's name ("tessary-save").
    explicit TScratchFolder(const QString& prefix);
    ~TScratchFolder();

    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool isValid() const { return FFolder.isValid(); }
    QString errorString() const { return FFolder.errorString(); }
    QString path() const { return FFolder.path(); }

private:
    QTemporaryDir FFolder;
    int FLock = -1;
};

// True when the file lies in a scratch folder that exists at the moment.
bool IsInScratchFolder(const QString& fileName);

// Removes from the temporary folder (the system's unless given) the scratch
// folders of this user whose owner is gone: its process id no longer runs
// and nobody holds the folder's lock. Folders named before the names carried
// a process id go once nobody has touched them for an hour. Answers how
// many folders went.
int32_t RemoveAbandonedScratchFolders(const QString& temporaryFolder = QString());
