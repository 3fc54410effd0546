// Canvas-to-tile propagation: pixel edits of a tile-map layer's frame become
// tile and map updates according to the engine's edit modes.

#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/tilemap/canvas_modification_merger.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_map_modification_recorder.h"

// --- Propagation --------------------------------------------------------------------------------

TRectangle TTileMapEngine::getPropagatedArea(const TRectangle& areaToJoin) const
{
    // Lets a caller include the cells reached by the last propagateCanvasChanges. An empty stored
    // area leaves areaToJoin unchanged.
    TRectangle joined = areaToJoin;
    if (!FCanvasPropagationArea.isEmpty())
        joined.include(FCanvasPropagationArea);
    return joined;
}

// Carries an edit to the other cells that show the same tile, within maxPropagationArea. It writes
// the frame's pixels and changesMap, while the map is only read; updateAfterMapCanvasModification
// sets the references later and finds the cells by their marks.
void TTileMapEngine::propagateCanvasChanges(TRectangle areaWithModifications, TRectangle maxPropagationArea,
                                            TBooleanMap& changesMap, const QString& layerId, int32_t mapIdx)
{
    // Cleared before the early returns, so that getPropagatedArea does not join the area of an
    // earlier edit.
    FCanvasPropagationArea = TRectangle::emptyRectangle();
    const TRectangle canvas = FProject.getSizeAsRectangle();
    areaWithModifications.clip(canvas);
    maxPropagationArea.clip(canvas);
    // When edits duplicate a tile, the changed cell gets a tile of its own and the others keep
    // their look, so there is nothing to carry over.
    if (areaWithModifications.isEmpty() || maxPropagationArea.isEmpty() ||
        FExistingTilesEditMode == etemDuplicateAndModify)
        return;
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    const TTileMap* map = getTileMap(id, mapIdx);
    if (layer == nullptr || map == nullptr)
        return;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return;

    // The tables below keep plain pointers to tiles held by the merger, so it has to outlive the
    // loops.
    TCanvasModificationMerger merger(FTileLibrary);
    merger.mergeModification(*colorFrame, alphaFrame, getTileArea(areaWithModifications), changesMap, *map);
    if (merger.modifiedTiles().isEmpty())
        return;
    // Looked up for every cell of the canvas: tables by tile index. The
    // changed pixels of a tile are marked at every cell it is written to, as
    // the list of their places in the cell.
    const auto tileCount = static_cast<size_t>(FTileLibrary->getTileCount());
    std::vector<const TModifiedTile*> modifiedByIndex(tileCount, nullptr);
    std::vector<std::vector<TPoint>> changesByIndex(tileCount);
    for (const auto& [index, tile] : merger.modifiedTiles())
        if (index < tileCount) {
            modifiedByIndex[index] = tile.get();
            const TBooleanMap& changes = tile->changes;
            for (int32_t y = 0; y < changes.getHeight(); ++y)
                for (int32_t x = 0; x < changes.getWidth(); ++x)
                    if (changes.getValue(x, y))
                        changesByIndex[index].push_back(TPoint{x, y});
        }
    // The clip to the map's size matters because row[x] below has no bounds check.
    TRectangle cells = getTileArea(maxPropagationArea);
    cells.clip(map->getSizeAsRectangle());
    const int32_t right = cells.getRight();
    const int32_t bottom = cells.getBottom();
    TRectangle touchedCells;
    // right and bottom are inclusive. One getTile call per row is enough, as the references of a
    // row lie next to each other.
    for (int32_t y = cells.top; y <= bottom; ++y) {
        const TTileReference* row = map->getTile(0, y);
        for (int32_t x = cells.left; x <= right; ++x) {
            const TTileReference reference = row[x];
            // The bounds test comes first, since a cell's index may lie past the end of the
            // library and of the tables.
            if (reference.tileIndex >= tileCount || modifiedByIndex[reference.tileIndex] == nullptr)
                continue;
            const TModifiedTile* modified = modifiedByIndex[reference.tileIndex];
            const TPoint position{x * FTileWidth, y * FTileHeight};
            // In auto-place mode a cell that already matches a library tile keeps its pixels,
            // because modifyCell can point it to that tile. The other modes write the modified
            // tile without a search.
            const bool write =
                FExistingTilesEditMode != etemAutoPlaceMatching ||
                !FTileLibrary->findMatchingTile(*colorFrame, alphaFrame, changesMap, position).isFound();
            if (write) {
                modified->placeData(*colorFrame, alphaFrame, position, reference.orientation);
                // updateAfterMapCanvasModification skips cells without a mark, so written cells
                // need theirs. With tiles 16 pixels wide, a change at x 5 is marked at 3 * 16 + 5
                // = 53 for the cell in column 3.
                for (const TPoint& changed : changesByIndex[reference.tileIndex])
                    changesMap.setValue(position.x + changed.x, position.y + changed.y);
            }
            // Cells that were not written count too, so the area handed to getPropagatedArea
            // covers them as well.
            touchedCells.include(TRectangle::fromValues(x, y, 1, 1));
        }
    }
    if (!touchedCells.isEmpty())
        FCanvasPropagationArea = getPixelArea(touchedCells);
}

// --- Updating maps and library --------------------------------------------------------------------

namespace
{

// The state of one updateAfterMapCanvasModification call.
class TCanvasUpdate
{
public:
    // Keeps references to the caller's map, frames and changes map, so the object must not outlive
    // the call. The loaded state of the connected projects and the starting tile count are read
    // once, here.
    TCanvasUpdate(TTileMapEngine& engine, const QString& layerId, int32_t mapIdx, TTileMap& map, TFrame& colorFrame,
                  TFrame* alphaFrame, const TBooleanMap& changesMap, uint16_t preferredTileIndex,
                  TTileLibraryModificationRecorder* libraryRecorder)
        : FEngine(engine), FLibrary(*engine.tileLibrary()), FLayerId(layerId), FMapIdx(mapIdx), FMap(map),
          FColorFrame(colorFrame), FAlphaFrame(alphaFrame), FChangesMap(changesMap),
          FPreferredTileIndex(preferredTileIndex), FLibraryRecorder(libraryRecorder),
          FAllConnectedProjectsLoaded(engine.isAllConnectedProjectsLoaded(false)),
          FStartTileCount(FLibrary.getTileCount())
    {
        // Same tile size, alpha setting and mirror rules as the library, so that a match among the
        // new tiles also holds there.
        FNewTiles.initialize(FLibrary.getTileWidth(), FLibrary.getTileHeight(), FLibrary.getIsAlphaEnabled());
        FNewTiles.setAllowMirrorX(FLibrary.getAllowMirrorX());
        FNewTiles.setAllowMirrorY(FLibrary.getAllowMirrorY());
        // The new-tile library's empty tile is the library's, so that a match
        // on it means the library's tile 0.
        if (FLibrary.getEmptyTile() != nullptr)
            FNewTiles.getEmptyTile()->assign(FLibrary.getEmptyTile());
        // FNewTileLibraryIndex has one entry per tile of FNewTiles, and entry 0 is the empty tile.
        // Both must grow together.
        FNewTileLibraryIndex.push_back(0);
    }

    // A cell whose tile already shows the frame's pixels is left alone. Otherwise the update mode
    // decides between choosing a matching tile and editing tiles.
    void processCell(int32_t x, int32_t y)
    {
        const TPoint position{x * FEngine.tileWidth(), y * FEngine.tileHeight()};
        const TTileReference reference = *FMap.getTile(x, y);
        const TTile* current = FLibrary.getTile(reference.tileIndex);
        // A reference without a tile in the library is judged as an empty cell.
        if (current == nullptr)
            current = FLibrary.getEmptyTile();
        if (current == nullptr || current->compareData(FColorFrame, FAlphaFrame, position, reference.orientation))
            return;
        if (FEngine.updateMode() == tmumPlaceTiles)
            placeCell(x, y, position, reference, *current);
        else
            modifyCell(x, y, position, reference, *current);
    }

    bool failed() const { return FFailed; }

private:
    // Each kind of message has its own flag, so an edit over many cells sends it once per call.
    void report(bool& reported, TTileMapEngineEventElements element)
    {
        if (reported)
            return;
        reported = true;
        TTileMapEngineEvent::send({element}, &FEngine.project());
    }

    // Once per call: no tile can be added to a full library.
    void reportFull()
    {
        if (FFullReported)
            return;
        FFullReported = true;
        if (TAppEventQueue* bus = AppEventQueue())
            bus->process(std::make_unique<TMessagePopupEvent>(
                GetText(QStringLiteral("STRING_CONST.tileMapping.error.tileLibraryFull")), mtError,
                TMsgDlgButtons{mbOK}));
    }

    // Existing tiles keep their pixels here: a cell either takes a tile that matches or gets its
    // old look back. In duplicate mode it refers to an appended copy of the match instead.
    void placeCell(int32_t x, int32_t y, const TPoint& position, const TTileReference& reference, const TTile& current)
    {
        TTileReference found = FLibrary.findMatchingTile(FColorFrame, FAlphaFrame, position);
        if (!found.isFound()) {
            report(FMisplacementReported, tmTileMisplacementReverted);
            // Only the pixels are put back; the map entry was not changed and fits them again.
            current.placeData(FColorFrame, FAlphaFrame, position, reference.orientation, nullptr);
            return;
        }
        if (!FEngine.duplicateModeEnabled() || found.tileIndex == 0) {
            if (FPreferredTileIndex != TTileReference::NoTile) {
                // Several tiles may show the same pixels, and the first search may return another
                // than the preferred one. The preferred tile replaces that result only if it
                // matches too.
                const TTileReference preferred = FLibrary.findMatchingTile(FColorFrame, FAlphaFrame, position,
                                                                           FPreferredTileIndex, FPreferredTileIndex);
                if (preferred.isFound() && preferred.tileIndex == FPreferredTileIndex)
                    found = preferred;
            }
            FMap.setTile(x, y, found);
            return;
        }
        // One copy per matched tile and call: if two cells match tile 5 in a library of 10, the
        // first appends the copy as tile 10 and the second reuses it.
        auto known = FDuplicates.find(found.tileIndex);
        if (known == FDuplicates.end()) {
            auto copy = std::make_unique<TTile>(FLibrary.getTileWidth(), FLibrary.getTileHeight(),
                                                FLibrary.getIsAlphaEnabled());
            copy->assign(FLibrary.getTile(found.tileIndex));
            if (!FLibrary.addTile(std::move(copy))) {
                reportFull();
                current.placeData(FColorFrame, FAlphaFrame, position, reference.orientation, nullptr);
                return;
            }
            const int32_t added = FLibrary.getTileCount() - 1;
            recordAddition(added);
            known = FDuplicates.emplace(found.tileIndex, added).first;
        }
        // The copy has the pixels of the tile found, so the orientation found for that tile holds
        // for it too.
        FMap.setTile(x, y, TTileReference{static_cast<uint16_t>(known->second), found.orientation});
    }

    // Prepares up to three results and applies them at the end: toAdd is a tile to append,
    // newIndex the tile the cell will refer to, and modifyOld asks for a change of the current
    // tile in place. toAdd goes first because it supplies newIndex.
    void modifyCell(int32_t x, int32_t y, const TPoint& position, const TTileReference& reference, const TTile& current)
    {
        // The cell is still worked through, but the call will return false, so the caller must be
        // ready to take the changes back.
        if (!FAllConnectedProjectsLoaded) {
            report(FMissingProjectsReported, tmTileChangeRevertedDueToMissingProjects);
            FFailed = true;
        }
        // Tile 0 is not edited, since the drawing would then appear in the other empty cells; the
        // pixels become a tile of their own.
        const bool newTileCase = reference.tileIndex == 0;
        std::unique_ptr<TTile> toAdd;
        int32_t newIndex = -1;
        // The entry of the new-tile library that stands for the tile to add.
        int32_t newTileEntry = -1;
        bool modifyOld = !newTileCase;
        TTileOrientation orientation;

        if (newTileCase) {
            auto newTile = std::make_unique<TTile>(FEngine.tileWidth(), FEngine.tileHeight(), FAlphaFrame != nullptr);
            newTile->setData(FColorFrame, FAlphaFrame, position);
            if (newTile->isEmpty(FLibrary.getBackgroundColor())) {
                FMap.setTile(x, y, 0);
                return;
            }
            switch (FEngine.newTilesEditMode()) {
            case ntemMergeNewTiles: {
                // Searches only the empty tile and the tiles first seen in this call, so equal new
                // cells share one tile, while an equal tile that was in the library before is not
                // reused.
                const TTileReference found = FNewTiles.findMatchingTile(*newTile);
                const int32_t mapped = found.isFound() ? FNewTileLibraryIndex[found.tileIndex] : -1;
                if (mapped >= 0) {
                    newIndex = mapped;
                    orientation = found.orientation;
                } else {
                    FNewTiles.addTile(*newTile);
                    // Stays -1 until the library has accepted the tile. If it is refused, a later
                    // equal cell finds -1 and tries to add the tile itself.
                    FNewTileLibraryIndex.push_back(-1);
                    newTileEntry = FNewTiles.getTileCount() - 1;
                    toAdd = std::move(newTile);
                }
                break;
            }
            case ntemReuseMatching: {
                // New tiles go into the library at once, so this search also finds those added for
                // earlier cells of the call.
                const TTileReference found = FLibrary.findMatchingTile(*newTile);
                if (found.isFound()) {
                    newIndex = found.tileIndex;
                    orientation = found.orientation;
                } else {
                    toAdd = std::move(newTile);
                }
                break;
            }
            case ntemCreateTiles:
                // Nothing is compared in this mode, so two equal cells get two tiles.
                toAdd = std::move(newTile);
                break;
            }
        } else {
            switch (FEngine.existingTilesEditMode()) {
            case etemAutoPlaceMatching: {
                // A match on another tile spares the current one. Without a match, or with one on
                // tile 0, modifyOld stays true and the current tile is changed in place.
                const TTileReference found = FLibrary.findMatchingTile(FColorFrame, FAlphaFrame, FChangesMap, position);
                if (found.isFound() && found.tileIndex != 0) {
                    newIndex = found.tileIndex;
                    orientation = found.orientation;
                    if (const TTile* tile = FLibrary.getTile(found.tileIndex)) {
                        // Writes the complete tile, so the cell also agrees with it where the
                        // changes map has no mark.
                        tile->placeData(FColorFrame, FAlphaFrame, position, orientation, nullptr);
                        modifyOld = false;
                    }
                }
                break;
            }
            case etemDuplicateAndModify: {
                // The copy is updated in the cell's orientation, so the new reference can keep
                // that orientation. The old tile and the other cells showing it do not change.
                auto copy = std::make_unique<TTile>(current);
                copy->updateData(FColorFrame, FAlphaFrame, position, reference.orientation, FChangesMap);
                toAdd = std::move(copy);
                modifyOld = false;
                orientation = reference.orientation;
                break;
            }
            case etemModify:
                break;
            }
        }

        if (toAdd) {
            if (!allowNewTile() || !FLibrary.addTile(std::move(toAdd))) {
                // Refused (declined or the library is full): the cell keeps its
                // reference and its old look, and the call fails so that the
                // broker takes back everything it recorded.
                if (!FDeclined)
                    reportFull();
                FFailed = true;
                FMap.setTile(x, y, reference);
                current.placeData(FColorFrame, FAlphaFrame, position, reference.orientation, nullptr);
                return;
            }
            newIndex = FLibrary.getTileCount() - 1;
            recordAddition(newIndex);
            if (newTileEntry >= 0)
                FNewTileLibraryIndex[static_cast<size_t>(newTileEntry)] = newIndex;
        }
        if (newIndex >= 0)
            FMap.setTile(x, y, TTileReference{static_cast<uint16_t>(newIndex), orientation});
        // A tile is changed once per call: after the first cell that updates it, later cells with
        // the same tile leave it as it is.
        if (modifyOld && FModifiedTiles.count(reference.tileIndex) == 0) {
            TTile* tile = FLibrary.getTile(reference.tileIndex);
            if (tile == nullptr)
                return;
            // The old state must be copied before updateData overwrites the tile, and it is needed
            // only when changes are recorded.
            auto before = FLibraryRecorder != nullptr ? std::make_unique<TTile>(*tile) : nullptr;
            if (tile->updateData(FColorFrame, FAlphaFrame, position, reference.orientation)) {
                FModifiedTiles.insert(reference.tileIndex);
                if (FLibraryRecorder != nullptr)
                    FLibraryRecorder->add(std::make_unique<TTileModification>(
                        &FEngine.project(), reference.tileIndex, std::move(before), std::make_unique<TTile>(*tile)));
            }
        }
    }

    // The new-tile limit: before the 501st new tile of the call the user is
    // asked once; No refuses this and every later new tile of the call.
    bool allowNewTile()
    {
        if (FDeclined)
            return false;
        // Measures the library's growth since the call began. After 500 additions the difference
        // is 500, no longer below the limit, so the next tile raises the question.
        if (FLibrary.getTileCount() - FStartTileCount < FNewTileLimit)
            return true;
        TMessagePopupEvent question(GetText(QStringLiteral("STRING_CONST.tileMapping.warning.manyTilesToBeCreated")),
                                    mtConfirmation, {mbYes, mbNo});
        // The question lives on the stack and its result is read right after, so it has to be
        // answered by the time process returns.
        if (TAppEventQueue* bus = AppEventQueue())
            bus->process(&question, false);
        if (question.msgDlgResult() == mrYes) {
            // A limit the library cannot reach, so the question does not come a second time in
            // this call.
            FNewTileLimit = ITileLibrary::MaxTileCount + 1;
            return true;
        }
        FDeclined = true;
        FFailed = true;
        return false;
    }

    void recordAddition(int32_t index)
    {
        // The added tile was moved into the library, so it is read back from there by its number.
        if (FLibraryRecorder != nullptr)
            FLibraryRecorder->add(std::make_unique<TTileAddition>(&FEngine.project(), *FLibrary.getTile(index)));
    }

    // Members are initialized in the order declared here: FStartTileCount reads FLibrary, which
    // therefore has to stand before it.
    TTileMapEngine& FEngine;
    ITileLibrary& FLibrary;
    QString FLayerId;
    int32_t FMapIdx;
    TTileMap& FMap;
    TFrame& FColorFrame;
    TFrame* FAlphaFrame;
    const TBooleanMap& FChangesMap;
    // NoTile means that no tile is preferred.
    uint16_t FPreferredTileIndex;
    TTileLibraryModificationRecorder* FLibraryRecorder;
    bool FMisplacementReported = false;
    bool FMissingProjectsReported = false;
    bool FFullReported = false;
    bool FAllConnectedProjectsLoaded;
    std::unordered_set<int32_t> FModifiedTiles;
    // Leads from the number of a matched tile to the number of its copy.
    std::unordered_map<int32_t, int32_t> FDuplicates;
    // Used for comparison only; an entry stays even if the library refuses the tile.
    TTileLibrary FNewTiles;
    // New-tile library index -> library index (-1 while not added).
    std::vector<int32_t> FNewTileLibraryIndex;
    int32_t FStartTileCount;
    int32_t FNewTileLimit = 500;
    bool FDeclined = false;
    bool FFailed = false;
};

} // namespace

// Returns false both when there is nothing to update, for want of a map, layer, color frame or
// area, and when a cell failed. In the second case the changes and records made so far stay in
// place for the caller to take back. Both recorders may be null.
bool TTileMapEngine::updateAfterMapCanvasModification(const TRectangle& areaToUpdate, const TBooleanMap& changesMap,
                                                      const QString& layerId, int32_t mapIdx,
                                                      uint16_t preferredTileIndex,
                                                      TTileMapModificationRecorder* tileMapModificationRecorder,
                                                      TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    const QString id = determineLayerId(layerId);
    TTileMap* map = getTileMap(id, mapIdx);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    if (map == nullptr || layer == nullptr)
        return false;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return false;
    TRectangle area = areaToUpdate;
    area.clip(colorFrame->getRectangle());
    if (area.isEmpty())
        return false;

    // Must be taken before the cells are processed, as it is the old side of the record below.
    std::unique_ptr<TTileMap> previousMap = map->clone();
    TCanvasUpdate update(*this, id, mapIdx, *map, *colorFrame, alphaFrame, changesMap, preferredTileIndex,
                         tileLibraryModificationRecorder);
    TRectangle cells = getTileArea(area);
    cells.clip(map->getSizeAsRectangle());
    // The changes map marks every pixel the change touched: a cell without a
    // mark still shows its tile and needs no comparison.
    const std::vector<uint8_t> marked = MarkedCells(changesMap, cells, FTileWidth, FTileHeight);
    // Marked cells are few among many: found by a byte search.
    const uint8_t* const first = marked.data();
    const uint8_t* const end = first + marked.size();
    for (const uint8_t* next = first; next < end; ++next) {
        // Jumps to the next byte of value 1, and ++next then steps past the handled cell. A null
        // result means no mark is left, and the loop must end there because a null pointer cannot
        // be advanced.
        next = static_cast<const uint8_t*>(std::memchr(next, 1, static_cast<size_t>(end - next)));
        if (next == nullptr)
            break;
        // The bytes run row by row over cells: with a width of 10, i = 23 is column left + 3 and
        // row top + 2.
        const auto i = static_cast<size_t>(next - first);
        update.processCell(cells.left + static_cast<int32_t>(i % static_cast<size_t>(cells.width)),
                           cells.top + static_cast<int32_t>(i / static_cast<size_t>(cells.width)));
    }

    // Comparing within cells is enough, as processCell sets no entry outside them. The record is
    // made even after a failure, and an empty one is dropped.
    if (tileMapModificationRecorder != nullptr && !cells.isEmpty()) {
        auto record = std::make_unique<TMapAreaModification>(&FProject, id, mapIdx, *previousMap, *map, cells);
        if (!record->isEmpty())
            tileMapModificationRecorder->add(std::move(record));
    }
    return !update.failed();
}
