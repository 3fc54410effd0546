/*
 * Replaces one set of user files and settings with a copy of another, then lets the caller adapt
 * the copied shortcut names. Both entry points share one routine and differ in source and target.
 * Only the first-start one checks beforehand whether it has anything to do; the other overwrites
 * its target's settings at every call.
 */
#include "core/settings_migration.h"

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/settings_store.h"

namespace {

void CopyUserData(const QString& sourceFolder, const QString& targetFolder, const QString& sourceKey,
                  const QString& targetKey, const std::function<void()>& migrateShortcutNames)
{
    CopyFolderContents(sourceFolder, QStringLiteral("*.*"), targetFolder, QString());
    // copyKey only adds or overwrites values, so without this step values that the source lacks
    // would survive in the target.
    TSettingsStore::deleteKey(targetKey);
    TSettingsStore::copyKey(sourceKey, targetKey);
    if (migrateShortcutNames)
        migrateShortcutNames();
}

} // namespace

void MigrateSettingsFromPreviousVersion(const std::function<void()>& migrateShortcutNames)
{
    // This must come before the copy, which would delete the target key and with it the settings
    // already in use.
    if (!ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("AppDir"), QString()).isEmpty())
        return;
    CopyUserData(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary")), GetUserDataFolder(),
                 QStringLiteral("\\Software\\Velnara\\Tessary 7"), GetRegistryRootKey(), migrateShortcutNames);
}

void ApplyReleaseVersionSettings(const std::function<void()>& migrateShortcutNames)
{
    CopyUserData(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary - V8")), GetPreReleaseDataFolder(),
                 GetRegistryRootKey(), QStringLiteral("\\Software\\Velnara\\Tessary 8 - beta"),
                 migrateShortcutNames);
}
