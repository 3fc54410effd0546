/*
 * Keeps separate foreground and background colors for the alpha plane and the color plane and
 * picks the pair by the plane being edited, so each plane gets its own colors back after a switch.
 * Choosing a color also ends its forced transparency. Opacity is worked out from a percentage that
 * pen pressure may alter, and pressure changes are announced through the event queue.
 */
#include "core/shared_drawing_state.h"

#include "core/current_project.h"
#include "core/ui_services.h"
#include "base/rounding.h"

#include <memory>

TSharedGlobalUIValues* SharedGlobalUIValues = nullptr;

// True only for another pressure event whose pressure is not 0: a waiting 0.4 may give way to a
// newer one, a waiting 0 stays. Events of other types fail the cast and stay too.
bool TPenPressureChangeEvent::canDismiss(const TAppEvent& other) const
{
    const auto* waiting = dynamic_cast<const TPenPressureChangeEvent*>(&other);
    // A pressure that is not a number compares unequal to 0 and so is replaced.
    return waiting != nullptr && waiting->FPressure != 0;
}

int32_t TSharedGlobalUIValues::foregroundDrawingColor() const
{
    return IsCurrentProjectEditingAlpha() ? FAlphaPlaneForegroundDrawingColor : FColorPlaneForegroundDrawingColor;
}

void TSharedGlobalUIValues::setForegroundDrawingColor(int32_t value)
{
    if (IsCurrentProjectEditingAlpha())
        FAlphaPlaneForegroundDrawingColor = value;
    else
        FColorPlaneForegroundDrawingColor = value;
    // Left set, the flag would make the color just chosen still count as transparent on the color
    // plane.
    FForceForegroundColorTransparent = false;
    if (CurrentProject && CurrentProjectQueries())
        CurrentProjectQueries()->followGradientColor(*CurrentProject, value);
}

int32_t TSharedGlobalUIValues::backgroundDrawingColor() const
{
    return IsCurrentProjectEditingAlpha() ? FAlphaPlaneBackgroundDrawingColor : FColorPlaneBackgroundDrawingColor;
}

void TSharedGlobalUIValues::setBackgroundDrawingColor(int32_t value)
{
    if (IsCurrentProjectEditingAlpha())
        FAlphaPlaneBackgroundDrawingColor = value;
    else
        FColorPlaneBackgroundDrawingColor = value;
    FForceBackgroundColorTransparent = false;
}

// Takes the values of both planes and uses the one that belongs to the edited plane. Without a
// project or its queries only `forced` can decide. The mask keeps the low byte, so 0x1FF is looked
// up as index 255.
bool TSharedGlobalUIValues::isTransparent(int32_t alphaPlaneValue, int32_t colorPlaneIndex, bool forced) const
{
    if (!CurrentProject)
        return forced;
    const ICurrentProjectQueries* queries = CurrentProjectQueries();
    if (!queries)
        return forced;
    // On the alpha plane the value itself decides; forcing does not count there.
    if (queries->isAlphaPlaneEdited(*CurrentProject))
        return queries->isIndexTransparent(*CurrentProject, static_cast<uint8_t>(alphaPlaneValue & 0xFF));
    return forced || queries->isIndexTransparent(*CurrentProject, static_cast<uint8_t>(colorPlaneIndex & 0xFF));
}

bool TSharedGlobalUIValues::isForegroundColorTransparent() const
{
    return isTransparent(FAlphaPlaneForegroundDrawingColor, FColorPlaneForegroundDrawingColor,
                         FForceForegroundColorTransparent);
}

bool TSharedGlobalUIValues::isBackgroundColorTransparent() const
{
    return isTransparent(FAlphaPlaneBackgroundDrawingColor, FColorPlaneBackgroundDrawingColor,
                         FForceBackgroundColorTransparent);
}

int32_t TSharedGlobalUIValues::getOpacity255(bool ignorePressure) const
{
    if (!useOpacity)
        return 255;
    int32_t percent = opacity100;
    // Pressure counts only when the caller wants it and the services are installed; when they give
    // no value, the plain percentage stands.
    if (const IUiServices* services = InstalledUiServices(); !ignorePressure && services)
        percent = services->penPressureOpacity(opacity100).value_or(opacity100);
    // Halves round up here: 50 percent gives 127.5 and so 128, while 100 percent gives exactly
    // 255.
    return static_cast<int32_t>(RoundHalfAwayFromZero(static_cast<double>(percent) * 255.0 / 100.0));
}

void TSharedGlobalUIValues::penPressureChange(double newPressure)
{
    // Stored before the event is queued, so a handler that reads `pressure` finds the new value;
    // without a queue it is still kept.
    pressure = newPressure;
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TPenPressureChangeEvent>(newPressure));
}
