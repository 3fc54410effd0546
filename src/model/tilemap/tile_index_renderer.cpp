/*
 * Draws tile numbers over the cells visible on the canvas. render takes each cell from the map or
 * from the lifted selection, filters it by the display mode, and composes its number in one reused
 * label bitmap that is coloured, outlined and blended onto the canvas. Which numbers belong to the
 * brush is looked up in a cached set, refreshed by updateBrushTiles before the cells are visited.
 * That cache is keyed by a fingerprint of the library alone, so a changed brush calls for
 * resetBrushTiles.
 */
#include "model/tilemap/tile_index_renderer.h"

#include <optional>
#include <vector>

#include "model/image/base_bitmap.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/bitmap_font.h"
#include "model/paint/bitmap_font_renderer.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/tilemap/tile_map_engine.h"

namespace
{
TPixel Opaque(uint8_t red, uint8_t green, uint8_t blue)
{
    TPixel pixel;
    pixel.red = red;
    pixel.green = green;
    pixel.blue = blue;
    pixel.alpha = 255;
    return pixel;
}

// Every drawn pixel takes the colour, keeping its alpha.
void Recolor(TBaseBitmap& label, TPixel color)
{
    std::vector<TPixel> row(static_cast<size_t>(label.getWidth()));
    for (int32_t y = 0; y < label.getHeight(); ++y) {
        label.getPixels(0, y, label.getWidth(), row.data());
        // Fully transparent pixels are skipped so that Outline can still tell them from the text,
        // and partly transparent ones keep their soft edge in the new colour.
        for (TPixel& pixel : row)
            if (pixel.alpha != 0) {
                const uint8_t alpha = pixel.alpha;
                pixel = color;
                pixel.alpha = alpha;
            }
        label.setPixels(0, y, label.getWidth(), row.data());
    }
}

// A transparent pixel next to a drawn one (of eight neighbours) turns opaque black.
void Outline(TBaseBitmap& label)
{
    const int32_t width = label.getWidth();
    const int32_t height = label.getHeight();
    // Neighbours are judged on this copy. Reading the label itself would count freshly set black
    // pixels as drawn and let the outline spread further.
    std::vector<TPixel> before(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        label.getPixels(0, y, width, before.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    auto drawn = [&](int32_t x, int32_t y) {
        // Positions outside the label count as not drawn, so the neighbour search needs no border
        // handling.
        return x >= 0 && y >= 0 && x < width && y < height &&
               before[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)].alpha != 0;
    };
    TPixel black;
    black.data = 0xFF000000u;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (drawn(x, y))
                continue;
            bool next = false;
            for (int32_t dy = -1; dy <= 1 && !next; ++dy)
                for (int32_t dx = -1; dx <= 1 && !next; ++dx)
                    next = (dx != 0 || dy != 0) && drawn(x + dx, y + dy);
            if (next)
                label.setPixel(x, y, black);
        }
}
} // namespace

TTileIndexRenderer::TTileIndexRenderer(TProject& project, TBitmapFont* font, const TBitmapBrush* brush)
    : FProject(project), FFont(font), FBrush(brush)
{
}

void TTileIndexRenderer::resetBrushTiles()
{
    FBrushTileIndices.clear();
    FBrushIndicesLibraryHash = 0;
}

void TTileIndexRenderer::updateBrushTiles()
{
    TTileMapEngine* engine = TTileMapEngine::of(FProject);
    if (engine == nullptr)
        return;
    ITileLibrary& library = *engine->tileLibrary();
    uint32_t fingerprint = 0;
    // Weighting by position makes the order count: hashes 5 and 7 give 5 + 14 = 19, swapped they
    // give 7 + 10 = 17. The sum is unsigned because it may overflow, which then wraps in a defined
    // way.
    for (int32_t i = 0; i < library.getTileCount(); ++i)
        fingerprint += static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(library.getTile(i)->getHash());
    const auto hash = static_cast<int32_t>(fingerprint);
    // An unchanged library keeps the set, sparing the search for matching tiles on each render.
    if (hash == FBrushIndicesLibraryHash)
        return;
    FBrushTileIndices.clear();
    if (FBrush != nullptr) {
        if (const TFrame* color = FBrush->getCurrentFrame(fctIndexedColor)) {
            const TFrame* alpha = library.getIsAlphaEnabled() ? FBrush->getCurrentFrame(fctAlpha) : nullptr;
            for (int32_t index : library.findFirstMatchingTileIndices(*color, alpha))
                FBrushTileIndices.putValue(index, index);
        }
        // The brush's own tile number joins the set even when no library tile matched its pixels;
        // 0 stands for no tile.
        if (FBrush->tileNumber() != 0)
            FBrushTileIndices.putValue(FBrush->tileNumber(), FBrush->tileNumber());
    }
    FBrushIndicesLibraryHash = hash;
}

void TTileIndexRenderer::render(const TRectangle& area, TBaseBitmap& canvasBitmap,
                                const ICanvasViewGeometry& canvasViewInformation)
{
    TTileMapEngine* engine = TTileMapEngine::of(FProject);
    if (FFont == nullptr || engine == nullptr || !FProject.isTileMappingEnabled() ||
        engine->showTileIndexesOnCanvas() == tidmNone)
        return;
    const TTileMap* map = engine->getTileMap(QString(), FProject.getActiveFrameIndex());
    if (map == nullptr)
        return;
    updateBrushTiles();
    const TRectangle viewProject = canvasViewInformation.getViewPortProject();
    const TRectangle viewCanvas = canvasViewInformation.getViewPortCanvas();
    TRectangle visible = area;
    visible.clip(viewProject);
    if (visible.isEmpty())
        return;

    TBitmapFont& font = *FFont;
    // Set before any text is measured, so that the label size and the fit tests use the same
    // spacing as the drawing.
    font.setKerning(2);
    // Canvas pixels per project pixel: a pixel size of 1 at scale 8 makes a 16 pixel tile 128
    // canvas pixels wide.
    const double scaleX = canvasViewInformation.getPixelSize().Fx * canvasViewInformation.getScale();
    const double scaleY = canvasViewInformation.getPixelSize().Fy * canvasViewInformation.getScale();
    const int32_t tw = engine->tileWidth();
    const int32_t th = engine->tileHeight();
    // Cell height is the same everywhere, so one test can end the whole pass: a font 8 high needs
    // 12, but a 16 pixel tile at scale 0.5 has only 8.
    if (font.height() + 4 > scaleY * th)
        return;
    const auto cellWidth = static_cast<int32_t>(scaleX * tw);
    TBaseBitmap label;
    // One bitmap serves all cells, wide enough for five zeros plus a margin.
    if (!label.resize(font.getTextWidth(QStringLiteral("00000")) + 4, font.height() + 4, true))
        return;

    const ITileLibrary& library = *engine->tileLibrary();
    const TTileIndexDisplayMode mode = engine->showTileIndexesOnCanvas();
    // Cells under lifted tile-map cells show the lifted ones.
    const IProjectFloatingSelection* floating = FProject.floatingSelection();
    // An inactive selection is treated like none, so the map's own cells are shown.
    if (floating != nullptr && !floating->isActive())
        floating = nullptr;
    const QString activeLayerId = engine->determineLayerId(QString());
    const int32_t activeFrame = FProject.getActiveFrameIndex();
    TRectangle cells = engine->getTileArea(visible);
    // Adds a column and a row at the far edges; positions where the map has no cell are skipped
    // below.
    cells.width += 1;
    cells.height += 1;
    for (int32_t cy = cells.top; cy <= cells.getBottom(); ++cy) {
        for (int32_t cx = cells.left; cx <= cells.getRight(); ++cx) {
            const std::optional<uint32_t> lifted =
                floating != nullptr ? floating->liftedTileCell(activeLayerId, activeFrame, cx, cy) : std::nullopt;
            const TTileReference* mapCell = map->getTile(cx, cy);
            // A lifted cell is shown even where the map has none. Past this test mapCell is known
            // to be set whenever nothing is lifted, which the dereference below relies on.
            if (!lifted && mapCell == nullptr)
                continue;
            const TTileReference reference = lifted ? TTileReference::fromDWord(*lifted) : *mapCell;
            // Index 0 gets no number in any mode.
            if (reference.tileIndex == 0)
                continue;
            const TTile* tile = library.getTile(reference.tileIndex);
            const bool brushTile = FBrushTileIndices.contains(reference.tileIndex);
            const bool duplicate = tile != nullptr && tile->hasDuplicate();
            const bool mirrored = reference.orientation.isUsed();
            // Each filtering mode drops the cells that lack its property; other modes let every
            // remaining cell through.
            if ((mode == tidmDuplicates && !duplicate) || (mode == tidmBrush && !brushTile) ||
                (mode == tidmMirrored && !mirrored))
                continue;
            const QString text = QString::number(reference.tileIndex);
            const int32_t textWidth = font.getTextWidth(text);
            // Tested per number, so when zoomed out short numbers can remain while longer ones
            // vanish: a text 14 wide needs a cell of 18.
            if (cellWidth < textWidth + 4)
                continue;
            // Cell 3 of 16 pixel tiles with the view starting at project pixel 40, scale 4 and
            // canvas left 10 gives (48 - 40) * 4 + 10 + 1 = 43. The result may lie left of the
            // view for a cell cut by its edge.
            const int32_t x = static_cast<int32_t>((cx * tw - viewProject.left) * scaleX) + viewCanvas.left + 1;
            const int32_t y = static_cast<int32_t>((cy * th - viewProject.top) * scaleY) + viewCanvas.top + 1;
            // When several properties apply, brush wins over duplicate and duplicate over
            // mirrored.
            const TPixel color = brushTile   ? Opaque(255, 0, 255)
                                 : duplicate ? Opaque(255, 0, 0)
                                 : mirrored  ? Opaque(255, 200, 15)
                                             : Opaque(150, 150, 150);
            // Removes the previous cell's number, which would otherwise show through a shorter
            // one.
            label.clear();
            // Starting at 1, 1 leaves a free pixel at the left and top for the outline.
            TBitmapFontRenderer::renderText(font, label, text, 1, 1);
            // Must come before Outline, whose black pixels have alpha and would be recoloured too.
            Recolor(label, color);
            Outline(label);
            // Copies just the text and one outline pixel on either side, not the full five-digit
            // width of the label.
            canvasBitmap.combinePixels(x, y, textWidth + 2, label.getHeight(), label, 0, 0, 255);
        }
    }
}
