#pragma once

// Draws the drawing grids over an area of a view's screen bitmap, in this
// order (later ones on top): the enabled grid layers (the first of the list
// last), the pattern-repeat grid, the project's lock grid while it is shown,
// and the stereo-drawing rulers. Lines are written as runs of one colour; an
// area of any size is drawn in runs of at most 32000 pixels.
//
// Dense grids are left out: box lines need cells of at least 3 screen pixels
// and pattern grids a zoom above 2.

#include <cstdint>
#include <vector>

#include "base/pixel_types.h"
#include "base/rectangle.h"

class ICanvasViewInformation;
class TBaseBitmap;
class TGridSettings;
class TPatternDrawProcessor;
class TProject;
class TGridEntry;

class TGridRenderer
{
public:
    // The project's grid settings, lock grid, pattern and stereo drawing.
    explicit TGridRenderer(TProject& project);
    // Only these grid layers (and a pattern processor, when set).
    explicit TGridRenderer(const TGridSettings& gridSettings);

    // Takes the place of the project's pattern processor; not owned.
    void setPatternDrawProcessor(const TPatternDrawProcessor* processor) { FPatternDrawProcessor = processor; }

    // areaInScreen is a rectangle of destBitmap showing areaInProject, which
    // starts at a project pixel boundary; checkDisplayLimit applies the grid
    // layers' zoom limits.
    void render(TBaseBitmap& destBitmap, TRectangle areaInScreen, const TRectangle& areaInProject,
                const ICanvasViewInformation& canvasViewInformation, bool checkDisplayLimit);

private:
    // What the box routine reads of a grid layer.
    struct TBoxLines;
    class TPass;

    TProject* FProject = nullptr;
    const TGridSettings* FGridSettings = nullptr;
    const TPatternDrawProcessor* FPatternDrawProcessor = nullptr;
};

// A colour value with red in the low byte (grids, rulers) as an opaque pixel.
TPixel GridLinePixel(uint32_t color);
