#pragma once

// TBrushProcessingStorage: the bus handler that keeps the brush to restore
// after temporary brush changes, and the pen-tip brush. Redefining a picture
// or text brush makes it the restore brush (the copy that came with the
// event, when one did) and drops the pen-tip copy; a
// modification asking for it stores the pen-tip copy; a restore request puts
// the pen-tip copy back, or else the restore brush (text brushes then take
// the current drawing colour).

#include <memory>

#include "core/app_event_queue.h"

class TBitmapBrush;

class TBrushProcessingStorage : public TAppEventHandler
{
public:
    TBrushProcessingStorage();
    ~TBrushProcessingStorage() override;

    bool canProcess(const TAppEvent& event) override;
    void process(TAppEvent& event) override;

    // Copies the restore brush (at frame 1) into the brush; nothing without one.
    void getRestoreBrush(TBitmapBrush& brush) const;
    bool hasRestoreBrush() const { return FRestoreBrush != nullptr; }
    bool hasPenTipBrush() const { return FPenTipBrush != nullptr; }

private:
    std::unique_ptr<TBitmapBrush> FRestoreBrush;
    std::unique_ptr<TBitmapBrush> FPenTipBrush;
};

// The handler made by CreateBrushContainer (owned by the bus); none before.
TBrushProcessingStorage* BrushProcessingStorage();
