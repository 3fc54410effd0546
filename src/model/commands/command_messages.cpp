/*
 * Wraps a key's text in a popup event, has the application queue process it on the spot and reads
 * the chosen button back from the same event.
 */
#include "model/commands/command_messages.h"

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"

int32_t CommandMessages::show(const QString& textKey, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return 0;
    TMessagePopupEvent event(GetText(textKey), type, buttons);
    queue->process(&event, false);
    return event.msgDlgResult();
}

void CommandMessages::showError(const QString& textKey)
{
    show(textKey, mtError, TMsgDlgButtons{mbOK});
}
