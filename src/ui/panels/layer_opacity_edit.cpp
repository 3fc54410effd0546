/*
 * Changes the opacity of the selected layers live and turns the finished edit into history
 * operations. save and apply fill a table of start values keyed by layer id, and record compares
 * it with the values the layers have by then. The project is held as a plain pointer, so it has to
 * stay alive until record or discard.
 */
#include "ui/panels/layer_opacity_edit.h"

#include <algorithm>
#include <memory>

#include "base/enumerations.h"
#include "model/history/layer_operation.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

namespace {

TProjectLayerList SelectedLayers(const TProject& project)
{
    return project.layerStack()->getLayers(flsSelected, {}, {});
}

} // namespace

void TLayerOpacityEdit::save(TProject& project)
{
    FSavedOpacities.clear();
    FProject = &project;
    for (const TProjectLayer* layer : SelectedLayers(project))
        FSavedOpacities[layer->id()] = layer->opacity;
}

int32_t TLayerOpacityEdit::apply(TProject& project, int32_t value)
{
    // With no edit open, or one open on another project, a new edit starts here and the other
    // project's start values are dropped unrecorded.
    if (FProject != &project)
        save(project);
    const int32_t opacity = std::clamp(value, 0, 100);
    for (TProjectLayer* layer : SelectedLayers(project)) {
        // A layer selected after the edit began still gets its own start value.
        FSavedOpacities.try_emplace(layer->id(), layer->opacity);
        layer->opacity = opacity;
    }
    return opacity;
}

void TLayerOpacityEdit::record()
{
    TProject* project = FProject;
    const std::map<QString, int32_t> saved = std::move(FSavedOpacities);
    // Closing the edit first covers all the early returns below; the two locals carry what is
    // still needed.
    discard();
    if (project == nullptr || saved.empty())
        return;
    TOperationHistory* history = TOperationHistory::of(*project);
    if (history == nullptr)
        return;
    TProjectLayerStack& stack = *project->layerStack();
    bool started = false;
    bool opened = false;
    for (const auto& [id, oldOpacity] : saved) {
        TProjectLayer* layer = stack.getLayerById(id);
        // A layer taken from 80 to 30 and back to 80 needs no step. The combined operation opens
        // at the first real change, so an unchanged edit leaves the history alone.
        if (layer == nullptr || layer->opacity == oldOpacity)
            continue;
        if (!started) {
            started = true;
            opened = history->openCombinedOperation();
        }
        // The step captures the settings as they were before the edit.
        const int32_t current = layer->opacity;
        layer->opacity = oldOpacity;
        auto operation = std::make_unique<TLayerOperation>(history, QString(), layer, lotChangeSettings);
        const bool stored = operation->store();
        // The new opacity comes back even if storing failed.
        layer->opacity = current;
        if (stored)
            history->append(std::move(operation));
    }
    if (opened)
        history->closeCombinedOperation();
}

void TLayerOpacityEdit::discard()
{
    FProject = nullptr;
    FSavedOpacities.clear();
}
