#pragma once

// TBrushTransformationPreview: shows the current brush through a
// transformation provider in the project overlay "commonFloatingPixels"
// while a tool resizes or bends the brush, and writes the result back into
// the brush (nearest neighbour, every frame).

#include <memory>

#include "model/image/frame_provider.h"
#include "model/selection/floating_pixels_overlay.h"

class TAppEvent;
class TBitmapBrush;
class TProject;

// Sends an event of the brush tools synchronously over the bus.
void PostBrushToolEvent(std::unique_ptr<TAppEvent> event);
// After a resize or bend was stored: the coordinate displays are cleared, the
// brush is announced as modified and the last brush drawing tool comes back.
void FinishBrushTransformation();

class TBrushTransformationPreview
{
public:
    // Binds the overlay to the brush's frames (its current frame active) and
    // the provider; false, with nothing bound, when the project lacks the overlay.
    bool setUp(TProject& project, TBitmapBrush& brush, TTransformationProviderRef provider);
    // Tears the overlay down and lets go of brush and provider. The overlay
    // is touched only while the project set up is still the active one: a
    // closed project is gone with its overlays.
    void tearDown(const TProject* activeProject);
    bool isSetUp() const { return FBrush != nullptr; }

    // Only while set up.
    void setVisible(bool visible);
    // After the brush's pixels or size changed: the frames are read again and
    // the overlay maps them anew.
    void refresh();
    // The brush's frames, as the provider's map sizes them, replace its
    // own; false (brush unchanged) when no map is there or the frames
    // cannot be had.
    bool applyToBrush();

    TFloatingPixelsOverlay* overlay() const;

private:
    TProject* FProject = nullptr;
    TBitmapBrush* FBrush = nullptr;
    TTransformationProviderRef FProvider;
    TFrameProviderRef FBrushFrameProvider;
};
