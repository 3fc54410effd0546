#pragma once

// TLayerUtils: the commands that the main window and the layers window run on
// the layer tree of a project, and (inherited) the small layer-list functions.
// Each command checks its preconditions and shows its own message on a
// refusal, which changes nothing; otherwise it makes the change through undo
// steps appended to the project's history and announces it on the event bus.
// Callers stop any tool in progress first.
//
// A project without an undo history is left alone by every command.

#include <functional>

#include "model/project/layer_list_utils.h"
#include "model/project/project_layer.h"

class TProject;

class TLayerUtils : public TLayerListUtils
{
public:
    // The layer settings dialog: shows it for the layer and records its own
    // settings step on OK; answers whether OK was chosen.
    using TLayerDialog = std::function<bool(TProject& project, TProjectLayer& layer)>;

    static void addLayer(TProject& project, TProjectLayer::TLayerType layerType);
    // A plain layer at the bottom of the list, named unless the name is
    // empty, the active layer staying; no message. Null when none was added.
    static TProjectLayer* appendLayer(TProject& project, TProjectLayer::TLayerType layerType, const QString& name);
    static void duplicateSelectedLayers(TProject& project, bool openCombinedOperation);
    static void deleteSelectedLayers(TProject& project);
    static void editLayerSettings(TProject& project, TProjectLayer* layer, const TLayerDialog& dialog);
    static void groupSelectedLayers(TProject& project);
    static void ungroupSelectedLayers(TProject& project);
    static void mergeDown(TProject& project, TProjectLayer* layer);
    static void mergeSelected(TProject& project);
    static void flattenLayersOnStackInteractive(TProject& project, TFrameLayerSelection layerSelection);
    // Neither records an undo step.
    static void toggleLayerLock(TProject& project, TProjectLayer* layer);
    static void toggleLayerCollapseState(TProject& project, TProjectLayer* layer);
    static void toggleImageAnimationLayerType(TProject& project, TProjectLayer* layer);
    // False at once for a layer without effects support, and when the dialog
    // is cancelled.
    static bool editLayerEffects(TProject& project, TProjectLayer* layer, const TLayerDialog& dialog);

    // --- Moving (one structure step each, appended only when something moved) ---

    static void moveLayersUp(TProject& project);
    static void moveLayersDown(TProject& project);
    static void moveLayersTop(TProject& project);
    static void moveLayersBottom(TProject& project);

private:
    enum TMoveDirection { mdUp, mdDown, mdTop, mdBottom };
    static void moveSelection(TProject& project, TMoveDirection direction);
    // Target position and parent of a move; false when nothing is to move.
    static bool findMoveTarget(TProjectLayerStack& stack, const TProjectLayerList& selection,
                               const TProjectLayerList& plainSelection, TMoveDirection direction,
                               int32_t& targetPosition, QString& parentId);
};
