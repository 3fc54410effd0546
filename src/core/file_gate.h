#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "core/file_commit.h"

// The one door through which the program replaces or removes a file. Every
// safe write (core/safe_file_writer.h) and every removal of a file a save no
// longer needs (RemoveFileThroughGate) passes here, so that no path of the
// program, also one added later, can touch a file the user did not confirm.
//
// What the user confirms lasts for the command that asked: the application
// opens a TFileCommandScope around each outermost event it dispatches, and
// the overwrite question (ConfirmOverwrite) adds the files it named. Once the
// gate is armed (at start-up), replacing an existing file or removing one is
// refused unless the running command confirmed it, or the file lies in one
// of the program's own folders (settings, backups, scratch files), or an
// TOwnFilesScope says the program writes a file of its own.
//
// Before the gate is armed (tests of a format or a writer alone) every write
// passes, as before; the transactions below work either way.

// The work of one command: confirmations end with the outermost scope.
class TFileCommandScope
{
public:
    TFileCommandScope();
    ~TFileCommandScope();

    TFileCommandScope(const TFileCommandScope&) = delete;
    TFileCommandScope& operator=(const TFileCommandScope&) = delete;
};

// A file the program keeps for itself (a backup copy beside a project, a
// settings file outside its folders, an emergency backup) passes the gate
// untold while one lives on the thread, and goes straight to disk: a
// transaction the thread has open is left aside until the scope ends, so the
// program's last resort never waits for the command it interrupted.
class TFileTransaction;

class TOwnFilesScope
{
public:
    TOwnFilesScope();
    ~TOwnFilesScope();

    TOwnFilesScope(const TOwnFilesScope&) = delete;
    TOwnFilesScope& operator=(const TOwnFilesScope&) = delete;

private:
    TFileTransaction* FSuspended;
};

// The files the running command may replace or remove: those the user agreed
// to in a question, and, for a save without a dialog, those its last
// confirmed save wrote. Without an open command scope they are kept until
// the gate is armed or disarmed (tests that drive a command directly).
void ConfirmFilesForCommand(const QStringList& fileNames);
bool IsConfirmedForCommand(const QString& fileName);

// What a save without a dialog of a tile set or a brush container may
// replace: the files the last confirmed save under that stored name wrote,
// or the file the user opened. Kept for the program's run. (Pictures,
// animations and projects keep what each project left where: see
// projectio/files_left_by_projects.h.)
void RecordSavedFiles(const QString& storedName, const QStringList& fileNames);
QStringList SavedFilesOf(const QString& storedName);

// From now on every replacement or removal outside the program's own
// folders needs a confirmation (see above). The folders are asked for at
// each check, so that a folder the user picks later counts at once.
void ArmFileGateWithOwnFolders(std::function<QStringList()> ownFolders);
void ArmFileGate(const QStringList& ownFolders);
void DisarmFileGate();
bool IsFileGateArmed();

// Empty when the file may be replaced or removed (also when it does not
// exist); otherwise why not, naming the file.
QString FileReplacementRefusal(const QString& fileName);

// Removes a file a save no longer needs (a stale side file): through the
// gate, and inside a transaction only when the transaction is committed.
// Empty when the file is gone or was never there; otherwise the error text,
// naming the file and the system's reason.
QString RemoveFileThroughGate(const QString& fileName);

// All or none: while a transaction is open, every safe write of the command
// that opened it leaves its finished file under its temporary name and every
// removal waits; `commit` then puts them all in place at once. A transaction
// destroyed without a commit, or one whose commit fails, leaves every file as
// it was. A transaction belongs to the thread that opened it: the program's
// own files (backups, their record, settings, scratch files), and whatever
// another thread writes, are written straight through meanwhile. Transactions
// do not nest: an inner one joins the outer, whose commit counts.
class TFileTransaction
{
public:
    TFileTransaction();
    ~TFileTransaction();

    TFileTransaction(const TFileTransaction&) = delete;
    TFileTransaction& operator=(const TFileTransaction&) = delete;

    // Puts every written file in place and removes the files to remove (see
    // core/file_commit.h). On a failure the files already replaced or removed
    // are put back, and the text names the file that failed, the system's
    // reason, and says that no file was changed, or which file was not put
    // back and where its old content lies. Empty on success (and for an
    // inner transaction).
    QString commit();
    // Drops every temporary file: nothing changes.
    void cancel();

    // After a successful commit: the files written and those removed.
    QStringList filesWritten() const { return FWritten; }
    QStringList filesRemoved() const { return FRemoved; }

private:
    friend bool DeferToFileTransaction(const QString&, const QString&, const QString&);
    friend QString RemoveFileThroughGate(const QString&);

    bool FOuter = false;
    std::vector<TFileReplacement> FWrites;
    QStringList FRemovals;
    QStringList FWritten;
    QStringList FRemoved;
};

// For the safe writers: true when an open transaction of the calling thread
// takes the finished temporary file (synced and closed) to put it in place at
// its commit. `namedTarget` is the name the writer was given (a link's own name).
bool DeferToFileTransaction(const QString& temporaryFileName, const QString& target, const QString& namedTarget);
