/*
 * Offers queries on layer lists and the move of layers within a stack. A move first widens the
 * list by the contents of its groups and puts it in stack order, then settles the parents, builds
 * a new order and hands that to the stack, and finally refreshes grouping levels and selection.
 * The steps rely on each other's results, so their order matters. Lists hold plain pointers and
 * are compared by pointer, while parents are linked by id. Within a stack, a group's layers are
 * expected directly behind the group.
 */
#include "model/project/layer_list_utils.h"

#include <algorithm>
#include <set>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"

namespace {

// Rows of a frame lie back to back in its pixel block.
uint8_t* FrameRow(const TFrame& frame, int32_t y)
{
    // The cast is needed to call picture() on a const frame; callers here only read through the
    // pointer. The offset is widened to 64 bits before multiplying, so large frames do not
    // overflow it.
    return const_cast<TFrame&>(frame).picture().getPointer(int64_t{y} * frame.width());
}

bool Contains(const TProjectLayerList& layers, const TProjectLayer* layer)
{
    return std::find(layers.begin(), layers.end(), layer) != layers.end();
}

// The smallest area of the frame holding pixels other than the transparent colour.
TRectangle OpaqueArea(const TFrame& frame, int32_t transparentColor)
{
    // The bounds start inverted, so the first hit sets all four, and right stays -1 when nothing
    // is found. Hits at (3, 2) and (5, 2) give left 3, top 2, width 3, height 1. A negative
    // transparent colour makes every pixel count.
    int32_t left = frame.width();
    int32_t right = -1;
    int32_t top = frame.height();
    int32_t bottom = -1;
    for (int32_t y = 0; y < frame.height(); ++y) {
        const uint8_t* row = FrameRow(frame, y);
        for (int32_t x = 0; x < frame.width(); ++x)
            if (transparentColor < 0 || row[x] != transparentColor) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return TRectangle{};
    return TRectangle::fromValues(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

std::map<QString, TProjectLayer*> TLayerListUtils::getIdMap(const TProjectLayerList& layers)
{
    std::map<QString, TProjectLayer*> map;
    // When an id occurs twice, the later layer replaces the earlier one.
    for (TProjectLayer* layer : layers)
        map[layer->id()] = layer;
    return map;
}

QStringList TLayerListUtils::getIds(const TProjectLayerList& layers)
{
    QStringList ids;
    for (const TProjectLayer* layer : layers)
        ids.append(layer->id());
    return ids;
}

TProjectLayerList TLayerListUtils::getDifference(const TProjectLayerList& layers1, const TProjectLayerList& layers2)
{
    TProjectLayerList result;
    // The result keeps the order of the first list.
    for (TProjectLayer* layer : layers1)
        if (!Contains(layers2, layer))
            result.push_back(layer);
    return result;
}

bool TLayerListUtils::containsType(const TProjectLayerList& layers, TProjectLayer::TLayerType layerType)
{
    return std::any_of(layers.begin(), layers.end(),
                       [layerType](const TProjectLayer* layer) { return layer->layerType() == layerType; });
}

bool TLayerListUtils::containsNonEmptyGroups(const TProjectLayerList& layers)
{
    return std::any_of(layers.begin(), layers.end(), [](TProjectLayer* layer) {
        return layer->layerType() == TProjectLayer::ltGroup && !layer->getAllChildren().empty();
    });
}

bool TLayerListUtils::haveSameParent(const TProjectLayerList& layers)
{
    // An empty list answers true; the lambda then never runs, so front() is not called on it.
    return std::all_of(layers.begin(), layers.end(),
                       [&](const TProjectLayer* layer) { return layer->parentId() == layers.front()->parentId(); });
}

void TLayerListUtils::setNewParentToOrphans(const TProjectLayerList& layers, const QString& parentId)
{
    for (TProjectLayer* layer : layers)
        if (!layer->hasParent())
            layer->setParentId(parentId);
}

void TLayerListUtils::openParentGroups(TProjectLayer* layer)
{
    if (layer == nullptr)
        return;
    // Only the ancestors are opened; a group passed in keeps its own state.
    for (TProjectLayer* ancestor : layer->getAncestors())
        ancestor->setOpened(true);
}

void TLayerListUtils::openParentGroups(const TProjectLayerList& layers)
{
    for (TProjectLayer* layer : layers)
        openParentGroups(layer);
}

void TLayerListUtils::removeTopLayers(TProjectLayerList& layers, const TProjectLayer* referenceLayer)
{
    // Drops what stands before the reference layer and keeps the layer itself. If it is not in the
    // list, nothing is removed.
    const auto found = std::find(layers.begin(), layers.end(), referenceLayer);
    if (found != layers.end())
        layers.erase(layers.begin(), found);
}

TRectangle TLayerListUtils::findMinOpaqueArea(const TProjectLayerList& layers, const TIntegerArray& frameIndices,
                                              const TRectangle& maxArea)
{
    TRectangle result;
    bool any = false;
    for (const TProjectLayer* layer : layers) {
        if (!layer->hasFrames())
            continue;
        const TFramePlanes& planes = *layer->framePlanes();
        for (int32_t frameIndex : frameIndices) {
            const TFrame* color = planes.getFrame(fctIndexedColor, frameIndex);
            if (color == nullptr)
                continue;
            // With alpha, a pixel counts where its alpha is not zero.
            const TFrame* alpha = planes.getFrame(fctAlpha, frameIndex);
            // In an alpha frame 0 plays the part of the transparent colour, and the layer's own
            // transparent colour is then not consulted.
            const TRectangle area = alpha != nullptr ? OpaqueArea(*alpha, 0)
                                                     : OpaqueArea(*color, layer->transparentColor());
            if (area.isEmpty())
                continue;
            // The first area found is taken as it is, so the default empty rectangle never enters
            // the union.
            if (!any)
                result = area;
            else
                result.include(area);
            any = true;
            // Stops the pixel scans early: once the union fills the largest possible area, further
            // frames cannot enlarge it. This requires that maxArea encloses every frame.
            if (result == maxArea)
                return result;
        }
    }
    return result;
}

// --- Moving ---------------------------------------------------------------------------------------

void TLayerListUtils::inflateLayersByTouchedGroups(const TProjectLayerStack& layerStack, TProjectLayerList& layers)
{
    // The ids of the listed groups are gathered first, so a layer is kept if it is listed itself
    // or has one of these groups among its ancestors, at whatever depth getAncestors reports.
    std::set<QString> groupIds;
    for (const TProjectLayer* layer : layers)
        if (layer->layerType() == TProjectLayer::ltGroup)
            groupIds.insert(layer->id());
    TProjectLayerList kept;
    // Walking the stack instead of the list puts the result in stack order, without duplicates and
    // without layers that are not in the stack. moveLayers relies on this order.
    for (TProjectLayer* layer : layerStack.layers()) {
        bool keep = Contains(layers, layer);
        if (!keep)
            for (const TProjectLayer* ancestor : layer->getAncestors())
                if (groupIds.count(ancestor->id()) != 0) {
                    keep = true;
                    break;
                }
        if (keep)
            kept.push_back(layer);
    }
    layers = std::move(kept);
}

void TLayerListUtils::removeOrphanParents(const TProjectLayerStack& layerStack, const TProjectLayerList& layers)
{
    for (TProjectLayer* layer : layers) {
        // A parent that moves along is kept, so a moved group holds on to its layers. Otherwise
        // the link is cleared, which marks the layer for the new parent.
        const TProjectLayer* parent = layerStack.getLayerById(layer->parentId());
        if (parent == nullptr || !Contains(layers, parent))
            layer->setParentId(QString());
    }
}

TProjectLayer* TLayerListUtils::getLastLayerOfGroup(const TProjectLayerStack& layerStack, const QString& groupId,
                                                    int32_t& layerPosition)
{
    layerPosition = -1;
    TProjectLayer* group = layerStack.getLayerById(groupId);
    if (group == nullptr || group->layerType() != TProjectLayer::ltGroup)
        return nullptr;
    const int32_t groupPosition = layerStack.getLayerPosition(group);
    // The first layer behind the group with another parent ends the walk, and the one before it is
    // the answer. With the group at 2 and its layers at 3 and 4, the walk stops at 5 and answers
    // 4; an empty group there answers itself at 2.
    for (int32_t i = groupPosition + 1; i < layerStack.count(); ++i)
        if (layerStack.layer(i)->parentId() != groupId) {
            layerPosition = i - 1;
            return layerStack.layer(i - 1);
        }
    return group;
}

bool TLayerListUtils::isShown(const TProjectLayer& layer)
{
    // A group counts by its own opened flag, other layers by that of their direct parent. A closed
    // group is therefore passed over together with its layers.
    if (layer.layerType() == TProjectLayer::ltGroup)
        return layer.isOpened();
    const TProjectLayer* parent = layer.getParent();
    return parent == nullptr || parent->isOpened();
}

TProjectLayer* TLayerListUtils::findPreviousNonCollapsedLayer(const TProjectLayerStack& layerStack, int32_t position)
{
    if (position < 0)
        return nullptr;
    // The search starts just before the position, which may lie past the end: with 5 layers,
    // position 9 starts at 4.
    for (int32_t i = std::min(position, layerStack.count()) - 1; i >= 0; --i)
        if (isShown(*layerStack.layer(i)))
            return layerStack.layer(i);
    return nullptr;
}

TProjectLayer* TLayerListUtils::findNextNonCollapsedLayer(const TProjectLayerStack& layerStack, int32_t position)
{
    if (position < 0 || position >= layerStack.count())
        return nullptr;
    for (int32_t i = position + 1; i < layerStack.count(); ++i)
        if (isShown(*layerStack.layer(i)))
            return layerStack.layer(i);
    return nullptr;
}

void TLayerListUtils::resetGroupingLevels(const TProjectLayerList& layers)
{
    for (TProjectLayer* layer : layers)
        layer->resetGroupingLevel();
}

bool TLayerListUtils::moveSelectedLayers(TProjectLayerStack& layerStack, int32_t targetPosition,
                                         const QString& parentId)
{
    // A local copy is needed because moveLayers changes the list it is given.
    TProjectLayerList selection =
        layerStack.getLayers(flsSelected, {}, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    if (selection.empty())
        return false;
    return moveLayers(layerStack, selection, targetPosition, parentId);
}

bool TLayerListUtils::moveLayers(TProjectLayerStack& layerStack, TProjectLayerList& layersToMove,
                                 int32_t targetPosition, const QString& parentId)
{
    const int32_t count = layerStack.count();
    targetPosition = std::clamp(targetPosition, 0, count);
    if (layersToMove.empty())
        return false;
    // Changes the caller's list, even when the move is then refused. From here on, front() is the
    // moved layer that comes first in the stack.
    inflateLayersByTouchedGroups(layerStack, layersToMove);
    if (layersToMove.empty())
        return false;
    // A drop onto one of the moved layers leaves everything where it is.
    if (targetPosition > layerStack.getLayerPosition(layersToMove.front()) && targetPosition < count
        && Contains(layersToMove, layerStack.layer(targetPosition)))
        return false;
    // Must run before the new parent is set, because that step only touches layers without a
    // parent. Together they put the outermost moved layers under parentId and leave links inside a
    // moved group intact.
    removeOrphanParents(layerStack, layersToMove);
    setNewParentToOrphans(layersToMove, parentId);

    TProjectLayerList newOrder;
    newOrder.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The target is a position in the old order, and the block lands in front of the layer
        // there. Moving A to 3 in A B C D gives B C A D.
        if (i == targetPosition) {
            newOrder.insert(newOrder.end(), layersToMove.begin(), layersToMove.end());
            // Emptying the list marks the block as placed. Moved layers met later are then
            // recognised in newOrder, and the insertion after the loop adds nothing.
            layersToMove.clear();
        }
        TProjectLayer* layer = layerStack.layer(i);
        if (!Contains(layersToMove, layer) && !Contains(newOrder, layer))
            newOrder.push_back(layer);
    }
    // Places the block at the end when the target equals the layer count, a position the loop
    // never reaches.
    newOrder.insert(newOrder.end(), layersToMove.begin(), layersToMove.end());
    layersToMove.clear();
    layerStack.setLayers(newOrder);
    // Parents may have changed, so the levels are reset for the whole stack and not just for the
    // moved layers.
    resetGroupingLevels(layerStack.layers());

    TProjectLayer* parent = layerStack.getLayerById(parentId);
    if (parent != nullptr && parent->layerType() == TProjectLayer::ltGroup && !parent->isOpened()) {
        // The moved layers disappear into the collapsed group: it takes the focus.
        layerStack.selectNone();
        layerStack.setActiveLayer(parent, true);
    }
    // Comes last, so that the states are read after both the reordering and the possible switch to
    // the collapsed group.
    layerStack.readSelectionStatesFromLayers();
    return true;
}
