/*
 * Chooses between the two palette entries nearest to a colour by comparing the gap between those
 * entries with the halftone pattern's level at the image position. The HSB variant converts its
 * colour to RGB first and then runs the same search.
 */
#include "model/imaging/halftone_color_search.h"

#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/imaging/halftone_pattern.h"

namespace {

// The RGB distance from black to white.
constexpr double MaxRgbDistance = 441.6729559300637;

uint8_t Channel(int32_t value)
{
    // Only the low eight bits are kept, so values wrap instead of being clamped: 256 becomes 0 and
    // -1 becomes 255.
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

uint8_t THalftoneColorSearch::getNearestColorHalftone(TColorTable& colorTable, int32_t r, int32_t g, int32_t b,
                                                      int32_t imageX, int32_t imageY,
                                                      const THalftonePattern* halftonePattern)
{
    const uint8_t first = colorTable.getNearestColor(Channel(r), Channel(g), Channel(b), 0, 255, -1);
    // An empty pattern reads level 0 everywhere, which would pick the
    // second-nearest colour for every pixel.
    if (!halftonePattern || halftonePattern->isEmpty())
        return first;
    // Passing the first result as the last argument leaves that entry out of the second search.
    const uint8_t second = colorTable.getNearestColor(Channel(r), Channel(g), Channel(b), 0, 255, first);
    const TRGBTableEntry c1 = colorTable.getColorEntry(first);
    const TRGBTableEntry c2 = colorTable.getColorEntry(second);
    const double distance =
        TColorProcessing::getDistanceRGB(c1.red, c1.green, c1.blue, c2.red, c2.green, c2.blue) / MaxRgbDistance;
    // With a gap of 0.3, a cell of level 0.25 gives the second entry and one of level 0.5 the
    // first. Two entries of the same colour have gap 0, which exceeds no level, so the first is
    // kept.
    return distance > halftonePattern->getFloatLevel(imageX, imageY) ? second : first;
}

uint8_t THalftoneColorSearch::getNearestColorHsbHalftone(TColorTable& colorTable, int32_t h, int32_t s, int32_t b,
                                                         int32_t imageX, int32_t imageY,
                                                         const THalftonePattern* halftonePattern)
{
    int32_t red = 0, green = 0, blue = 0;
    TColorProcessing::HSB2RGB(h, s, b, red, green, blue);
    return getNearestColorHalftone(colorTable, red, green, blue, imageX, imageY, halftonePattern);
}
