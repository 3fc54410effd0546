/*
 * Answers the end of a history walk and a single applied step with the same broad refresh event,
 * sent through the application's event queue. The steps passed in are not looked at.
 */
#include "model/history/operation_post_processor.h"

#include "core/app_event_queue.h"
#include "core/ui_events.h"

// Left empty because the update at the end covers the whole walk: ten undone steps send one
// refresh, not ten.
void TFullUiUpdateOperationPostProcessor::processEvents(TProcessedOperation* /*operation*/, bool /*asUndo*/) {}

void TFullUiUpdateOperationPostProcessor::process(const std::vector<TProcessedOperation*>& /*operations*/)
{
    sendUpdate();
}

void TFullUiUpdateOperationPostProcessor::process(TProcessedOperation* /*operation*/)
{
    sendUpdate();
}

void TFullUiUpdateOperationPostProcessor::sendUpdate()
{
    TAppEventQueue* bus = AppEventQueue();
    // Without a queue the refresh is simply dropped.
    if (bus == nullptr)
        return;
    bus->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{
        ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueDimensions,
        ueAnimationSettings, ueOpacitySelector, ueQuickSigns, uePixelSelectionChanged, ueLayers,
        uePlaneEditModeChanged, ueColorPalettes, ueProjectAttributes, ueBrushContainer, ueTileLibrary}));
}
