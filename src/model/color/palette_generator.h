#pragma once

// Palettes made from a few parameters: a run of greys (black first, then
// white darkening step by step), then for each of a series of hues a run of
// colours of changing luminosity, every colour reduced to the wanted bits per
// channel. Duplicates within one hue can be avoided by nudging hue and
// saturation. Each run is reported as a range of palette indexes, so that it
// can become a palette gradient.

#include <array>
#include <cstdint>

#include "base/types.h"

// First and last palette index of one generated run; an empty run has last < first.
struct TGradientRange
{
    int32_t first = 0;
    int32_t last = 0;
};
// Room for the grey run and one run per hue that fits into 256 entries.
using TGradientRangesArray = std::array<TGradientRange, 257>;

class TPaletteGenerator
{
public:
    TPaletteGenerator() = default;

    // Fills all 256 entries (black after the generated ones) and returns the
    // number of generated colours, black entry 0 included.
    int32_t generate(TRGBTable8& rgbTable) const;
    // The same, also filling the runs and their count.
    int32_t generate(TRGBTable8& rgbTable, TGradientRangesArray& gradientRanges, int32_t& numGradients) const;

    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    // Grey entries, black included; at most 2 to the power of the largest bit count.
    int32_t numGraysWanted = 16;
    // Luminosity (0..100) of the first and the last step of each hue; the
    // first may lie above the last.
    int32_t minLuminosity = 10;
    int32_t maxLuminosity = 90;
    int32_t luminositySteps = 8;
    // Hue in degrees of the first and the last hue step.
    int32_t minHue = 0;
    int32_t maxHue = 350;
    int32_t hueSteps = 20;
    int32_t saturation = 100;
    bool preventDuplicates = true;
    int32_t saturationDelta = 30;
    int32_t hueDelta = 3;
};
