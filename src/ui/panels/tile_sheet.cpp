/*
 * Arranges tiles in a grid of equal cells, converts between sheet points, cell indexes and zoom
 * steps, and keeps a bitmap of one band of cell rows current. A paint pass fits the band to the
 * layout, takes a fresh copy of the project's colours through TProjectTileView, and asks
 * TRenderState which cells differ from the last pass. Tiles without alpha go through a 256-entry
 * pixel table, the others through a bitmap adapter. The remembered selection, library and colours
 * are replaced only after the cell loop, because the loop still compares against the old ones.
 */
#include "ui/panels/tile_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/image/plane_types.h"
#include "model/project/item_selection.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"

// --- Layout ---------------------------------------------------------------------------------------

TTileSheetLayout TTileSheetLayout::arrange(int32_t tileCount, const TPoint& cellSize, int32_t fixedColumns,
                                           int32_t viewSheetWidth)
{
    TTileSheetLayout layout;
    layout.tileCount = std::max(0, tileCount);
    // Sides of at least 1 keep the divisions here and in hitTest() from dividing by zero.
    layout.cellSize = {std::max(1, cellSize.x), std::max(1, cellSize.y)};
    const int32_t columns = fixedColumns > 0 ? fixedColumns : viewSheetWidth / layout.cellSize.x;
    // A view narrower than one cell divides to 0 columns, which would break the row count below.
    layout.columns = std::max(1, columns);
    // Rounds up so a partly filled last row counts: 10 tiles in 4 columns give (10 + 3) / 4 = 3
    // rows, and no tiles give 0.
    layout.rows = (layout.tileCount + layout.columns - 1) / layout.columns;
    return layout;
}

TRectangle TTileSheetLayout::cellArea(int32_t index) const
{
    // With 4 columns of 16 x 16 cells, index 6 is column 2 of row 1, so its area starts at (32,
    // 16).
    return TRectangle::fromValues(index % columns * cellSize.x, index / columns * cellSize.y, cellSize.x,
                                  cellSize.y);
}

int32_t TTileSheetLayout::hitTest(const TFloatPoint& sheetPoint) const
{
    // Tested before the conversion to integers, because -0.5 would truncate to 0 and hit the first
    // column or row. The right and bottom edges are already outside, and a sheet without rows has
    // no hits.
    if (sheetPoint.Fx < 0 || sheetPoint.Fy < 0 || sheetPoint.Fx >= sheetWidth() || sheetPoint.Fy >= sheetHeight())
        return -1;
    const int32_t x = static_cast<int32_t>(sheetPoint.Fx);
    const int32_t y = static_cast<int32_t>(sheetPoint.Fy);
    // Evaluation from left to right matters: the row must be truncated before it is multiplied.
    // With 4 columns of 16 x 16 cells, (40, 20) gives 20 / 16 * 4 + 40 / 16 = 6.
    return y / cellSize.y * columns + x / cellSize.x;
}

// --- Zoom and texts -------------------------------------------------------------------------------

float TileSetZoomFactor(int32_t scrollPosition)
{
    // Steps of a tenth below 0 and whole factors from 0 up: -5 gives 0.5, 0 gives 1 and 2 gives 3.
    return scrollPosition < 0 ? float(scrollPosition) * 0.1f + 1.0f : float(scrollPosition + 1);
}

int32_t TileSetZoomPosition(float zoomFactor)
{
    const float factor = zoomFactor == 0 ? 1.0f : zoomFactor;
    // The small offset keeps 0.5 from reading as 4.999... tenths.
    if (factor >= 1)
        return static_cast<int32_t>(factor) - 1;
    // Inverse of the tenths in TileSetZoomFactor(): 0.3 becomes 3 after truncation, and 3 - 10 is
    // position -7.
    return static_cast<int32_t>(factor * 10.0f + 1e-4f) - 10;
}

QString TileSetZoomText(float scale)
{
    if (scale >= 1)
        return QStringLiteral("x%1").arg(static_cast<int32_t>(scale));
    // Rounding keeps a product just under a whole percentage from showing one less.
    return QStringLiteral("%1%").arg(static_cast<int32_t>(std::lround(scale * 100.0f)));
}

QString TileCodeHexText(int32_t code)
{
    // The width of 4 is only a minimum, so the mask is what limits the text to four digits: 10
    // gives $000A and -1 gives $FFFF.
    return QStringLiteral("$%1").arg(code & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

int32_t TileZoomPopupZoom(int32_t proposedZoom, int32_t scaledTileWidth)
{
    const int32_t width = std::max(1, scaledTileWidth);
    int32_t zoom = std::max(1, proposedZoom);
    // Only widths under 128 get here, as zoom is at least 1, so the quotient is never 0. A width
    // of 8 with a proposal of 4 covers 32 pixels and is raised to 16.
    if (zoom * width < 128)
        zoom = 128 / width;
    // A width of 32 with a proposal of 16 would cover 512 pixels and drops to 8. Widths above 256
    // divide to 0 and stay at 1.
    if (width * zoom > 256)
        zoom = std::max(1, 256 / width);
    return zoom;
}

int32_t TileHoverProposedZoom(float viewScale, int32_t tileWidth, int32_t tileHeight)
{
    int32_t zoom = static_cast<int32_t>(4.0f * std::max(viewScale, 1.0f));
    const int32_t side = std::max(1, std::min(tileWidth, tileHeight));
    // The added 1 makes up for the truncation: a side of 10 at zoom 4 covers 40 pixels, 64 / 10
    // would reach only 60, and 7 reaches 70.
    if (zoom * side < 64)
        zoom = 64 / side + 1;
    return zoom;
}

// --- Render state ---------------------------------------------------------------------------------

bool TRenderState::needsUpdate(const ITileLibrary* library, const TRGBTable8& rgbTable) const
{
    // The library is compared by address, so edits inside the same library are left to the
    // per-tile check.
    return library != FTileLibrary || std::memcmp(rgbTable.data(), FRGBTable.data(), sizeof(TRGBTable8)) != 0;
}

bool TRenderState::needsUpdate(int32_t tileIndex, TTile* tile, bool selected) const
{
    const auto index = static_cast<size_t>(tileIndex);
    // Indexes past the stored selection count as not selected. A negative index turns into a huge
    // size_t and fails the same bounds test.
    const bool storedSelection = index < FSelections.size() && FSelections[index];
    if (selected != storedSelection)
        return true;
    if (tile == nullptr)
        return false;
    // A tile without a record, or with one that was cleared, has to be drawn.
    if (index >= FCells.size() || !FCells[index].drawn)
        return true;
    const TCellState& cell = FCells[index];
    return tile->hasDuplicate() != cell.duplicate || tile->getHash() != cell.hash;
}

void TRenderState::storeInstance(const ITileLibrary* library, const TRGBTable8& rgbTable)
{
    FTileLibrary = library;
    FRGBTable = rgbTable;
}

void TRenderState::storeState(int32_t tileIndex, TTile* tile)
{
    // Converted to size_t, a negative index would ask for an enormous resize.
    if (tileIndex < 0)
        return;
    const auto index = static_cast<size_t>(tileIndex);
    // Records skipped over by the growth start with drawn false, so their tiles still count as
    // changed.
    if (index >= FCells.size())
        FCells.resize(index + 1);
    FCells[index] = tile != nullptr ? TCellState{tile->hasDuplicate(), tile->getHash(), true} : TCellState{};
}

void TRenderState::storeSelections(const TItemSelection& selection)
{
    const TBoolArray states = selection.getSelections();
    FSelections.assign(states.begin(), states.end());
}

void TRenderState::reset()
{
    // No real library has a null address, so the next paint() finds a difference and redraws the
    // whole band. The old selection and colours can stay, since that pass overwrites them.
    FTileLibrary = nullptr;
    FCells.clear();
}

// --- Tile view ------------------------------------------------------------------------------------

TProjectTileView::TProjectTileView(TProject& project) : FProject(project)
{
    // The table is copied here, so a view keeps the colours it was built with; without an indexed
    // colour frame the table stays zeroed.
    if (const TFrame* colorFrame = project.getSelectedFramePlane(fctIndexedColor))
        FRGBTable = *colorFrame->getRgbTablePtr();
    FAlpha = project.isAlphaEnabled();
    if (FAlpha)
        if (TFrame* alphaFrame = project.getSelectedFramePlane(fctAlpha))
            FAlphaTable = alphaFrame->getGrayScalePalette();
}

const std::array<TPixel, 256>& TProjectTileView::colorLookup()
{
    // Built on first use and then kept for the life of the view. It borrows the adapter that
    // pointAt() may have returned, so a view obtained earlier must not be read after the first
    // call.
    if (!FLookupReady) {
        // The pixel of every index as the simple view reads it, transparency included.
        std::array<uint8_t, 256> ramp{};
        for (int32_t i = 0; i < 256; ++i)
            ramp[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        FSimpleAdapter.setDataSource(ramp.data(), 256, 1, FRGBTable, FProject.transparentColorIndex());
        FSimpleAdapter.getPixels(0, 0, 256, FLookup.data());
        FLookupReady = true;
    }
    return FLookup;
}

const TBaseBitmap& TProjectTileView::pointAt(const TTile& tile)
{
    const TFrame& colorFrame = *tile.colorFrame();
    // A tile without its own alpha frame is read the simple way even when the project has alpha
    // enabled.
    if (FAlpha && tile.alphaFrame() != nullptr) {
        const TFrame& alphaFrame = *tile.alphaFrame();
        FAlphaAdapter.setDataSource(colorFrame, alphaFrame, FRGBTable);
        FAlphaAdapter.setAlphaPalette(FAlphaTable);
        return FAlphaAdapter;
    }
    FSimpleAdapter.setDataSource(colorFrame, FRGBTable, FProject.transparentColorIndex());
    return FSimpleAdapter;
}

// --- Painter --------------------------------------------------------------------------------------

namespace {

TPoint ProjectPixelSize(const TProject& project)
{
    // Sizes below 1 would make the row repeat loop in drawIndexedTile() write nothing.
    const TPoint size = project.projectSettings() != nullptr ? project.projectSettings()->pixelSize() : TPoint{1, 1};
    return {std::max(1, size.x), std::max(1, size.y)};
}

} // namespace

TTileSheetPainter::TTileSheetPainter() = default;

void TTileSheetPainter::drawIndexedTile(const TTile& tile, const std::array<TPixel, 256>& lookup, int32_t x, int32_t y,
                                        const TPoint& pixelSize)
{
    // Straight through the colour table, one row at a time: a tile is small
    // and a sheet has thousands, so no view object is set up per tile.
    const TFrame& frame = *tile.colorFrame();
    const int32_t width = frame.width();
    // The row buffers are members so that their memory is reused from tile to tile.
    FIndexRow.resize(static_cast<size_t>(width));
    FPixelRow.resize(static_cast<size_t>(width));
    for (int32_t row = 0; row < frame.height(); ++row) {
        frame.getPixels(0, row, FIndexRow.data(), width);
        for (int32_t i = 0; i < width; ++i)
            FPixelRow[static_cast<size_t>(i)] = lookup[FIndexRow[static_cast<size_t>(i)]];
        // The row is looked up once and written pixelSize.y times: at pixel height 2, tile row 3
        // fills lines y + 6 and y + 7.
        for (int32_t repeat = 0; repeat < pixelSize.y; ++repeat) {
            const int32_t destY = y + row * pixelSize.y + repeat;
            if (pixelSize.x == 1)
                FBitmap.setPixels(x, destY, width, FPixelRow.data());
            else
                FBitmap.setPixels(x, destY, pixelSize.x, width, FPixelRow.data());
        }
    }
}

void TTileSheetPainter::makeUnusedTilePattern(TBaseBitmap& pattern, const TPoint& cellSize)
{
    const TPixel dark = TPixel::fromDword(0xFF505050);
    const TPixel light = TPixel::fromDword(0xFFC8C8C8);
    pattern.resize(cellSize.x, cellSize.y, false);
    // Pixels with the same x + y share a colour, so (4, 0), (3, 1) and (2, 2) lie on one dark
    // diagonal. The diagonals meet across cells whose sides are multiples of 4.
    for (int32_t y = 0; y < cellSize.y; ++y)
        for (int32_t x = 0; x < cellSize.x; ++x)
            pattern.setPixel(x, y, (x + y) % 4 == 0 ? dark : light);
}

TRectangle TTileSheetPainter::paint(TProject& project, const TTileSheetLayout& layout,
                                    const TItemSelection& selection, int32_t firstRow, int32_t rowCount, bool force)
{
    FDrawnCells = 0;
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr || !engine->tileLibrary())
        return {};
    ITileLibrary& library = *engine->tileLibrary();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With 10 rows, a request for 5 rows from row 8 becomes 2 rows.
    firstRow = std::clamp(firstRow, 0, std::max(0, layout.rows - 1));
    rowCount = std::clamp(rowCount, 0, layout.rows - firstRow);

    TProjectTileView adapter(project);
    bool complete = force || FRenderState.needsUpdate(&library, adapter.rgbTable());
    // The old pixels would belong to other cells after any of these changes, so even a scroll by
    // one row redraws the band. FFirstRow starts at -1, which brings the first paint here.
    if (layout.cellSize != FCellSize || layout.columns != FColumns || firstRow != FFirstRow ||
        rowCount != FRowCount || FBitmap.getWidth() != layout.sheetWidth()) {
        FBitmap.resize(layout.sheetWidth(), std::max(1, rowCount * layout.cellSize.y), false);
        // Must run before FCellSize is updated, or the pattern would keep its old size.
        if (layout.cellSize != FCellSize)
            makeUnusedTilePattern(FUnusedTile, layout.cellSize);
        FCellSize = layout.cellSize;
        FColumns = layout.columns;
        FFirstRow = firstRow;
        FRowCount = rowCount;
        complete = true;
    }

    const TPoint pixelSize = ProjectPixelSize(project);
    const int32_t tileCount = library.getTileCount();
    const int32_t top = rowOffset();
    TRectangle drawn;
    for (int32_t row = firstRow; row < firstRow + rowCount; ++row)
        for (int32_t column = 0; column < layout.columns; ++column) {
            const int32_t index = row * layout.columns + column;
            TTile* tile = index < tileCount ? library.getTile(index) : nullptr;
            // No selection mark is drawn here; a changed state only makes the cell count as drawn
            // and join the returned area.
            const bool selected = index < selection.getSize() && selection.isSelected(index);
            // Cells without a tile are painted only in a complete pass.
            if (!complete && (tile == nullptr || !FRenderState.needsUpdate(index, tile, selected)))
                continue;
            const TRectangle cell = layout.cellArea(index);
            if (tile != nullptr) {
                FRenderState.storeState(index, tile);
                if (adapter.isIndexedOnly())
                    drawIndexedTile(*tile, adapter.colorLookup(), cell.left, cell.top - top, pixelSize);
                else
                    FBitmap.setPixels(cell.left, cell.top - top, pixelSize.x, pixelSize.y, adapter.pointAt(*tile), 0,
                                      0, tile->getWidth(), tile->getHeight());
            } else {
                FBitmap.setPixels(cell.left, cell.top - top, cell.width, cell.height, FUnusedTile, 0, 0);
            }
            // The cell goes in without subtracting top, so the result is in sheet coordinates, not
            // bitmap coordinates.
            drawn.include(cell);
            ++FDrawnCells;
        }
    // This also records tiles outside the band; they are not missed later, because moving the band
    // forces a complete pass.
    FRenderState.storeSelections(selection);
    FRenderState.storeInstance(&library, adapter.rgbTable());
    return drawn;
}
