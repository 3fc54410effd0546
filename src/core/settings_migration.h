#pragma once

#include <functional>

// One-time copying of an earlier version's user files and settings. Both end
// with `migrateShortcutNames`, the keyboard-shortcut table's renaming of
// stored command names (nothing when empty).

// On the first start of this major version (no "AppDir" stored yet) copies
// the previous version's documents folder and settings key. Run before the
// preferences are loaded. Copy errors are not reported.
void MigrateSettingsFromPreviousVersion(const std::function<void()>& migrateShortcutNames);
// Copies the release version's user folder and settings into the pre-release ones.
void ApplyReleaseVersionSettings(const std::function<void()>& migrateShortcutNames);
