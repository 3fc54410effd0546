#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Replaces a file only once its new content is complete: the bytes go to a
// temporary file beside the target, which is flushed, checked and then renamed
// over it. Until `commit` succeeds the old file stays whole; a writer that is
// destroyed without a commit removes its temporary file.
class TSafeFileWriter
{
public:
    explicit TSafeFileWriter(const QString& targetFileName);

    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    // False with `errorString` set when the temporary file cannot be created.
    bool open();
    // False with `errorString` set when not every byte could be written; the
    // writer then refuses to commit.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& data);

    // Renames the complete temporary file over the target. Empty on success,
    // otherwise the error text; the target is then unchanged.
    QString commit();
    // Drops the temporary file and leaves the target as it was.
    void cancel();

    QString errorString() const;
    QString targetFileName() const { return FTarget; }

private:
    QString FTarget;
    QSaveFile FFile;
    QString FError;
};

// One-step form: writes `content` as the new file `targetFileName`.
// Empty on success, otherwise the error text with the old file left whole.
QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content);

// For writers that need their own access to the file (seeking back, buffered
// writes): write everything to TemporaryFileNameBeside(target), then call
// ReplaceFileWithTemporary. The old target stays whole until the rename.
QString TemporaryFileNameBeside(const QString& targetFileName);
// Renames the finished temporary file over the target in one step. Empty on
// success; otherwise the error text, with the temporary file removed and the
// target unchanged.
QString ReplaceFileWithTemporary(const QString& temporaryFileName, const QString& targetFileName);
