#pragma once

// Section names, the format version and the number formats of the settings
// entry "~tessary.tsr" of a project file.

#include <QString>

#include "base/numeric.h"

#include <cstdint>

namespace ProjectSettingsKeys {

inline const QString IdentSection = QStringLiteral("_ident_ts_project");
inline const QString SettingsSection = QStringLiteral("settings");
inline const QString OptionsSection = QStringLiteral("options");
inline const QString LayersSection = QStringLiteral("layers");
inline const QString LightTableSection = QStringLiteral("lightTable");
inline const QString LegacyLightTableSection = QStringLiteral("lighttable");
inline const QString TimeLineSection = QStringLiteral("timeline");
inline const QString FilesSection = QStringLiteral("files");

// Every save writes this version; files of a higher one are refused.
inline constexpr float CurrentFileVersion = 8.0f;
// Versions below this one hold a single animation in a ".tsd" file.
inline constexpr float FirstLayeredFileVersion = 7.0f;
// Light-table entries 0 to 9 are stored per direction.
inline constexpr int32_t StoredLightTableFrames = 10;

} // namespace ProjectSettingsKeys

// Up to 15 significant digits with "." and no exponent for ordinary values.
QString FormatSettingsFloat(double value);
// Accepts "." and "," as decimal separator; the default for anything else.
double ParseSettingsFloat(const QString& text, double defaultValue);
