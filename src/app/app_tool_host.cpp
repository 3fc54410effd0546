#include "app/app_tool_host.h"

#include <algorithm>

#include "app/floating_palette_setup.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "tools/framework/drawing_framework.h"
#include "ui/panels/floating_palette.h"

void TAppToolHost::setOpacity(int32_t percent)
{
    if (!SharedGlobalUIValues)
        return;
    SharedGlobalUIValues->opacity100 = std::clamp(percent, 0, 100);
    if (AppEventQueue())
        AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueOpacitySelector}));
}

void TAppToolHost::useCustomBrushHandle()
{
    if (!CurrentBitmapBrush)
        return;
    CurrentBitmapBrush->handle.handleType = bhtCustom;
    if (DrawingFramework())
        DrawingFramework()->cursorRefresh(false);
}

void TAppToolHost::selectPaletteColor(int32_t index, bool select)
{
    if (TDlgFloatingPalette* palette = FloatingPalette())
        palette->selectColor(index, select);
}

void TAppToolHost::ensureStencilTab()
{
    if (TDlgFloatingPalette* palette = FloatingPalette())
        palette->ensureStencilTab();
}
