#pragma once

#include "base/pixel_types.h"

#include <QString>

#include <cstdint>

// The info line of the palette grids: the index in decimal and as two
// hexadecimal digits, the channels in decimal and the colour in hexadecimal,
// for example "10/$0A=255,128,0 #FF8000".
QString PaletteEntryInfoText(int32_t index, const TRGBTableEntry& color);
