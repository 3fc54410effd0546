/*
 * Puts a new overlay factory in front of the installed one, which it captures by value and calls
 * last; each further call would wrap the chain again and add another preview overlay.
 */
#include "app/brush_preview_overlays.h"

#include <memory>

#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_overlay.h"
#include "model/render/brush_overlay.h"

void InstallBrushPreviewOverlays()
{
    // The brush preview comes first; overlays installed before it follow.
    ProjectOverlayFactory before = InstalledProjectOverlayFactory();
    SetProjectOverlayFactory([before](TProjectLayerStack& stack, TProjectOverlays& overlays) {
        overlays.add(std::make_unique<TBrushOverlay>(stack.project()));
        if (before)
            before(stack, overlays);
    });
}
