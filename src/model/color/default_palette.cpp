#include "model/color/default_palette.h"

#include <algorithm>

#include "model/color/palette_generator.h"

TRGBTable8 DefaultPalette{};

void CreateDefaultPalette()
{
    TPaletteGenerator generator;
    generator.numGraysWanted = 15;
    generator.hueSteps = 20;
    // The minimum above the maximum: each hue runs from light to dark.
    generator.minLuminosity = 90;
    generator.maxLuminosity = 10;
    generator.luminositySteps = 12;
    TRGBTable8 generated{};
    generator.generate(generated);
    // The generator's last entry drops out.
    std::copy(generated.begin(), generated.end() - 1, DefaultPalette.begin() + 1);
    DefaultPalette[0] = TRGBTableEntry{};
    DefaultPalette[0].red = 64;
    DefaultPalette[0].green = 64;
    DefaultPalette[0].blue = 64;
}
