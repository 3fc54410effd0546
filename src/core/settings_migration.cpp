#include "core/settings_migration.h"

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/settings_store.h"

namespace {

std::function<void()>& ShortcutNameMigration()
{
    static std::function<void()> migration;
    return migration;
}

void CopyUserData(const QString& sourceFolder, const QString& targetFolder, const QString& sourceKey,
                  const QString& targetKey)
{
    CopyFolderContents(sourceFolder, QStringLiteral("*.*"), targetFolder, QString());
    TSettingsStore::deleteKey(targetKey);
    TSettingsStore::copyKey(sourceKey, targetKey);
    if (const auto& migrate = ShortcutNameMigration())
        migrate();
}

} // namespace

void SetShortcutNameMigration(std::function<void()> migration)
{
    ShortcutNameMigration() = std::move(migration);
}

void MigrateSettingsFromPreviousVersion()
{
    if (!ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("AppDir"), QString()).isEmpty())
        return;
    CopyUserData(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary")), GetUserDataFolder(),
                 QStringLiteral("\\Software\\Velnara\\Tessary 7"), GetRegistryRootKey());
}

void ApplyReleaseVersionSettings()
{
    CopyUserData(CombinePath(GetDocumentsFolder(), QStringLiteral("Tessary - V8")), GetPreReleaseDataFolder(),
                 GetRegistryRootKey(), QStringLiteral("\\Software\\Velnara\\Tessary 8 - beta"));
}
