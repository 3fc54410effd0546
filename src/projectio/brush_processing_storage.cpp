/*
 * Keeps two private brush copies, one to restore after a temporary change and one pen tip, and
 * updates or hands them back as brush events pass through process. Redefinitions and modifications
 * write the copies; a restore request reads one back into the event's own brush. The pen-tip copy
 * wins over the restore brush until the next redefinition drops it.
 */
#include "projectio/brush_processing_storage.h"

#include "core/shared_drawing_state.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"

namespace {

bool IsShapeBrush(const TBitmapBrush& brush)
{
    return brush.brushType() == BtRectangle || brush.brushType() == BtOval;
}

} // namespace

TBrushProcessingStorage::TBrushProcessingStorage() = default;
TBrushProcessingStorage::~TBrushProcessingStorage() = default;

bool TBrushProcessingStorage::canProcess(const TAppEvent& event)
{
    return dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr
        || dynamic_cast<const TBrushPenTipRestoreRequiredEvent*>(&event) != nullptr
        || dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr;
}

void TBrushProcessingStorage::process(TAppEvent& event)
{
    const auto* brushEvent = dynamic_cast<const TBrushEvent*>(&event);
    if (brushEvent == nullptr || brushEvent->brush() == nullptr)
        return;
    TBitmapBrush& brush = *brushEvent->brush();
    if (auto* redefinition = dynamic_cast<TBrushRedefinitionEvent*>(&event)) {
        // A large brush's copy made beforehand spares the windows a copy here.
        std::unique_ptr<TBitmapBrush> made = redefinition->takeCopy();
        // A rectangle or oval leaves the earlier restore brush in place. So does a clone that
        // yields nothing, since only a non-null copy replaces the member.
        if (!IsShapeBrush(brush))
            if (std::unique_ptr<TBitmapBrush> copy = made != nullptr ? std::move(made) : brush.clone())
                FRestoreBrush = std::move(copy);
        // Runs for shape brushes too, so a later restore request cannot bring back a tip stored
        // before this redefinition.
        FPenTipBrush.reset();
    } else if (const auto* modification = dynamic_cast<const TBrushModificationEvent*>(&event)) {
        if (modification->updatePenTipStorage())
            if (std::unique_ptr<TBitmapBrush> copy = brush.clone())
                FPenTipBrush = std::move(copy);
    } else {
        if (FPenTipBrush != nullptr)
            brush.assign(*FPenTipBrush);
        else if (!IsShapeBrush(brush))
            getRestoreBrush(brush);
        if (brush.brushType() == BtText && SharedGlobalUIValues != nullptr)
            brush.setColors(static_cast<uint8_t>(SharedGlobalUIValues->foregroundColor()), brush.transparentColor());
    }
}

void TBrushProcessingStorage::getRestoreBrush(TBitmapBrush& brush) const
{
    if (FRestoreBrush == nullptr)
        return;
    brush.assign(*FRestoreBrush);
    brush.setCurrentFrameIndex(1);
}
