#pragma once

// TLayerModificationEvent: a layer of a project was added, changed or removed.
// The layers window and the canvas views follow it.

#include "core/app_event_queue.h"

class TProject;
class TProjectLayer;

enum TLayerModificationType : int32_t { lmAdded, lmModified, lmRemoved };

class TLayerModificationEvent : public TAppEvent
{
public:
    TLayerModificationEvent(TProject* project, TProjectLayer* layerEntry, TLayerModificationType modificationType)
        : FProject(project), FLayerEntry(layerEntry), FModificationType(modificationType)
    {
    }

    TProject* project() const { return FProject; }
    TProjectLayer* layerEntry() const { return FLayerEntry; }
    TLayerModificationType modificationType() const { return FModificationType; }

private:
    TProject* FProject;
    TProjectLayer* FLayerEntry;
    TLayerModificationType FModificationType;
};
