/*
 * Reduces colour tables in two stages: calculateRemovalPalette works out a new table and an
 * old-to-new index map from a set of frames with equal tables, and RemapFrame puts both into each
 * frame. removeColors chooses between two routes to these stages, one over the tiles of a
 * synchronised library and one over groups of layer frames. On both routes the old state is
 * recorded before it changes. The layers' transparent indexes are moved only after the pixels are
 * done, and the finished combined step goes to the history last.
 */
#include "model/commands/color_remover.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <utility>

#include "model/history/combined_operation.h"
#include "model/history/layer_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/operation_history.h"
#include "model/history/palette_operation.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

struct TFrameEntry
{
    TProjectLayer* layer;
    // Numbers start at 1, and the undo record in removeFromLayers is stored under this number.
    int32_t frameNumber;
    TFrame* frame;
};

// Frames that share one colour table. A group that holds whole layers lets
// their transparent indexes follow compaction; a group of one frame of a
// layer with tables per frame keeps the transparent entry in place.
struct TFrameGroup
{
    std::vector<TFrameEntry> frames;
    bool wholeLayers = true;
};

// Compares the three channels only; anything else an entry may hold does not keep two colours
// apart.
bool SameColor(const TRGBTableEntry& a, const TRGBTableEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The frames of every number of the layer's colour plane; a single-image
// layer's one frame once.
std::vector<TFrameEntry> FramesOf(TProjectLayer& layer)
{
    std::vector<TFrameEntry> result;
    const TFrameContainer* plane = layer.framePlanes()->getPlane(fctIndexedColor);
    // A layer without an indexed colour plane contributes no frames.
    if (plane == nullptr)
        return result;
    // With a single instance every number would give the same frame, so only number 1 is asked
    // for. The min keeps the loop from running when the plane has no frame at all.
    const int32_t last = plane->singleFrameInstance() ? std::min(1, plane->frameCount()) : plane->frameCount();
    for (int32_t number = 1; number <= last; ++number)
        if (TFrame* frame = plane->getFrame(number))
            result.push_back({&layer, number, frame});
    return result;
}

// Sorts the frames into the largest groups one palette can serve. If all layers have equal tables
// there is one group. Otherwise a layer whose own frames agree forms a group, and a layer whose
// frames differ gives one group per frame: with three frames each, the former yields one group of
// three and the latter three groups of one.
std::vector<TFrameGroup> SeparatePalettizedFrames(const TProjectLayerStack& stack)
{
    std::vector<TFrameGroup> groups;
    const bool shared = stack.isLayerColorPalettesEqual();
    // The shared group exists before the loop so that front() is valid there. It stays empty when
    // no layer has frames, and removeFromLayers skips empty groups.
    if (shared)
        groups.emplace_back();
    for (TProjectLayer* layer : stack.layers()) {
        if (!layer->hasFrames())
            continue;
        std::vector<TFrameEntry> frames = FramesOf(*layer);
        if (shared) {
            groups.front().frames.insert(groups.front().frames.end(), frames.begin(), frames.end());
        } else if (layer->isIndexedColorTablesEqual()) {
            groups.push_back({std::move(frames), true});
        } else {
            for (const TFrameEntry& entry : frames)
                groups.push_back({{entry}, false});
        }
    }
    return groups;
}

// The transparent indexes of the layers of a group.
TBoolArray8 TransparentIndexesOf(const TFrameGroup& group)
{
    TBoolArray8 kept{};
    for (const TFrameEntry& entry : group.frames) {
        const int32_t transparent = entry.layer->transparentColor();
        // An index outside the table names no entry, so there is nothing to protect.
        if (transparent >= 0 && transparent <= 255)
            kept[static_cast<size_t>(transparent)] = true;
    }
    return kept;
}

// Records the layer's settings in the step, then moves its transparent index
// along the map.
void FollowTransparentColor(TProjectLayer& layer, const TIntArray8& map, TCombinedOperation& step)
{
    const int32_t transparent = layer.transparentColor();
    if (transparent < 0 || transparent > 255)
        return;
    // With transparent index 7 and map[7] = 3 the layer ends up with index 3. A dropped entry (-1)
    // or an unmoved one leaves the layer alone and adds nothing to the step.
    const int32_t moved = map[static_cast<size_t>(transparent)];
    if (moved < 0 || moved == transparent)
        return;
    auto settings = std::make_unique<TLayerOperation>(step.getOperationHistory(), QString(), &layer, lotChangeSettings);
    // The settings must be stored before setTransparentColor below, or the record would hold the
    // new index.
    settings->store();
    step.addOperation(std::move(settings));
    layer.setTransparentColor(moved);
}

// The new palette goes in before the pixels are touched. Compaction has a map that tells where
// each index went. Blackening leaves every map entry at -1, so its pixels go through remapColors
// instead.
void RemapFrame(TFrame& frame, const TColorRemover::TRemoval& removal, TColorRemovalMethod method,
                int32_t transparentColor)
{
    frame.setPalette(removal.palette, fpsBackupCurrent);
    if (method == crmCompact)
        frame.applyMapping(removal.map);
    else
        frame.remapColors(transparentColor);
}

} // namespace

TColorRemover::TColorRemover(TProject& project) : FProject(project) {}

// Walks the 256 indexes upwards once. Blackening edits a copy of the source table in place, while
// compaction copies the surviving entries one after another into the result. The source table is
// read from the first frame only, so the caller must pass frames whose tables are equal.
TColorRemover::TRemoval TColorRemover::calculateRemovalPalette(const std::vector<const TFrame*>& frames,
                                                               TColorRemovalMethod removal,
                                                               TColorRemovalDetection detection,
                                                               const TBoolArray8& kept, int32_t pinned)
{
    TRemoval result;
    // Indexes that are never placed keep -1. For an empty frame list the caller gets this map with
    // a default palette.
    result.map.fill(-1);
    if (frames.empty())
        return result;
    TBitmapStatistics statistics;
    // All frames feed one set of statistics, so a colour counts as used if a single frame of the
    // group uses it.
    for (const TFrame* frame : frames)
        statistics.update(frame);
    const TBoolArray8& used = statistics.usedColors();
    TRGBTable8 source = *frames.front()->getRgbTablePtr();
    // A pinned index is also kept, which guarantees that the loop reaches append for it. A value
    // outside the table becomes -1 and then never equals an index or a position.
    TBoolArray8 keep = kept;
    if (pinned >= 0 && pinned <= 255)
        keep[static_cast<size_t>(pinned)] = true;
    else
        pinned = -1;

    TBoolArray8 filled{};
    int32_t next = 0;
    // Gives an old index the next free position, except that the pinned index takes its own and
    // the others step over it. With 2 pinned and 2, 5, 7 and 9 surviving, 2 stays at 2, 5 goes to
    // 0, 7 to 1, and 9 skips 2 and goes to 3.
    const auto append = [&](int32_t index) {
        int32_t position = pinned;
        if (index != pinned) {
            if (next == pinned)
                ++next;
            position = next++;
        }
        result.palette[static_cast<size_t>(position)] = source[static_cast<size_t>(index)];
        filled[static_cast<size_t>(position)] = true;
        result.map[static_cast<size_t>(index)] = position;
    };

    for (int32_t i = 0; i < 256; ++i) {
        const auto slot = static_cast<size_t>(i);
        if (detection == crdUnused) {
            if (removal == crmBlacken) {
                if (!keep[slot] && !used[slot]) {
                    source[slot].red = 0;
                    source[slot].green = 0;
                    source[slot].blue = 0;
                }
            } else if (keep[slot] || used[slot]) {
                // Survivors are appended in ascending order, so apart from a pinned entry they
                // keep their relative order.
                append(i);
            }
        } else if (removal == crmBlacken) {
            if (keep[slot])
                continue;
            // The lowest entry of a colour survives, since only lower entries are searched. If 3,
            // 5 and 8 are the same red, 5 turns black and 8 still matches 3. A kept entry is never
            // blackened itself, but it does count as a match for later ones.
            for (size_t lower = 0; lower < slot; ++lower)
                if (SameColor(source[lower], source[slot])) {
                    source[slot].red = 0;
                    source[slot].green = 0;
                    source[slot].blue = 0;
                    break;
                }
        } else {
            // Looks for the colour among the positions already filled; unfilled ones hold default
            // entries and must not match. Colours A, B, A, C with none kept give the map 0, 1, 0,
            // 2. A kept index skips the search and gets a position of its own even if its colour
            // is already there.
            int32_t match = -1;
            if (!keep[slot])
                for (int32_t position = 0; position < 256 && match < 0; ++position)
                    if (filled[static_cast<size_t>(position)]
                        && SameColor(result.palette[static_cast<size_t>(position)], source[slot]))
                        match = position;
            if (match >= 0)
                result.map[slot] = match;
            else
                append(i);
        }
    }
    // Blackening never called append, so the edited copy is the result and the map stays at -1
    // throughout.
    if (removal == crmBlacken)
        result.palette = source;
    return result;
}

bool TColorRemover::removeColors(TColorRemovalMethod removal, TColorRemovalDetection detection)
{
    bool done = true;
    TTileMapEngine* engine = FProject.isTileMappingEnabled() ? TTileMapEngine::of(FProject) : nullptr;
    if (engine != nullptr && engine->syncModeEnabled() && engine->tileLibrary() != nullptr) {
        done = removeFromTileLibrary(removal, detection);
    } else {
        done = removeFromLayers(removal, detection);
        // The engine hears of the new palette only after success, because a failed run has already
        // been rolled back. The library route notifies it by itself.
        if (engine != nullptr && done) {
            engine->forwardPaletteChange();
            engine->setUnsavedChangesToAllProjects();
        }
    }
    FProject.backupActiveFrameData();
    return done;
}

// Handles one group at a time: work out the palette, then store and remap frame by frame. The
// combined step is built only when all groups have succeeded, so the failure path never leaves an
// entry in the history.
bool TColorRemover::removeFromLayers(TColorRemovalMethod removal, TColorRemovalDetection detection)
{
    TOperationHistory* history = TOperationHistory::of(FProject);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    // Each frame is recorded as it is before it changes: a frame whose record
    // cannot be written stays untouched.
    auto pixels = std::make_unique<TMultiFrameOperation>(history, QString(), mfotCompleteBackup, true);
    pixels->beginStorage();
    // Moves of transparent indexes are only noted during the loop and made at the end, so a
    // failure has none to take back.
    std::vector<std::pair<TProjectLayer*, TIntArray8>> movedTransparents;
    bool failed = false;
    for (const TFrameGroup& group : SeparatePalettizedFrames(*FProject.layerStack())) {
        if (group.frames.empty())
            continue;
        std::vector<const TFrame*> frames;
        for (const TFrameEntry& entry : group.frames)
            frames.push_back(entry.frame);
        // A group of one frame pins its layer's transparent entry, as that index also serves the
        // layer's other frames, which get palettes of their own.
        const int32_t pinned = group.wholeLayers ? -1 : group.frames.front().layer->transparentColor();
        const TRemoval result =
            calculateRemovalPalette(frames, removal, detection, TransparentIndexesOf(group), pinned);
        for (const TFrameEntry& entry : group.frames) {
            // Without a history nothing is recorded and the frames are changed all the same.
            if (history != nullptr
                && !pixels->store(entry.layer->id(), entry.frameNumber, FProject.getSizeAsRectangle(),
                                  {fctIndexedColor})) {
                failed = true;
                break;
            }
            RemapFrame(*entry.frame, result, removal, entry.layer->transparentColor());
        }
        if (failed)
            break;
        if (group.wholeLayers && removal == crmCompact) {
            // A layer appears once per frame but its index must move once. With a map of 5 to 3
            // and 3 to 1, a second move would take index 5 on to 1.
            std::vector<TProjectLayer*> seen;
            for (const TFrameEntry& entry : group.frames)
                if (std::find(seen.begin(), seen.end(), entry.layer) == seen.end()) {
                    seen.push_back(entry.layer);
                    movedTransparents.emplace_back(entry.layer, result.map);
                }
        }
    }
    // Storage is closed on both paths, before the records are either reverted or handed to the
    // combined step.
    pixels->endStorage();
    if (failed) {
        // The frames changed so far come back from their records.
        pixels->multiBitmapOperation()->revert();
        if (TMultiPaletteOperation* palettes = pixels->multiPaletteOperation())
            palettes->undo();
        FProject.updateGradients(fctIndexedColor);
        return false;
    }
    combined->addOperation(std::move(pixels));
    for (auto& [layer, map] : movedTransparents)
        FollowTransparentColor(*layer, map, *combined);
    if (history != nullptr)
        history->append(std::move(combined));
    FProject.updateGradients(fctIndexedColor);
    return true;
}

// Relies on removeColors having checked that the engine and its library exist. All tiles are first
// given the palette of frame 1, then one removal is worked out for the whole library and applied
// to the project palette, the tiles and the transparent indexes.
bool TColorRemover::removeFromTileLibrary(TColorRemovalMethod removal, TColorRemovalDetection detection)
{
    TTileMapEngine* engine = TTileMapEngine::of(FProject);
    ITileLibrary& library = *engine->tileLibrary();
    TOperationHistory* history = TOperationHistory::of(FProject);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    const TProjectLayer* active = FProject.layerStack()->activeLayerWithFrames();
    const TFrame* base = FProject.getFramePlane(1, fctIndexedColor);
    // No layer with frames or no frame 1 leaves nothing to do, which counts as success.
    if (active == nullptr || base == nullptr)
        return true;
    const TRGBTable8 basePalette = *base->getRgbTablePtr();
    auto palette = std::make_unique<TPaletteOperation>(history, QString(), 1, active->id());
    // Taken before setColorPalette below replaces the palette.
    palette->store(false);
    combined->addOperation(std::move(palette));

    std::vector<const TFrame*> tileFrames;
    for (int32_t index = 0; index < library.getTileCount(); ++index)
        if (TTile* tile = library.getTile(index)) {
            // calculateRemovalPalette reads the first tile's table only, so all tiles must carry
            // the same one.
            tile->colorFrame()->setPalette(basePalette, fpsOverrideBackup);
            tileFrames.push_back(tile->colorFrame());
        }
    TBoolArray8 kept{};
    const int32_t transparent = FProject.transparentColorIndex();
    if (transparent >= 0 && transparent <= 255)
        kept[static_cast<size_t>(transparent)] = true;
    const TRemoval result = calculateRemovalPalette(tileFrames, removal, detection, kept, -1);
    FProject.setColorPalette(QString(), -1, result.palette, fpsOverrideBackup);

    auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
    for (int32_t index = 0; index < library.getTileCount(); ++index) {
        TTile* tile = library.getTile(index);
        if (tile == nullptr)
            continue;
        // Copied after the base palette went in, so the recorded difference is that of the removal
        // alone.
        auto before = std::make_unique<TTile>(*tile);
        RemapFrame(*tile->colorFrame(), result, removal, -1);
        // The pixels have just changed, so the hashes are reset before the tile is compared with
        // its earlier copy.
        tile->resetHashes();
        // Tiles that come out unchanged are left out of the undo step.
        if (!before->matches(*tile))
            recorder->add(std::make_unique<TTileModification>(&FProject, index, std::move(before),
                                                              std::make_unique<TTile>(*tile)));
    }
    combined->addOperation(
        std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(recorder)));
    if (removal == crmCompact)
        for (TProjectLayer* layer : FProject.layerStack()->layers())
            if (layer->hasFrames())
                FollowTransparentColor(*layer, result.map, *combined);
    // The maps are rendered once palette, tiles and transparent indexes all have their new state.
    engine->renderMaps(true);
    if (history != nullptr)
        history->append(std::move(combined));
    engine->forwardPaletteChange();
    engine->setUnsavedChangesToAllProjects();
    return true;
}
