#pragma once

// The start-up's checks and copies of the program's documents folder.

#include <QString>

// Factory palettes that stay in the program folder: they are the bases the
// palette functions build on, not the user's to edit.
inline const QString FactoryPaletteExclusion = QStringLiteral("win256.pal,winweb.pal,win16.pal");

// Writes and deletes "writeCheck.txt" in the user data folder. On failure the
// user is told which folder could not be written, and the result is false.
bool CheckDocumentsFolderWritable();

// Copies the factory palettes, fonts, samples and patterns of the program
// folder into the user data folder, each file only when its copy is missing
// or older, and "project.presets.cfg" only when the user has none.
void CopyFactoryData(const QString& programFolder);

// Merges the factory presets into the user's; a save error is shown and
// start-up goes on.
void MergeProjectPresets(const QString& programFolder);

// True when the user's presets hold at least one preset; otherwise the user
// is told and the result is false.
bool CheckProjectPresets();
