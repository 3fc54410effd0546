/*
 * Registers the floating selection's project part and overlay factory and sets up the frame
 * clipboard; shut-down takes these back, starting with the clipboard.
 */
#include "model/selection/selection_services.h"

#include <utility>

#include "model/project/project_overlay.h"
#include "model/project/project_parts.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/frame_clipboard.h"

void InitializeSelectionServices()
{
    TFloatingPixelDefinition::installProjectPart();
    TFloatingPixelsOverlay::installOverlayFactory();
    InitializeFrameClipboard();
}

void TearDownSelectionServices()
{
    FinalizeFrameClipboard();
    // The factories are changed in a copy and set again as a whole, so the other entries stay as
    // registered.
    TProjectPartFactories factories = ProjectPartFactories();
    factories.floatingSelection = nullptr;
    SetProjectPartFactories(std::move(factories));
    // The overlays of other layers were installed before and go with them.
    SetProjectOverlayFactory(nullptr);
}
