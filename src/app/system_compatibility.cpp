/*
 * Finds a documents folder from environment variables at construction and keeps the pointer
 * through which the program reaches its one instance.
 */
#include "app/system_compatibility.h"

#include <QFileInfo>

namespace {

// Not owned: whoever installs an instance has to set this back to null before destroying it.
TSystemCompatibility* Installed = nullptr;

// An empty result means no such folder, which lets the constructor try the next place.
QString ExistingFolder(const QString& folder)
{
    return QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace

TSystemCompatibility::TSystemCompatibility()
{
    FDocumentsFolder = qEnvironmentVariable("TS_DOCS_PATH");
    // A folder named by the variable is taken as it stands, without the check that the two guessed
    // folders go through.
    if (!FDocumentsFolder.isEmpty())
        return;
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        return;
    FDocumentsFolder = ExistingFolder(QStringLiteral("/Users/") + user + QStringLiteral("/Documents"));
    if (FDocumentsFolder.isEmpty())
        FDocumentsFolder = ExistingFolder(QStringLiteral("/home/") + user + QStringLiteral("/Documents"));
}

TSystemCompatibility* SystemCompatibility()
{
    return Installed;
}

void SetSystemCompatibility(TSystemCompatibility* compatibility)
{
    Installed = compatibility;
}
