/*
 * Turns wheel notches into actions on the current project, brush, colours or view. An
 * application-wide event filter extracts the vertical delta and hands it to the dispatcher, which
 * converts it to signed steps, picks the action from the held modifier key and the preferences,
 * and runs it. A true result consumes the event; false lets it travel on to the widget. Several
 * actions change shared state, such as the current brush or the drawing colour, and then announce
 * the change through the event queue.
 */
#include "tools/framework/mouse_wheel_processing.h"

#include <QApplication>
#include <QCursor>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/rounding.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/tilemap/tile_mapping_utils.h"
#include "platform/gui/form_under_cursor.h"
#include "projectio/brush_processing_storage.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_host.h"
#include "tools/framework/tool_manager.h"

namespace
{


// The filter looks the processor up through MouseWheelProcessing on each wheel event, so the
// processor is created first and freed last.
std::unique_ptr<TMouseWheelProcessing> GMouseWheelProcessing;
std::unique_ptr<TMouseWheelEventFilter> GMouseWheelEventFilter;

int32_t Wrapped(int32_t value, int32_t count)
{
    // The remainder in C++ keeps the sign of the dividend, hence the second pass: for count 256,
    // -1 gives -1 and then 255, while 258 gives 2. The count must be positive, as 0 would divide
    // by zero.
    return ((value % count) + count) % count;
}

void Process(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

void RefreshCursor(bool allowMidOperation)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(allowMidOperation);
}

TMouseWheelOptions ChosenOption()
{
    // The first held key decides, Shift before Ctrl before Alt; combinations have no action of
    // their own.
    if (IsShiftKeyDown())
        return Preferences.mouseWheelOptionShift;
    if (IsControlKeyDown())
        return Preferences.mouseWheelOptionCtrl;
    if (IsAltKeyDown())
        return Preferences.mouseWheelOptionAlt;
    return Preferences.mouseWheelOption;
}

// The window under the mouse keeps the wheel: a modal window is open, or
// the top-level window there scrolls by itself.
bool WheelBelongsToAnotherWindow()
{
    return QApplication::activeModalWidget() != nullptr || HasMouseWheelHandler(GetFormUnderCursor());
}

} // namespace

// --- Dispatch ----------------------------------------------------------------------------------------

int32_t TMouseWheelProcessing::decodeMouseWheelDelta(int32_t delta)
{
    // Division truncates toward zero, so a delta smaller than one step in either direction gives
    // 0, and the dispatcher then leaves the event alone.
    return delta / WheelDeltaPerStep;
}

// False means that the wheel was not used and may go to the widget. From the switch on the result
// is true, even if the chosen action found nothing to change, for example a zoom with the mouse
// off the canvas.
bool TMouseWheelProcessing::processCanvasMouseWheelAction(int32_t delta, bool skipFormsHavingIndividualProcessing)
{
    if (IsMiddleMouseButtonDown())
        return false;
    const int32_t steps = decodeMouseWheelDelta(delta);
    if (steps == 0)
        return false;
    TMouseWheelOptions option = ChosenOption();
    TProject* project = CurrentProject;
    if (project == nullptr)
        return false;
    // Tested only when the caller asks for it, as the event filter does; a caller that passes
    // false keeps the wheel even with a modal window open.
    if (skipFormsHavingIndividualProcessing && WheelBelongsToAnotherWindow())
        return false;
    TDrawingFramework* framework = DrawingFramework();
    const TDrawingAreaFrame* view = framework != nullptr ? framework->getActiveDrawingArea() : nullptr;
    const bool overCanvas = view != nullptr && view->isMouseOnCanvas();

    TToolManager* manager = ToolManager();
    if (manager != nullptr) {
        // The temporary tool is released first, so the query below reports the tool that remains
        // active. With tlMagnify active the wheel zooms, whatever the held key or the preference
        // says.
        manager->releaseTemporaryTool();
        const TCanvasTool* tool = manager->getActiveTool(false);
        if (tool != nullptr && tool->getId() == tlMagnify)
            option = mwoZoom;
    }

    switch (option) {
    case mwoZoom:
        if (overCanvas)
            modifyZoomLevel(steps, false);
        break;
    case mwoZoomAndCenter:
        if (overCanvas)
            modifyZoomLevel(steps, true);
        break;
    case mwoSwitchColor: cycleColorSlot(steps); break;
    case mwoBrushSize: modifyBrushSize(steps); break;
    case mwoSwitchFrame:
        project->setActiveFrameIndex(project->calculateDeltaFrameIndex(project->getActiveFrameIndex(), steps));
        Process(std::make_unique<TUiUpdateEvent>(
            TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes}));
        break;
    case mwoSwitchAnimBrushFrame:
        // A brush with a single frame has nothing to switch; no event is raised, but the wheel
        // still counts as used.
        if (TBitmapBrush* brush = CurrentBitmapBrush; brush != nullptr && brush->getFrameCount() > 1) {
            brush->setCurrentFrameIndex(brush->currentFrameIndex() + steps);
            Process(std::make_unique<TBrushActiveFrameChangedEvent>(brush));
            RefreshMouseCursor();
        }
        break;
    case mwoGetBrushFromContainer: ToolHostCycleSelectedBrush(steps); break;
    case mwoSwitchTile: switchBrushTile(steps); break;
    case mwoSwitchHalftonePattern: switchHalftonePatternSlot(steps); break;
    case mwoSwitchGradientColor: cycleGradientColorSlot(steps); break;
    }
    RefreshCursor(false);
    return true;
}

// --- Actions -----------------------------------------------------------------------------------------

void TMouseWheelProcessing::modifyZoomLevel(int32_t steps, bool centerToMouse)
{
    TDrawingFramework* framework = DrawingFramework();
    TDrawingAreaFrame* view = framework != nullptr ? framework->getActiveDrawingArea() : nullptr;
    if (view == nullptr)
        return;
    const QPoint mouse = QCursor::pos();
    // Small movements between notches keep the anchor, so a quick series of
    // centred steps does not wander.
    if (std::abs(mouse.x() - FZoomMouseScreenPos.x) > ZoomAnchorTolerance
        || std::abs(mouse.y() - FZoomMouseScreenPos.y) > ZoomAnchorTolerance) {
        // The project position is taken only together with a new anchor. Reading it again after
        // each step would go through the zoom just changed, and each rounding could shift the
        // centre.
        FZoomMouseScreenPos = TPoint{mouse.x(), mouse.y()};
        FMouseWheelProjectPos = view->desktopScreenPosToProject(FZoomMouseScreenPos);
    }
    // Centring uses the stored anchor position, while the aligned zoom uses the live mouse
    // position on the canvas and is also told the direction of the step.
    if (centerToMouse)
        view->setZoomValueAndCenter(view->getNextZoomValue(steps), FMouseWheelProjectPos);
    else
        view->setZoomValueAligned(view->getNextZoomValue(steps), view->getMouseCanvasPos(), steps > 0);
    // Done after the zoom, so that the area passed on is the newly visible one.
    framework->repositionViews(view->visibleProjectArea(), false);
}

void TMouseWheelProcessing::modifyBrushSize(int32_t steps)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr || steps == 0)
        return;
    const int32_t width = brush->width();
    const int32_t height = brush->height();
    const int32_t shorter = std::min(width, height);
    if (steps < 0 && shorter == 1)
        return;
    // A shrink larger than the shorter side is cut to one pixel: a 2 x 8 brush with steps -3 goes
    // on with -1 and becomes 1 x 4.
    if (steps < 0 && shorter < -steps)
        steps = -1;
    // Larger brushes change faster.
    if (std::abs(steps) > 1)
        steps = steps * shorter / 10;

    // With a shorter side of 40, two notches have by now become 2 * 40 / 10 = 8 pixels, while a
    // single notch stays 1 pixel.
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    // The shorter side takes the step and the longer one follows the ratio, so a one-pixel step
    // moves both: 10 x 30 with step 1 becomes 11 x 33. Driven from the longer side, 30 to 31 would
    // round the 10 back to 10.
    if (width < height) {
        newWidth = std::clamp(width + steps, 1, MaxWheelBrushSize);
        newHeight = static_cast<int32_t>(RoundHalfAwayFromZero(double(newWidth) / width * height));
    } else {
        newHeight = std::clamp(height + steps, 1, MaxWheelBrushSize);
        newWidth = static_cast<int32_t>(RoundHalfAwayFromZero(double(newHeight) / height * width));
    }
    // The side that follows the proportions must stay within the limit too;
    // a brush that cannot grow further stays as it is.
    if (newWidth > MaxWheelBrushSize || newHeight > MaxWheelBrushSize || newWidth < 1 || newHeight < 1)
        return;

    // Rectangles and ovals are created anew at the target size and need no stored original.
    switch (brush->brushType()) {
    case BtRectangle: brush->createRectangle(newWidth, newHeight); break;
    case BtOval: brush->createCircle(newWidth, newHeight); break;
    case BtText:
    case BtPicture:
        // Always from the unscaled original, so repeated steps never scale a scaled copy.
        if (TBrushProcessingStorage* storage = BrushProcessingStorage())
            storage->getRestoreBrush(*brush);
        // The target size was worked out before the original was restored, so it still counts from
        // the size the brush had when the wheel turned.
        brush->scale(newWidth, newHeight);
        break;
    }
    RefreshCursor(false);
    Process(std::make_unique<TBrushModificationEvent>(brush, true));
}

void TMouseWheelProcessing::selectDrawingColor(int32_t color)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    SharedGlobalUIValues->setForegroundDrawingColor(color);
    // Choosing a colour also ends the forced transparent foreground, which would otherwise stay
    // set despite the new colour.
    SharedGlobalUIValues->setForceForegroundColorTransparent(false);
    Process(std::make_unique<TDrawingColorChangedEvent>());
}

void TMouseWheelProcessing::cycleColorSlot(int32_t steps)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    // The palette index wraps at both ends: colour 254 with 3 steps gives 257 and so 1, and colour
    // 0 with -1 gives 255.
    const int32_t color = Wrapped(SharedGlobalUIValues->foregroundDrawingColor() + steps, 256);
    selectDrawingColor(color);
    // The brush keeps its transparent colour; only the drawing colour is replaced. The wrapped
    // index always fits the byte it is cast to.
    if (TBitmapBrush* brush = CurrentBitmapBrush)
        brush->setColors(static_cast<uint8_t>(color), brush->transparentColor());
    // Passing true allows this refresh during a running operation, unlike the dispatcher's closing
    // refresh, which passes false.
    RefreshCursor(true);
}

void TMouseWheelProcessing::cycleGradientColorSlot(int32_t steps)
{
    TProject* project = CurrentProject;
    TGradientCollection* gradients = project != nullptr ? project->getGradients() : nullptr;
    TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
    // An empty gradient has to be turned away here because its length is the divisor in Wrapped.
    if (gradient == nullptr || gradient->getLength() == 0)
        return;
    const int32_t index = Wrapped(gradient->currentCycleIndex() + steps, gradient->getLength());
    // The cycle index is stored before the slot is examined, so a slot without a palette colour
    // leaves the drawing colour alone but does not block the cycle; the next notch moves on from
    // it.
    gradient->setCycleIndex(index);
    const TGradientSlot* slot = gradient->getSlot(index);
    if (slot == nullptr || slot->paletteIndex < 0)
        return;
    const int32_t color = slot->paletteIndex;
    selectDrawingColor(color);
    if (TBitmapBrush* brush = CurrentBitmapBrush)
        brush->setColors(static_cast<uint8_t>(color), brush->transparentColor());
    RefreshCursor(true);
}

void TMouseWheelProcessing::switchBrushTile(int32_t steps)
{
    TProject* project = CurrentProject;
    if (project == nullptr || !project->isTileMappingEnabled() || steps == 0 || CurrentBitmapBrush == nullptr)
        return;
    TTileMappingUtils::cycleBrushTile(*CurrentBitmapBrush, *project, steps);
    RefreshCursor(false);
}

void TMouseWheelProcessing::switchHalftonePatternSlot(int32_t steps)
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    // The two events must enclose the change: the first goes out while the old slot is still set,
    // the second once the new one can be read.
    Process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBeforePaintModeSettingUpdate}));
    settings->cycleHalftonePatternSlot(steps);
    Process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePaintModeSettingUpdate}));
}

// --- Windows with their own wheel handling -----------------------------------------------------------

void TMouseWheelProcessing::setOwnWheelHandling(QWidget* window, bool own)
{
    SetOwnWheelHandling(window, own);
}

bool TMouseWheelProcessing::hasOwnWheelHandling(const QWidget* window)
{
    return HasMouseWheelHandler(window);
}

// --- The one instance and the filter -----------------------------------------------------------------

TMouseWheelProcessing* MouseWheelProcessing()
{
    return GMouseWheelProcessing.get();
}

void InitializeMouseWheelProcessing()
{
    // Tearing down first allows a repeated call: the old filter is removed before a new one is
    // installed, so no notch is handled twice.
    TearDownMouseWheelProcessing();
    GMouseWheelProcessing = std::make_unique<TMouseWheelProcessing>();
    // The filter needs an application object; without one the processor still exists and can be
    // called directly.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        GMouseWheelEventFilter = std::make_unique<TMouseWheelEventFilter>();
        application->installEventFilter(GMouseWheelEventFilter.get());
    }
}

void TearDownMouseWheelProcessing()
{
    // The null test lets a second tear-down, or one without a prior start, pass without effect.
    if (GMouseWheelEventFilter != nullptr) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(GMouseWheelEventFilter.get());
        GMouseWheelEventFilter.reset();
    }
    GMouseWheelProcessing.reset();
}

int32_t TMouseWheelEventFilter::verticalDelta(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    // Some window systems turn a vertical turn with Alt held sideways.
    if (angle.y() == 0 && event.modifiers().testFlag(Qt::AltModifier))
        return angle.x();
    // With Alt held, a turn reported as (120, 0) has already returned 120 above. Without Alt, a
    // purely sideways turn gives 0 here, which decodes to no steps and is passed on.
    return angle.y();
}

bool TMouseWheelEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application, the filter sees events of many objects, so other event types
    // go straight to the base class, as do wheel events while there is no processor.
    if (event->type() != QEvent::Wheel || MouseWheelProcessing() == nullptr)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // On false the event goes on to the watched object, so widgets can still scroll by themselves;
    // only a used notch is accepted and stopped here.
    if (!MouseWheelProcessing()->processCanvasMouseWheelAction(verticalDelta(*wheel), true))
        return false;
    wheel->accept();
    return true;
}
