/*
 * Owns a project's layers as one flat list and keeps frame count, size, active layer and selection
 * consistent across them. A new layer is built completely, including its frame memory, before it
 * is placed in the list, so a failed allocation leaves the list as it was. Work on frames or
 * geometry goes through the layers one by one; where a step can fail, the layers already changed
 * are set back, so that all layers with frames keep the same shape. The frame count is read back
 * from the first animation layer, which is why the last one cannot be removed. Callers get raw
 * pointers, valid only while the stack holds the layer.
 */
#include "model/project/project_layer_stack.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/image/frame_container.h"
#include "model/project/project.h"
#include "model/project/time_line.h"

const QString TProjectLayerStack::AllLayersId = QStringLiteral("allLayers");

TProjectLayerStack::TProjectLayerStack(TProject* project) : FProject(project)
{
    // The selection has to be sized before the first layer is activated below, because
    // setActiveLayer selects and focuses a position in it.
    FSelection.setAutoClear(true);
    FSelection.resize(MaxLayers);
    AddProjectOverlays(*this, FOverlays);
    std::unique_ptr<TProjectLayer> first = createLayer(TProjectLayer::ltMultiFrame);
    // A stack without its first animation layer would have nothing to take a frame count from, so
    // a failure here ends the construction.
    if (first == nullptr)
        throw std::bad_alloc();
    TProjectLayer* layer = placeLayer(std::move(first), 0);
    setActiveLayer(layer, false);
}

TProjectLayerStack::~TProjectLayerStack() = default;

TProjectLayer* TProjectLayerStack::layer(int32_t index) const
{
    // Any index outside the list gives null. getNextLayer relies on this when it asks for the
    // position after the last layer.
    if (index < 0 || index >= count())
        return nullptr;
    return FLayers[static_cast<size_t>(index)].get();
}

TProjectLayerList TProjectLayerStack::layers() const
{
    // The list is a snapshot of pointers: the stack may be reordered while a caller walks it, but
    // a layer removed meanwhile leaves a dangling entry. Ownership stays with FLayers.
    TProjectLayerList list;
    list.reserve(FLayers.size());
    for (const auto& layer : FLayers)
        list.push_back(layer.get());
    return list;
}

TProjectLayerList TProjectLayerStack::layersWithFrames() const
{
    TProjectLayerList list;
    for (const auto& layer : FLayers)
        if (layer->hasFrames())
            list.push_back(layer.get());
    return list;
}

void TProjectLayerStack::sendProjectEvent(TProjectEventElements element)
{
    // Without an event queue the event is dropped and the change itself still goes ahead.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{element}, FProject));
}

// --- Structure ------------------------------------------------------------------------------

std::unique_ptr<TProjectLayer> TProjectLayerStack::createLayer(TProjectLayer::TLayerType layerType,
                                                               TNewFramePixels pixels)
{
    // The layer knows its stack from the start but is not in FLayers until placeLayer puts it
    // there. Returning null on the way therefore needs no clean-up: the unique_ptr frees the
    // half-built layer.
    auto layer = std::make_unique<TProjectLayer>(this, layerType);
    layer->createId();
    layer->setVisible(true);
    const QString key = layerType == TProjectLayer::ltGroup
                            ? QStringLiteral("STRING_CONST.layers.group.defaultCaption")
                            : QStringLiteral("STRING_CONST.layers.multiFrameLayer.defaultCaption");
    // The number is the count after insertion: with three layers in the list the new one gets 4.
    // It is not checked against captions in use, so after a removal a number can occur twice.
    layer->setCaption(GetText(key) + QLatin1Char(' ') + QString::number(count() + 1));
    if (!layer->hasFrames())
        return layer;
    if (!layer->framePlanes()->setDimensions(FEnabledPlanes, FWidth, FHeight, FFrameCount))
        return nullptr;
    // Palettes and transparent colour come from the active layer, or from the first animation
    // layer when a group or nothing is active. While the constructor builds the first layer
    // neither exists, and the transparent colour stays -1.
    TProjectLayer* reference = FActiveLayer;
    if (reference == nullptr || reference->layerType() == TProjectLayer::ltGroup)
        reference = getFirstAnimationLayer();
    if (reference != nullptr && reference->hasFrames()) {
        // A reference without a transparent colour (-1) gives the new layer 0, which matches the
        // value its fresh frames already hold.
        const int32_t color = reference->transparentColor() == -1 ? 0 : reference->transparentColor();
        layer->setTransparentColor(color);
        // The new frames are 0 already: only another colour is written.
        if (color != 0 && pixels == TNewFramePixels::Cleared)
            layer->framePlanes()->clearFrames(*reference->framePlanes(), color);
        else
            layer->framePlanes()->takePalettes(*reference->framePlanes());
    }
    return layer;
}

TProjectLayer* TProjectLayerStack::placeLayer(std::unique_ptr<TProjectLayer> layer, int32_t index)
{
    // Clamping makes every index usable: -1 inserts at the front, anything beyond the end appends.
    index = std::clamp(index, 0, count());
    // The pointer is taken before the move empties the unique_ptr. It stays valid when the vector
    // grows, since only the owning pointers are moved, not the layers.
    TProjectLayer* placed = layer.get();
    FLayers.insert(FLayers.begin() + index, std::move(layer));
    return placed;
}

TProjectLayer* TProjectLayerStack::appendLayer(TProjectLayer::TLayerType layerType, TNewFramePixels pixels)
{
    // Tested before createLayer so that no frame memory is allocated for a layer that cannot be
    // placed.
    if (isFull())
        return nullptr;
    std::unique_ptr<TProjectLayer> layer = createLayer(layerType, pixels);
    TProjectLayer* placed = layer ? placeLayer(std::move(layer), count()) : nullptr;
    // The selection works with list positions while each layer carries its own selected flag, so
    // it is read again from the layers after the list may have changed.
    readSelectionStatesFromLayers();
    return placed;
}

TProjectLayer* TProjectLayerStack::insertLayer(TProjectLayer* layerToInsertOn, TProjectLayer::TLayerType layerType,
                                               bool addGroupAsSubGroup)
{
    if (isFull())
        return nullptr;
    std::unique_ptr<TProjectLayer> layer = createLayer(layerType);
    TProjectLayer* placed = nullptr;
    if (layer != nullptr) {
        int32_t position = getLayerPosition(layerToInsertOn);
        // A null or foreign layer has no position: the new layer then goes to the end of the list,
        // at the top level.
        if (position < 0) {
            position = count();
            layerToInsertOn = nullptr;
        }
        // Members of a group follow it in the flat list, so position + 1 makes the new layer the
        // first member. With a group at 2 the new layer lands at 3 and former members move down.
        if (layerToInsertOn != nullptr && layerToInsertOn->layerType() == TProjectLayer::ltGroup
            && layerToInsertOn->isOpened() && addGroupAsSubGroup) {
            layer->setParentId(layerToInsertOn->id());
            placed = placeLayer(std::move(layer), position + 1);
        } else {
            // Otherwise the new layer takes the place of the given one, which moves down by one,
            // and shares its parent so that both stay in the same group.
            if (layerToInsertOn != nullptr)
                layer->setParentId(layerToInsertOn->parentId());
            placed = placeLayer(std::move(layer), position);
        }
    }
    readSelectionStatesFromLayers();
    return placed;
}

TProjectLayer* TProjectLayerStack::duplicateLayer(TProjectLayer* layerToDuplicate, int32_t& position)
{
    // Set first, so that every failure leaves the caller with -1.
    position = -1;
    if (layerToDuplicate == nullptr || isFull())
        return nullptr;
    // The copy keeps the id it gets here, as assignSettings is told not to take over the other
    // one. For a group only the group itself is copied; its members still name the original's id
    // as their parent.
    std::unique_ptr<TProjectLayer> copy = createLayer(layerToDuplicate->layerType());
    if (copy == nullptr)
        return nullptr;
    // Set separately because assignSettings leaves the parent out.
    copy->setParentId(layerToDuplicate->parentId());
    copy->assignSettings(*layerToDuplicate, false);
    if (copy->hasFrames() && layerToDuplicate->hasFrames()
        && !copy->framePlanes()->assign(*layerToDuplicate->framePlanes()))
        return nullptr;
    copy->setCaption(layerToDuplicate->caption() + QLatin1Char('\''));
    int32_t index = getLayerPosition(layerToDuplicate);
    if (index < 0)
        index = count();
    // The copy takes the original's position and pushes it down: duplicating the layer at 4 puts
    // the copy at 4 and the original at 5.
    position = index;
    return placeLayer(std::move(copy), index);
}

bool TProjectLayerStack::insertLayer(std::unique_ptr<TProjectLayer> layerToInsert,
                                     const QString& layerIdToInsertBefore)
{
    // The layer is passed by value, so a refused one is destroyed when the call ends and the
    // caller cannot try again with it.
    if (layerToInsert == nullptr || isFull())
        return false;
    // An unknown or empty id appends the layer. Its parent id is left as the caller set it.
    int32_t position = getLayerPosition(layerIdToInsertBefore);
    if (position < 0)
        position = count();
    placeLayer(std::move(layerToInsert), position);
    readSelectionStatesFromLayers();
    return true;
}

bool TProjectLayerStack::removeLayer(TProjectLayer* layer)
{
    const int32_t position = getLayerPosition(layer);
    if (position < 0)
        return false;
    // The document needs an animation layer to take its frame count from.
    if (layer->layerType() == TProjectLayer::ltMultiFrame && getOtherAnimationLayer(layer) == nullptr)
        return false;
    // The successor is sought while the layer is still in the list, because the search starts from
    // its position. The following layer comes first, then the preceding one, then an animation
    // layer; the empty type set accepts groups too.
    TProjectLayer* next = getLayerById(getNextLayerId(layer->id(), {}));
    if (next == nullptr)
        next = getLayerById(getPreviousLayerId(layer->id()));
    if (next == nullptr || next == layer)
        next = getOtherAnimationLayer(layer);
    // Cleared before the erase destroys the layer, so that setActiveLayer never compares with or
    // reports a dangling pointer.
    if (FActiveLayer == layer)
        FActiveLayer = nullptr;
    FLayers.erase(FLayers.begin() + position);
    // The neighbour becomes active even if another layer was active before. Without any neighbour,
    // next is null and the call does nothing.
    setActiveLayer(next, false);
    readSelectionStatesFromLayers();
    return true;
}

void TProjectLayerStack::setLayers(const TProjectLayerList& newLayersList)
{
    // Rebuilds the list in the given order by moving the owners over. Layers not named are
    // destroyed when FLayers is replaced, and pointers the stack does not own are skipped. A layer
    // named twice is kept once, as its old slot is null after the first move.
    std::vector<std::unique_ptr<TProjectLayer>> kept;
    for (TProjectLayer* wanted : newLayersList) {
        auto found = std::find_if(FLayers.begin(), FLayers.end(),
                                  [wanted](const auto& owned) { return owned.get() == wanted; });
        if (found != FLayers.end())
            kept.push_back(std::move(*found));
    }
    // Decided before FLayers is replaced, since that frees the layers left out and FActiveLayer
    // must not point at one of them.
    const bool activeKept = std::any_of(kept.begin(), kept.end(),
                                        [this](const auto& owned) { return owned.get() == FActiveLayer; });
    if (!activeKept)
        FActiveLayer = nullptr;
    FLayers = std::move(kept);
    if (FActiveLayer == nullptr && !FLayers.empty())
        setActiveLayer(FLayers.front().get(), false);
}

// --- Look-up -----------------------------------------------------------------------------

TProjectLayer* TProjectLayerStack::getLayerById(const QString& id) const
{
    // An empty id means no layer, as in the parent id of a top-level layer, so it must not match a
    // layer that has no id yet. If an id occurs twice, the first in the list wins.
    if (id.isEmpty())
        return nullptr;
    for (const auto& layer : FLayers)
        if (layer->id() == id)
            return layer.get();
    return nullptr;
}

int32_t TProjectLayerStack::getLayerPosition(const TProjectLayer* layer) const
{
    if (layer == nullptr)
        return -1;
    for (int32_t i = 0; i < count(); ++i)
        if (FLayers[static_cast<size_t>(i)].get() == layer)
            return i;
    return -1;
}

int32_t TProjectLayerStack::getLayerPosition(const QString& layerId) const
{
    return getLayerPosition(getLayerById(layerId));
}

QString TProjectLayerStack::getNextLayerId(const QString& layerIdBefore, TLayerTypes layerTypes) const
{
    // An unknown id gives an empty result instead of starting the search at the front, which
    // position + 1 would do with -1.
    const int32_t position = getLayerPosition(layerIdBefore);
    if (position < 0)
        return QString();
    for (int32_t i = position + 1; i < count(); ++i) {
        const TProjectLayer* candidate = layer(i);
        if (layerTypes.isEmpty() || layerTypes.contains(candidate->layerType()))
            return candidate->id();
    }
    return QString();
}

QString TProjectLayerStack::getPreviousLayerId(const QString& layerId) const
{
    const int32_t position = getLayerPosition(layerId);
    // Covers both the first layer (0) and an unknown one (-1).
    return position > 0 ? layer(position - 1)->id() : QString();
}

TProjectLayer* TProjectLayerStack::getPreviousLayer(const TProjectLayer* layer) const
{
    const int32_t position = getLayerPosition(layer);
    return position > 0 ? this->layer(position - 1) : nullptr;
}

TProjectLayer* TProjectLayerStack::getNextLayer(const TProjectLayer* layer) const
{
    const int32_t position = getLayerPosition(layer);
    return position >= 0 ? this->layer(position + 1) : nullptr;
}

TProjectLayer* TProjectLayerStack::getFirstAnimationLayer() const
{
    return getOtherAnimationLayer(nullptr);
}

TProjectLayer* TProjectLayerStack::getOtherAnimationLayer(const TProjectLayer* layerNotToFind) const
{
    // With null nothing is excluded, which is how getFirstAnimationLayer uses it. removeLayer
    // passes the layer to be removed to learn whether another animation layer would remain.
    for (const auto& layer : FLayers)
        if (layer->layerType() == TProjectLayer::ltMultiFrame && layer.get() != layerNotToFind)
            return layer.get();
    return nullptr;
}

QString TProjectLayerStack::getLastLayerId() const
{
    return FLayers.empty() ? QString() : FLayers.back()->id();
}

bool TProjectLayerStack::hasSingleImageLayer() const
{
    return std::any_of(FLayers.begin(), FLayers.end(), [](const auto& layer) {
        return layer->layerType() == TProjectLayer::ltSingleFrame;
    });
}

std::vector<TFrameContainer*> TProjectLayerStack::getFrameContainers(TFrameContainerType planeType) const
{
    std::vector<TFrameContainer*> containers;
    // Layers without a plane of this type are left out, so an index in the result is not a layer
    // position.
    for (TProjectLayer* layer : layersWithFrames())
        if (TFrameContainer* container = layer->framePlanes()->getPlane(planeType))
            containers.push_back(container);
    return containers;
}

bool TProjectLayerStack::moveTo(TProjectLayer* layer, int32_t position)
{
    const int32_t from = getLayerPosition(layer);
    // A list move needs a target inside the list.
    if (from < 0 || position < 0 || position >= count())
        return false;
    // The owner is moved out first, so erasing removes only an empty slot. Position is the index
    // after the move: in A B C D, moving A to 2 leaves B C D and then gives B C A D.
    std::unique_ptr<TProjectLayer> moving = std::move(FLayers[static_cast<size_t>(from)]);
    FLayers.erase(FLayers.begin() + from);
    FLayers.insert(FLayers.begin() + position, std::move(moving));
    return true;
}

void TProjectLayerStack::moveUp(TProjectLayer* layer)
{
    const int32_t position = getLayerPosition(layer);
    // Up means towards the front of the list. The first layer and one not in the list stay where
    // they are.
    if (position > 0)
        moveTo(layer, position - 1);
    readSelectionStatesFromLayers();
}

void TProjectLayerStack::moveDown(TProjectLayer* layer)
{
    const int32_t position = getLayerPosition(layer);
    if (position >= 0 && position < count() - 1)
        moveTo(layer, position + 1);
    readSelectionStatesFromLayers();
}

// --- Active layer --------------------------------------------------------------------------

void TProjectLayerStack::setActiveLayer(TProjectLayer* activeLayer, bool resetSelection)
{
    // Null is ignored, so the active layer cannot be cleared this way; removeLayer and setLayers
    // reset the member directly.
    if (activeLayer == nullptr)
        return;
    if (activeLayer != FActiveLayer) {
        // Sent while FActiveLayer still holds the previous layer; the second event follows only
        // when flags, selection and callback are done.
        sendProjectEvent(peBeforeActiveLayerChange);
        FActiveLayer = activeLayer;
        deactivateLayersExcept(activeLayer);
        activeLayer->setActive(true);
        const int32_t index = getLayerPosition(activeLayer);
        // An existing selection survives when no reset is asked for, and only the focus moves to
        // the new layer. The flags are stored to the layers just when the selection was changed
        // here.
        if (resetSelection || FSelection.isEmpty()) {
            FSelection.clear();
            FSelection.select(index, true);
            storeSelectionStatesToLayers();
        }
        FSelection.setFocused(index);
        if (FOnActiveLayerChangedCallback)
            FOnActiveLayerChangedCallback(activeLayer);
        sendProjectEvent(peActiveLayerChanged);
    }
    // Runs even if the layer was active already, so activating it again reopens groups closed in
    // the meantime.
    openParentGroups(activeLayer);
}

void TProjectLayerStack::deactivateLayersExcept(const TProjectLayer* layerToKeepActive)
{
    for (const auto& layer : FLayers)
        if (layer.get() != layerToKeepActive)
            layer->setActive(false);
}

void TProjectLayerStack::openParentGroups(TProjectLayer* layer)
{
    if (layer == nullptr)
        return;
    // getAncestors meets each group once, so parent ids that form a loop cannot keep this running.
    for (TProjectLayer* ancestor : layer->getAncestors())
        ancestor->setOpened(true);
}

// --- Frames of every layer --------------------------------------------------------------------

void TProjectLayerStack::updateFrameCountFromFirstAnimationLayer()
{
    // Without an animation layer the last known count stays.
    if (TProjectLayer* first = getFirstAnimationLayer())
        FFrameCount = first->framePlanes()->frameCount();
}

bool TProjectLayerStack::insertFrame(int32_t frameIndexToInsertBefore, bool copyPrevious)
{
    // Frame numbers start at 1, and one past the end appends: with 10 frames, 1 to 11 are
    // accepted.
    if (FFrameCount >= MaxFrames || frameIndexToInsertBefore < 1 || frameIndexToInsertBefore > FFrameCount + 1)
        return false;
    const TProjectLayerList targets = layersWithFrames();
    bool result = true;
    for (size_t i = 0; i < targets.size(); ++i) {
        TFramePlanes* planes = targets[i]->framePlanes();
        if (!planes->insertFrame(frameIndexToInsertBefore)) {
            // Only the layers before i have the extra frame. The failing one is not touched, which
            // counts on a failed insertFrame leaving its planes unchanged.
            for (size_t done = 0; done < i; ++done)
                targets[done]->framePlanes()->removeFrame(frameIndexToInsertBefore);
            result = false;
            break;
        }
        // A single image is one frame under every number: nothing to copy.
        if (planes->singleFrameInstance())
            continue;
        // Before frame 1 there is nothing to copy, so even with copyPrevious the new first frame
        // is cleared to the layer's transparent colour.
        if (copyPrevious && frameIndexToInsertBefore > 1)
            planes->copyFrame(frameIndexToInsertBefore - 1, frameIndexToInsertBefore);
        else if (targets[i]->layerType() == TProjectLayer::ltMultiFrame)
            planes->clearFrame(frameIndexToInsertBefore, targets[i]->transparentColor());
    }
    updateFrameCountFromFirstAnimationLayer();
    return result;
}

bool TProjectLayerStack::insertFrames(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert,
                                      bool copyPrevious)
{
    // Compared by subtraction because adding a very large number to FFrameCount could overflow.
    // Zero or a negative number passes, inserts nothing and returns true.
    if (numberOfFramesToInsert > MaxFrames - FFrameCount)
        return false;
    bool result = true;
    for (int32_t inserted = 0; inserted < numberOfFramesToInsert; ++inserted) {
        // Each frame goes in at the same number and pushes the earlier ones back. With
        // copyPrevious, three frames before 4 all become copies of frame 3.
        if (!insertFrame(frameIndexToInsertBefore, copyPrevious)) {
            // For the same reason the undo removes at one number: each removal brings the next
            // inserted frame to that place.
            for (int32_t undo = 0; undo < inserted; ++undo)
                removeFrame(frameIndexToInsertBefore);
            result = false;
            break;
        }
    }
    updateFrameCountFromFirstAnimationLayer();
    return result;
}

void TProjectLayerStack::removeFrame(int32_t index)
{
    // The last remaining frame cannot be removed, so every layer keeps at least one.
    if (index < 1 || index > FFrameCount || FFrameCount <= 1)
        return;
    for (TProjectLayer* layer : layersWithFrames())
        layer->framePlanes()->removeFrame(index);
    updateFrameCountFromFirstAnimationLayer();
}

void TProjectLayerStack::removeFrames(int32_t frameIndexToRemoveFrom, int32_t numberOfFramesToRemove)
{
    // The index stays fixed because later frames move down: removing three from 4 takes the old
    // frames 4, 5 and 6. Once the number lies past the end, the remaining calls do nothing.
    for (int32_t i = 0; i < numberOfFramesToRemove; ++i)
        removeFrame(frameIndexToRemoveFrom);
    updateFrameCountFromFirstAnimationLayer();
}

void TProjectLayerStack::copyFrame(int32_t sourceIndex, int32_t destIndex)
{
    for (TProjectLayer* layer : layersWithFrames())
        layer->framePlanes()->copyFrame(sourceIndex, destIndex);
}

void TProjectLayerStack::clearFrame(int32_t index, bool clearSingleImageLayers)
{
    // A single image is shown in every frame, so clearing it for one frame would clear it for all.
    // The caller has to ask for that explicitly.
    for (TProjectLayer* layer : layersWithFrames())
        if (layer->layerType() != TProjectLayer::ltSingleFrame || clearSingleImageLayers)
            layer->framePlanes()->clearFrame(index, layer->transparentColor());
}

bool TProjectLayerStack::setFrameCount(int32_t newFrameCount, TNewFramePixels pixels)
{
    if (newFrameCount < 1 || newFrameCount > MaxFrames)
        return false;
    // Needed after the loop as well: layers already changed go back to it, and the time line is
    // told whether playback ended on the old last frame.
    const int32_t oldCount = FFrameCount;
    const TProjectLayerList targets = layersWithFrames();
    bool result = true;
    for (size_t i = 0; i < targets.size(); ++i) {
        TFramePlanes* planes = targets[i]->framePlanes();
        if (!planes->setFrameCount(newFrameCount, targets[i]->transparentColor(), pixels)) {
            for (size_t done = 0; done < i; ++done)
                targets[done]->framePlanes()->setFrameCount(oldCount);
            result = false;
            break;
        }
    }
    if (FProject != nullptr && FProject->timeLine() != nullptr) {
        TTimeLine* timeLine = FProject->timeLine();
        timeLine->correctPlaybackFrameRange(oldCount == timeLine->playbackEndFrame());
    }
    if (result)
        updateFrameCountFromFirstAnimationLayer();
    return result;
}

// --- Size and geometry -----------------------------------------------------------------------

bool TProjectLayerStack::cloneFramePlanes(const TProjectLayerList& targets,
                                          std::vector<std::unique_ptr<TFramePlanes>>& copies)
{
    // The copies are in the order of the targets, so originals[i] belongs to targets[i] in the
    // callers. On failure the list may be partly filled and must not be used for restoring.
    for (TProjectLayer* layer : targets) {
        auto copy = std::make_unique<TFramePlanes>(layer->framePlanes()->singleFrameInstance());
        if (!copy->assign(*layer->framePlanes()))
            return false;
        copies.push_back(std::move(copy));
    }
    return true;
}

bool TProjectLayerStack::setDimensions(TPlaneTypeSet enabledPlaneTypes, int32_t width, int32_t height,
                                       int32_t frameCount)
{
    if (width < 0 || height < 0 || frameCount < 1 || frameCount > MaxFrames)
        return false;
    const TProjectLayerList targets = layersWithFrames();
    // A frame that changes size loses its pixels, so setting a layer back to
    // the old size would not bring them back: keep copies to put back instead.
    // Changing only the frame count is set back exactly by the reverse change.
    const bool reshaped = enabledPlaneTypes != FEnabledPlanes || width != FWidth || height != FHeight;
    std::vector<std::unique_ptr<TFramePlanes>> originals;
    // The copies are made before any layer is touched, so running out of memory here needs no
    // undo. Until the call ends the frames take up memory twice.
    if (reshaped && !cloneFramePlanes(targets, originals))
        return false;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i]->framePlanes()->setDimensions(enabledPlaneTypes, width, height, frameCount)) {
            for (size_t done = 0; done < i; ++done) {
                if (reshaped)
                    targets[done]->replaceFramePlanes(std::move(originals[done]));
                else
                    targets[done]->framePlanes()->setFrameCount(FFrameCount);
            }
            return false;
        }
    }
    // Recorded only after every layer has accepted the new shape; the undo above and the reshaped
    // test depend on the old values.
    FEnabledPlanes = enabledPlaneTypes;
    FWidth = width;
    FHeight = height;
    FFrameCount = frameCount;
    return true;
}

bool TProjectLayerStack::crop(const TRectangle& area)
{
    // Planes crop only when all their memory can be had: stage copies first
    // so that a failure part-way can be set back.
    const TProjectLayerList targets = layersWithFrames();
    std::vector<std::unique_ptr<TFramePlanes>> originals;
    if (!cloneFramePlanes(targets, originals))
        return false;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i]->crop(area)) {
            // Each finished layer gets its uncropped planes back, as the pixels cut off cannot be
            // had from the cropped ones.
            for (size_t done = 0; done < i; ++done)
                targets[done]->replaceFramePlanes(std::move(originals[done]));
            return false;
        }
    }
    FWidth = area.width;
    FHeight = area.height;
    return true;
}

bool TProjectLayerStack::rotate(TRotationMode rotation)
{
    const TProjectLayerList targets = layersWithFrames();
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i]->framePlanes()->rotateFrames(rotation)) {
            // No copies are needed, since a rotation loses no pixels and the opposite one restores
            // them: 90 is undone by 270 and the reverse, while 180 undoes itself.
            const TRotationMode back = rotation == rm90 ? rm270 : rotation == rm270 ? rm90 : rm180;
            for (size_t done = 0; done < i; ++done)
                targets[done]->framePlanes()->rotateFrames(back);
            return false;
        }
    }
    // Quarter turns exchange the sides, 320 x 200 becoming 200 x 320; a half turn keeps them.
    if (rotation == rm90 || rotation == rm270)
        std::swap(FWidth, FHeight);
    return true;
}

void TProjectLayerStack::flip(TFlipMode flipMode)
{
    for (TProjectLayer* layer : layersWithFrames())
        layer->framePlanes()->flipFrames(flipMode);
}

void TProjectLayerStack::updateSizeInfo(int32_t width, int32_t height)
{
    // Changes only the recorded size and touches no frame. Layers created later and the
    // single-layer bitmap follow these values.
    FWidth = width;
    FHeight = height;
}

// --- Overlays ---------------------------------------------------------------------------------

void TProjectLayerStack::prepareRendering()
{
    for (const auto& overlay : FOverlays.items())
        overlay->prepareRendering();
}

void TProjectLayerStack::collectAreasToRender(std::vector<TRectangle>& collectedAreasToRender)
{
    // All overlays receive the same list by reference, so their areas can be gathered in it
    // together.
    for (const auto& overlay : FOverlays.items())
        overlay->collectPendingRenderAreas(collectedAreasToRender);
}

void TProjectLayerStack::finalizeRendering()
{
    for (const auto& overlay : FOverlays.items())
        overlay->finalizeRendering();
}

TBaseBitmap* TProjectLayerStack::getSingleLayerRenderBitmap()
{
    // It follows the project's size: after a resize the old bitmap would no
    // longer cover the layers.
    if (FSingleLayerRenderBitmap != nullptr
        && (FSingleLayerRenderBitmap->getWidth() != FWidth || FSingleLayerRenderBitmap->getHeight() != FHeight))
        FSingleLayerRenderBitmap.reset();
    if (FSingleLayerRenderBitmap == nullptr) {
        auto bitmap = std::make_unique<TBaseBitmap>();
        // The bitmap is kept only if its memory could be had. Otherwise the result is null, and
        // the next call tries again.
        if (bitmap->resize(FWidth, FHeight, true))
            FSingleLayerRenderBitmap = std::move(bitmap);
    }
    // The stack owns the bitmap. While the size stays the same, each call returns the same one
    // without clearing it here; after a size change, pointers from earlier calls are invalid.
    return FSingleLayerRenderBitmap.get();
}
