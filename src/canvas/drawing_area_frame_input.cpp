/*
 * Turns Qt mouse events on the paint box into calls on the ICanvasInput that CanvasInput()
 * returns. The paint box only forwards: the frame's handlers return early when input is ignored,
 * otherwise store the cursor in canvas and project coordinates and hand both to the tool. A move
 * can lead to auto-scrolling, which shifts the view centre and re-enters the move handler through
 * mouseRefresh. Hover activation rests on FHoverPointer, which enter and leave clear. For bus
 * events, canProcessEvent picks the kinds wanted and processEvent refreshes the tool settings or
 * the information panels.
 */
#include "canvas/drawing_area_frame.h"

// The input side of a view: mouse events of the paint box and of the frame,
// the pen guard, auto-scrolling, hover activation, the tool's hint and cursor,
// the Escape action and the view's bus events.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWindow>

#include <memory>

#include "canvas/canvas_events.h"
#include "canvas/canvas_input.h"
#include "canvas/canvas_paint_box.h"
#include "canvas/input_utils.h"
#include "canvas/screen_bitmap.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/commands/layer_modification_event.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "platform/gui/drawing_tablet.h"
#include "platform/gui/mouse_capture.h"
#include "platform/gui/virtual_keys.h"

namespace {

TPoint PointOf(const QPointF& position)
{
    // Rounds to the nearest pixel instead of truncating: 10.6 becomes 11.
    const QPoint rounded = position.toPoint();
    return {rounded.x(), rounded.y()};
}

bool IsExtraButton(Qt::MouseButton button)
{
    return button == Qt::BackButton || button == Qt::ForwardButton;
}

// The keyboard's modifiers as the key tracker sees them.
Qt::KeyboardModifiers HeldModifiers()
{
    // mouseRefresh has no mouse event to take modifiers from, so they are built from the key
    // state.
    Qt::KeyboardModifiers modifiers;
    if (IsShiftKeyDown())
        modifiers |= Qt::ShiftModifier;
    if (IsKeyDown(VirtualKeyControl))
        modifiers |= Qt::ControlModifier;
    if (IsAltKeyDown())
        modifiers |= Qt::AltModifier;
    return modifiers;
}

} // namespace

// --- Paint box ------------------------------------------------------------------------------

TCanvasPaintBox::TCanvasPaintBox(QWidget* parent, TDrawingAreaFrame& frame) : QWidget(parent), FFrame(frame)
{
    // Without tracking, Qt sends moves only while a button is held, and hovering would reach
    // neither the tool nor the window activation.
    setMouseTracking(true);
    // With these two attributes Qt does not erase the background first, so paintBoxPaint has to
    // cover the dirty rectangle itself, also when there is no project.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TCanvasPaintBox::paintEvent(QPaintEvent* event)
{
    FFrame.paintBoxPaint(*event);
}

void TCanvasPaintBox::mousePressEvent(QMouseEvent* event)
{
    FFrame.paintBoxMouseDown(*event, PointOf(event->position()));
}

void TCanvasPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    FFrame.paintBoxMouseMove(PointOf(event->position()), event->modifiers(), event->buttons());
}

void TCanvasPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    FFrame.paintBoxMouseUp(*event, PointOf(event->position()));
}

void TCanvasPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    FFrame.paintBoxDoubleClick(*event, PointOf(event->position()));
}

void TCanvasPaintBox::enterEvent(QEnterEvent* /*event*/)
{
    FFrame.paintBoxMouseEnter();
}

void TCanvasPaintBox::leaveEvent(QEvent* /*event*/)
{
    FFrame.paintBoxMouseLeave();
}

// --- Handlers -------------------------------------------------------------------------------

bool TDrawingAreaFrame::ignoresInput() const
{
    return QCoreApplication::closingDown() || !project();
}

// Has to run before the tool is called, since the handlers pass these two fields on as the cursor
// position.
void TDrawingAreaFrame::storeCursorPositions(const TPoint& position)
{
    FCurrentCursorProjectPos = canvasToProject(position);
    FCurrentCursorCanvasPos = position;
}

void TDrawingAreaFrame::paintBoxMouseDown(QMouseEvent& event, const TPoint& position)
{
    if (ignoresInput())
        return;
    const Qt::MouseButton qtButton = event.button();
    const TShiftState shift = ShiftStateOf(event.modifiers(), event.buttons());
    ICanvasInput* input = CanvasInput();
    // Back and forward have their own button conversion, skip the pen guard below and take the
    // capture even if there is no input.
    if (IsExtraButton(qtButton)) {
        storeCursorPositions(position);
        if (input)
            input->cursorDown(ExtraMouseButtonToExtendedMouseButton(qtButton), shift, FCurrentCursorProjectPos,
                              FCurrentCursorCanvasPos);
        captureCursor();
        return;
    }
    // With the pen on the tablet, a second button pressed on top of the first
    // is the pen's side switch misread; it is dropped.
    const TAbstractDrawingTablet* tablet = TInputUtils::getDrawingTablet(false);
    if (tablet && tablet->isTabletPresent() && tablet->FPenOnSurface) {
        // On a press, buttons() already includes the button just pressed, so each test looks for
        // the other one: a right press with the left still held is dropped before its position is
        // stored.
        if ((qtButton == Qt::LeftButton && event.buttons().testFlag(Qt::RightButton))
            || (qtButton == Qt::RightButton && event.buttons().testFlag(Qt::LeftButton)))
            return;
    }
    storeCursorPositions(position);
    if (input)
        input->cursorDown(MouseButtonToExtendedMouseButton(qtButton), shift, FCurrentCursorProjectPos,
                          FCurrentCursorCanvasPos);
    if (qtButton != Qt::LeftButton)
        captureCursor();
}

// Takes plain values instead of an event because mouseRefresh also calls it, with a made-up move.
void TDrawingAreaFrame::paintBoxMouseMove(const TPoint& position, Qt::KeyboardModifiers modifiers,
                                          Qt::MouseButtons buttons)
{
    if (ignoresInput())
        return;
    // Keys are to reach the canvas, not a control of this window.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window()
                                                        && focused != this && !isAncestorOf(focused))
        focused->clearFocus();
    activateWindowOnHover(position);
    storeCursorPositions(position);
    if (ICanvasInput* input = CanvasInput())
        input->cursorMove(ShiftStateOf(modifiers, buttons), FCurrentCursorProjectPos, FCurrentCursorCanvasPos);
    // Comes last because scrolling runs this handler again through mouseRefresh; the tool has then
    // already seen the move against the old view.
    autoScrollOnCursorMove(position);
}

void TDrawingAreaFrame::paintBoxMouseUp(QMouseEvent& event, const TPoint& position)
{
    if (ignoresInput())
        return;
    const Qt::MouseButton qtButton = event.button();
    storeCursorPositions(position);
    // On a release, buttons() no longer holds the button that came up, so the tool can learn it
    // only from this argument.
    const TExtendedMouseButton button = IsExtraButton(qtButton) ? ExtraMouseButtonToExtendedMouseButton(qtButton)
                                                                 : MouseButtonToExtendedMouseButton(qtButton);
    if (ICanvasInput* input = CanvasInput())
        input->cursorUp(button, ShiftStateOf(event.modifiers(), event.buttons()), FCurrentCursorProjectPos,
                        FCurrentCursorCanvasPos);
    releaseCursorCapture();
}

// The tool sees a double click as down, up, double click, down, up: cursorDoubleCick comes ahead
// of the second cursorDown.
void TDrawingAreaFrame::paintBoxDoubleClick(QMouseEvent& event, const TPoint& position)
{
    if (ignoresInput())
        return;
    storeCursorPositions(position);
    if (ICanvasInput* input = CanvasInput())
        input->cursorDoubleCick(FCurrentCursorProjectPos, FCurrentCursorCanvasPos);
    // Qt reports the second press of a double click only as the double click.
    paintBoxMouseDown(event, position);
}

void TDrawingAreaFrame::paintBoxMouseEnter()
{
    // Entering alone activates nothing: a window shown, raised or closed over
    // a resting pointer makes it enter too. The user's hand moves it on.
    FHoverPointer.reset();
    if (ignoresInput())
        return;
    if (ICanvasInput* input = CanvasInput())
        input->cursorEnter();
    updateToolSettings();
}

void TDrawingAreaFrame::paintBoxMouseLeave()
{
    // Cleared ahead of the early return, so a leave that is not reported to the tool still makes
    // the next hover start afresh.
    FHoverPointer.reset();
    // While the paint box has the mouse capture, a drag may go outside it, and the tool is not
    // told that the cursor left.
    if (ignoresInput() || GetMouseCaptureWindow() == FPaintbox)
        return;
    if (ICanvasInput* input = CanvasInput())
        input->cursorLeave();
}

void TDrawingAreaFrame::paintBoxPaint(QPaintEvent& event)
{
    QPainter painter(FPaintbox);
    const QRect dirty = event.rect();
    // Tests the project alone, not ignoresInput, because the area has to be filled even when there
    // is nothing to show.
    if (!project()) {
        painter.fillRect(dirty, palette().color(QPalette::Window));
        return;
    }
    // Source and target corners are the same, so bitmap and paint box match pixel for pixel: a
    // dirty rectangle at (40, 30) is copied from (40, 30).
    FScreenBitmap->copyToPainter(painter, dirty.left(), dirty.top(), dirty.left(), dirty.top(), dirty.width(),
                                 dirty.height());
}

void TDrawingAreaFrame::autoScrollOnCursorMove(const TPoint& position)
{
    const ICanvasInput* input = CanvasInput();
    if (!input || !input->toolAutoScrollsNow())
        return;
    const TRectangle visible = getVisibleCanvasArea();
    // Gives the signed distance past the nearer edge, or 0 inside. With first 0 and last 799, 810
    // gives 11, -5 gives -5 and 400 gives 0.
    const auto beyond = [](int32_t value, int32_t first, int32_t last) {
        if (value > last)
            return value - last;
        if (value < first)
            return value - first;
        return 0;
    };
    const int32_t dx = beyond(position.x, visible.left, visible.left + visible.width - 1);
    const int32_t dy = beyond(position.y, visible.top, visible.top + visible.height - 1);
    if (dx == 0 && dy == 0)
        return;
    // The distance is in canvas pixels but the view centre is in project units: with a multiplier
    // of 0.25, 12 pixels move the centre by 3.
    const TFloatPoint toProject = getCanvasToProjectMultiplier();
    centerDrawingArea(FViewCenterInProject.add(dx * toProject.Fx, dy * toProject.Fy));
    renderCanvas(-1);
    // The pointer now lies over another project point although no mouse event came, so the tool
    // has to be told.
    mouseRefresh();
}

void TDrawingAreaFrame::activateWindowOnHover(const TPoint& position)
{
    // A hover is a move away from where the pointer was last seen over the
    // view; a move reported to where a resting pointer already is (after it
    // entered as windows changed around it) takes no keyboard.
    const QPoint pointer = FPaintbox->mapToGlobal(QPoint(position.x, position.y));
    // Compared in global coordinates, so a view that shifts under a resting pointer does not count
    // as a move. After an enter or leave the first move only records the position; the second can
    // activate.
    const bool moved = FHoverPointer.has_value() && *FHoverPointer != pointer;
    // Recorded before the checks below, so moves made while activation is off do not count later
    // as a hover.
    FHoverPointer = pointer;
    QWidget* ownWindow = window();
    // Requiring the application to be active keeps a hover from taking the keyboard from another
    // program.
    if (!moved || !autoActivate || ownWindow->isActiveWindow()
        || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    // An active window that stays on top keeps the keyboard, and with no active window nothing is
    // activated either.
    const QWidget* active = QApplication::activeWindow();
    if (!active || active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    ownWindow->activateWindow();
}

// Replays the pointer's present position to the tool after the view has changed beneath it, as
// after an auto-scroll.
void TDrawingAreaFrame::mouseRefresh()
{
    if (!isCursorOverCanvas())
        return;
    // The made-up move must not activate the window. The old value is put back on the last line,
    // so a return added in between would leave hover activation off.
    const bool wasAutoActivate = autoActivate;
    autoActivate = false;
    if (ICanvasInput* input = CanvasInput())
        input->toolRefreshOperation();
    const QPoint mouse = FPaintbox->mapFromGlobal(QCursor::pos());
    paintBoxMouseMove({mouse.x(), mouse.y()}, HeldModifiers(), Qt::NoButton);
    updateToolSettings();
    autoActivate = wasAutoActivate;
}

void TDrawingAreaFrame::updateToolSettings()
{
    const ICanvasInput* input = CanvasInput();
    if (!input)
        return;
    FPaintbox->setStatusTip(input->toolHint());
    const int32_t cursor = input->toolCursor();
    // The number alone would miss a cursor changed on the widget by other means; the shape alone
    // would miss a switch between two bitmap cursors, which share one shape.
    if (cursor != FToolCursor || FPaintbox->cursor().shape() != CursorOfNumber(cursor).shape()) {
        FToolCursor = cursor;
        FPaintbox->setCursor(CursorOfNumber(cursor));
    }
}

void TDrawingAreaFrame::actionEscapeExecute()
{
    if (ICanvasInput* input = CanvasInput()) {
        uint16_t key = VirtualKeyEscape;
        input->keyDown(key, TShiftState());
    }
}

// --- Bus events ---------------------------------------------------------------------------------

bool TDrawingAreaFrame::canProcessEvent(const TAppEvent& event) const
{
    // A tool event is judged by its elements alone and never reaches the tests below.
    if (const auto* tool = dynamic_cast<const TToolEvent*>(&event)) {
        const TToolEventElementsSet elements = tool->elements();
        return elements.contains(teToolChanged) || elements.contains(teToolCanvasOptionsChanged)
               || elements.contains(teStereoDrawingSettingsChanged);
    }
    return dynamic_cast<const TCursorPositionInfoEvent*>(&event) || dynamic_cast<const TBrushEvent*>(&event)
           || dynamic_cast<const TUiUpdateEvent*>(&event) || dynamic_cast<const TLayerModificationEvent*>(&event);
}

void TDrawingAreaFrame::processEvent(TAppEvent& event)
{
    if (const auto* tool = dynamic_cast<const TToolEvent*>(&event)) {
        const TToolEventElementsSet elements = tool->elements();
        // The else branch relies on canProcessEvent: only teStereoDrawingSettingsChanged is left
        // there. Another element accepted above would also end up in updateStereoDrawingInfo.
        if (elements.contains(teToolChanged) || elements.contains(teToolCanvasOptionsChanged))
            updateToolSettings();
        else
            updateStereoDrawingInfo();
    } else if (const auto* position = dynamic_cast<const TCursorPositionInfoEvent*>(&event)) {
        // Used as a project position despite the accessor's name: both calls below expect project
        // coordinates.
        const TPoint projectPos = position->canvasPosition().intPoint(false);
        updateFontCharacterInfo(projectPos);
        updateTileInfo(projectPos);
    } else if (dynamic_cast<const TLayerModificationEvent*>(&event)) {
        updateToolSettings();
    } else if (const auto* brush = dynamic_cast<const TBrushEvent*>(&event)) {
        // canProcessEvent lets every brush event in; the narrowing to these three kinds happens
        // here.
        const bool handled = dynamic_cast<const TBrushRedefinitionEvent*>(&event)
                             || dynamic_cast<const TBrushModificationEvent*>(&event)
                             || dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event);
        // Compared by identity, since the panel describes CurrentBitmapBrush and changes to other
        // brushes do not concern it.
        if (handled && brush->brush() == CurrentBitmapBrush)
            updateBrushDetails();
    } else if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        const TUiUpdateElementsSet elements = update->elements();
        // Tile mapping options refresh both size and brush, because either may be given in tiles
        // instead of pixels.
        if (elements.contains(ueDimensions) || elements.contains(ueTileMappingEditOptions))
            updateProjectSizeInfo();
        if (elements.contains(ueTileMappingEditOptions) || elements.contains(ueBrushAttributes))
            updateBrushDetails();
    }
    // The updates above can change a panel's width or hide it, so the rows are arranged only after
    // them.
    if (FShowExtraAttributes)
        arrangeBottomRows();
}

void TDrawingAreaFrame::btnResizeProjectClick()
{
    // The click only sends a trigger over the bus, and does nothing if there is no bus.
    if (TAppEventQueue* bus = AppEventQueue()) {
        TSimpleOperationTriggerEvent event(trResizeProject);
        bus->process(&event, false);
    }
}
