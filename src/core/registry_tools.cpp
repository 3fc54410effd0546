/*
 * Registers the program for its file types by generating small desktop files and editing one list
 * of default applications. Generated content is compared byte for byte with what is on disk, and
 * that comparison decides both whether a registration is still valid and whether anything is
 * written. At start-up the MIME type is installed first, then the desktop entry and the
 * association are checked and renewed together, and a missing thumbnailer comes last. The program
 * path set through setProgramFile feeds the generated Exec lines, so it has to be set before any
 * registration call.
 */
#include "core/registry_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "core/file_gate.h"
#include "core/safe_file_writer.h"
#include "core/settings_store.h"
#include "platform/regular_file.h"

namespace {

const QString PreviousProgId = QStringLiteral("tessary.7");
const QString DefaultApplicationsGroup = QStringLiteral("[Default Applications]");
constexpr int UpdateMimeDatabaseTimeoutMs = 20000;

// Shared by the whole process. A changed value makes the installed desktop entry differ from the
// expected one, so the next start-up check writes it anew.
QString ProgramFileOverride;

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString CombinedDataPath(const QString& name)
{
    return DataHome() + u'/' + name;
}

QString DesktopEntryName(const QString& progId)
{
    return progId + QStringLiteral(".desktop");
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    // What is no regular file is never what we wrote: it is replaced.
    return OpenRegularFileForReading(file).isOpen() ? file.readAll() : QByteArray();
}

// Writes the content unless the file already holds exactly it.
bool WriteFileIfChanged(const QString& fileName, const QByteArray& content)
{
    // The existence test matters for empty content: a missing file also reads as empty and would
    // otherwise pass as already written.
    if (QFileInfo::exists(fileName) && ReadWholeFile(fileName) == content)
        return true;
    // The writer creates its temporary file beside the target, so the folder has to exist before
    // it opens.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    // The desktop's entries for the program are its own files.
    const TOwnFilesScope ownEntry;
    TSafeFileWriter writer(fileName);
    // commit() returns an error text, so empty means success. After a failed open or write the
    // target still has its old content.
    return writer.open() && writer.write(content) && writer.commit().isEmpty();
}

// The program as one argument of an Exec line: quoted, with the characters
// the quoting reserves escaped, "%" doubled and the backslashes of the
// result escaped once more for the entry's string value. Empty for a name
// that cannot be written there.
QString QuotedExecArgument(const QString& fileName)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : fileName) {
        // Callers take the empty result as a refusal and write no file; a valid result holds at
        // least the two quotes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Has to follow the loop, because the backslashes added there are doubled too. A "$" in the
    // name ends up as two backslashes and "$", a backslash as four, and "%" as "%%".
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return quoted;
}

QByteArray DesktopEntryContent(const QString& program)
{
    const QString exec = QuotedExecArgument(program);
    if (exec.isEmpty())
        return {};
    // One arg() call fills all three places at once, so digits after a "%" in the program path are
    // not taken for a placeholder. "%f" carries no digit and stays for the desktop to fill in.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "GenericName=Pixel Graphics Editor\n"
                                        "Comment=Draws indexed-colour pixel graphics, sprite animations and tile maps\n"
                                        "Exec=%2 %f\n"
                                        "Terminal=false\n"
                                        "Categories=Graphics;2DGraphics;RasterGraphics;\n"
                                        "MimeType=%3;\n")
                             .arg(TRegistryTools::getAppName(), exec, ProjectMimeType);
    return text.toUtf8();
}

// Built from constants alone, so a difference from the installed file means that this template has
// changed. The glob weight of 80 is above the usual 50, which lets our type win over another one
// claiming "*.tsr" at the default weight.
QByteArray MimePackageContent()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Tessary project</comment>\n"
                          "    <glob pattern=\"*.tsr\" weight=\"80\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(ProjectMimeType)
        .toUtf8();
}

QByteArray ThumbnailerContent(const QString& program)
{
    const QString exec = QuotedExecArgument(program);
    if (exec.isEmpty())
        return {};
    return QStringLiteral("[Thumbnailer Entry]\n"
                          "Exec=%1 --thumbnail %i %o %s\n"
                          "MimeType=%2;\n")
        .arg(exec, ProjectMimeType)
        .toUtf8();
}

// "mimeapps.list" as lines, so that an edit keeps every other line as it was.
class TMimeAppsList
{
public:
    TMimeAppsList() : FFileName(TRegistryTools::mimeAppsFileName())
    {
        const QString text = QString::fromUtf8(ReadWholeFile(FFileName));
        // The text "a\nb\n" splits into "a", "b" and an empty piece. That last piece is dropped
        // because save() adds the final newline again; keeping it would make the file grow by one
        // line with each save.
        FLines = text.split(u'\n');
        if (!FLines.isEmpty() && FLines.last().isEmpty())
            FLines.removeLast();
    }

    // The first desktop entry named for the type; empty when none.
    QString defaultFor(const QString& mimeType) const
    {
        const qsizetype line = findDefault(mimeType);
        if (line < 0)
            return QString();
        // Only the first entry counts: "image/png=other.desktop;tessary.8.desktop;" gives
        // "other.desktop", so the type is not regarded as ours.
        const QString value = FLines[line].section(u'=', 1);
        return value.section(u';', 0, 0).trimmed();
    }

    void setDefault(const QString& mimeType, const QString& desktopEntry)
    {
        const QString line = mimeType + u'=' + desktopEntry + u';';
        const qsizetype existing = findDefault(mimeType);
        if (existing >= 0) {
            FLines[existing] = line;
            return;
        }
        qsizetype group = FLines.indexOf(DefaultApplicationsGroup);
        if (group < 0) {
            FLines.append(DefaultApplicationsGroup);
            group = FLines.size() - 1;
        }
        // Directly below the header the line is sure to be inside the group, without a search for
        // where the group ends.
        FLines.insert(group + 1, line);
    }

    void removeDefault(const QString& mimeType)
    {
        const qsizetype existing = findDefault(mimeType);
        if (existing >= 0)
            FLines.removeAt(existing);
    }

    bool save() const { return WriteFileIfChanged(FFileName, (FLines.join(u'\n') + u'\n').toUtf8()); }

private:
    // Index of the type's line within the default group, or -1. The group has to be tracked
    // because the same type may also be a key in other groups of the file. Spaces around the key
    // are ignored, and the first match wins.
    qsizetype findDefault(const QString& mimeType) const
    {
        bool inGroup = false;
        for (qsizetype i = 0; i < FLines.size(); ++i) {
            const QString line = FLines[i].trimmed();
            if (line.startsWith(u'['))
                inGroup = line == DefaultApplicationsGroup;
            else if (inGroup && line.section(u'=', 0, 0).trimmed() == mimeType)
                return i;
        }
        return -1;
    }

    QString FFileName;
    QStringList FLines;
};

bool IsProgIdRegistrationValid()
{
    const QByteArray expected = DesktopEntryContent(TRegistryTools::programFile());
    // A program path that cannot be quoted gives empty content, which would equal the empty read
    // of a missing entry; the first test keeps that from counting as valid.
    return !expected.isEmpty() && ReadWholeFile(TRegistryTools::desktopEntryFileName()) == expected;
}

bool RegisterProgId()
{
    // The result is ignored, as a missing entry of the previous ProgID is no error.
    QFile::remove(CombinedDataPath(QStringLiteral("applications/") + DesktopEntryName(PreviousProgId)));
    const QByteArray content = DesktopEntryContent(TRegistryTools::programFile());
    return !content.isEmpty() && WriteFileIfChanged(TRegistryTools::desktopEntryFileName(), content);
}

// Installs our MIME type; the desktop's type cache is rebuilt only after a change.
void InstallMimePackage()
{
    const QString fileName = TRegistryTools::mimePackageFileName();
    // WriteFileIfChanged returns true for an unchanged file as well, so the comparison is made
    // here to skip the rebuild in that case.
    if (ReadWholeFile(fileName) == MimePackageContent())
        return;
    if (!WriteFileIfChanged(fileName, MimePackageContent()))
        return;
    QProcess process;
    process.start(QStringLiteral("update-mime-database"), {CombinedDataPath(QStringLiteral("mime"))});
    // Without the wait, the QProcess destructor would kill the tool while it is still working. The
    // limit of 20000 ms keeps a hanging tool from blocking the start for good, and a tool that
    // cannot be started is passed over.
    if (process.waitForStarted())
        process.waitForFinished(UpdateMimeDatabaseTimeoutMs);
}

} // namespace

QString TRegistryTools::getAppName()
{
    return QStringLiteral("Tessary");
}

QString TRegistryTools::getProgId()
{
    // Also the base name of the desktop entry and the value associations are compared with. When
    // it changes, the old value belongs in PreviousProgId, or the old entry stays installed.
    return QStringLiteral("tessary.8");
}

void TRegistryTools::setProgramFile(const QString& fileName)
{
    ProgramFileOverride = fileName;
}

QString TRegistryTools::programFile()
{
    if (!ProgramFileOverride.isEmpty())
        return ProgramFileOverride;
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

QString TRegistryTools::desktopEntryFileName()
{
    return CombinedDataPath(QStringLiteral("applications/") + DesktopEntryName(getProgId()));
}

QString TRegistryTools::mimeAppsFileName()
{
    return ConfigHome() + QStringLiteral("/mimeapps.list");
}

QString TRegistryTools::mimePackageFileName()
{
    return CombinedDataPath(QStringLiteral("mime/packages/tessary.xml"));
}

QString TRegistryTools::thumbnailerFileName()
{
    return CombinedDataPath(QStringLiteral("thumbnailers/tessary.thumbnailer"));
}

QString TRegistryTools::mimeTypeOfExtension(const QString& extension)
{
    // Answered without the MIME database, which may not know our type before the package is
    // installed.
    if (extension.compare(QStringLiteral("tsr"), Qt::CaseInsensitive) == 0)
        return ProjectMimeType;
    // MatchExtension looks at the name alone, so "x.png" need not exist. An unknown extension
    // gives the database's default type, which is reported as empty.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension.toLower(), QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}

bool TRegistryTools::isFileTypeRegistered(const QString& extension)
{
    const QString mimeType = mimeTypeOfExtension(extension);
    // The list is read afresh on each call, so changes by other programs are seen. Whether the
    // desktop entry itself exists is not tested here.
    return !mimeType.isEmpty() && TMimeAppsList().defaultFor(mimeType) == DesktopEntryName(getProgId());
}

bool TRegistryTools::registerFileType(const QString& extension, bool enable)
{
    const QString mimeType = mimeTypeOfExtension(extension);
    // Without a type nothing can point at the program, so there is nothing to drop.
    if (mimeType.isEmpty())
        return !enable;
    TMimeAppsList list;
    const QString ours = DesktopEntryName(getProgId());
    if (!enable) {
        if (list.defaultFor(mimeType) == ours)
            list.removeDefault(mimeType);
        return list.save();
    }
    // The entry comes before the association, so that the list is not pointed at an entry that
    // could not be written.
    if (!RegisterProgId())
        return false;
    list.setDefault(mimeType, ours);
    return list.save();
}

void TRegistryTools::applyDefaultFileTypeRegistration()
{
    // Comes first so that the type is known to the desktop before the association and the
    // thumbnailer refer to it.
    InstallMimePackage();
    // Either failing check renews both parts, and a part that is already right is not rewritten. A
    // default that another program took over for ".tsr" is therefore claimed back.
    if (!IsProgIdRegistrationValid() || !isFileTypeRegistered(QStringLiteral("tsr")))
        registerFileType(QStringLiteral("tsr"), true);
    // A thumbnailer the user changed stays as it is.
    const QString thumbnailer = thumbnailerFileName();
    // Only existence is tested, since comparing the content as for the desktop entry would
    // overwrite the user's edits.
    if (!QFileInfo::exists(thumbnailer)) {
        const QByteArray content = ThumbnailerContent(programFile());
        if (!content.isEmpty())
            WriteFileIfChanged(thumbnailer, content);
    }
}

void TRegistryTools::removeData(const QString& keyPath)
{
    TSettingsStore::deleteKey(keyPath);
}

void TRegistryTools::copyStructure(const QString& sourceKeyPath, const QString& targetKeyPath)
{
    TSettingsStore::copyKey(sourceKeyPath, targetKeyPath);
}
