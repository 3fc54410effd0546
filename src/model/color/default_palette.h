#pragma once

#include "base/types.h"

// The palette of a program without a project; built by CreateDefaultPalette.
extern TRGBTable8 DefaultPalette;

// The palette generator's greys and hues (15 greys, 20 hues of 12 steps from
// luminosity 90 down to 10), moved up one place behind a dark grey entry 0.
void CreateDefaultPalette();
