#pragma once

#include <cstdint>

class TColorTable;
class THalftonePattern;

// Dithered nearest-colour searches of a colour table: between the nearest and
// the second-nearest entry, the pattern cell at the image pixel decides.
class THalftoneColorSearch
{
public:
    // A null or empty pattern gives the nearest entry.
    static uint8_t getNearestColorHalftone(TColorTable& colorTable, int32_t r, int32_t g, int32_t b,
                                           int32_t imageX, int32_t imageY,
                                           const THalftonePattern* halftonePattern);
    static uint8_t getNearestColorHsbHalftone(TColorTable& colorTable, int32_t h, int32_t s, int32_t b,
                                              int32_t imageX, int32_t imageY,
                                              const THalftonePattern* halftonePattern);
};
