/*
 * Brings a tile sheet into the project's tile library as one undoable step. remapToPalette and
 * takeImagePalette settle the colours beforehand; importTiles then checks the size, optionally
 * changes the palette, turns transparent pixels into the background colour, cuts the sheet into
 * tiles and merges them by mode. The palette part and the library part are gathered in one
 * combined operation, which reaches the history only after the maps are drawn again. The caller's
 * colour frame is rewritten in place along the way.
 */
#include "model/tilemap/tile_import.h"

#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "core/text_table.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/history/palette_operation.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

// Every pixel of the frame through the table.
void MapPixels(TFrame& frame, const std::array<uint8_t, 256>& table)
{
    // The table has an entry for each possible byte, so no pixel value needs a range check.
    std::vector<uint8_t> row(static_cast<size_t>(frame.width()));
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, row.data(), frame.width());
        for (uint8_t& pixel : row)
            pixel = table[pixel];
        frame.setPixels(0, y, row.data(), frame.width());
    }
}

std::vector<TProjectLayer*> LayersWithFrames(const TProject& project)
{
    std::vector<TProjectLayer*> layers;
    for (TProjectLayer* layer : project.layerStack()->getLayers(flsAll, {}, {}))
        if (layer->hasFrames())
            layers.push_back(layer);
    return layers;
}

// Every cell of the image, row by row.
std::vector<std::unique_ptr<TTile>> CutIntoTiles(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t tileWidth,
                                                 int32_t tileHeight)
{
    std::vector<std::unique_ptr<TTile>> tiles;
    // Only whole cells are cut: a 40 pixel wide image with 16 pixel tiles gives x = 0 and 16,
    // since 32 + 16 passes 40. The order matters, as overwriting pairs the n-th cell with the n-th
    // library tile.
    for (int32_t y = 0; y + tileHeight <= colorFrame.height(); y += tileHeight)
        for (int32_t x = 0; x + tileWidth <= colorFrame.width(); x += tileWidth) {
            auto tile = std::make_unique<TTile>(tileWidth, tileHeight, alphaFrame != nullptr);
            tile->setData(colorFrame, alphaFrame, TPoint{x, y});
            tiles.push_back(std::move(tile));
        }
    return tiles;
}

} // namespace

bool TTileImport::imageFits(const TProject& project, int32_t width, int32_t height, bool hasAlpha)
{
    const TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    // Zero has to be refused explicitly because 0 % n is 0 and would pass as a whole number of
    // tiles.
    if (engine == nullptr || width <= 0 || height <= 0)
        return false;
    return width % engine->tileWidth() == 0 && height % engine->tileHeight() == 0 &&
           hasAlpha == project.isAlphaEnabled();
}

void TTileImport::remapToPalette(TFrame& colorFrame, const TRGBTable8& palette, int32_t transparentIndex)
{
    const TRGBTable8 source = *colorFrame.getRgbTablePtr();
    std::array<uint8_t, 256> nearest{};
    for (int32_t i = 0; i < 256; ++i) {
        // With -1 for no transparent index this never matches, and all 256 entries are searched.
        if (i == transparentIndex) {
            nearest[i] = static_cast<uint8_t>(i);
            continue;
        }
        int32_t best = 0;
        int32_t bestDistance = INT32_MAX;
        for (int32_t j = 0; j < 256; ++j) {
            const int32_t r = source[i].red - palette[j].red;
            const int32_t g = source[i].green - palette[j].green;
            const int32_t b = source[i].blue - palette[j].blue;
            // Squared distance in RGB: (10, 20, 30) against (12, 20, 27) gives 4 + 0 + 9 = 13. The
            // largest value, 3 * 255 * 255 = 195075, fits easily and lies below the starting
            // INT32_MAX, so the first candidate is accepted.
            const int32_t distance = r * r + g * g + b * b;
            // The strict comparison gives a tie to the lowest index.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        nearest[i] = static_cast<uint8_t>(best);
    }
    // The indices are rewritten before the table is replaced, so that pixels and palette agree
    // again when the method returns.
    MapPixels(colorFrame, nearest);
    colorFrame.setPalette(palette, fpsOverrideBackup);
}

TTileImportPalette TTileImport::takeImagePalette(const TFrame& colorFrame)
{
    TTileImportPalette result;
    result.palette = *colorFrame.getRgbTablePtr();
    // With every index mapped to itself, importTiles leaves the pixels and the transparent index
    // as they are and only hands the palette to the layers.
    for (int32_t i = 0; i < 256; ++i)
        result.mapping[i] = static_cast<uint8_t>(i);
    return result;
}

QString TTileImport::importTiles(TProject& project, TFrame& colorFrame, TFrame* alphaFrame, int32_t transparentIndex,
                                 TTileImportMode mode, const std::optional<TTileImportPalette>& newPalette,
                                 int32_t* addedTiles)
{
    // Cleared first so that each early return below reports no added tiles.
    if (addedTiles != nullptr)
        *addedTiles = 0;
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    if (engine == nullptr)
        return QString();
    // Tested before anything is changed; on a mismatch the project, the library and the image stay
    // as they were.
    if (!imageFits(project, colorFrame.width(), colorFrame.height(), alphaFrame != nullptr))
        return GetText(QStringLiteral("STRING_CONST.tileMapping.error.import.tileLibraryImageMissmatch"));
    TOperationHistory* history = TOperationHistory::of(project);
    auto step = std::make_unique<TCombinedOperation>(history, QString());

    if (newPalette) {
        // Every layer takes the palette: each one's table is kept for undo,
        // not only the active layer's.
        auto palettes = std::make_unique<TMultiPaletteOperation>(history, QString());
        // The old tables must be stored before the loop below replaces them, and the redo data is
        // taken only after it. Both loops cover the same layers, those with frames.
        for (TProjectLayer* layer : LayersWithFrames(project))
            palettes->store(layer->id(), 1, false);
        MapPixels(colorFrame, newPalette->mapping);
        // The transparent index has to follow its pixels: if the mapping sends 5 to 9, transparent
        // pixels are now 9. The test keeps a negative index from reading outside the table.
        if (transparentIndex >= 0)
            transparentIndex = newPalette->mapping[transparentIndex];
        for (TProjectLayer* layer : LayersWithFrames(project))
            project.setColorPalette(layer->id(), 1, newPalette->palette, fpsOverrideBackup);
        palettes->storeRedoData();
        engine->forwardPaletteChange();
        step->addOperation(std::move(palettes));
    }

    ITileLibrary& library = *engine->tileLibrary();
    const uint8_t background = library.getBackgroundColor();
    // With transparent index 3 and background 0, each 3 becomes 0 and the other indices stay. It
    // works on the index already mapped to the new palette, so it must follow that block.
    if (transparentIndex >= 0 && transparentIndex != background) {
        std::array<uint8_t, 256> toBackground{};
        for (int32_t i = 0; i < 256; ++i)
            toBackground[i] = i == transparentIndex ? background : static_cast<uint8_t>(i);
        MapPixels(colorFrame, toBackground);
    }

    // Taken before the first tile is touched; it is the old state that undo returns to.
    std::shared_ptr<ITileLibrary> before = TTileLibrary::create();
    before->assign(engine->tileLibrary());
    const int32_t countBefore = library.getTileCount();
    std::vector<std::unique_ptr<TTile>> tiles =
        CutIntoTiles(colorFrame, alphaFrame, engine->tileWidth(), engine->tileHeight());
    for (size_t i = 0; i < tiles.size(); ++i) {
        TTile& tile = *tiles[i];
        switch (mode) {
        case timOverwrite:
            // The count is read anew for each tile. With 3 library tiles and 5 cells, cells 0 to 2
            // replace pixels in place and cells 3 and 4 are appended.
            if (static_cast<int32_t>(i) < library.getTileCount()) {
                library.getTile(static_cast<int32_t>(i))->assign(&tile);
                break;
            }
            library.addTile(tile);
            break;
        case timAppendAll: library.addTile(tile); break;
        case timAppendNew:
            // The search runs on the library as it grows, so tiles appended earlier in this import
            // are compared too.
            if (!library.findMatchingTile(tile).isFound())
                library.addTile(tile);
            break;
        }
    }
    // Needs the finished library: changing a tile's pixels drops its duplicate flag, and appended
    // tiles can duplicate existing ones.
    library.markAmbiguousTiles();
    auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
    recorder->add(std::make_unique<TOverallModification>(&project, before, engine->tileLibrary()));
    // No map recorder is passed since no map cell changes. Rendering stays on, so undo and redo
    // redraw the maps with the exchanged tiles.
    step->addOperation(std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(recorder)));
    // Cells that use an overwritten tile must show its new pixels before the active frame is
    // backed up.
    engine->renderMaps(true);
    project.backupActiveFrameData();
    // Without a history the import still stands; the step is simply dropped.
    if (history != nullptr)
        history->append(std::move(step));
    engine->setUnsavedChangesToAllProjects();
    // Overwritten tiles do not count: 3 tiles before and 5 after report 2.
    if (addedTiles != nullptr)
        *addedTiles = library.getTileCount() - countBefore;
    return QString();
}
