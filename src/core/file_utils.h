#pragma once

#include <QList>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QFile;
class QObject;

// Free routines for file names, paths and the program's folders. Paths use
// "/" as their only separator. Nothing here raises.

inline constexpr char16_t PathDelimiter = u'/';

// Text after the last dot of the name part, without the dot; empty when the
// name has none or only a leading dot.
QString GetExtensionWithoutDot(const QString& fileName);
QString RemoveFileExtension(const QString& fileName);
QString ReplaceFileExtension(const QString& fileName, const QString& newExtension);

// The files named on a command line: every argument after the program that
// does not begin with "-", in order, made absolute against the working folder.
QStringList CommandLineFiles(const QStringList& arguments, const QString& workingFolder);
// Of the files named by the raw command line, those whose bytes do not
// survive the decoding of file names (QFile::decodeName, UTF-8): each as
// CommandLineFiles gives it from the decoded arguments. The decoded name is
// another file's, so such a file cannot be opened.
QStringList UndecodableCommandLineFiles(int argc, const char* const* argv, const QString& workingFolder);

// Number of folder levels of the file's folder ("/a/b/f" gives 2).
int32_t GetPathDepth(const QString& fileName);
bool IsRelativePath(const QString& path);
// Joins with exactly one separator; an empty folder gives an empty result.
QString CombinePath(const QString& folder, const QString& name);
// The file name relative to the folder of the base file, or the name itself
// when they share no folder.
QString GetRelativePath(const QString& baseFile, const QString& fileName);
// "/a/b/../c" -> "/a/c".
QString CollapseParentReferences(const QString& path);

// Recursive copy of the entries matching the mask; a file is copied only when
// the copy is missing or older, and not when its name occurs in the
// exclusion text. Errors are ignored.
void CopyFolderContents(const QString& sourceFolder, const QString& mask, const QString& targetFolder,
                        const QString& exclusion);

// The version of the running program's own file, from the build, as
// "00008.00000.00011.00000"; empty for every other file.
QString GetFileVersionText(const QString& fileName);
// Last-write time in 100-ns steps since 1601-01-01 (UTC); 0 when the file cannot be queried.
int64_t GetFileWriteTime(const QString& fileName);
// Replaces each of " * / : < > ? \ | by "_".
QString MakeValidFileName(const QString& name);

// Whether a save to the name replaces something: a file, a folder, or a
// symbolic link, also one whose target is missing (the link is replaced).
bool NameIsTaken(const QString& fileName);
// The files a save writes or removes: those the user named, typed or made
// from the typed name (a file per layer, per tile, per frame), and those the
// program writes beside them unasked, each with the sentence that says what
// it is ("The Palette of keep.png is written beside it as /w/keep.pal,
// which exists.").
struct TFilesToWrite
{
    struct TSideFile
    {
        QString fileName;
        QString sentence;
        // The save removes the file rather than writing it.
        bool removed = false;
    };

    QStringList named;
    QList<TSideFile> beside;

    void add(const TFilesToWrite& other);
};

// A file as a save finds it on disk: there or not, its size and last write;
// a failed save that left every state as it was wrote nothing.
struct TFileState
{
    bool exists = false;
    int64_t size = 0;
    int64_t lastWrite = 0;

    bool operator==(const TFileState&) const = default;
};
std::vector<TFileState> FileStates(const QStringList& fileNames);

// True when the file does not exist or the user agrees to overwrite it (asked
// through a message popup on the event bus).
bool ConfirmOverwrite(const QString& fileName);
// The same for every file a save writes or removes (a picture and its side
// files): one question names those that exist; true when none exists.
bool ConfirmOverwrite(const QStringList& fileNames);
// The same, each side file that exists told by its sentence under the
// files named. A question that only removes files asks to remove them.
bool ConfirmOverwrite(const TFilesToWrite& files);

// The folder browser of the installed UI services (core/ui_services.h); false
// without them or when the user cancels.
bool SelectFolder(QObject* parent, const QString& title, QString& folder);

// Joins the sources into the target. The result is written beside the target
// and renamed over it only when complete, so a failure leaves the old target
// whole. Empty on success, otherwise the error text.
QString WriteJoinedFile(const QString& targetFile, const QStringList& sourceFiles);
// Copies a file over the target the same safe way and keeps the source's
// last-write time. Empty on success, otherwise the error text.
QString CopyFileReplacing(const QString& sourceFile, const QString& targetFile);

// Renames a file the program cannot use to the free name of "<name>.damaged",
// "<name>.damaged-2", ... beside it, so that a new one can take its place
// while its bytes stay. The new name; empty when the rename failed.
QString KeepDamagedFile(const QString& fileName);

// Opens a file the user named for reading, only when it is a regular file
// (OpenRegularFileForReading): every file a user names is opened through
// here, so that a pipe, a device, a socket or a folder never blocks the
// program. Empty when the file is open, otherwise why not, as a sentence.
QString OpenUserFileForReading(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly);
// Why a file named in a save dialog cannot be written, in the user's words;
// empty when it can. chosen: the path the dialog gave; fileName: the file it
// becomes (with the ending of its type).
QString SaveFileNameRefusal(const QString& chosen, const QString& fileName);
// Why a file was not read: it is larger than the limit (in bytes) allows.
// A file problem's text, in the built-in words while no text table is loaded.
QString FileProblemText(const QString& key);
QString FileTooLargeText(qint64 limit);
// The error text followed by " [", the file name and "]", then the reason on
// a line of its own when there is one.
QString FileErrorText(const QString& text, const QString& fileName, const QString& reason);
// The reason given for a file that ends before the data its format announces.
QString FileEndsEarlyText();
// The text with the reason that the file ends early on a line of its own: what
// a reader answers when its data ran out.
QString WithEndsEarly(const QString& text);
// A reader's error about a file it could open, as the user is told it: the
// reader's own text with the file's name (FileErrorText), and, where the text
// is the one readers give for a short read, the reason that the file ends
// early; a reader that says so itself (WithEndsEarly) gets the name before
// that reason. A text that names the file within, in its own way, stays as it is.
QString ReaderErrorText(const QString& error, const QString& fileName);

// The debug log "tessary.log" in the documents folder.
void SetDebugLogEnabled(bool enabled);
bool IsDebugLogEnabled();
QString GetDebugLogFileName();
// Appends a time-stamped ASCII line when logging is on or `force` is set; errors are ignored.
void WriteLog(const QString& text, bool force);

// The user's folders. All but the documents and temp folders are created
// with their parents before they are returned.
QString GetDocumentsFolder();
QString GetUserDataFolder();
QString GetPreReleaseDataFolder();
QString GetSettingsFolder();
QString GetNewsFilePath();
QString GetPalettesFolder();
QString GetPatternsFolder();
QString GetFontsFolder();
QString GetSamplesFolder();
// With a trailing separator; empty when the system has none.
QString GetTempFolder();
