#pragma once

#include "core/app_event_queue.h"

#include <cstdint>

// Carries a new pen pressure to the tool panels; delivered synchronously.
class TPenPressureChangeEvent : public TAppEvent
{
public:
    explicit TPenPressureChangeEvent(double pressure) : FPressure(pressure) {}
    double pressure() const { return FPressure; }

    // A newer pressure replaces a waiting one, but never a waiting 0: the
    // pen leaving the tablet must reach the tools.
    bool canDismiss(const TAppEvent& other) const override;

private:
    double FPressure;
};

// The drawing state that colour selectors, tools and pen input share: the
// colour pair of each plane, forced transparency, opacity and pen pressure.
// Which pair is in force depends on the plane the current project edits.
// User-interface thread only.
class TSharedGlobalUIValues
{
public:
    TSharedGlobalUIValues() = default;

    // The colour-plane pair, whatever plane is being edited.
    int32_t foregroundColor() const { return FColorPlaneForegroundDrawingColor; }
    int32_t backgroundColor() const { return FColorPlaneBackgroundDrawingColor; }

    // The pair of the plane being edited. Setting a colour clears its forced transparency.
    int32_t foregroundDrawingColor() const;
    void setForegroundDrawingColor(int32_t value);
    int32_t backgroundDrawingColor() const;
    void setBackgroundDrawingColor(int32_t value);

    bool forceForegroundColorTransparent() const { return FForceForegroundColorTransparent; }
    void setForceForegroundColorTransparent(bool value) { FForceForegroundColorTransparent = value; }
    bool forceBackgroundColorTransparent() const { return FForceBackgroundColorTransparent; }
    void setForceBackgroundColorTransparent(bool value) { FForceBackgroundColorTransparent = value; }

    bool isForegroundColorTransparent() const;
    bool isBackgroundColorTransparent() const;

    // 0 .. 255; 255 when the opacity is not used. Unless ignored, the pen's
    // pressure scales the opacity (IUiServices::penPressureOpacity).
    int32_t getOpacity255(bool ignorePressure) const;
    double getPressure() const { return pressure; }
    // Stores the pressure and tells the bus at once.
    void penPressureChange(double newPressure);

    int32_t opacity100 = 100;
    bool useOpacity = true;
    double pressure = 0.0;

private:
    bool isTransparent(int32_t alphaPlaneValue, int32_t colorPlaneIndex, bool forced) const;

    int32_t FColorPlaneForegroundDrawingColor = 0;
    int32_t FColorPlaneBackgroundDrawingColor = 0;
    int32_t FAlphaPlaneForegroundDrawingColor = 255;
    int32_t FAlphaPlaneBackgroundDrawingColor = 0;
    bool FForceForegroundColorTransparent = false;
    bool FForceBackgroundColorTransparent = false;
};

// The one instance; null outside the preference module's initialize .. tearDown.
extern TSharedGlobalUIValues* SharedGlobalUIValues;
