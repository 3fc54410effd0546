// The layer stack's queries, layer selection and solo mode.

#include <QSet>

#include <algorithm>

#include "model/image/frame_container.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project_layer_stack.h"

// Picks layers by scope, type, lock and visibility, and keeps the layer selection and solo mode.
// The list queries pass through matchesFilter, where an empty type set accepts all types. The
// selection lives twice, as indexes in FSelection and as a flag on each layer: the select methods
// change FSelection and then call storeSelectionStatesToLayers, without which getLayers would read
// old flags. Solo mode saves the ids of the visible layers under the soloed layer's id until
// restoreSoloModeLayers puts them back.
bool TProjectLayerStack::matchesFilter(const TProjectLayer& layer, TLayerTypes types, TFilterOptions options)
{
    if (!types.isEmpty() && !types.contains(layer.layerType()))
        return false;
    if (options.contains(foNotLocked) && layer.isEffectivelyLocked())
        return false;
    if (options.contains(foVisible) && !layer.isEffectivelyVisible())
        return false;
    return true;
}

void TProjectLayerStack::inflateLayersByTouchedGroups(TProjectLayerList& list) const
{
    // A set, because a member may already be in the list in its own right or through an outer
    // group.
    QSet<const TProjectLayer*> wanted(list.begin(), list.end());
    for (const TProjectLayer* layer : list)
        if (layer->layerType() == TProjectLayer::ltGroup)
            for (const TProjectLayer* child : layer->getAllChildren())
                wanted.insert(child);
    // Refilling from FLayers restores the stack order that the set loses: a group at 1 with
    // members at 2 and 3, listed together with 3, comes out as 1, 2, 3.
    list.clear();
    for (const auto& layer : FLayers)
        if (wanted.contains(layer.get()))
            list.push_back(layer.get());
}

TProjectLayerList TProjectLayerStack::getLayers(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                                                TFilterOptions filterOptions) const
{
    // Empty means any type, so it is spelled out before the group type is added below; adding it
    // to an empty set would leave a filter that accepts groups only.
    TLayerTypes types = layerTypes.isEmpty()
                            ? TLayerTypes{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame,
                                          TProjectLayer::ltGroup}
                            : layerTypes;
    const bool inflate = filterOptions.contains(foIncludeLayersOfSelectedGroups);
    // Groups must pass the first filter to bring in their members, even when the caller did not
    // ask for groups. The last filter uses the caller's own types and drops them again: a selected
    // group with animation layers A and B, asked for ltMultiFrame, ends as A, B.
    if (inflate)
        types.include(TProjectLayer::ltGroup);
    TFilterOptions options = filterOptions;
    // This option is the whole difference between flsVisible and flsAll, which share the loop
    // below.
    if (layerSelection == flsVisible)
        options.include(foVisible);

    TProjectLayerList list;
    switch (layerSelection) {
    case flsAll:
    case flsVisible:
        for (const auto& layer : FLayers)
            if (matchesFilter(*layer, types, options))
                list.push_back(layer.get());
        break;
    case flsSelected:
        // With nothing selected the active layer stands in for the selection, so commands on the
        // selection still have a target.
        if (!FSelection.isEmpty()) {
            for (const auto& layer : FLayers)
                if (layer->isSelected() && matchesFilter(*layer, types, options))
                    list.push_back(layer.get());
        } else if (FActiveLayer != nullptr && matchesFilter(*FActiveLayer, types, options)) {
            list.push_back(FActiveLayer);
        }
        break;
    case flsCurrent:
        if (FActiveLayer != nullptr && matchesFilter(*FActiveLayer, types, options))
            list.push_back(FActiveLayer);
        break;
    default:
        break;
    }
    if (inflate)
        inflateLayersByTouchedGroups(list);
    // Members added by the inflation have not been filtered yet, so type, lock and visibility are
    // tested here for them too.
    std::erase_if(list, [&](const TProjectLayer* layer) { return !matchesFilter(*layer, layerTypes, options); });
    return list;
}

TProjectLayerList TProjectLayerStack::getChildLayers(const TProjectLayer* layer, TLayerTypes layerTypes,
                                                     TFilterOptions filterOptions) const
{
    TProjectLayerList list;
    const int32_t position = getLayerPosition(layer);
    if (position < 0)
        return list;
    // The search starts at the layer itself and goes down, so it relies on members lying below
    // their group.
    for (int32_t i = position; i < count(); ++i) {
        TProjectLayer* candidate = this->layer(i);
        if (layer->isParentOf(candidate) && matchesFilter(*candidate, layerTypes, filterOptions))
            list.push_back(candidate);
    }
    return list;
}

TProjectLayerList TProjectLayerStack::getLayers(const QStringList& ids) const
{
    TProjectLayerList list;
    for (const QString& id : ids)
        list.push_back(getLayerById(id));
    return list;
}

QStringList TProjectLayerStack::getLayerIds(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                                            TFilterOptions filterOptions) const
{
    QStringList ids;
    for (const TProjectLayer* layer : getLayers(layerSelection, layerTypes, filterOptions))
        ids.append(layer->id());
    return ids;
}

int32_t TProjectLayerStack::getLayerCount(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                                          TFilterOptions filterOptions) const
{
    return static_cast<int32_t>(getLayers(layerSelection, layerTypes, filterOptions).size());
}

bool TProjectLayerStack::isAllLayersLocked(const QStringList& ids) const
{
    // Ids that no layer has are passed over, so an empty or wholly unknown list answers true.
    for (const auto& layer : FLayers)
        if (ids.contains(layer->id()) && !layer->isEffectivelyLocked())
            return false;
    return true;
}

bool TProjectLayerStack::isLayerEffectivelyLocked(const QString& layerId) const
{
    const TProjectLayer* layer = getLayerById(layerId);
    return layer != nullptr && layer->isEffectivelyLocked();
}

namespace
{
// Keeps groups out of the results below, while foIncludeLayersOfSelectedGroups still lets a
// selected group contribute its members.
const TProjectLayer::TLayerTypes ImageLayerTypes{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame};
}

bool TProjectLayerStack::isLayerTransparentColorsEqual(TFrameLayerSelection layerSelection) const
{
    const TProjectLayerList list = getLayers(layerSelection, ImageLayerTypes, {foIncludeLayersOfSelectedGroups});
    // For an empty list the lambda never runs, so front() is not touched and the answer is true.
    return std::all_of(list.begin(), list.end(), [&](const TProjectLayer* layer) {
        return layer->transparentColor() == list.front()->transparentColor();
    });
}

int32_t TProjectLayerStack::getLowestLayerTransparentColorIndex(TFrameLayerSelection layerSelection) const
{
    const TProjectLayerList list = getLayers(layerSelection, ImageLayerTypes, {foIncludeLayersOfSelectedGroups});
    // Lists run from the top, so the last entry is the lowest layer. An empty list gives -1, the
    // same value as a layer without a transparent colour.
    return list.empty() ? -1 : list.back()->transparentColor();
}

TRectangle TProjectLayerStack::findMinOpaqueArea(TFrameLayerSelection layerSelection,
                                                 const TIntegerArray& framesIndices) const
{
    TRectangle result = TRectangle::emptyRectangle();
    for (TProjectLayer* layer : getLayers(layerSelection, ImageLayerTypes, {foIncludeLayersOfSelectedGroups})) {
        if (!layer->hasFrames())
            continue;
        TFramePlanes& planes = *layer->framePlanes();
        result.include(TFramePlanesCompositing(planes).findMinOpaqueArea(layer->transparentColor(), framesIndices));
        // The area already covers the whole plane and cannot grow, so the remaining layers need no
        // pixel scan.
        if (result == planes.getSizeAsRectangle())
            break;
    }
    return result;
}

TProjectLayer* TProjectLayerStack::getFirstNonTransparentLayer(int32_t frameIndex, int32_t x, int32_t y,
                                                               const TProjectLayer* startLayer) const
{
    TProjectLayerList list = getLayers(flsVisible, ImageLayerTypes, {foIncludeLayersOfSelectedGroups});
    // Drops the layers above startLayer. The loop stops at one entry, so when startLayer is not in
    // the list, for example because it is hidden, only the lowest layer is tested.
    if (startLayer != nullptr)
        while (list.size() >= 2 && list.front() != startLayer)
            list.erase(list.begin());
    for (TProjectLayer* layer : list) {
        if (!layer->hasFrames())
            continue;
        TFramePlanes& planes = *layer->framePlanes();
        // Frame numbers start at 1; a layer without this frame is passed over.
        if (frameIndex < 1 || frameIndex > planes.frameCount())
            continue;
        // An alpha plane alone decides when there is one, and the colour index is not consulted.
        if (const TFrame* alpha = planes.getFrame(fctAlpha, frameIndex)) {
            if (alpha->getPixel(x, y) != 0)
                return layer;
        } else if (const TFrame* color = planes.getFrame(fctIndexedColor, frameIndex)) {
            // Without a transparent colour each pixel counts as opaque. With transparent colour 5,
            // a pixel of 5 lets the search go on to the next layer down.
            if (layer->transparentColor() == -1 || color->getPixel(x, y) != layer->transparentColor())
                return layer;
        }
    }
    return nullptr;
}

int32_t TProjectLayerStack::getNumberOfAnimationLayers() const
{
    return static_cast<int32_t>(std::count_if(FLayers.begin(), FLayers.end(), [](const auto& layer) {
        return layer->layerType() == TProjectLayer::ltMultiFrame;
    }));
}

bool TProjectLayerStack::hasOpaqueLayer() const
{
    return std::any_of(FLayers.begin(), FLayers.end(),
                       [](const auto& layer) { return !layer->isUsingTransparency(); });
}

bool TProjectLayerStack::haveAllLayersFullOpacity(const TProjectLayerList& layers)
{
    // Opacity is full at 100. An empty list counts as full.
    return std::all_of(layers.begin(), layers.end(), [](const TProjectLayer* layer) { return layer->opacity == 100; });
}

bool TProjectLayerStack::haveBlendModesToFlatten(const TProjectLayerList& layers)
{
    return std::any_of(layers.begin(), layers.end(), [](const TProjectLayer* layer) { return layer->hasBlendMode(); });
}

// --- Selection ---------------------------------------------------------------------------------

void TProjectLayerStack::storeSelectionStatesToLayers()
{
    for (int32_t i = 0; i < count(); ++i)
        layer(i)->setSelected(FSelection.isSelected(i));
    // The active layer should belong to the selection. If it does not, the role moves to a
    // selected layer, first looking below and then above: active 3 with 1 and 5 selected makes 5
    // active.
    if (FActiveLayer == nullptr || FActiveLayer->isSelected())
        return;
    const int32_t active = std::max(getLayerPosition(FActiveLayer), 0);
    TProjectLayer* found = nullptr;
    for (int32_t i = active + 1; i < count() && found == nullptr; ++i)
        if (layer(i)->isSelected())
            found = layer(i);
    for (int32_t i = active - 1; i >= 0 && found == nullptr; --i)
        if (layer(i)->isSelected())
            found = layer(i);
    // With nothing selected the active layer stays. Passing false keeps the selection that was
    // just stored.
    if (found != nullptr)
        setActiveLayer(found, false);
}

void TProjectLayerStack::readSelectionStatesFromLayers()
{
    // The selection can be larger than the stack, so indexes past the last layer are cleared. The
    // bounds test must come before layer(i) is used.
    for (int32_t i = 0; i < FSelection.getSize(); ++i)
        FSelection.select(i, i < count() && layer(i)->isSelected());
}

void TProjectLayerStack::selectVisible()
{
    FSelection.clear();
    for (int32_t i = 0; i < count(); ++i)
        if (layer(i)->isVisible())
            FSelection.select(i, true);
    storeSelectionStatesToLayers();
}

void TProjectLayerStack::selectLocked()
{
    FSelection.clear();
    for (int32_t i = 0; i < count(); ++i)
        if (layer(i)->isLocked())
            FSelection.select(i, true);
    storeSelectionStatesToLayers();
}

void TProjectLayerStack::selectAll()
{
    // Only the indexes that hold layers: the selection is sized for the limit.
    FSelection.clear();
    FSelection.select(0, count() - 1, true);
    storeSelectionStatesToLayers();
}

void TProjectLayerStack::selectNone()
{
    FSelection.clear();
    storeSelectionStatesToLayers();
}

void TProjectLayerStack::invertSelection()
{
    // Stays below count(), so that no index without a layer becomes selected.
    for (int32_t i = 0; i < count(); ++i)
        FSelection.select(i, !FSelection.isSelected(i));
    storeSelectionStatesToLayers();
}

TProjectLayerList TProjectLayerStack::targetsOf(TProjectLayer* targetLayer) const
{
    // A command on a layer inside the selection applies to the whole selection, and on a layer
    // outside it to that layer alone: with A and B selected, target B gives A and B, target C
    // gives only C.
    TProjectLayerList selected = getLayers(flsSelected, {}, {});
    if (std::find(selected.begin(), selected.end(), targetLayer) != selected.end())
        return selected;
    return targetLayer != nullptr ? TProjectLayerList{targetLayer} : TProjectLayerList{};
}

void TProjectLayerStack::setSelectedVisible(bool visible, TProjectLayer* targetLayer)
{
    for (TProjectLayer* layer : targetsOf(targetLayer)) {
        layer->setVisible(visible);
        // Showing a layer also shows the groups above it, as it would stay hidden inside a hidden
        // group. Hiding leaves those groups alone.
        if (visible) {
            for (TProjectLayer* ancestor : layer->getAncestors())
                ancestor->setVisible(true);
            openParentGroups(layer);
        }
    }
}

void TProjectLayerStack::lockSelected(bool lock, TProjectLayer* targetLayer)
{
    for (TProjectLayer* layer : targetsOf(targetLayer)) {
        layer->setLocked(lock);
        // Unlocking reaches up through the groups above the layer, whereas locking changes just
        // the targets.
        if (!lock)
            for (TProjectLayer* ancestor : layer->getAncestors())
                ancestor->setLocked(false);
    }
}

void TProjectLayerStack::enableOnionSkinForSelected(bool enable, TProjectLayer* targetLayer)
{
    for (TProjectLayer* layer : targetsOf(targetLayer))
        layer->enableOnionSkin = enable;
}

void TProjectLayerStack::gotoNextLayer()
{
    // Wraps around at the bottom: with 3 layers, position 2 leads to 3 and then 0. A position of
    // -1 also leads to 0.
    int32_t target = getLayerPosition(FActiveLayer) + 1;
    if (target >= count())
        target = 0;
    // Emptying the selection first means flsSelected falls back on the new active layer. An empty
    // selection does not move the active layer, so the target worked out above still holds.
    selectNone();
    setActiveLayer(layer(target), false);
}

void TProjectLayerStack::gotoPreviousLayer()
{
    int32_t target = getLayerPosition(FActiveLayer) - 1;
    // Covers both the step up from layer 0 and a position of -1, which gives -2.
    if (target < 0)
        target = count() - 1;
    selectNone();
    setActiveLayer(layer(target), false);
}

TProjectLayer* TProjectLayerStack::getFirstSelectedLayer() const
{
    return layer(FSelection.getFirstSelected());
}

bool TProjectLayerStack::isLayerSelected(const TProjectLayer* layer) const
{
    const int32_t position = getLayerPosition(layer);
    return position >= 0 && FSelection.isSelected(position);
}

QStringList TProjectLayerStack::getSelectedIds() const
{
    // Answers the active layer's id when nothing is selected, so feeding the result to setSelected
    // would then select that layer explicitly.
    return getLayerIds(flsSelected, {}, {});
}

void TProjectLayerStack::setSelected(const QStringList& layerIds)
{
    FSelection.clear();
    for (const QString& id : layerIds) {
        const int32_t position = getLayerPosition(id);
        if (position >= 0)
            FSelection.select(position, true);
    }
    storeSelectionStatesToLayers();
}

void TProjectLayerStack::unselectLayersExcept(const TProjectLayer* layerToKeepSelected)
{
    // Runs the other way round from the select methods: the flags change first and FSelection is
    // read back from them. The kept layer is not selected by this, it only keeps the state it had,
    // and the active layer does not move.
    for (const auto& layer : FLayers)
        if (layer.get() != layerToKeepSelected)
            layer->setSelected(false);
    readSelectionStatesFromLayers();
}

// --- Solo mode ------------------------------------------------------------------------------------

bool TProjectLayerStack::isSoloModeEnabled(const QString& layerId) const
{
    return FSoloLayerStorage.contains(layerId);
}

void TProjectLayerStack::enableSoloMode(const QString& layerId)
{
    TProjectLayer* soloed = getLayerById(layerId);
    // A second call for the same layer would overwrite the saved ids with the solo view itself,
    // and the earlier visibility would be lost.
    if (soloed == nullptr || isSoloModeEnabled(layerId))
        return;
    // Must be collected before the loop below changes any flag.
    QStringList visibleIds;
    for (const auto& layer : FLayers)
        if (layer->isVisible())
            visibleIds.append(layer->id());
    // Members of a soloed group keep their own flags, so one that was hidden stays hidden. Soloing
    // A in a group with A and B shows the group and A and hides B.
    const std::vector<TProjectLayer*> descendants = soloed->getAllChildren();
    for (const auto& layer : FLayers) {
        if (layer->isParentOf(soloed))
            layer->setVisible(true);
        else if (layer.get() != soloed
                 && std::find(descendants.begin(), descendants.end(), layer.get()) == descendants.end())
            layer->setVisible(false);
    }
    soloed->setVisible(true);
    FSoloLayerStorage[layerId] = visibleIds;
}

void TProjectLayerStack::restoreSoloModeLayers(const QString& layerId)
{
    const auto entry = FSoloLayerStorage.find(layerId);
    if (entry == FSoloLayerStorage.end())
        return;
    for (const auto& layer : FLayers)
        layer->setVisible(entry->second.contains(layer->id()));
    // Erased last, since the loop reads the ids through this iterator. Afterwards the layer can be
    // soloed again.
    FSoloLayerStorage.erase(entry);
}
