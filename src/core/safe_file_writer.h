#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Replaces a file only once its new content is complete and on disk. Every
// error text names the file ("Error writing File! [name]"), gives the
// system's reason and, while the old file is still in place, says that the
// file on disk is unchanged. The
// bytes go unbuffered to a temporary file beside the target, so every failed
// write is seen at once. `commit` checks that the file holds every byte, syncs
// it to disk, renames it over the target and syncs the folder, so that a crash
// right after leaves the old or the new file, never a cut-short one. Until the
// rename the old file stays whole; every failure before it removes the
// temporary file, and so does a writer destroyed without a commit. A target
// that is a symbolic link stays one: the file it points to is replaced. A
// link whose target is missing is replaced itself, never followed.
class TSafeFileWriter
{
public:
    explicit TSafeFileWriter(const QString& targetFileName);
    ~TSafeFileWriter();

    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    // False with `errorString` set when the temporary file cannot be created
    // or the existing target is not writable.
    bool open();
    // False with `errorString` set when not every byte could be written; the
    // temporary file is then removed and `commit` reports the error.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& data);
    // Overwrites bytes already written, from `offset` on (a header whose
    // counts are known only at the end); fails like `write`.
    bool writeAt(qint64 offset, const char* data, qint64 length);
    // Bytes written so far: where the next `write` puts its bytes.
    qint64 size() const { return FSize; }

    // Puts the complete temporary file in the target's place. Empty on
    // success, otherwise the error text with the old target unchanged. The
    // one failure after the rename, a folder that could not be synced, is
    // reported too: the new file is then in place but may not survive a crash.
    QString commit();
    // Drops the temporary file and leaves the target as it was.
    void cancel();

    QString errorString() const { return FError; }
    // The same text with `failure` in place of "Error writing File!", for a
    // writer whose file that could not be opened reads "Error opening File!".
    QString errorString(const QString& failure) const;
    // The system's reason for the failure alone, without text or file name.
    QString failureReason() const { return FReason; }
    QString targetFileName() const { return FTarget; }

private:
    bool fail(const QString& error);

    QString FTarget;
    QString FReplaced; // the target with links followed
    QString FTemporary;
    int FHandle = -1;
    qint64 FSize = 0;
    QString FError;
    QString FReason; // the system's part of FError
};

// The longest file name, in bytes of its encoded form, the file system of
// the folder takes.
qsizetype LongestFileNameIn(const QString& folder);

// One-step form: writes `content` as the new file `targetFileName`.
// Empty on success, otherwise the error text with the old file left whole.
QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content);
// The same, for a format whose file that cannot be made reads `openingFailure`
// ("Error opening File!") in place of "Error writing File!".
QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content, const QString& openingFailure);
// The same, for a format whose write cut short reads `writingFailure` too.
QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content, const QString& openingFailure,
                           const QString& writingFailure);

// For writers that need their own access to the file (reading back, their own
// file class): write everything to TemporaryFileNameBeside(target), check every
// write, close the file, then call ReplaceFileWithTemporary. The old target
// stays whole until the rename. The name carries the writer's process id
// ("NAME.~4711-0a1b2c3d.tmp"); a NAME too long for the file system to take
// that ending is cut short, so every name it takes can be saved. The name is
// remembered as an open temporary file (core/open_temporary_files.h) until
// ReplaceFileWithTemporary has put it in place: a writer that gives up
// removes the file and calls ForgetTemporaryFile.
QString TemporaryFileNameBeside(const QString& targetFileName);

// Removes from the folder the temporary files a killed writer of this user
// left behind: those whose process id no longer runs and that nobody holds
// locked (a writer locks its file while it writes). Files named before the
// names carried a process id go once untouched for an hour. Answers how many
// files went.
int32_t RemoveAbandonedTemporaryFiles(const QString& folder);
// Syncs the finished temporary file to disk and renames it over the target,
// then syncs the folder, as `TSafeFileWriter::commit` does. Empty on success;
// otherwise the error text, with the temporary file removed and the target
// unchanged (but for a failed sync of the folder, as above).
QString ReplaceFileWithTemporary(const QString& temporaryFileName, const QString& targetFileName);

// Tests: every write of the writers above fails with this error number (such
// as ENOSPC, a full disk) until it is set back to 0.
void SetInjectedWriteErrorForTesting(int errorNumber);
