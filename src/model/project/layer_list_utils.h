#pragma once

// TLayerListUtils: small functions on lists of layers and the one routine that
// reorders and regroups layers of a stack (moveLayers). The layer tree is the
// stack's flat list, top first, in which each layer names its parent group by
// id and the members of a group follow the group line directly. Lists are the
// caller's; layers are never owned by them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

class TLayerListUtils
{
public:
    static std::map<QString, TProjectLayer*> getIdMap(const TProjectLayerList& layers);
    static QStringList getIds(const TProjectLayerList& layers);
    // layers1 without every layer of layers2.
    static TProjectLayerList getDifference(const TProjectLayerList& layers1, const TProjectLayerList& layers2);
    static bool containsType(const TProjectLayerList& layers, TProjectLayer::TLayerType layerType);
    static bool containsNonEmptyGroups(const TProjectLayerList& layers);
    // True for an empty list.
    static bool haveSameParent(const TProjectLayerList& layers);
    static void setNewParentToOrphans(const TProjectLayerList& layers, const QString& parentId);
    static void openParentGroups(TProjectLayer* layer);
    static void openParentGroups(const TProjectLayerList& layers);
    // Drops entries from the front until the reference layer is first; nothing
    // when it is not listed.
    static void removeTopLayers(TProjectLayerList& layers, const TProjectLayer* referenceLayer);
    // The union of the areas holding every non-transparent pixel of the listed
    // layers with frames over the frames; stops once it equals maxArea.
    static TRectangle findMinOpaqueArea(const TProjectLayerList& layers, const TIntegerArray& frameIndices,
                                        const TRectangle& maxArea);

    // --- Moving ---------------------------------------------------------------------------

    // Every layer of the stack, in stack order, that is listed or lies inside a listed group.
    static void inflateLayersByTouchedGroups(const TProjectLayerStack& layerStack, TProjectLayerList& layers);
    // Clears the parent of every listed layer whose parent is not listed.
    static void removeOrphanParents(const TProjectLayerStack& layerStack, const TProjectLayerList& layers);
    // The last layer of the unbroken run of direct members after the group
    // (the group itself when none follows); position -1 when the run reaches
    // the end of the list (the result is then the group).
    static TProjectLayer* getLastLayerOfGroup(const TProjectLayerStack& layerStack, const QString& groupId,
                                              int32_t& layerPosition);
    // The nearest shown layer above / below the position; null when none.
    static TProjectLayer* findPreviousNonCollapsedLayer(const TProjectLayerStack& layerStack, int32_t position);
    static TProjectLayer* findNextNonCollapsedLayer(const TProjectLayerStack& layerStack, int32_t position);
    static void resetGroupingLevels(const TProjectLayerList& layers);
    // The selection (with the members of selected groups) handed to moveLayers.
    static bool moveSelectedLayers(TProjectLayerStack& layerStack, int32_t targetPosition, const QString& parentId);
    // Moves the listed layers (and members of listed groups) before the layer
    // now at targetPosition, as members of parentId unless their parent moves
    // with them. False, nothing moved, for an empty list or a target inside the
    // moved block. The list is emptied by a move.
    static bool moveLayers(TProjectLayerStack& layerStack, TProjectLayerList& layersToMove, int32_t targetPosition,
                           const QString& parentId);
    // A layer the user sees in the list: an opened group, or a layer outside a
    // collapsed group.
    static bool isShown(const TProjectLayer& layer);
};
