#pragma once

// The tile sheet of the tile set window, without widgets: where each tile's
// cell lies, which cell a point hits, the zoom steps of the window, what each
// cell showed when last drawn, and the painter that draws a band of cell rows
// into a bitmap. The sheet of a large library would not fit in memory, so only
// the rows around the view are ever drawn and kept.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "model/image/base_bitmap.h"
#include "model/image/indexed_bitmap.h"

class ITileLibrary;
class TItemSelection;
class TProject;
class TTile;

// Cells side by side in library order, no spacing; the cells after the last
// tile fill up the last row.
struct TTileSheetLayout
{
    int32_t tileCount = 0;
    int32_t columns = 1;
    int32_t rows = 0;
    TPoint cellSize{1, 1};

    // fixedColumns above 0 fixes the columns; otherwise as many cells as fit
    // into viewSheetWidth (sheet pixels), at least one.
    static TTileSheetLayout arrange(int32_t tileCount, const TPoint& cellSize, int32_t fixedColumns,
                                    int32_t viewSheetWidth);

    int32_t sheetWidth() const { return columns * cellSize.x; }
    int32_t sheetHeight() const { return rows * cellSize.y; }
    int32_t cellCount() const { return columns * rows; }
    TRectangle cellArea(int32_t index) const;
    // The cell index at a sheet point; -1 outside the sheet. Callers accept
    // only indexes below the tile count.
    int32_t hitTest(const TFloatPoint& sheetPoint) const;
};

// The zoom scroll bar of the window runs from -9 to 9.
float TileSetZoomFactor(int32_t scrollPosition);
// The scroll position that restores a remembered zoom (0 counts as 1).
int32_t TileSetZoomPosition(float zoomFactor);
// "x3" from 1 on, else the rounded percentage ("50%").
QString TileSetZoomText(float scale);
// "$BEEF": four upper-case hexadecimal digits.
QString TileCodeHexText(int32_t code);
// The enlargement of the hover popup: at least 128 screen pixels wide unless
// that would pass 256 (scaledTileWidth = tile width x pixel width).
int32_t TileZoomPopupZoom(int32_t proposedZoom, int32_t scaledTileWidth);
// The zoom the window proposes to the popup for its view scale.
int32_t TileHoverProposedZoom(float viewScale, int32_t tileWidth, int32_t tileHeight);

// What each cell showed when last drawn, so unchanged cells are not drawn
// again. The per-tile records grow with the library instead of stopping at
// a fixed count of indexes.
class TRenderState
{
public:
    // True when the library object or the colour table changed.
    bool needsUpdate(const ITileLibrary* library, const TRGBTable8& rgbTable) const;
    // With a tile: its selection state, duplicate flag or hash changed; without
    // one only a changed selection state counts.
    bool needsUpdate(int32_t tileIndex, TTile* tile, bool selected) const;
    void storeInstance(const ITileLibrary* library, const TRGBTable8& rgbTable);
    void storeState(int32_t tileIndex, TTile* tile);
    void storeSelections(const TItemSelection& selection);
    // The next drawing is complete.
    void reset();

private:
    struct TCellState
    {
        bool duplicate = false;
        int32_t hash = 0;
        bool drawn = false;
    };

    std::vector<TCellState> FCells;
    std::vector<bool> FSelections;
    TRGBTable8 FRGBTable{};
    const ITileLibrary* FTileLibrary = nullptr;
};

// One tile at a time read through the project's colours (and alpha levels).
class TProjectTileView
{
public:
    explicit TProjectTileView(TProject& project);

    const TRGBTable8& rgbTable() const { return FRGBTable; }
    // Valid until the next call and while the tile keeps its pixels.
    const TBaseBitmap& pointAt(const TTile& tile);
    // Without an alpha plane a tile's pixel is the lookup entry of its index.
    bool isIndexedOnly() const { return !FAlpha; }
    const std::array<TPixel, 256>& colorLookup();

private:
    TProject& FProject;
    TRGBTable8 FRGBTable{};
    TByteArray8 FAlphaTable{};
    bool FAlpha = false;
    TIndexedBitmapSimpleTransparency FSimpleAdapter;
    TIndexedBitmapAlphaTransparency FAlphaAdapter;
    std::array<TPixel, 256> FLookup{};
    bool FLookupReady = false;
};

// Draws a band of sheet rows: tiles through the project's colours, every
// tile pixel a block of the project's pixel size, cells past the last tile
// hatched. The bitmap holds rows firstRow() .. firstRow() + rowCount() - 1.
class TTileSheetPainter
{
public:
    TTileSheetPainter();

    // Draws the cells of rows firstRow .. firstRow + rowCount - 1 that changed
    // (all of them when forced, when the band moved or resized, or when the
    // library or colours changed). Returns the sheet area drawn; empty when
    // nothing was.
    TRectangle paint(TProject& project, const TTileSheetLayout& layout, const TItemSelection& selection,
                     int32_t firstRow, int32_t rowCount, bool force);

    TBaseBitmap& bitmap() { return FBitmap; }
    int32_t firstRow() const { return FFirstRow; }
    int32_t rowCount() const { return FRowCount; }
    // Sheet pixel rows above the bitmap's first row.
    int32_t rowOffset() const { return FFirstRow * FCellSize.y; }
    // Cells drawn by the last paint.
    int32_t drawnCells() const { return FDrawnCells; }
    void reset() { FRenderState.reset(); }

    // The pattern of cells after the last tile: dark diagonals every fourth
    // pixel on light grey.
    static void makeUnusedTilePattern(TBaseBitmap& pattern, const TPoint& cellSize);

private:
    void drawIndexedTile(const TTile& tile, const std::array<TPixel, 256>& lookup, int32_t x, int32_t y,
                         const TPoint& pixelSize);

    TBaseBitmap FBitmap;
    std::vector<uint8_t> FIndexRow;
    std::vector<TPixel> FPixelRow;
    TBaseBitmap FUnusedTile;
    TRenderState FRenderState;
    TPoint FCellSize{0, 0};
    int32_t FColumns = 0;
    int32_t FFirstRow = -1;
    int32_t FRowCount = 0;
    int32_t FDrawnCells = 0;
};
