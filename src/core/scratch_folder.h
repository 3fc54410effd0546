#pragma once

#include <QString>
#include <QTemporaryDir>

// A private folder below the system's temporary folder for the pieces of a
// file being built or taken apart (the entries of a project file). Its files
// are read back by this process and removed with the folder, so replacing
// one skips the syncs to disk that guard a user's file: they protect nothing
// here and cost milliseconds per file. The folder and everything in it go
// when the object does.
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
};

// True when the file lies in a scratch folder that exists at the moment.
bool IsInScratchFolder(const QString& fileName);
