#pragma once

// TPenPressureTranslator: the one holder of the pen pressure. It turns the
// pressure, by the user's pen-tablet settings, into what painting uses (brush
// size and scale, animated-brush frame, opacity, halftone level, gradient
// level, paint-mode amounts) and answers whether pressure may be used at all
// and whether the pen's eraser end is in use.
//
// The drawing framework feeds it pressure, pen-down and the pressure lock;
// the paint-mode handlers and brush tools ask it. Rounding of mapped values
// is half away from zero. User-interface thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/enumerations.h"

class TAbstractDrawingTablet;
class TAppEventHandler;
class TBitmapBrush;
struct TPenTabletSettings;

class TPenPressureTranslator
{
public:
    // What the translator asks of its surroundings; tests give their own.
    struct TEnvironment
    {
        // The tablet back-end; null when there is none.
        std::function<const TAbstractDrawingTablet*()> tablet;
        // The tool the cursor drives is a drawing tool that takes pressure.
        std::function<bool()> currentToolSupportsPressure;
        // The user's pen-tablet settings.
        std::function<TPenTabletSettings&()> settings;
    };

    // With the program's tablet back-end, tool manager and presets.
    TPenPressureTranslator();
    explicit TPenPressureTranslator(TEnvironment environment);
    // Registers its bus handlers when the bus exists; removes them again.
    ~TPenPressureTranslator();
    TPenPressureTranslator(const TPenPressureTranslator&) = delete;
    TPenPressureTranslator& operator=(const TPenPressureTranslator&) = delete;

    // --- State ------------------------------------------------------------------------
    double pressure() const { return FPressure; }
    // While locked the pressure only rises; 0 always gets through.
    void setPressure(double value);
    bool penDown() const { return FPenDown; }
    void setPenDown(bool value) { FPenDown = value; }
    bool lockPressure() const { return FLockPressure; }
    // Unlocking applies the latest lower pressure that arrived while locked (0 without one).
    void setLockPressure(bool value);

    // --- Questions --------------------------------------------------------------------
    // A tablet is present, the current tool takes pressure and, when asked, the pen touches.
    bool canUsePressure(bool requirePenOnCanvas) const;
    bool isEraserInUse() const;
    // By the eraser setting: second colour (inverse on), or erase (alpha planes: inverse too).
    void applyEraserOption(TPaintMode& paintModeToUse, bool& useInverseOperation, bool alphaPlanePresent) const;

    // The mapped fraction of the current pressure between minScale/100 and maxScale/100.
    double mapPressure(int32_t minScale, int32_t maxScale) const;

    bool canApplyBrushSize(const TBitmapBrush& brush, bool requirePenOnCanvas) const;
    void applyBrushSize(TBitmapBrush& brush) const;
    bool canApplyBrushScale(bool requirePenOnCanvas) const;
    void applyBrushScale(TBitmapBrush& brush) const;
    bool canApplyAnimBrush(const TBitmapBrush& brush, bool requirePenOnCanvas) const;
    void applyAnimBrush(TBitmapBrush& brush) const;

    // The following apply only with the pen on the canvas and not its eraser end.
    bool canApplyOpacity() const;
    // 0..100; presetOpacity100 when opacity is not mapped.
    int32_t getOpacityValue(int32_t presetOpacity100) const;
    bool canApplyHalftone() const;
    // 0..256; the active halftone level of the paint-mode settings when not mapped.
    int32_t getHalftoneValue() const;
    bool canApplyGradientColor() const;
    // 0..1 (a fraction); 0 when not mapped.
    double getGradientLevel() const;
    bool useGradientHalftone() const;
    // Halftone, brighten, translucent, hue and saturation shift, shade, multi-shade.
    bool canApplyPaintModeScale(TPaintMode paintMode) const;
    // Percent, 0 when negative; capped at 100 but for the shade modes. 0 when not mapped.
    int32_t getPaintModeScale(TPaintMode paintMode) const;

    // Bus reactions, public for the handlers: a new brush resets the animated
    // brush mapping to 1 .. its frame count; a cursor entering a canvas sizes
    // the current brush by the pressure.
    void brushRedefined(const TBitmapBrush& brush);
    void cursorEntered();

private:
    const TPenTabletSettings& settings() const;
    TPenTabletSettings& settings();
    // Pressure usable with the pen on the canvas and the eraser not in use.
    bool canApplyPenValue() const;

    TEnvironment FEnvironment;
    double FPressure = 0;
    double FPressureStoredWhileLock = 0;
    bool FPenDown = false;
    bool FLockPressure = false;
    TAppEventHandler* FAppEventHandler = nullptr;
    TAppEventHandler* FCursorEventHandler = nullptr;
};

// The program's translator: InstallPenPressureTranslator makes it (after the
// tablet back-end and the presets, before the tools), RemovePenPressureTranslator
// frees it. Null outside. SetPenPressureTranslator puts a test's own in place
// (the caller keeps ownership; null clears).
TPenPressureTranslator* PenPressureTranslator();
void SetPenPressureTranslator(TPenPressureTranslator* translator);
void InstallPenPressureTranslator();
void RemovePenPressureTranslator();

// What IUiServices::penPressureOpacity answers: the opacity percent the
// program's translator makes of the preset, or nothing while pressure may not
// change the opacity (no translator, no pen on the canvas, mapping off, eraser).
std::optional<int32_t> PenPressureOpacity(int32_t presetOpacity100);
