/*
 * Flips single boolean options in the global tool settings and queues a refresh of the option
 * panel that belongs to each.
 */
#include "tools/framework/tool_setting_toggles.h"

#include <memory>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "tools/framework/tool_settings.h"

namespace {

// The setting is taken by reference and inverted in place; without an event queue it still
// changes, but no refresh is posted.
void Toggle(bool& setting, TUiUpdateElements panel)
{
    setting = !setting;
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{panel}));
}

} // namespace

void ToggleFilledShapeExtendedEditMode()
{
    Toggle(ToolSettings().filledShape.extendedEditMode, ueFilledShapeToolSettings);
}

void ToggleSelectionShapeExtendedEditMode()
{
    Toggle(ToolSettings().selectionShape.extendedEditMode, ueSelectionToolSettings);
}

void TogglePolygonSelectionAutoClose()
{
    Toggle(ToolSettings().polygonSelection.autoClose, ueSelectionToolSettings);
}

void ToggleMagicWandSelectionIsolated()
{
    Toggle(ToolSettings().magicWandSelection.isolated, ueSelectionToolSettings);
}
