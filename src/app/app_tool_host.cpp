#include "app/app_tool_host.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "tools/framework/drawing_framework.h"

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
