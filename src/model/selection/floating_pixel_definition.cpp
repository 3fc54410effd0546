/*
 * Lifts pixels out of project layers into a floating selection that can be turned, flipped, fitted
 * to other layers and merged. A definition holds position, size, selection map and a shared data
 * object; the data object holds one entry per lifted layer, whose planes sit behind a frame
 * provider. Lifted frames count from 1, and a list of stored numbers tells which project frame
 * each belongs to. Changes of the planes or the active frame are followed by a refresh of the
 * provider. A failed set-up of a definition leaves it empty.
 */
#include "model/selection/floating_pixel_definition.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/app_event_queue.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/frame_flattener.h"
#include "model/tilemap/tile_map_engine.h"

// --- TFloatingPixelLayer ----------------------------------------------------------------------

TFloatingPixelLayer::TFloatingPixelLayer(const QString& layerId)
    : FFrameProvider(std::make_shared<TStandardFrameProvider>()), FLayerId(layerId)
{
}

TFloatingPixelLayer::~TFloatingPixelLayer() = default;

void TFloatingPixelLayer::setPlanes(std::unique_ptr<TFramePlanes> planes)
{
    // The planes leave the unique pointer here; from now on the frame provider holds them, and
    // planes set earlier are replaced.
    FFrameProvider->setSourceFramePlanes(planes.release(), true);
}

// Makes a deep copy of planes, tile maps and settings, but not of the layer id, which the caller
// gives to the constructor. A failure can leave the layer partly copied, so
// TFloatingPixelData::assign throws all its layers away then.
bool TFloatingPixelLayer::assign(const TFloatingPixelLayer& other)
{
    FTileMaps.clear();
    const TFramePlanes* source = other.planes();
    if (source == nullptr)
        return false;
    auto copy = std::make_unique<TFramePlanes>(false);
    if (!copy->assign(*source))
        return false;
    setPlanes(std::move(copy));
    FFrameProvider->setActiveFrameIndex(other.frameProvider()->getActiveFrameIndex());
    setTransparentColor(other.transparentColor());
    for (const auto& map : other.FTileMaps) {
        // Empty slots are copied as empty slots, because the place in the list is the frame number
        // of the map.
        if (!map) {
            FTileMaps.emplace_back();
            continue;
        }
        std::unique_ptr<TTileMap> clone = map->clone();
        if (!clone)
            return false;
        FTileMaps.push_back(std::move(clone));
    }
    FCaption = other.FCaption;
    FBlendModeId = other.FBlendModeId;
    FOpacity = other.FOpacity;
    FFrameProvider->refresh();
    return true;
}

bool TFloatingPixelLayer::setTileMapData(const TTileMap& sourceTileMap, int32_t mapIdx, const TRectangle& tileArea)
{
    if (mapIdx < 0)
        return false;
    // The list grows with empty slots until the index exists. As frames count from 1, slot 0 stays
    // empty when the maps of lifted frames are stored.
    while (static_cast<int32_t>(FTileMaps.size()) <= mapIdx)
        FTileMaps.emplace_back();
    FTileMaps[static_cast<size_t>(mapIdx)] = sourceTileMap.getCopy(tileArea);
    return FTileMaps[static_cast<size_t>(mapIdx)] != nullptr;
}

// --- TFloatingPixelData -------------------------------------------------------------------------

TFloatingPixelData::~TFloatingPixelData() = default;

void TFloatingPixelData::release()
{
    FLayers.clear();
    FWidth = 0;
    FHeight = 0;
    FEnabledFramePlanes = TPlaneTypeSet();
    FFirstProjectFrameIndex = 0;
    FProjectFrameCount = 0;
    FActiveFrameIndex = 0;
    FFrameIndices.clear();
}

// Prepares an empty frame of reference without layers; addLayer takes its size, planes and frame
// count from the values set here.
void TFloatingPixelData::setup(int32_t width, int32_t height, const TIntegerArray& frameIndices,
                               TPlaneTypeSet enabledFramePlanes, int32_t firstProjectFrameIndex,
                               int32_t projectFrameCount)
{
    release();
    FWidth = width;
    FHeight = height;
    FFrameIndices = frameIndices;
    FEnabledFramePlanes = enabledFramePlanes;
    FFirstProjectFrameIndex = firstProjectFrameIndex;
    FProjectFrameCount = projectFrameCount;
}

// Copies the area out of every given layer and frame. Lifted frame k takes the k-th entry of the
// project frame list, so gaps in that list vanish in the planes and live on only in the stored
// numbers. Layers without planes are left out; if none remains, or a copy fails, the result is
// false.
bool TFloatingPixelData::setup(const std::vector<TProjectLayer*>& projectLayers, TTileMapEngine* tileMapEngine,
                               const TIntegerArray& projectFrameIndices, int32_t activeProjectFrame,
                               int32_t projectFrameCount, const TBooleanMap* pixelSelection, const TRectangle& area,
                               bool createTileMaps)
{
    release();
    if (projectLayers.empty() || projectFrameIndices.empty() || area.isEmpty())
        return false;
    std::unique_ptr<TBooleanMap> unselected;
    if (pixelSelection != nullptr) {
        unselected = std::make_unique<TBooleanMap>();
        if (!unselected->resize(area.width, area.height, false))
            return false;
        // The part of the selection under the area is copied and then inverted, so the mask marks
        // the pixels that were not selected and must be cleared from the copies.
        unselected->setValues(0, 0, *pixelSelection, area);
        unselected->invert();
    }
    FFirstProjectFrameIndex = projectFrameIndices.front();
    // The first layer decides which planes later additions and merges get. Each lifted layer still
    // takes the planes of its own source.
    FEnabledFramePlanes = projectLayers.front()->framePlanes() != nullptr
                              ? projectLayers.front()->framePlanes()->enabledPlaneTypes()
                              : TPlaneTypeSet{fctIndexedColor};
    FFrameIndices = projectFrameIndices;
    FWidth = area.width;
    FHeight = area.height;
    FProjectFrameCount = projectFrameCount;
    const bool withTileMaps = tileMapEngine != nullptr && createTileMaps;
    const int32_t frameCount = static_cast<int32_t>(projectFrameIndices.size());

    for (TProjectLayer* projectLayer : projectLayers) {
        TFramePlanes* source = projectLayer->framePlanes();
        if (source == nullptr)
            continue;
        auto layer = std::make_unique<TFloatingPixelLayer>(projectLayer->id());
        auto planes = std::make_unique<TFramePlanes>(false);
        if (!planes->setDimensions(source->enabledPlaneTypes(), area.width, area.height, frameCount)) {
            FLayers.clear();
            return false;
        }
        for (int32_t k = 1; k <= frameCount; ++k) {
            const int32_t frame = projectFrameIndices[static_cast<size_t>(k - 1)];
            source->copyFrame(frame, *planes, k, area, TPoint{0, 0});
            if (withTileMaps) {
                TTileMap* map = tileMapEngine->getTileMap(projectLayer->id(), frame);
                // With tile maps wanted, one missing map fails the whole set-up, so no data
                // remains that has maps for only some of its frames.
                if (map == nullptr || !layer->setTileMapData(*map, k, tileMapEngine->getTileArea(area))) {
                    FLayers.clear();
                    return false;
                }
            }
        }
        int32_t transparent = projectLayer->transparentColor();
        // A layer without a transparent colour gets an unused index as one, so that cleared pixels
        // can be told from lifted ones. If every index is in use the colour stays -1 and clearing
        // falls back to index 0.
        if (transparent == -1)
            transparent = TFramePlanesCompositing(*source).findUnusedColorIndex();
        if (unselected)
            planes->clearFrames(*unselected, transparent == -1 ? 0 : transparent);
        layer->setPlanes(std::move(planes));
        layer->setTransparentColor(transparent);
        layer->frameProvider()->setActiveFrameIndex(getFrameIndexFromList(projectFrameIndices, activeProjectFrame));
        layer->frameProvider()->refresh();
        layer->setCaption(projectLayer->caption());
        layer->setBlendModeId(projectLayer->blendModeId());
        layer->setOpacity(projectLayer->opacity);
        FLayers.push_back(std::move(layer));
    }
    // Makes the stored numbers relative to the first frame: 3, 5, 6 become 1, 3, 4. The loop runs
    // backwards because each step subtracts entry 0, which has to keep its old value until the
    // end.
    for (size_t i = FFrameIndices.size(); i-- > 0;)
        FFrameIndices[i] = FFrameIndices[i] - FFrameIndices[0] + 1;
    return !FLayers.empty();
}

// Gives the position counted from 1, or -1 when the project frame is not in the list.
int32_t TFloatingPixelData::getFrameIndexFromList(const TIntegerArray& projectFrames, int32_t projectFrame)
{
    for (size_t i = 0; i < projectFrames.size(); ++i)
        if (projectFrames[i] == projectFrame)
            return static_cast<int32_t>(i) + 1;
    return -1;
}

// Takes two frame lists of different use: sourceFrames says which frames to copy the pixels from,
// storedIndices where the copies belong in the project. merge needs them apart: it copies frames
// 1, 2, 3 while the stored numbers stay 1, 3, 4. Both lists must have the same length, since
// positions in one are used for the other.
bool TFloatingPixelData::setupFromFrames(const TFramePlanes& framePlanes, const QString& layerId,
                                          const TIntegerArray& sourceFrames, const TIntegerArray& storedIndices,
                                          int32_t firstProjectFrameIndex, int32_t projectFrameCount,
                                          int32_t activeFrameIdx, const TRectangle& area, int32_t transparentColor)
{
    release();
    FFirstProjectFrameIndex = firstProjectFrameIndex;
    FEnabledFramePlanes = framePlanes.enabledPlaneTypes();
    FFrameIndices = storedIndices;
    FWidth = area.width;
    FHeight = area.height;
    FProjectFrameCount = projectFrameCount;
    auto planes = std::make_unique<TFramePlanes>(false);
    const int32_t frameCount = static_cast<int32_t>(sourceFrames.size());
    if (area.isEmpty() || !planes->setDimensions(FEnabledFramePlanes, area.width, area.height, frameCount)) {
        release();
        return false;
    }
    for (int32_t k = 1; k <= frameCount; ++k) {
        const int32_t frame = sourceFrames[static_cast<size_t>(k - 1)];
        // Copying reads the source only; its frame operations are not marked const.
        const_cast<TFramePlanes&>(framePlanes).copyFrame(frame, *planes, k, area, TPoint{0, 0});
        // Colour and alpha palettes are taken over frame by frame. A plane that is missing on
        // either side, such as alpha in a layer without it, is skipped.
        for (TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
            const TFrame* from = framePlanes.getFrame(plane, frame);
            TFrame* to = planes->getFrame(plane, k);
            if (from != nullptr && to != nullptr)
                to->setPalettes(*from);
        }
    }
    auto layer = std::make_unique<TFloatingPixelLayer>(layerId);
    layer->setPlanes(std::move(planes));
    layer->setTransparentColor(transparentColor);
    FLayers.push_back(std::move(layer));
    setActiveFrameIndex(activeFrameIdx);
    return true;
}

bool TFloatingPixelData::setup(const TFramePlanes& framePlanes, const QString& layerId,
                               const TIntegerArray& frameIndices, int32_t firstProjectFrameIndex,
                               int32_t projectFrameCount, int32_t activeFrameIdx, const TRectangle& area,
                               int32_t transparentColor)
{
    // One list serves both purposes here. Stored numbers need not start at 1 for
    // getProjectFrameIndex, which uses only their distance from the first one.
    return setupFromFrames(framePlanes, layerId, frameIndices, frameIndices, firstProjectFrameIndex,
                            projectFrameCount, activeFrameIdx, area, transparentColor);
}

// Takes over whole planes that belong to no project layer: the frames are numbered 1 to count
// without gaps, and the layer id stays empty. getFrameIndex(1) therefore finds the first frame.
bool TFloatingPixelData::setup(const TFramePlanes& framePlanes, int32_t transparentColor)
{
    release();
    const int32_t count = framePlanes.frameCount();
    if (count < 1)
        return false;
    auto copy = std::make_unique<TFramePlanes>(false);
    if (!copy->assign(framePlanes))
        return false;
    FFirstProjectFrameIndex = 1;
    for (int32_t i = 1; i <= count; ++i)
        FFrameIndices.push_back(i);
    FWidth = framePlanes.width();
    FHeight = framePlanes.height();
    FEnabledFramePlanes = framePlanes.enabledPlaneTypes();
    FProjectFrameCount = count;
    auto layer = std::make_unique<TFloatingPixelLayer>(QString());
    layer->setPlanes(std::move(copy));
    layer->setTransparentColor(transparentColor);
    FLayers.push_back(std::move(layer));
    setActiveFrameIndex(getFrameIndex(1));
    return true;
}

// Copies layer by layer, so the two objects share no planes afterwards. On failure the layers are
// dropped while size and frame numbers stay set, and the caller has to release the object.
bool TFloatingPixelData::assign(const TFloatingPixelData& other)
{
    setup(other.FWidth, other.FHeight, other.FFrameIndices, other.FEnabledFramePlanes, other.FFirstProjectFrameIndex,
          other.FProjectFrameCount);
    for (const auto& otherLayer : other.FLayers) {
        auto layer = std::make_unique<TFloatingPixelLayer>(otherLayer->layerId());
        if (!layer->assign(*otherLayer)) {
            FLayers.clear();
            return false;
        }
        FLayers.push_back(std::move(layer));
    }
    setActiveFrameIndex(other.FActiveFrameIndex);
    return true;
}

// Size, planes and frame count must have been set before. The id is not checked for duplicates;
// getLayer finds the layer added first.
bool TFloatingPixelData::addLayer(const QString& layerId, int32_t transparentColor)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    if (!planes->setDimensions(FEnabledFramePlanes, FWidth, FHeight, frameCount()))
        return false;
    auto layer = std::make_unique<TFloatingPixelLayer>(layerId);
    layer->setPlanes(std::move(planes));
    layer->setTransparentColor(transparentColor);
    layer->frameProvider()->setActiveFrameIndex(1);
    layer->frameProvider()->refresh();
    FLayers.push_back(std::move(layer));
    return true;
}

TFloatingPixelLayer* TFloatingPixelData::getLayer(const QString& layerId) const
{
    for (const auto& layer : FLayers)
        if (layer->layerId() == layerId)
            return layer.get();
    return nullptr;
}

// With empty ids no layer is recognised in a layer stack any more, so harmonyWith lays the data
// over the active layer and those after it.
void TFloatingPixelData::removeLayerIds()
{
    for (const auto& layer : FLayers)
        layer->setLayerId(QString());
}

void TFloatingPixelData::realignSingleLayer(const QString& newId)
{
    // With several layers it would be unclear which one the new id belongs to, so nothing is
    // changed then.
    if (FLayers.size() == 1)
        FLayers.front()->setLayerId(newId);
}

TFrameProviderRef TFloatingPixelData::getFrames(const QString& layerId) const
{
    const TFloatingPixelLayer* layer = getLayer(layerId);
    return layer != nullptr ? layer->frameProvider() : TFrameProviderRef();
}

QStringList TFloatingPixelData::getLayerIds() const
{
    QStringList ids;
    for (const auto& layer : FLayers)
        ids.append(layer->layerId());
    return ids;
}

void TFloatingPixelData::setFrameProcessor(const TFrameProcessorRef& processor)
{
    for (const auto& layer : FLayers)
        layer->frameProvider()->setFrameProcessor(processor);
}

void TFloatingPixelData::refresh()
{
    for (const auto& layer : FLayers)
        layer->frameProvider()->refresh();
}

int32_t TFloatingPixelData::wrap(int32_t frame, int32_t frameCount)
{
    // Subtracts the frame count once, which is enough for frames up to twice the count: frame 8 of
    // 6 becomes 2. With a count of 0 the number is returned unchanged.
    return frameCount > 0 && frame > frameCount ? frame - frameCount : frame;
}

int32_t TFloatingPixelData::getProjectFrameIndex(int32_t frameIdx) const
{
    if (frameIdx < 1 || frameIdx > frameCount())
        return -1;
    // Adds the distance between the stored numbers to the first project frame. With first frame 5,
    // stored numbers 1, 3, 4 and 6 project frames, the lifted frames belong to project frames 5, 7
    // and 8, which wrap to 5, 1 and 2.
    const int32_t frame = FFirstProjectFrameIndex + FFrameIndices[static_cast<size_t>(frameIdx - 1)] - FFrameIndices[0];
    return wrap(frame, FProjectFrameCount);
}

// Reverses getProjectFrameIndex by trying each lifted frame, so the wrapping is handled in one
// place. In the example with frames 5, 1 and 2, project frame 1 gives 2 and project frame 3 gives
// -1.
int32_t TFloatingPixelData::getFrameIndex(int32_t projectFrameIdx) const
{
    for (int32_t i = 1; i <= frameCount(); ++i)
        if (getProjectFrameIndex(i) == projectFrameIdx)
            return i;
    return -1;
}

int32_t TFloatingPixelData::lastProjectFrameIndex() const
{
    if (FFrameIndices.empty())
        return FFirstProjectFrameIndex;
    // Counts from stored numbers that start at 1: first frame 5 and last number 4 give 8, which
    // wraps to 2 in a project of 6 frames. Without frames the first project frame is returned.
    return wrap(FFirstProjectFrameIndex + FFrameIndices.back() - 1, FProjectFrameCount);
}

void TFloatingPixelData::setActiveProjectFrameIndex(int32_t projectFrameIndex)
{
    // The index becomes -1 when the project shows a frame that was not lifted, and the providers
    // are told so as well.
    FActiveFrameIndex = getFrameIndex(projectFrameIndex);
    refreshActiveFrame();
}

void TFloatingPixelData::setActiveFrameIndex(int32_t frameIndex)
{
    FActiveFrameIndex = frameIndex;
    refreshActiveFrame();
}

void TFloatingPixelData::refreshActiveFrame()
{
    for (const auto& layer : FLayers) {
        layer->frameProvider()->setActiveFrameIndex(FActiveFrameIndex);
        layer->frameProvider()->refresh();
    }
}

// Collects what harmonize needs from the target layers, ids, transparent colours and colour
// tables, without changing anything. The tables are copied, so harmonize does not touch the
// project. Entry k describes layer k, so layers must not be added, removed or reordered between
// the two calls.
TFloatingPixelData::THarmony TFloatingPixelData::harmonyWith(const TProjectLayerStack& layerStack) const
{
    THarmony harmony;
    // If even one id exists in the stack, all layers keep their own ids, and those not found get
    // no target. Only when none is known are the layers laid over the active layer and those
    // following it.
    const bool anyKnown = std::any_of(FLayers.begin(), FLayers.end(), [&](const auto& layer) {
        return layerStack.getLayerById(layer->layerId()) != nullptr;
    });
    const TProjectLayer* active = anyKnown ? nullptr : layerStack.activeLayerWithFrames();
    QString nextId = active != nullptr ? active->id() : QString();
    for (const auto& layer : FLayers) {
        THarmony::TLayer& fitted = harmony.layers.emplace_back();
        fitted.id = layer->layerId();
        if (!nextId.isEmpty()) {
            fitted.id = nextId;
            // When the stack runs out of layers the id becomes empty, and the remaining floating
            // layers keep their old ids and have no target.
            nextId = layerStack.getNextLayerId(nextId, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame});
        }
        const TProjectLayer* target = layerStack.getLayerById(fitted.id);
        if (target == nullptr || target->framePlanes() == nullptr)
            continue;
        fitted.targetFound = true;
        fitted.targetTransparent = target->transparentColor();
        for (int32_t i = 1; i <= frameCount(); ++i) {
            const int32_t projectFrame = getProjectFrameIndex(i);
            // A lifted frame may belong to a project frame the target does not have. An empty
            // entry is stored for it, so that the position in the list still matches the lifted
            // frame.
            const TFrame* targetFrame = projectFrame >= 1 && projectFrame <= target->framePlanes()->frameCount()
                                            ? target->framePlanes()->getFrame(fctIndexedColor, projectFrame)
                                            : nullptr;
            fitted.tables.push_back(targetFrame != nullptr ? std::optional<TRGBTable8>(*targetFrame->getRgbTablePtr())
                                                           : std::nullopt);
        }
    }
    return harmony;
}

// Fits the lifted pixels to the targets in three steps: the transparent index is changed to that
// of the target, the target's colour table is set, and the pixels are remapped to it. A layer
// without a target only gets its id. After a stop the frames already done stay converted, so a
// stopped result is a mixture and not the old state.
void TFloatingPixelData::harmonize(const THarmony& harmony, const TWorkSpan& span)
{
    const int64_t frames = int64_t{frameCount()} * static_cast<int64_t>(FLayers.size());
    int64_t fitted = 0;
    for (size_t k = 0; k < FLayers.size() && k < harmony.layers.size(); ++k) {
        TFloatingPixelLayer& layer = *FLayers[k];
        const THarmony::TLayer& target = harmony.layers[k];
        layer.setLayerId(target.id);
        TFramePlanes* planes = layer.planes();
        if (!target.targetFound || planes == nullptr)
            continue;
        const int32_t targetTransparent = target.targetTransparent;
        int32_t transparent = layer.transparentColor();
        TFrameContainer* colors = planes->getPlane(fctIndexedColor);
        // Both sides must have a transparent colour for this exchange. With 5 here and 0 in the
        // target, pixels of index 5 become 0, and the remapping below is then told to treat 0 as
        // transparent.
        if (targetTransparent != -1 && transparent != -1 && transparent != targetTransparent && colors != nullptr) {
            colors->replace(static_cast<uint8_t>(transparent), static_cast<uint8_t>(targetTransparent));
            layer.setTransparentColor(targetTransparent);
            transparent = targetTransparent;
        }
        for (int32_t i = 1; i <= frameCount() && !span.stopped(); ++i) {
            // Frames without a table are counted before they are skipped, but layers without a
            // target are not counted at all. The last call below brings the progress to its end in
            // either case.
            span.tell(fitted++, frames);
            const auto& table = static_cast<size_t>(i - 1) < target.tables.size()
                                    ? target.tables[static_cast<size_t>(i - 1)]
                                    : std::optional<TRGBTable8>();
            TFrame* frame = planes->getFrame(fctIndexedColor, i);
            if (!table || frame == nullptr)
                continue;
            // The current colours are kept as a backup while the table is replaced, because the
            // remapping has to know which colours the indices stood for.
            frame->setPalette(*table, fpsBackupCurrent);
            if (transparent == -1) {
                // The lifted pixels have no transparent colour but the target has one, so that
                // index is freed first; otherwise opaque pixels using it would turn see-through in
                // the target. The table is then written again without touching the backup.
                if (targetTransparent != -1) {
                    frame->freeIndex(targetTransparent);
                    frame->setPalette(*table, fpsOnlyWriteCurrent);
                }
                frame->remapColors(targetTransparent);
            } else {
                frame->remapColors(transparent);
            }
        }
        layer.frameProvider()->refresh();
    }
    span.tell(frames, frames);
}

bool TFloatingPixelData::rotate(TRotationMode rotation)
{
    bool result = true;
    for (const auto& layer : FLayers) {
        // The call stands before the old result, so every layer is turned even after one has
        // failed; otherwise the layers would differ in orientation.
        if (TFramePlanes* planes = layer->planes())
            result = planes->rotateFrames(rotation) && result;
        layer->frameProvider()->refresh();
    }
    // The new size is read from the first layer. Without planes the sides are swapped here, except
    // for a half turn, which keeps them.
    if (!FLayers.empty() && FLayers.front()->planes() != nullptr) {
        FWidth = FLayers.front()->planes()->width();
        FHeight = FLayers.front()->planes()->height();
    } else if (rotation != rm180) {
        std::swap(FWidth, FHeight);
    }
    return result;
}

void TFloatingPixelData::flip(TFlipMode flipMode)
{
    for (const auto& layer : FLayers) {
        if (TFramePlanes* planes = layer->planes())
            planes->flipFrames(flipMode);
        layer->frameProvider()->refresh();
    }
}

void TFloatingPixelData::removeAlpha()
{
    for (const auto& layer : FLayers) {
        if (TFramePlanes* planes = layer->planes()) {
            const int32_t transparent = layer->transparentColor();
            // Without a transparent colour, index 0 is passed in its place.
            TFramePlanesCompositing(*planes).removeAlphaLayer(static_cast<uint8_t>(transparent == -1 ? 0 : transparent));
        }
        layer->frameProvider()->refresh();
    }
    // The set of planes has to follow the layers, since addLayer and merge create their planes
    // from it.
    FEnabledFramePlanes.exclude(fctAlpha);
}

bool TFloatingPixelData::addAlpha()
{
    bool result = true;
    for (const auto& layer : FLayers) {
        if (TFramePlanes* planes = layer->planes()) {
            const int32_t transparent = layer->transparentColor();
            // Without a transparent colour every pixel stays opaque: 256 matches no index.
            result = TFramePlanesCompositing(*planes).addAlphaLayerSmart(8, static_cast<uint8_t>(
                                                                               transparent == -1 ? 0 : transparent))
                     && result;
            if (transparent == -1)
                if (TFrameContainer* alpha = planes->getPlane(fctAlpha))
                    for (int32_t f = 1; f <= planes->frameCount(); ++f)
                        if (TFrame* frame = alpha->getFrame(f))
                            frame->fill(255);
        }
        layer->frameProvider()->refresh();
    }
    FEnabledFramePlanes.include(fctAlpha);
    return result;
}

// The list keeps the order of the layers and shares their providers, so later changes of the
// layers show through it.
std::unique_ptr<TFrameProviderList> TFloatingPixelData::getFrameProviders() const
{
    auto list = std::make_unique<TFrameProviderList>();
    for (const auto& layer : FLayers)
        list->add(layer->frameProvider());
    return list;
}

// --- TFloatingPixelDefinition ---------------------------------------------------------------------

class TFloatingPixelDefinition::TLocalAppEventHandler : public TAppEventHandler
{
public:
    explicit TLocalAppEventHandler(TFloatingPixelDefinition* definition) : FDefinition(definition) {}

    bool canProcess(const TAppEvent& event) override
    {
        const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event);
        // Projects are compared by their uid. An event without a project, or a definition that has
        // none, is turned down.
        return projectEvent != nullptr && projectEvent->hasProject() && FDefinition->FProject != nullptr
               && projectEvent->project()->uid() == FDefinition->FProject->uid();
    }
    void process(TAppEvent& event) override
    {
        // The cast is unchecked: it needs canProcess to have accepted the event first.
        const auto& projectEvent = static_cast<const TProjectEvent&>(event);
        // Keeps the shown lifted frame in step with the project's active frame. Without lifted
        // pixels there is nothing to update.
        if (FDefinition->isActive() && projectEvent.elements().contains(peActiveFrameChanged))
            FDefinition->pixelData()->setActiveProjectFrameIndex(projectEvent.project()->getActiveFrameIndex());
    }

private:
    TFloatingPixelDefinition* FDefinition;
};

// Without a project there are no frame changes to follow, so no handler is registered; the same
// holds when there is no event queue.
TFloatingPixelDefinition::TFloatingPixelDefinition(TProject* project) : FProject(project)
{
    if (project != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            FLocalAppEventHandler = queue->addHandler(std::make_unique<TLocalAppEventHandler>(this));
}

TFloatingPixelDefinition::~TFloatingPixelDefinition()
{
    // The handler keeps a plain pointer to this object, so it has to leave the queue before the
    // object is gone. The queue is asked for again because it may no longer exist.
    if (FLocalAppEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FLocalAppEventHandler);
    release();
}

TFloatingPixelDefinition* TFloatingPixelDefinition::of(const TProject& project)
{
    // Gives null when the project has no floating selection or one of another type.
    return dynamic_cast<TFloatingPixelDefinition*>(project.floatingSelection());
}

void TFloatingPixelDefinition::installProjectPart()
{
    // Starts from the factories already installed and replaces just one, so the others keep
    // working.
    TProjectPartFactories factories = ProjectPartFactories();
    factories.floatingSelection = [](TProject& project) -> std::unique_ptr<IProjectFloatingSelection> {
        return std::make_unique<TFloatingPixelDefinition>(&project);
    };
    SetProjectPartFactories(std::move(factories));
}

// Returns to the state of a new, inactive definition. The pixel data is shared, so another holder
// of it keeps its pixels.
void TFloatingPixelDefinition::release()
{
    FOffset = UndefinedPoint;
    FSize = TPoint{0, 0};
    FSelectionMap.reset();
    FPixelDataRef.reset();
    FCreatedByPaste = false;
    FSelectionMapGiven = false;
    FEnabled = true;
}

int32_t TFloatingPixelDefinition::firstProjectFrame() const
{
    // Returns 0 while nothing is lifted, which no real frame has, as project frames count from 1.
    return isActive() ? FPixelDataRef->firstProjectFrameIndex() : 0;
}

int32_t TFloatingPixelDefinition::lastProjectFrame() const
{
    return isActive() ? FPixelDataRef->lastProjectFrameIndex() : 0;
}

// Looks up the cell that the floating tiles would show at a map position. An empty answer means
// that nothing lifted lies there: no tile maps, an unknown layer, a frame that was not lifted, or
// a cell outside the lifted part.
std::optional<uint32_t> TFloatingPixelDefinition::liftedTileCell(const QString& layerId, int32_t projectFrame,
                                                                 int32_t column, int32_t row) const
{
    if (!isActive() || FProject == nullptr || !FPixelDataRef->containsTileMapData())
        return std::nullopt;
    const TTileMapEngine* engine = TTileMapEngine::of(*FProject);
    const TFloatingPixelLayer* layer = FPixelDataRef->getLayer(layerId);
    const int32_t frame = FPixelDataRef->getFrameIndex(projectFrame);
    // Lifted frame numbers serve directly as places in the map list, whose slot 0 is empty. The
    // check for negative numbers catches the -1 of a project frame that was not lifted.
    if (engine == nullptr || layer == nullptr || frame < 0 || frame >= static_cast<int32_t>(layer->tileMaps().size()))
        return std::nullopt;
    const TTileMap* map = layer->tileMaps()[static_cast<size_t>(frame)].get();
    // The lifted cells start at the map cell of the floating position.
    const TPoint origin = engine->getTilePos(FOffset);
    // With the floating position in map cell (4, 2), map cell (6, 3) is cell (2, 1) of the lifted
    // map.
    const TTileReference* cell = map != nullptr ? map->getTile(column - origin.x, row - origin.y) : nullptr;
    if (cell == nullptr)
        return std::nullopt;
    return cell->toDWord();
}

// Lifts the given layers and frames. The area comes from the selection map, or from the opaque
// pixels when there is none, and pixels, map, offset and size are all derived from it, so that
// they match.
bool TFloatingPixelDefinition::setup(const TProjectLayerStack& layerStack, const QStringList& selectedLayerIds,
                                     TTileMapEngine* tileMapEngine, const TIntegerArray& selectedFrameIndices,
                                     int32_t activeProjectFrame, int32_t projectFrameCount,
                                     const TBooleanMap* selectionSourceMap)
{
    release();
    std::vector<TProjectLayer*> layers;
    // Runs through the stack and not through the id list, so the lifted layers keep the order of
    // the stack whatever order the ids come in.
    for (TProjectLayer* layer : layerStack.layers())
        if (layer->hasFrames() && selectedLayerIds.contains(layer->id()))
            layers.push_back(layer);
    if (layers.empty() || selectedFrameIndices.empty())
        return false;
    const bool tilePlacement = tileMapEngine != nullptr && tileMapEngine->updateMode() == tmumPlaceTiles;
    FSelectionMapGiven = selectionSourceMap != nullptr;

    TRectangle area;
    if (selectionSourceMap != nullptr) {
        area = selectionSourceMap->getMinArea();
    } else {
        area = TRectangle::emptyRectangle();
        for (TProjectLayer* layer : layers) {
            // The areas of all layers are joined, so that one common rectangle holds the opaque
            // pixels of each of them in the selected frames.
            TRectangle opaque = TFramePlanesCompositing(*layer->framePlanes())
                                    .findMinOpaqueArea(layer->transparentColor(), selectedFrameIndices);
            if (!opaque.isEmpty())
                area.include(opaque);
        }
        area.clip(layerStack.getSizeAsRectangle());
    }
    if (area.isEmpty()) {
        release();
        return false;
    }
    if (tilePlacement) {
        // In tile placement only whole tiles are lifted: the area is extended to tile borders and
        // the free-form map is dropped, which makes every pixel of the area selected. This has to
        // happen before the map and the planes are sized.
        area = tileMapEngine->getTilePixelAreaFromFreePixelArea(area);
        FSelectionMapGiven = false;
        selectionSourceMap = nullptr;
    }
    FSelectionMap = std::make_unique<TBooleanMap>();
    if (!FSelectionMap->resize(area.width, area.height, false)) {
        release();
        return false;
    }
    if (selectionSourceMap != nullptr)
        FSelectionMap->setValues(0, 0, *selectionSourceMap, area);
    else
        FSelectionMap->fill();
    FPixelDataRef = std::make_shared<TFloatingPixelData>();
    const bool createTileMaps = tilePlacement && tileMapEngine->syncModeEnabled();
    if (!FPixelDataRef->setup(layers, tileMapEngine, selectedFrameIndices, activeProjectFrame, projectFrameCount,
                              selectionSourceMap, area, createTileMaps)) {
        release();
        return false;
    }
    // The data set-up gave the active frame to the layers only. This call also stores it in the
    // data object, where it was still 0.
    FPixelDataRef->setActiveProjectFrameIndex(activeProjectFrame);
    FOffset = TPoint{area.left, area.top};
    FSize = TPoint{area.width, area.height};
    return true;
}

// Creates the frame for pixels that are added later: position, size and frame numbers, but no
// layers yet. The selection map has the right size and is not filled here.
bool TFloatingPixelDefinition::setup(const TRectangle& area, const TIntegerArray& frameIndices,
                                     TPlaneTypeSet enabledFramePlanes, int32_t projectStartFrame,
                                     int32_t projectFrameCount)
{
    release();
    if (area.isEmpty())
        return false;
    FSelectionMap = std::make_unique<TBooleanMap>();
    if (!FSelectionMap->resize(area.width, area.height, false)) {
        release();
        return false;
    }
    FPixelDataRef = std::make_shared<TFloatingPixelData>();
    FPixelDataRef->setup(area.width, area.height, frameIndices, enabledFramePlanes, projectStartFrame,
                         projectFrameCount);
    FOffset = TPoint{area.left, area.top};
    FSize = TPoint{area.width, area.height};
    return true;
}

// Makes a selection from foreign planes. It has no place in a project yet, so the offset stays
// undefined and rotate leaves it so.
bool TFloatingPixelDefinition::setup(const TFramePlanes& framePlanes, int32_t transparentColor)
{
    release();
    auto data = std::make_shared<TFloatingPixelData>();
    FSelectionMap = std::make_unique<TBooleanMap>();
    if (!data->setup(framePlanes, transparentColor)
        || !FSelectionMap->resize(framePlanes.width(), framePlanes.height(), false)) {
        release();
        return false;
    }
    FSelectionMap->fill();
    FPixelDataRef = std::move(data);
    FPixelDataRef->setActiveFrameIndex(1);
    FOffset = UndefinedPoint;
    FSize = TPoint{framePlanes.width(), framePlanes.height()};
    return true;
}

// Becomes a deep copy of the other definition. An inactive source releases this one and counts as
// a failure.
bool TFloatingPixelDefinition::assign(const TFloatingPixelDefinition& other)
{
    if (!other.isActive()) {
        release();
        return false;
    }
    const TFloatingPixelData& data = *other.pixelData();
    // The area set-up needs a defined position; data without one keeps it undefined.
    const TPoint offset = other.FOffset;
    const TRectangle area = TRectangle::fromValues(0, 0, other.FSize.x, other.FSize.y);
    if (!setup(area, data.frameIndices(), data.enabledFramePlanes(), data.firstProjectFrameIndex(),
               data.projectFrameCount()))
        return false;
    if (!FPixelDataRef->assign(data) || !FSelectionMap->assign(*other.FSelectionMap)) {
        release();
        return false;
    }
    // These values have to be set last, because setup begins with a release that resets them and
    // then places the area at (0, 0).
    FOffset = offset;
    FCreatedByPaste = other.FCreatedByPaste;
    FSelectionMapGiven = other.FSelectionMapGiven;
    FEnabled = other.FEnabled;
    return true;
}

// Moves map and pixels over without copying them, so it cannot fail for lack of memory. The other
// definition is released at the end, after its plain values have been read, and is inactive
// afterwards.
void TFloatingPixelDefinition::takeOver(TFloatingPixelDefinition& other)
{
    FSelectionMap = std::move(other.FSelectionMap);
    FOffset = other.FOffset;
    FSize = other.FSize;
    FPixelDataRef = std::move(other.FPixelDataRef);
    FCreatedByPaste = other.FCreatedByPaste;
    FSelectionMapGiven = other.FSelectionMapGiven;
    FEnabled = other.FEnabled;
    other.release();
}

// Flattens all lifted layers into a single one without an id. The result is built separately and
// put in place at the very end, so after a failure the definition still holds its separate layers.
// Tile maps are not carried over.
bool TFloatingPixelDefinition::merge()
{
    if (!isActive())
        return false;
    TFloatingPixelData& data = *FPixelDataRef;
    std::unique_ptr<TFrameProviderList> providers = data.getFrameProviders();
    TFramePlanes merged(false);
    if (!merged.setDimensions(data.enabledFramePlanes(), data.getWidth(), data.getHeight(), data.frameCount()))
        return false;
    if (merged.contains(fctAlpha))
        TFramePlanesCompositing(merged).setAlphaBitDepth(8);
    if (!TFrameFlattener::flatten(*providers, merged, 1, data.frameCount()))
        return false;
    // Merged frame k holds lifted frame k, whatever gaps the stored numbers have.
    TIntegerArray sourceFrames;
    for (int32_t k = 1; k <= data.frameCount(); ++k)
        sourceFrames.push_back(k);
    // The merged layer takes the transparent colour of the first lifted layer, or none when there
    // are no layers.
    const int32_t transparent = data.layers().empty() ? -1 : data.layers().front()->transparentColor();
    const TIntegerArray stored = data.frameIndices();
    auto mergedData = std::make_shared<TFloatingPixelData>();
    // The stored numbers keep the project frames the lifted frames belong to.
    if (!mergedData->setupFromFrames(merged, QString(), sourceFrames, stored, data.firstProjectFrameIndex(),
                                     data.projectFrameCount(), data.activeFrameIndex(), merged.getSizeAsRectangle(),
                                     transparent))
        return false;
    FPixelDataRef = std::move(mergedData);
    return true;
}

// Selects the whole rectangle of the current size. When the map cannot be had, the complete
// definition is released, not just the map.
bool TFloatingPixelDefinition::createSelectionFromPixels()
{
    if (!FSelectionMap)
        FSelectionMap = std::make_unique<TBooleanMap>();
    if (!FSelectionMap->resize(FSize.x, FSize.y, false)) {
        release();
        return false;
    }
    FSelectionMap->fill();
    return true;
}

bool TFloatingPixelDefinition::inSelection(const TFloatPoint& projectPos) const
{
    if (!isActive() || !FSelectionMap)
        return false;
    // Rounding down instead of cutting off keeps positions just left of or above the selection
    // outside: with offset 0, -0.5 becomes -1 and is refused, whereas a plain cast would give 0.
    // The subtraction is done in 64 bits, so no offset can overflow it.
    const auto x = static_cast<int64_t>(std::floor(projectPos.Fx)) - FOffset.x;
    const auto y = static_cast<int64_t>(std::floor(projectPos.Fy)) - FOffset.y;
    if (x < 0 || y < 0 || x >= FSelectionMap->getWidth() || y >= FSelectionMap->getHeight())
        return false;
    return FSelectionMap->getValue(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Turns pixels and map together and keeps the centre in place. A selection of 10 x 4 at (0, 0) has
// its centre at (5, 2); after a quarter turn it is 4 x 10 and lies at (3, -3).
void TFloatingPixelDefinition::rotate(TRotationMode rotation)
{
    if (!isActive())
        return;
    const bool placed = IsValidPoint(FOffset);
    // The centre must be worked out before the data is turned, while the size is still the old
    // one.
    const TPoint center = placed ? TPoint{FOffset.x + FSize.x / 2, FOffset.y + FSize.y / 2} : TPoint{};
    FPixelDataRef->rotate(rotation);
    if (FSelectionMap)
        FSelectionMap->rotate(rotation);
    FSize = TPoint{FPixelDataRef->getWidth(), FPixelDataRef->getHeight()};
    // Data without a position (brush, foreign image) keeps none.
    if (placed)
        FOffset = TPoint{center.x - FSize.x / 2, center.y - FSize.y / 2};
}

// The selection map has to be mirrored with the pixels, or it would mark the wrong ones. Size and
// position do not change.
void TFloatingPixelDefinition::flip(TFlipMode flipMode)
{
    if (!isActive())
        return;
    FPixelDataRef->flip(flipMode);
    if (FSelectionMap)
        FSelectionMap->flip(flipMode);
}
