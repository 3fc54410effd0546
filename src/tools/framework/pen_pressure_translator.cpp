/*
 * Turns the current pen pressure into brush sizes, frames and paint amounts, asking FEnvironment
 * afresh for tablet, tool and settings. setPressure and setLockPressure maintain FPressure; the
 * apply and get methods pass it to MapPressurePercent and then round or limit the result. The
 * canApply methods are the gate to ask first, since the get methods test only whether their
 * mapping is enabled and the apply methods not even that. Two handlers on the event queue call
 * brushRedefined and cursorEntered. A global pointer gives the program one shared translator.
 */
#include "tools/framework/pen_pressure_translator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/rounding.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"
#include "platform/gui/drawing_tablet.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_events.h"
#include "tools/framework/tool_manager.h"

namespace {

TPenPressureTranslator* GTranslator = nullptr;
std::unique_ptr<TPenPressureTranslator> GOwnedTranslator;

// The three functions look things up when called, not when the translator is built, so a later
// change of tool, tablet or presets is seen at the next question.
TPenPressureTranslator::TEnvironment ProgramEnvironment()
{
    TPenPressureTranslator::TEnvironment environment;
    environment.tablet = []() -> const TAbstractDrawingTablet* { return TInputUtils::getDrawingTablet(false); };
    environment.currentToolSupportsPressure = []() {
        const TToolManager* manager = ToolManager();
        const TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(false) : nullptr;
        const auto* drawTool = dynamic_cast<const TDrawTool*>(tool);
        return drawTool != nullptr && drawTool->supportsPressure();
    };
    environment.settings = []() -> TPenTabletSettings& { return AppPresets.penTabletSettings; };
    return environment;
}

int32_t RoundToInt(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

} // namespace

TPenPressureTranslator::TPenPressureTranslator() : TPenPressureTranslator(ProgramEnvironment()) {}

TPenPressureTranslator::TPenPressureTranslator(TEnvironment environment) : FEnvironment(std::move(environment))
{
    // Without a queue the mapping still works, but brush changes and cursor entries do not reach
    // the translator.
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto brushHandler = std::make_unique<TEmbeddedAppEventHandler>();
    brushHandler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr;
    };
    brushHandler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        if (const TBitmapBrush* brush = static_cast<TBrushRedefinitionEvent&>(event).brush())
            brushRedefined(*brush);
    };
    FAppEventHandler = queue->addHandler(std::move(brushHandler));

    auto cursorHandler = std::make_unique<TEmbeddedAppEventHandler>();
    cursorHandler->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) {
        return dynamic_cast<const TCursorEvent*>(&event) != nullptr && canUsePressure(true);
    };
    cursorHandler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        if (static_cast<TCursorEvent&>(event).eventType() == ceEnter)
            cursorEntered();
    };
    FCursorEventHandler = queue->addHandler(std::move(cursorHandler));
}

TPenPressureTranslator::~TPenPressureTranslator()
{
    // Both handlers hold this object's address, so they have to leave the queue before the object
    // is gone.
    if (TAppEventQueue* queue = AppEventQueue()) {
        queue->removeHandler(FCursorEventHandler);
        queue->removeHandler(FAppEventHandler);
    }
}

// --- State ----------------------------------------------------------------------------------

void TPenPressureTranslator::setPressure(double value)
{
    // Locked at 0.6, a 0.8 raises FPressure to 0.8, while a following 0.5 is only stored and the
    // pressure stays 0.8. A 0 passes even then and empties the store too, so that unlocking
    // afterwards gives 0.
    if (!FLockPressure || value > FPressure || value == 0) {
        FPressure = value;
        if (value == 0)
            FPressureStoredWhileLock = 0;
    } else {
        FPressureStoredWhileLock = value;
    }
}

void TPenPressureTranslator::setLockPressure(bool value)
{
    const bool wasLocked = FLockPressure;
    // The flag has to change before setPressure runs, otherwise the lower stored value would be
    // held back again. With 0.8 in force and 0.5 stored, unlocking gives 0.5.
    FLockPressure = value;
    if (wasLocked && !value)
        setPressure(FPressureStoredWhileLock);
}

// --- Questions ------------------------------------------------------------------------------

const TPenTabletSettings& TPenPressureTranslator::settings() const
{
    // The settings function has to be set: unlike the other two it is called without a test, and
    // an empty std::function throws when called.
    return FEnvironment.settings();
}

TPenTabletSettings& TPenPressureTranslator::settings()
{
    return FEnvironment.settings();
}

// An unset function counts as no tablet, or as no tool that takes pressure. Only the last test
// depends on the argument, so with false a pen held off the surface still qualifies.
bool TPenPressureTranslator::canUsePressure(bool requirePenOnCanvas) const
{
    const TAbstractDrawingTablet* tablet = FEnvironment.tablet ? FEnvironment.tablet() : nullptr;
    if (tablet == nullptr || !tablet->isTabletPresent())
        return false;
    if (!FEnvironment.currentToolSupportsPressure || !FEnvironment.currentToolSupportsPressure())
        return false;
    return !requirePenOnCanvas || tablet->FPenOnSurface;
}

bool TPenPressureTranslator::isEraserInUse() const
{
    const TAbstractDrawingTablet* tablet = FEnvironment.tablet ? FEnvironment.tablet() : nullptr;
    return tablet != nullptr && tablet->isButtonDown(pbEraser);
}

void TPenPressureTranslator::applyEraserOption(TPaintMode& paintModeToUse, bool& useInverseOperation,
                                               bool alphaPlanePresent) const
{
    // The second-colour setting leaves the paint mode alone. The inverse flag is only ever
    // switched on here, so a true passed in by the caller stays true.
    if (settings().eraserMode == emSecondColor) {
        useInverseOperation = true;
        return;
    }
    paintModeToUse = PMErase;
    if (alphaPlanePresent)
        useInverseOperation = true;
}

namespace {

// The mapped value in percent: minScale at low pressure, maxScale at high,
// linear between the pressure bounds. Kept in percent so that the callers'
// rounding sees exact halves (4.5, not 4.4999...).
double MapPressurePercent(double pressure, const TPenTabletSettings& pen, int32_t minScale, int32_t maxScale)
{
    const double p = pressure * 100;
    // The two tests also guard the division that follows: past them minPressure <= p <
    // maxPressure, so the divisor is above zero, and with equal bounds one of the tests has
    // already returned.
    if (pen.minPressure > p)
        return minScale;
    if (p >= pen.maxPressure)
        return maxScale;
    // With bounds 20 and 80, a pressure of 0.5 is p = 50 and t = 30 / 60 = 0.5. On a scale of 1 to
    // 8 that makes d = 3.5 and a result of 4.5.
    const double t = std::min(1.0, (p - pen.minPressure) / (pen.maxPressure - pen.minPressure));
    const double d = std::abs(static_cast<double>(maxScale) - minScale) * t;
    // The scale may also run downwards: from 100 to 20, t = 0.5 gives d = 40 and so 60. The min
    // and max keep the result from passing maxScale.
    if (minScale < maxScale)
        return std::min<double>(minScale + d, maxScale);
    return std::max<double>(minScale - d, maxScale);
}

} // namespace

double TPenPressureTranslator::mapPressure(int32_t minScale, int32_t maxScale) const
{
    return MapPressurePercent(FPressure, settings(), minScale, maxScale) / 100;
}

// Only these two shapes qualify because applyBrushSize rebuilds the tip as a circle or a
// rectangle.
bool TPenPressureTranslator::canApplyBrushSize(const TBitmapBrush& brush, bool requirePenOnCanvas) const
{
    return canUsePressure(requirePenOnCanvas) && settings().brushSizePressureSetting.enabled &&
           (brush.brushType() == BtRectangle || brush.brushType() == BtOval);
}

void TPenPressureTranslator::applyBrushSize(TBitmapBrush& brush) const
{
    const TPenPressureSetting& setting = settings().brushSizePressureSetting;
    // Here minScale and maxScale are pixel sizes, not percentages. Up to and including the lower
    // pressure bound the brush is scaled to minScale: with a bound of 10 and a minScale of 3, a
    // pressure of 0.05 gives 3 x 3.
    if (FPressure <= settings().minPressure / 100.0) {
        if (brush.width() != setting.minScale || brush.height() != setting.minScale)
            brush.scale(setting.minScale, setting.minScale);
        return;
    }
    const int32_t size =
        std::max(1, RoundToInt(MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale)));
    if (size == brush.width())
        return;
    if (brush.brushType() == BtOval)
        brush.createCircle(size, size);
    else
        brush.createRectangle(size, size);
}

bool TPenPressureTranslator::canApplyBrushScale(bool requirePenOnCanvas) const
{
    return canUsePressure(requirePenOnCanvas) && settings().brushScalePressureSetting.enabled;
}

void TPenPressureTranslator::applyBrushScale(TBitmapBrush& brush) const
{
    const TPenPressureSetting& setting = settings().brushScalePressureSetting;
    const double s = MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale) / 100;
    double width = 0;
    double height = 0;
    if (brush.brushType() == BtRectangle || brush.brushType() == BtOval) {
        // Starting from the unscaled size keeps repeated calls from adding up: a 20 pixel tip at
        // 50 percent becomes 10 on each call, not 10 and then 5.
        width = brush.unscaledSize().x;
        height = brush.unscaledSize().y;
    } else {
        // The picture goes back to its unscaled form before it is scaled again.
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TBrushPenTipRestoreRequiredEvent>(&brush));
        width = brush.width();
        height = brush.height();
    }
    // An empty brush has no aspect ratio, and the divisions below would divide by zero.
    if (width <= 0 || height <= 0)
        return;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    // The longer side is scaled and rounded first and the other follows by the aspect ratio. 30 x
    // 10 at 25 percent: 7.5 becomes 8, then 10 / 30 * 8 = 2.67 becomes 3. A thin side that would
    // round to 0 stays 1.
    if (width >= height) {
        newWidth = std::max(1, RoundToInt(width * s));
        newHeight = std::max(1, RoundToInt(height / width * newWidth));
    } else {
        newHeight = std::max(1, RoundToInt(height * s));
        newWidth = std::max(1, RoundToInt(width / height * newHeight));
    }
    if (brush.brushType() == BtText)
        brush.turnSingleColored();
    brush.scale(newWidth, newHeight);
}

bool TPenPressureTranslator::canApplyAnimBrush(const TBitmapBrush& brush, bool requirePenOnCanvas) const
{
    return canUsePressure(requirePenOnCanvas) && settings().animBrushPressureSetting.enabled &&
           brush.getFrameCount() > 1;
}

void TPenPressureTranslator::applyAnimBrush(TBitmapBrush& brush) const
{
    const TPenPressureSetting& setting = settings().animBrushPressureSetting;
    // Frames count from 1. The clamp matters when the stored scale and this brush's frame count
    // differ; it needs a count of at least 1, which canApplyAnimBrush makes sure of. With a scale
    // of 1 to 4, t = 0.5 gives 2.5 and so frame 3.
    const int32_t frame =
        std::clamp(RoundToInt(MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale)), 1,
                   brush.getFrameCount());
    brush.setCurrentFrameIndex(frame);
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TBrushActiveFrameChangedEvent>(&brush));
}

bool TPenPressureTranslator::canApplyPenValue() const
{
    return !isEraserInUse() && canUsePressure(true);
}

bool TPenPressureTranslator::canApplyOpacity() const
{
    return canApplyPenValue() && settings().opacityPressureSetting.enabled;
}

int32_t TPenPressureTranslator::getOpacityValue(int32_t presetOpacity100) const
{
    if (!settings().opacityPressureSetting.enabled)
        return presetOpacity100;
    const TPenPressureSetting& setting = settings().opacityPressureSetting;
    return std::min(100, RoundToInt(MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale)));
}

bool TPenPressureTranslator::canApplyHalftone() const
{
    return canApplyPenValue() && settings().halftonePressureSetting.enabled;
}

int32_t TPenPressureTranslator::getHalftoneValue() const
{
    if (!settings().halftonePressureSetting.enabled) {
        const TPaintModeSettings* paintModeSettings = PaintModeSettings();
        return paintModeSettings != nullptr ? paintModeSettings->getActiveHalfToneLevel256() : 0;
    }
    const TPenPressureSetting& setting = settings().halftonePressureSetting;
    const double percent = MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale);
    // Rounded once, on the 256 scale: 50 percent gives 128, and 33 percent gives 84.48 and so 84.
    return std::min(256, RoundToInt(percent * 256 / 100));
}

bool TPenPressureTranslator::canApplyGradientColor() const
{
    return canApplyPenValue() && settings().gradientPressureSetting.enabled;
}

double TPenPressureTranslator::getGradientLevel() const
{
    if (!settings().gradientPressureSetting.enabled)
        return 0;
    const TPenPressureSetting& setting = settings().gradientPressureSetting;
    return mapPressure(setting.minScale, setting.maxScale);
}

bool TPenPressureTranslator::useGradientHalftone() const
{
    return settings().useGradientHalftone;
}

namespace {

bool IsPressureScaledMode(TPaintMode mode)
{
    switch (mode) {
    case PMHalftone:
    case PMBrighten:
    case PMTranslucent:
    case PMShiftHue:
    case PMShiftSaturation:
    case PMShade:
    case PMMultiShade:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TPenPressureTranslator::canApplyPaintModeScale(TPaintMode paintMode) const
{
    return canApplyPenValue() && settings().modeScalePressureSetting.enabled && IsPressureScaledMode(paintMode);
}

int32_t TPenPressureTranslator::getPaintModeScale(TPaintMode paintMode) const
{
    if (!settings().modeScalePressureSetting.enabled)
        return 0;
    const TPenPressureSetting& setting = settings().modeScalePressureSetting;
    // A maxScale of 150 at full pressure gives 150 for PMShade but 100 for PMBrighten; a negative
    // result becomes 0 in both.
    const int32_t value =
        std::max(0, RoundToInt(MapPressurePercent(FPressure, settings(), setting.minScale, setting.maxScale)));
    // The shade modes step through gradients and may go beyond 100.
    if (paintMode == PMShade || paintMode == PMMultiShade)
        return value;
    return std::min(100, value);
}

// --- Bus reactions ---------------------------------------------------------------------------

void TPenPressureTranslator::brushRedefined(const TBitmapBrush& brush)
{
    // This writes into the settings themselves, not into a copy, so the former range is lost: for
    // a brush of 6 frames the scale becomes 1 to 6.
    TPenPressureSetting& setting = settings().animBrushPressureSetting;
    setting.minScale = 1;
    setting.maxScale = brush.getFrameCount();
}

void TPenPressureTranslator::cursorEntered()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    // Scale wins over size when both are enabled; applying both would let the second overwrite the
    // dimensions set by the first.
    if (canApplyBrushScale(true))
        applyBrushScale(*brush);
    else if (canApplyBrushSize(*brush, true))
        applyBrushSize(*brush);
}

// --- The program's translator ------------------------------------------------------------------

TPenPressureTranslator* PenPressureTranslator()
{
    return GTranslator;
}

void SetPenPressureTranslator(TPenPressureTranslator* translator)
{
    GTranslator = translator;
}

void InstallPenPressureTranslator()
{
    GOwnedTranslator = std::make_unique<TPenPressureTranslator>();
    GTranslator = GOwnedTranslator.get();
}

void RemovePenPressureTranslator()
{
    // A translator set by SetPenPressureTranslator stays in place; only a pointer to the object
    // about to be freed is cleared. The comparison has to come before the reset.
    if (GTranslator == GOwnedTranslator.get())
        GTranslator = nullptr;
    GOwnedTranslator.reset();
}

std::optional<int32_t> PenPressureOpacity(int32_t presetOpacity100)
{
    const TPenPressureTranslator* translator = PenPressureTranslator();
    // An empty result tells the caller to keep its own opacity, which is different from a mapped
    // value of 0.
    if (translator == nullptr || !translator->canApplyOpacity())
        return std::nullopt;
    return translator->getOpacityValue(presetOpacity100);
}
