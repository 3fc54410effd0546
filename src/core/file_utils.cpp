/*
 * Helpers for file names, questions before overwriting, error texts, copying, the debug log and
 * the program's folders. The name functions work on text alone, without looking at the disk.
 * ConfirmOverwrite asks the user and passes the agreed names to the file gate, which later lets
 * the writes through. Copying and joining stream their sources into a TSafeFileWriter, so the
 * target keeps its old content until the commit. The folder functions build on each other from the
 * documents folder down, and most create their folder when asked for it.
 */
#include "core/file_utils.h"

#include "core/builtin_texts.h"

#include "core/app_event_queue.h"
#include "core/build_settings.h"
#include "core/file_gate.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "platform/known_folders.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr qint64 JoinBufferSize = 1048576;
// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FileTimeEpochOffsetMs = 11644473600000LL;

// A static inside the function is set up at first use, so logging works also during the start-up
// of other static objects.
bool& DebugLogFlag()
{
    static bool enabled = false;
    return enabled;
}

// Keeps the trailing delimiter: "/a/b.png" gives "/a/". Without a delimiter lastIndexOf answers
// -1, and the result is empty.
QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(fileName.lastIndexOf(PathDelimiter) + 1);
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(fileName.lastIndexOf(PathDelimiter) + 1);
}

// The path is returned also when the folder could not be created; a later open then reports the
// problem.
QString CreatedFolder(const QString& folder)
{
    QDir().mkpath(folder);
    return folder;
}

// Streams the sources into the writer; empty or the first error text.
QString AppendFiles(TSafeFileWriter& writer, const QStringList& sourceFiles)
{
    // One buffer serves all sources, so memory use does not grow with the size of the files. The
    // caller must cancel the writer when an error comes back, as part of the data may already be
    // written.
    std::vector<char> buffer(static_cast<size_t>(JoinBufferSize));
    for (const QString& sourceName : sourceFiles) {
        QFile source(sourceName);
        if (const QString refusal = OpenUserFileForReading(source); !refusal.isEmpty())
            return refusal;
        for (;;) {
            const qint64 count = source.read(buffer.data(), JoinBufferSize);
            if (count < 0)
                return source.errorString();
            if (count == 0)
                break;
            if (!writer.write(buffer.data(), count))
                return writer.errorString();
        }
    }
    return QString();
}

} // namespace

// Searches from the end and starts before the last character, so a dot at the very end is not
// taken as the start of an extension: "a." has none. A dot at index 0 does not count either:
// ".profile" gives an empty text, "a.tar.gz" gives "gz".
QString GetExtensionWithoutDot(const QString& fileName)
{
    for (qsizetype i = fileName.size() - 2; i >= 0; --i) {
        const QChar c = fileName.at(i);
        if (c == PathDelimiter)
            return QString();
        if (c == u'.')
            return i > 0 ? fileName.mid(i + 1) : QString();
    }
    return QString();
}

// Stops at index 1, so ".profile" keeps its name. A delimiter ends the search, so a dot in a
// folder name is left alone: "/a.b/c" comes back unchanged.
QString RemoveFileExtension(const QString& fileName)
{
    for (qsizetype i = fileName.size() - 2; i >= 1; --i) {
        const QChar c = fileName.at(i);
        if (c == u'.')
            return fileName.left(i);
        if (c == PathDelimiter)
            break;
    }
    return fileName;
}

// The new extension is given without its dot. "a.tar.gz" with "png" becomes "a.tar.png", and a
// name without an extension gains one.
QString ReplaceFileExtension(const QString& fileName, const QString& newExtension)
{
    return RemoveFileExtension(fileName) + u'.' + newExtension;
}

// Index 0 is the program itself, and what starts with "-" is an option. A file whose name starts
// with a dash can be given as "./-name".
QStringList CommandLineFiles(const QStringList& arguments, const QString& workingFolder)
{
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.isEmpty() && !argument.startsWith(u'-'))
            files.append(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument)));
    }
    return files;
}

QStringList UndecodableCommandLineFiles(int argc, const char* const* argv, const QString& workingFolder)
{
    // The empty first entry stands for the program's name, because CommandLineFiles skips index 0.
    QStringList undecodable{QString()};
    for (int i = 1; i < argc; ++i) {
        const QByteArray name(argv[i]);
        const QString decoded = QFile::decodeName(name);
        // A name that does not survive decoding and encoding unchanged cannot be opened through a
        // QString, so it is reported.
        if (QFile::encodeName(decoded) != name)
            undecodable.append(decoded);
    }
    return CommandLineFiles(undecodable, workingFolder);
}

// Counts the folders above the file: "/a/b/c.png" gives "/a/b" without its last delimiter, so 2;
// "/c.png" gives 0.
int32_t GetPathDepth(const QString& fileName)
{
    if (fileName.size() <= 1)
        return 0;
    const QString folder = ExtractFilePath(fileName);
    return static_cast<int32_t>(folder.left(folder.size() - 1).count(PathDelimiter));
}

bool IsRelativePath(const QString& path)
{
    return !path.startsWith(PathDelimiter);
}

// An empty folder gives an empty result and not the bare name, so a missing folder is never
// mistaken for the current one. Exactly one delimiter is dropped from the start of the name; one
// at its end stays.
QString CombinePath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QString();
    QString result = folder;
    if (!result.endsWith(PathDelimiter))
        result += PathDelimiter;
    if (!name.isEmpty())
        result += name.startsWith(PathDelimiter) ? name.mid(1) : name;
    return result;
}

// A name that is already relative comes back unchanged, and a file in the base file's folder is
// told by its bare name.
QString GetRelativePath(const QString& baseFile, const QString& fileName)
{
    const QString nameFolder = ExtractFilePath(fileName);
    if (IsRelativePath(fileName) || nameFolder.isEmpty())
        return fileName;
    if (nameFolder == ExtractFilePath(baseFile))
        return ExtractFileName(fileName);

    qsizetype differ = 0;
    while (differ < baseFile.size() && differ < nameFolder.size() && baseFile.at(differ) == nameFolder.at(differ))
        ++differ;
    qsizetype separator = std::min(differ, baseFile.size() - 1);
    while (separator >= 0 && baseFile.at(separator) != PathDelimiter)
        --separator;
    // Also taken when nothing matches, such as with an empty base file; the absolute name is kept.
    if (separator <= 0)
        return fileName; // only the root in common

    QString rest = nameFolder.mid(separator + 1);
    if (rest.endsWith(PathDelimiter))
        rest.chop(1);
    // Each delimiter left in the base after the shared part is one folder to climb. For the base
    // "/p/x/f.t" and the file "/p/y/i.png" the shared part is "/p/", the base's rest "x/f.t" has
    // one delimiter, and the result is "../y/i.png".
    const qsizetype levelsUp = baseFile.mid(separator + 1).count(PathDelimiter);
    QString prefix;
    for (qsizetype i = 0; i < levelsUp; ++i)
        prefix += QStringLiteral("../");
    const QString folder = prefix + rest;
    if (folder.isEmpty())
        return ExtractFileName(fileName);
    return CombinePath(folder, ExtractFileName(fileName));
}

QString CollapseParentReferences(const QString& path)
{
    QString result = path;
    for (;;) {
        const qsizetype dots = result.indexOf(QStringLiteral(".."));
        if (dots < 0)
            break;
        // The delimiter before the ".." is at dots - 1 and the folder's name has at least one
        // character, so dots - 3 is the nearest place for the delimiter before that folder. In
        // "/a/b/../c" dots is 5 and the separator 2; five characters go, which leaves "/a/c".
        qsizetype separator = dots - 3;
        while (separator >= 0 && result.at(separator) != PathDelimiter)
            --separator;
        // With no delimiter to be found before the reference, as in "../x", the rest stays as it
        // is; without this stop the loop would not end.
        if (separator < 0)
            break;
        // Everything after the separator up to the ".." and the character after it.
        result.remove(separator + 1, dots + 3 - (separator + 1));
    }
    return result;
}

// Copies recursively and only what is newer than its counterpart. Files already in the target that
// the source lacks are left there.
void CopyFolderContents(const QString& sourceFolder, const QString& mask, const QString& targetFolder,
                        const QString& exclusion)
{
    // "*.*" stands for every name, also those without a dot.
    const QString filter = mask == QStringLiteral("*.*") ? QStringLiteral("*") : mask;
    const QDir source(sourceFolder);
    const QFileInfoList entries =
        source.entryInfoList({filter}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = CombinePath(targetFolder, entry.fileName());
        if (entry.isDir()) {
            if (entry.isSymLink())
                continue; // a linked folder may lead back into the source
            QDir().mkpath(target);
            CopyFolderContents(entry.filePath(), mask, target, exclusion);
            continue;
        }
        // The exclusion is one text that can hold several names; a file is skipped when its name
        // occurs in it.
        if (exclusion.contains(entry.fileName()))
            continue;
        // A missing target has the time 0, so its file is copied. CopyFileReplacing gives the copy
        // the source's time, and the strict comparison then skips it on the next run.
        if (GetFileWriteTime(entry.filePath()) > GetFileWriteTime(target))
            CopyFileReplacing(entry.filePath(), target);
    }
}

// Only the running program has a version to tell; other files get an empty text. Canonical paths
// make a link to the program count as the program.
QString GetFileVersionText(const QString& fileName)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty() || QFileInfo(fileName).canonicalFilePath() != QFileInfo(program).canonicalFilePath())
        return QString();
    return FormatFileVersion(BuildVersion());
}

// Counts in steps of 100 nanoseconds since 1601, as Windows file times do, hence the factor 10000
// from milliseconds. The start of 1970 gives 116444736000000000. A missing file gives 0, which
// compares as older than any file of later date.
int64_t GetFileWriteTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return 0;
    const int64_t ms = info.lastModified().toMSecsSinceEpoch();
    return (ms + FileTimeEpochOffsetMs) * 10000;
}

// Meant for a single name, as the path delimiter is replaced too: "a/b?.png" becomes "a_b_.png".
// The length stays the same, and an empty name stays empty.
QString MakeValidFileName(const QString& name)
{
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    QString result = name;
    for (QChar& c : result)
        if (invalid.contains(c))
            c = u'_';
    return result;
}

namespace {

// Any answer but Yes counts as no. The event lives on the stack, and its result is read as soon as
// process returns.
bool AskToOverwrite(const QString& text)
{
    TAppEventQueue* queue = AppEventQueue();
    if (!queue)
        return false; // nobody to ask: keep the files
    TMessagePopupEvent event(text, mtConfirmation, {mbYes, mbNo});
    queue->process(&event, false);
    return event.msgDlgResult() == mrYes;
}

} // namespace

// QFileInfo::exists follows links and answers false for one whose target is gone, yet the name is
// in use; isSymLink catches that case.
bool NameIsTaken(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() || info.isSymLink();
}

void TFilesToWrite::add(const TFilesToWrite& other)
{
    named += other.named;
    beside += other.beside;
}

// Gives one state for each name in the same order, so a result can be matched to its name by
// index. A missing file gets the default state.
std::vector<TFileState> FileStates(const QStringList& fileNames)
{
    std::vector<TFileState> states;
    for (const QString& fileName : fileNames) {
        const QFileInfo info(fileName);
        states.push_back(info.exists() ? TFileState{true, info.size(), info.lastModified().toMSecsSinceEpoch()}
                                       : TFileState{});
    }
    return states;
}

bool ConfirmOverwrite(const QString& fileName)
{
    return ConfirmOverwrite(QStringList{fileName});
}

bool ConfirmOverwrite(const QStringList& fileNames)
{
    return ConfirmOverwrite(TFilesToWrite{fileNames, {}});
}

// Asks one question for all files that are already there, and none when there are none. On
// agreement every name is confirmed, also those not on disk, so a file that appears before the
// write does not make the gate refuse it.
bool ConfirmOverwrite(const TFilesToWrite& files)
{
    QStringList existing;
    for (const QString& fileName : files.named)
        if (NameIsTaken(fileName) && !existing.contains(fileName))
            existing << fileName;
    // A side file is told once, and not at all when the user named it too.
    QStringList sides;
    QStringList sentences;
    // Stays true only when no named file exists and every side file told is to be removed. Two
    // stale side files alone end with the removeFiles text; one side file to be overwritten among
    // them changes the closing to the overwrite question.
    bool onlyRemoved = existing.isEmpty();
    for (const TFilesToWrite::TSideFile& side : files.beside)
        if (NameIsTaken(side.fileName) && !existing.contains(side.fileName) && !sides.contains(side.fileName)) {
            sides << side.fileName;
            sentences << side.sentence;
            onlyRemoved = onlyRemoved && side.removed;
        }
    // Takes the names unfiltered; duplicates do no harm, since the gate keeps them in a set.
    QStringList all = files.named;
    for (const TFilesToWrite::TSideFile& side : files.beside)
        all << side.fileName;
    if (existing.isEmpty() && sentences.isEmpty()) {
        ConfirmFilesForCommand(all);
        return true;
    }
    QStringList lines;
    if (existing.size() == 1)
        lines << existing.front() + GetText(QStringLiteral("STRING_CONST.0148"));
    else if (!existing.isEmpty())
        lines << GetText(QStringLiteral("STRING_CONST.general.confirmation.filesExist")) << existing;
    // Nothing is overwritten when the save only removes files.
    const char* closing = !onlyRemoved         ? "STRING_CONST.0149"
                          : sides.size() == 1 ? "STRING_CONST.general.confirmation.removeFile"
                                              : "STRING_CONST.general.confirmation.removeFiles";
    lines << sentences << GetText(QString::fromLatin1(closing));
    // One file a line.
    if (!AskToOverwrite(lines.join(u'\n')))
        return false;
    // Reached only after a Yes. A No confirms nothing, so an armed gate goes on refusing these
    // files.
    ConfirmFilesForCommand(all);
    return true;
}

// Without installed services the answer is false, as if the user had cancelled, and the folder
// stays unchanged.
bool SelectFolder(QObject* parent, const QString& title, QString& folder)
{
    IUiServices* services = InstalledUiServices();
    return services && services->selectFolder(parent, title, folder);
}

// Renames the file to the first free name: "p.dat" becomes "p.dat.damaged", then
// "p.dat.damaged-2", so earlier damaged copies are kept. An empty result means that the rename
// failed and the file still has its old name.
QString KeepDamagedFile(const QString& fileName)
{
    const QString base = fileName + QStringLiteral(".damaged");
    QString name = base;
    for (int32_t n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + u'-' + QString::number(n);
    return QFile::rename(fileName, name) ? name : QString();
}

// Empty means that the file is open and ready to read. Otherwise the text tells what kind of thing
// the name stands for, or the system's own reason.
QString OpenUserFileForReading(QFile& file, QIODevice::OpenMode mode)
{
    const TFileOpening opening = OpenRegularFileForReading(file, mode);
    switch (opening.refusal) {
    case TFileRefusal::none:
        return QString();
    case TFileRefusal::folder:
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsFolder"));
    case TFileRefusal::namedPipe:
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsNamedPipe"));
    case TFileRefusal::device:
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsDevice"));
    case TFileRefusal::socket:
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsSocket"));
    case TFileRefusal::otherKind:
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsNoRegularFile"));
    case TFileRefusal::system:
        break;
    }
    return opening.systemReason;
}

// The settings are read before the text table is loaded: their problems are
// told in the built-in English words then.
QString FileProblemText(const QString& key)
{
    // GetText answers an unknown key with exactly this marker, so the comparison must match its
    // wording. A key that the built-in texts lack too gives the marker back.
    const QString loaded = GetText(key);
    if (loaded != QLatin1String("** Could not get Text **"))
        return loaded;
    QString text = loaded;
    for (const TBuiltinText& builtin : BuiltinEnglishTexts())
        if (QStringView(builtin.key) == key)
            text = QString::fromUtf16(builtin.text);
    return text;
}

// Told in whole units of 1024 * 1024 bytes, rounded down: a limit of 268435456 bytes is told as
// 256.
QString FileTooLargeText(qint64 limit)
{
    return FileProblemText(QStringLiteral("STRING_CONST.general.error.fileTooLarge")).arg(limit / (1024 * 1024));
}

// The checks run from the general to the particular, since the later ones need an existing folder.
// Both names are tested for being a folder because they can differ: "/a/pics" may be a folder
// while "/a/pics.png" is not.
QString SaveFileNameRefusal(const QString& chosen, const QString& fileName)
{
    const QFileInfo file(fileName);
    if (QFileInfo(chosen).isDir() || file.isDir())
        return GetText(QStringLiteral("STRING_CONST.general.error.fileIsFolder"));
    // "x/" names a folder; one that is not there is missing, not blank.
    if (!QFileInfo(file.absolutePath()).isDir())
        return GetText(QStringLiteral("STRING_CONST.general.error.folderMissing"));
    // For ".png" the base name is empty, and for " .png" it is only a blank; both are refused.
    if (file.completeBaseName().trimmed().isEmpty())
        return GetText(QStringLiteral("STRING_CONST.general.error.fileNameBlank"));
    // Refused here, before any other question: the write itself would fail.
    if (QFile::encodeName(file.fileName()).size() > LongestFileNameIn(file.absolutePath()))
        return GetText(QStringLiteral("STRING_CONST.general.error.fileNameTooLong"));
    // Every save puts a new file beside the old one and renames it into place.
    if (::access(QFile::encodeName(file.absolutePath()).constData(), W_OK | X_OK) != 0) {
        // Read directly after access, before another call can change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return GetText(QStringLiteral("STRING_CONST.general.error.folderNotWritable")).arg(reason);
    }
    return QString();
}

// ReaderErrorText looks for this " [name]" form at the end of a text, so the two must change
// together.
QString FileErrorText(const QString& text, const QString& fileName, const QString& reason)
{
    QString message = text + QStringLiteral(" [") + fileName + u']';
    if (!reason.isEmpty())
        message += QStringLiteral("\r\n") + reason;
    return message;
}

QString FileEndsEarlyText()
{
    return GetText(QStringLiteral("STRING_CONST.0282"));
}

// Puts the sentence last, after a line break; ReaderErrorText recognizes it there and moves it
// behind the file's name.
QString WithEndsEarly(const QString& text)
{
    return text + QStringLiteral("\r\n") + FileEndsEarlyText();
}

// Brings the differing texts of readers into the one form of FileErrorText, with the file named
// once. An empty error means success and stays empty, so a result can be passed through unchecked.
QString ReaderErrorText(const QString& error, const QString& fileName)
{
    if (error.isEmpty() || fileName.isEmpty())
        return error;
    const QString endsEarly = QStringLiteral("\r\n") + FileEndsEarlyText();
    // The name goes between the two parts: "Bad data", line break, ends-early sentence becomes
    // "Bad data [name]", line break, the same sentence.
    if (error.endsWith(endsEarly) && !error.contains(fileName))
        return FileErrorText(error.chopped(endsEarly.size()), fileName, FileEndsEarlyText());
    // Readers name the file at the end in one of these ways, or not at all.
    QString text = error;
    for (const QString& naming : {QStringLiteral(" [") + fileName + u']', QStringLiteral("\r\n") + fileName,
                                  QStringLiteral(" (") + fileName + u')'}) {
        if (text.endsWith(naming)) {
            text.chop(naming.size());
            break;
        }
    }
    // The name also stands elsewhere in the text, so adding it again would tell it twice; the
    // reader's own wording is kept.
    if (text.contains(fileName))
        return error;
    // These general texts about a short read get the ends-early sentence as their reason, unless
    // the text is that sentence already.
    const bool shortRead = text == GetText(QStringLiteral("STRING_CONST.0037"))
                           || text == GetText(QStringLiteral("STRING_CONST.general.error.unexpectedEOF"))
                           || text == FileEndsEarlyText();
    return FileErrorText(text, fileName, shortRead && text != FileEndsEarlyText() ? FileEndsEarlyText() : QString());
}

// The target may be among its own sources, as its old content stays readable until the commit.
QString WriteJoinedFile(const QString& targetFile, const QStringList& sourceFiles)
{
    TSafeFileWriter writer(targetFile);
    if (!writer.open())
        return writer.errorString();
    const QString error = AppendFiles(writer, sourceFiles);
    if (!error.isEmpty()) {
        writer.cancel();
        return error;
    }
    // The join replaces an existing file; a missing target is a failure.
    if (!QFileInfo::exists(targetFile) || !writer.commit().isEmpty()) {
        writer.cancel();
        return GetText(QStringLiteral("STRING_CONST.0286")) + QStringLiteral("\r\n") + targetFile;
    }
    return QString();
}

QString CopyFileReplacing(const QString& sourceFile, const QString& targetFile)
{
    // Read before the copy starts: if the source changes meanwhile, the copy carries the older
    // time and the next newer-only copy takes the file again.
    const QDateTime modified = QFileInfo(sourceFile).lastModified();
    TSafeFileWriter writer(targetFile);
    if (!writer.open())
        return writer.errorString();
    const QString error = AppendFiles(writer, {sourceFile});
    if (!error.isEmpty()) {
        writer.cancel();
        return error;
    }
    const QString commitError = writer.commit();
    if (!commitError.isEmpty())
        return commitError;
    // Keep the source's time, so that the next newer-only copy skips the file.
    QFile target(targetFile);
    // setFileTime needs an open file, and ReadWrite opens it without emptying it, as WriteOnly
    // would. A failure here is not reported, because the content has already been copied.
    if (target.open(QIODevice::ReadWrite))
        target.setFileTime(modified, QFileDevice::FileModificationTime);
    return QString();
}

void SetDebugLogEnabled(bool enabled)
{
    DebugLogFlag() = enabled;
}

bool IsDebugLogEnabled()
{
    return DebugLogFlag();
}

QString GetDebugLogFileName()
{
    return CombinePath(GetDocumentsFolder(), QStringLiteral("tessary.log"));
}

// The force argument writes the line also while the log is off. The file is opened anew for each
// line, and a log that cannot be opened is passed over in silence, so logging never stops the
// work.
void WriteLog(const QString& text, bool force)
{
    if (!DebugLogFlag() && !force)
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss,zzz ")) + text;
    for (QChar& c : line)
        if (c.unicode() > 0x7F)
            c = u'?';
    QFile log(GetDebugLogFileName());
    if (!OpenRegularFileForAppending(log).isOpen())
        return;
    log.write(line.toLatin1() + '\n');
}

// Falls back to the program's folder when the system names no documents folder. The result may or
// may not end in a delimiter, so names are added with CombinePath.
QString GetDocumentsFolder()
{
    const QString documents = SystemDocumentsFolder();
    if (!documents.isEmpty())
        return documents;
    return SystemProgramFolder() + PathDelimiter;
}

QString GetUserDataFolder()
{
    return CreatedFolder(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary - V8")));
}

QString GetPreReleaseDataFolder()
{
    return CreatedFolder(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary - V8 - beta")));
}

QString GetSettingsFolder()
{
    return CreatedFolder(CombinePath(GetUserDataFolder(), QStringLiteral(".settings")));
}

// Asking for the path creates the settings folder but not the file.
QString GetNewsFilePath()
{
    return CombinePath(GetSettingsFolder(), QStringLiteral("news.rtf"));
}

// The slash at the end survives CombinePath, so this folder, like the three below, comes with a
// trailing delimiter, unlike the settings folder.
QString GetPalettesFolder()
{
    return CreatedFolder(CombinePath(GetUserDataFolder(), QStringLiteral("palettes/")));
}

QString GetPatternsFolder()
{
    return CreatedFolder(CombinePath(GetUserDataFolder(), QStringLiteral("patterns/")));
}

QString GetFontsFolder()
{
    return CreatedFolder(CombinePath(GetUserDataFolder(), QStringLiteral("fonts/")));
}

QString GetSamplesFolder()
{
    return CreatedFolder(CombinePath(GetUserDataFolder(), QStringLiteral("samples/")));
}

// Stays empty when the system has no temporary folder; a delimiter added to it would name the root
// folder.
QString GetTempFolder()
{
    const QString temp = SystemTempFolder();
    return temp.isEmpty() ? QString() : temp + PathDelimiter;
}
