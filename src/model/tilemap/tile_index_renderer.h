#pragma once

// TTileIndexRenderer: draws, over each map cell of the active layer and
// frame, the number of the tile the cell shows into a canvas view's 32-bit
// screen bitmap. Which cells are numbered follows the engine's tile index
// display mode; the colour tells brush tiles (magenta), tiles that have a
// duplicate (red), mirrored cells (orange) and the rest (grey). Numbers are
// left out where the cell is too small on screen. Where the project's floating
// selection holds lifted tile-map cells of the active layer and frame, the
// cells under it show the lifted cells' numbers.

#include <cstdint>

#include "base/float_point.h"
#include "base/hash_map.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"

class TBaseBitmap;
class TBitmapBrush;
class TBitmapFont;
class TProject;

// What the renderer reads of the canvas view it draws for.
class ICanvasViewGeometry
{
public:
    virtual ~ICanvasViewGeometry() = default;
    // The view port in canvas pixels and in project pixels.
    virtual TRectangle getViewPortCanvas() const = 0;
    virtual TRectangle getViewPortProject() const = 0;
    virtual double getScale() const = 0;
    // The size of one project pixel before scaling.
    virtual TFloatPoint getPixelSize() const = 0;
};

class TTileIndexRenderer
{
public:
    // The font is the program's system bitmap font; the brush the current one
    // (either may be none: then nothing is drawn, or no tile counts as a brush tile).
    TTileIndexRenderer(TProject& project, TBitmapFont* font, const TBitmapBrush* brush);

    void render(const TRectangle& area, TBaseBitmap& canvasBitmap, const ICanvasViewGeometry& canvasViewInformation);
    void resetBrushTiles();

    const THashMap<int32_t, int32_t>& brushTileIndices() const { return FBrushTileIndices; }

private:
    void updateBrushTiles();

    TProject& FProject;
    TBitmapFont* FFont;
    const TBitmapBrush* FBrush;
    THashMap<int32_t, int32_t> FBrushTileIndices;
    int32_t FBrushIndicesLibraryHash = 0;
};
