#pragma once

#include "base/types.h"

#include <cstdint>
#include <functional>

// The settings the default palette asks of the palette generator; the
// generator's other settings stay at their defaults.
struct TPaletteGeneratorRequest
{
    int32_t numGraysWanted = 0;
    int32_t minLuminosity = 0;
    int32_t maxLuminosity = 0;
    int32_t luminositySteps = 0;
    int32_t hueSteps = 0;
};

// Fills the table and returns the number of colours generated. Registered by
// the palette generator's owner.
using TPaletteGenerator = std::function<int32_t(const TPaletteGeneratorRequest& request, TRGBTable8& table)>;
void SetPaletteGenerator(TPaletteGenerator generator);

// The palette of a program without a project; built by CreateDefaultPalette.
extern TRGBTable8 DefaultPalette;

// Generated colours moved up one place behind a dark grey entry 0. Without a
// registered generator the generated part stays black.
void CreateDefaultPalette();
