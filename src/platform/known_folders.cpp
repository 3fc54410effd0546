/*
 * Answers where the user's documents, configuration, temporary files and the program itself live,
 * by asking Qt and trimming trailing slashes. For documents and configuration a non-empty
 * override, kept in a function-local static without a lock, wins over the system's answer.
 */
#include "platform/known_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& DocumentsOverride()
{
    static QString folder;
    return folder;
}

QString& ConfigOverride()
{
    static QString folder;
    return folder;
}

QString WithoutTrailingSlash(QString folder)
{
    // "/home/a//" becomes "/home/a", while the root "/" stays as it is.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

QString SystemDocumentsFolder()
{
    if (!DocumentsOverride().isEmpty())
        return DocumentsOverride();
    return WithoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString SystemTempFolder()
{
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return QString();
    const QString canonical = QFileInfo(temp).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist; the unresolved path serves
    // then.
    return WithoutTrailingSlash(canonical.isEmpty() ? temp : canonical);
}

QString SystemConfigFolder()
{
    if (!ConfigOverride().isEmpty())
        return ConfigOverride();
    return WithoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString SystemProgramFolder()
{
    // Qt needs the application object to exist before it can tell this path.
    return WithoutTrailingSlash(QCoreApplication::applicationDirPath());
}

void SetDocumentsFolderOverride(const QString& folder)
{
    DocumentsOverride() = WithoutTrailingSlash(folder);
}

void SetConfigFolderOverride(const QString& folder)
{
    ConfigOverride() = WithoutTrailingSlash(folder);
}
