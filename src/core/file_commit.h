#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The moment a save of several files puts them all in place: every finished
// temporary file takes its target's name and every file to remove goes, or,
// when one step fails, everything is put back as it was. The old files are
// kept aside by renaming them (every file system allows that, also one
// without hard links) until the last step has succeeded.
//
// While the files change places, a record in the program's own folder lists
// every step. A program killed half way leaves it behind, and the next start
// puts the old files back (PutBackCutShortCommits). The files kept aside end
// in ".old", never in ".tmp": the removal of abandoned temporary files never
// takes a user's old content.

struct TFileReplacement
{
    QString temporary; // the finished new content
    QString target;    // the file replaced, links followed
    QString named;     // the name the writer was given (told to the user)
};

// All or none. Empty on success; otherwise the failing file with the system's
// reason, and then either that every file is as it was or, for each file the
// undo could not put back, where its old content lies.
QString CommitFileChanges(const std::vector<TFileReplacement>& writes, const QStringList& removals);

// Where the records of commits in progress go; none are kept while empty
// (tests of a writer alone).
void SetFileCommitRecordFolder(const QString& folder);

// Puts back what commits of programs that are gone left half done, from the
// records in the folder. Answers what the user should hear: the files put
// back, and the old content of each that could not be, with where it lies;
// empty when no commit was cut short.
QString PutBackCutShortCommits(const QString& folder);

// Tests: the next put-in-place (or removal) of the file fails with this
// error number; the next undo of the file fails likewise.
void InjectCommitFailureForTesting(const QString& fileName, int errorNumber);
void InjectUndoFailureForTesting(const QString& fileName, int errorNumber);
// Tests: runs after each step of a commit has put its file in place (or
// removed it), with the count of steps done; a program killed there.
void SetCommitStepHookForTesting(void (*hook)(int stepsDone));
