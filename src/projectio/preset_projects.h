#pragma once

// Projects made from a preset as the new-project dialog makes them: the
// palette the preset stands for, the stored new-project settings, and the
// preset applied by the project manager.

#include <QString>

class TProject;
class TProjectManager;
class TProjectPreset;

// Gives the preset the palette a new project of it starts with: the program's
// default palette, or the colours of the preset's palette file, reduced to
// the preset's red, green and blue depths. Returns why the palette file could
// not be read (the default palette then stays), else an empty text.
QString ResolvePresetPalette(TProjectPreset& preset);

// A new project of the preset's palette and values over the stored
// new-project settings; null, with nothing left in the list, when the preset
// cannot be applied (too large for the memory).
TProject* CreateProjectFromPreset(TProjectManager& manager, TProjectPreset& preset);
