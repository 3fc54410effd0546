#pragma once

#include <functional>

// One-time copying of an earlier version's user files and settings.

// The keyboard-shortcut table's renaming of stored command names; run at the
// end of both migrations once registered.
void SetShortcutNameMigration(std::function<void()> migration);

// On the first start of this major version (no "AppDir" stored yet) copies
// the previous version's documents folder and settings key. Run before the
// preferences are loaded. Copy errors are not reported.
void MigrateSettingsFromPreviousVersion();
// Copies the release version's user folder and settings into the pre-release ones.
void ApplyReleaseVersionSettings();
