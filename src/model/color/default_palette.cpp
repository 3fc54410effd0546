#include "model/color/default_palette.h"

#include <algorithm>

TRGBTable8 DefaultPalette{};

namespace {

TPaletteGenerator& Generator()
{
    static TPaletteGenerator generator;
    return generator;
}

} // namespace

void SetPaletteGenerator(TPaletteGenerator generator)
{
    Generator() = std::move(generator);
}

void CreateDefaultPalette()
{
    TRGBTable8 generated{};
    if (const TPaletteGenerator& generate = Generator()) {
        TPaletteGeneratorRequest request;
        request.numGraysWanted = 15;
        request.hueSteps = 20;
        // The minimum above the maximum is what the generator expects here.
        request.minLuminosity = 90;
        request.maxLuminosity = 10;
        request.luminositySteps = 12;
        generate(request, generated);
    }
    // The generator's last entry drops out.
    std::copy(generated.begin(), generated.end() - 1, DefaultPalette.begin() + 1);
    DefaultPalette[0] = TRGBTableEntry{};
    DefaultPalette[0].red = 64;
    DefaultPalette[0].green = 64;
    DefaultPalette[0].blue = 64;
}
