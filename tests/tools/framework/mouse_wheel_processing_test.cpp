// The wheel actions: notch decoding, the guards, the option per modifier and
// the brush, colour and frame steps, and the application filter.

#include <QApplication>
#include <QCursor>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "../../support/fake_ui_services.h"
#include "canvas/drawing_area_frame.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "platform/gui/key_state.h"
#include "tool_test_support.h"
#include "tools/framework/mouse_wheel_processing.h"
#include "tools/framework/tool_host.h"

namespace {

// Answers nothing; records the brush-container steps.
class TRecordingToolHost : public IToolHost
{
public:
    void setOpacity(int32_t) override {}
    void useCustomBrushHandle() override {}
    void selectPaletteColor(int32_t, bool) override {}
    void ensureStencilTab() override {}
    // Keeps each call as one entry, so a turn of two notches can be told from two turns of one.
    void cycleSelectedBrush(int32_t delta) override { brushSteps.push_back(delta); }
    std::optional<TRGBTableEntry> editSingleColor(TProject&, int32_t, TRGBTableEntry, const QString&,
                                                  const TColorListener&) override
    {
        return std::nullopt;
    }

    std::vector<int32_t> brushSteps;
};

// A widget that counts the wheel events that reach it.
class TWheelTarget : public QWidget
{
public:
    int wheels = 0;

protected:
    // Accepting the event ends its way here; an ignored wheel event would go on to the parent
    // widget.
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
};

// Drives the wheel actions with a recording tool host, a shared drawing state of its own and a log
// of the application events. No view is active, so zooming has nothing to act on unless a derived
// fixture adds one.
class MouseWheelTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        // The tests overwrite the global preferences, so the whole set is kept here and put back
        // in TearDown.
        savedPreferences = Preferences;
        SharedGlobalUIValues = &drawingState;
        SetToolHost(&host);
        // Accepts every application event and logs its name in the order of processing, so a test
        // can check both what was sent and when.
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) { events.push_back(NameOf(event)); };
        AppEventQueue()->addHandler(std::move(handler));
        // Zoom is the neutral start: without a view it changes nothing and sends no event, so a
        // test sees only the options it sets itself.
        setOptions(mwoZoom, mwoZoom, mwoZoom, mwoZoom);
    }
    void TearDown() override
    {
        // Goes first, while the host and the drawing state are still in place. The global pointers
        // are cleared next because they point at members of this fixture, which are destroyed
        // after TearDown.
        TearDownMouseWheelProcessing();
        SetToolHost(nullptr);
        SharedGlobalUIValues = nullptr;
        Preferences = savedPreferences;
        ToolFrameworkTest::TearDown();
    }

    // Reduces an event to a short name by its type. A UI update counts as a frame step only if it
    // includes the active frame display; other updates are logged as ui.
    static QString NameOf(const TAppEvent& event)
    {
        if (dynamic_cast<const TBrushModificationEvent*>(&event))
            return QStringLiteral("brush");
        if (dynamic_cast<const TDrawingColorChangedEvent*>(&event))
            return QStringLiteral("colour");
        if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event))
            return update->elements().contains(ueActiveFramePixelDisplay) ? QStringLiteral("frame")
                                                                           : QStringLiteral("ui");
        return QStringLiteral("other");
    }

    void setOptions(TMouseWheelOptions none, TMouseWheelOptions shift, TMouseWheelOptions ctrl,
                    TMouseWheelOptions alt)
    {
        Preferences.mouseWheelOption = none;
        Preferences.mouseWheelOptionShift = shift;
        Preferences.mouseWheelOptionCtrl = ctrl;
        Preferences.mouseWheelOptionAlt = alt;
    }
    // The event goes through the application, where the key-state tracker can see it. Shift and
    // Alt are held this way, while Ctrl is set through ui.controlDown.
    void key(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&keyTarget, &event);
    }
    void middleButton(bool down)
    {
        // Qt reports the buttons as they are after the event, so the press lists the middle button
        // as held and the release lists none.
        QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                          Qt::MiddleButton, down ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&keyTarget, &event);
    }
    QString brushSize() const
    {
        return QStringLiteral("%1x%2").arg(CurrentBitmapBrush->width()).arg(CurrentBitmapBrush->height());
    }

    TPreferences savedPreferences;
    TSharedGlobalUIValues drawingState;
    TFakeUiServices ui;
    TKeyStateTracker tracker;
    QWidget keyTarget;
    TRecordingToolHost host;
    TMouseWheelProcessing wheel;
    QStringList events;
};

TEST_F(MouseWheelTest, HalfNotchesMiddleButtonAndMissingProjectLeaveTheWheelAlone)
{
    // Every modifier gets the same option, so a refusal below can only come from a guard and not
    // from the option chosen.
    setOptions(mwoSwitchColor, mwoSwitchColor, mwoSwitchColor, mwoSwitchColor);
    drawingState.setForegroundDrawingColor(7);
    // 359 / 120 is just under 3 and the fraction is cut towards zero, giving -2; rounding down
    // would give -3. In the same way 60 and -119 give no step at all.
    EXPECT_EQ(TMouseWheelProcessing::decodeMouseWheelDelta(-359), -2);
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(60, false));
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(-119, false));

    middleButton(true);
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(120, false)) << "the middle button blocks";
    middleButton(false);

    CurrentProject = nullptr;
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(120, false));
    CurrentProject = project.get();
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 7);
    EXPECT_TRUE(events.isEmpty());

    // The same turn as the refused ones, now with nothing in its way. It shows that the guards,
    // and not the setup, kept the colour at 7.
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 8);
}

TEST_F(MouseWheelTest, ZoomWithoutACanvasUnderTheMouseIsStillHandled)
{
    // True means the wheel is used up, even though there is no view whose zoom could change.
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(-120, false));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(MouseWheelTest, ModifierChoosesTheOptionAndTheMagnifierAlwaysZooms)
{
    startTools({tlPaintContinuous, tlMagnify});
    // Each modifier gets a different option, so the effect that is seen tells which one was
    // chosen.
    setOptions(mwoSwitchColor, mwoSwitchFrame, mwoBrushSize, mwoGetBrushFromContainer);
    ASSERT_TRUE(project->setFrameCount(3));
    project->setActiveFrameIndex(1);
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(4, 4));

    key(Qt::Key_Shift, true);
    // With both keys down only the frame may step, from 1 to 2. If Ctrl acted as well, the 4 x 4
    // brush would grow here and be 6x6 instead of 5x5 after the next turn.
    ui.controlDown = true; // Shift goes first
    wheel.processCanvasMouseWheelAction(120, false);
    EXPECT_EQ(project->getActiveFrameIndex(), 2);
    key(Qt::Key_Shift, false);

    wheel.processCanvasMouseWheelAction(120, false);
    EXPECT_EQ(brushSize(), "5x5") << "Ctrl: brush size";
    ui.controlDown = false;

    key(Qt::Key_Alt, true);
    // -240 / 120 = -2, handed to the host in one call and not as two single steps.
    wheel.processCanvasMouseWheelAction(-240, false);
    EXPECT_EQ(host.brushSteps, std::vector<int32_t>{-2}) << "Alt: brush container";
    key(Qt::Key_Alt, false);

    // Ctrl still stands for brush size, so an unchanged 5x5 shows that the active tool is looked
    // at before the modifiers.
    manager().setActiveTool(tlMagnify);
    ui.controlDown = true;
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_EQ(brushSize(), "5x5") << "the magnifier zooms whatever Ctrl says";
}

TEST_F(MouseWheelTest, BrushSizeSteps)
{
    struct TCase
    {
        int32_t width;
        int32_t height;
        int32_t steps;
        const char* expected;
    };
    // The shorter side is the width in one row and the height in another, since the step is taken
    // from it and the longer side follows. The last rows test the upper limit, where a step that
    // would pass it leaves both sides alone.
    const TCase cases[] = {
        {20, 40, 3, "26x52"},    // 3 x 20 div 10 = 6 on the shorter side, the other in proportion
        {40, 20, 1, "42x21"},    // one step: the shorter side by 1, 42 = 21 / 20 x 40
        {10, 10, -3, "7x7"},     // -3 x 10 div 10
        {2, 4, -5, "1x2"},       // more steps down than the brush is wide: one step
        {1, 1, -1, "1x1"},       // a one-pixel brush does not shrink
        {1500, 1500, 1, "1500x1500"},
        {1, 1500, 1, "1x1500"},  // the side that follows would be 3000: the brush stays
        {3, 1000, 1, "4x1333"},  // 4 / 3 x 1000, rounded
    };
    for (const TCase& c : cases) {
        // A new brush for each row, so that the steps do not add up from one row to the next.
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(c.width, c.height));
        events.clear();
        wheel.modifyBrushSize(c.steps);
        EXPECT_EQ(brushSize(), c.expected) << c.width << "x" << c.height << " " << c.steps;
    }
    // The same step as in the first row but on an oval, to show that resizing keeps the shape.
    // Three steps in one call send one brush event.
    ASSERT_TRUE(CurrentBitmapBrush->createCircle(20, 40));
    events.clear();
    wheel.modifyBrushSize(3);
    EXPECT_EQ(brushSize(), "26x52");
    EXPECT_EQ(CurrentBitmapBrush->brushType(), BtOval);
    EXPECT_EQ(events, QStringList{"brush"});
}

TEST_F(MouseWheelTest, ColourStepsWrapAndReachTheBrush)
{
    setOptions(mwoSwitchColor, mwoZoom, mwoZoom, mwoZoom);
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(3, 3));
    CurrentBitmapBrush->setTransparentColor(9);
    CurrentBitmapBrush->setColors(4, 9);
    drawingState.setForegroundDrawingColor(0);
    // Stepping to a colour has to switch this off again, which is checked after the turn.
    drawingState.setForceForegroundColorTransparent(true);

    // One step down from 0 wraps to 255, the other end of the palette.
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(-120, false));
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 255);
    EXPECT_FALSE(drawingState.forceForegroundColorTransparent());
    EXPECT_EQ(CurrentBitmapBrush->color(), 255);
    EXPECT_EQ(CurrentBitmapBrush->transparentColor(), 9) << "the brush keeps its transparent colour";
    EXPECT_EQ(events, QStringList{"colour"});

    // Three steps up from 255 give 258, which wraps to 2.
    wheel.processCanvasMouseWheelAction(360, false);
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 2);
}

TEST_F(MouseWheelTest, FrameStepsWrapWithinTheProject)
{
    setOptions(mwoSwitchFrame, mwoZoom, mwoZoom, mwoZoom);
    ASSERT_TRUE(project->setFrameCount(5));
    project->setActiveFrameIndex(1);
    // Frames count from 1, so one step back from the first of five lands on 5. The later two steps
    // forward go from 5 over 1 to 2.
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(-120, false));
    EXPECT_EQ(project->getActiveFrameIndex(), 5);
    // Stops the test here if nothing was logged, because back() must not be called on an empty
    // list.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.back(), "frame") << "the panels are told after the switch";
    wheel.processCanvasMouseWheelAction(240, false);
    EXPECT_EQ(project->getActiveFrameIndex(), 2);
}

TEST_F(MouseWheelTest, ModalAndSelfScrollingWindowsKeepTheApplicationsWheel)
{
    setOptions(mwoSwitchColor, mwoZoom, mwoZoom, mwoZoom);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // Without an active modal window the refusal below would prove nothing.
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    // The second argument tells where the turn came from: true for one caught for the whole
    // application, false for one sent to the work window itself. Only the first kind gives way to
    // other windows.
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(120, true));
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false)) << "the work window's own events pass";
    dialog.hide();
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, true));

    QWidget scrolling;
    scrolling.setGeometry(100, 100, 200, 150);
    QWidget child(&scrolling);
    child.setGeometry(10, 10, 50, 50);
    scrolling.show();
    QCursor::setPos(child.mapToGlobal(QPoint(5, 5)));
    // Makes sure that the mouse is over the child before the result depends on it; the position is
    // (15, 15) inside the outer widget.
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), &child);
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, true));
    // The mark is set on the outer widget while the mouse is over its child, so the search has to
    // go up through the parents.
    TMouseWheelProcessing::setOwnWheelHandling(&scrolling, true);
    EXPECT_FALSE(wheel.processCanvasMouseWheelAction(120, true)) << "the window under the mouse scrolls itself";
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
}

// A shown work view, zoomed 4:1 into a project larger than it, as the
// framework's active view.
class MouseWheelZoomTest : public MouseWheelTest
{
protected:
    void SetUp() override
    {
        MouseWheelTest::SetUp();
        // At zoom 4 the project measures 1600 x 1200 screen pixels against a view of 320 x 240,
        // which leaves room to scroll in both directions.
        ASSERT_TRUE(project->setSize(400, 300, 1)); // larger than the view at every zoom used here
        view = std::make_unique<TDrawingAreaFrame>(nullptr, TDrawingAreaFrame::WorkWindowId);
        view->applyStandardConfiguration();
        view->initialize();
        view->resize(320, 240);
        view->show();
        view->setZoomFactor(4);
        // Makes this the view that the zoom options act on.
        framework().setActiveDrawingArea(view.get());
    }
    void TearDown() override
    {
        // The framework has to let go of the view before it is destroyed, or it would keep a
        // pointer to a deleted object.
        framework().setActiveDrawingArea(nullptr);
        view->tearDown();
        view.reset();
        MouseWheelTest::TearDown();
    }
    static void moveMouseBy(int dx, int dy) { QCursor::setPos(QCursor::pos() + QPoint(dx, dy)); }

    std::unique_ptr<TDrawingAreaFrame> view;
};

TEST_F(MouseWheelZoomTest, ZoomKeepsTheProjectPointUnderTheMouse)
{
    view->setMouseCursorTo(200.5, 150.5);
    ASSERT_TRUE(view->isMouseOnCanvas());
    const float before = view->zoomFactor();
    // Taken before the turn, since the zoom changes how screen positions map to project positions.
    // Afterwards the point may differ by up to one project pixel.
    const TFloatPoint under = view->getMouseProjectPos();
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_GT(view->zoomFactor(), before);
    EXPECT_NEAR(view->getMouseProjectPos().Fx, under.Fx, 1.0);
    EXPECT_NEAR(view->getMouseProjectPos().Fy, under.Fy, 1.0);

    // Away from the canvas the wheel is used up but the zoom stays.
    const float zoomed = view->zoomFactor();
    // A point above and to the left of the view, outside its canvas.
    QCursor::setPos(view->mapToGlobal(QPoint(-500, -500)));
    ASSERT_FALSE(view->isMouseOnCanvas());
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_EQ(view->zoomFactor(), zoomed);
}

// Small movements between notches keep the anchor; a move of more than 16
// screen pixels takes a new one.
TEST_F(MouseWheelZoomTest, ZoomAndCentreKeepsItsAnchorWhileTheMouseMovesLittle)
{
    setOptions(mwoZoomAndCenter, mwoZoom, mwoZoom, mwoZoom);
    view->setMouseCursorTo(200.5, 150.5);
    ASSERT_TRUE(view->isMouseOnCanvas());
    const TFloatPoint first = view->getMouseProjectPos();
    // The first turn has no earlier anchor to keep, so it takes the project point under the mouse.
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_TRUE(wheel.zoomAnchor().equals(first));

    // 10 pixels stay within the limit, so the second turn centres on the old anchor although the
    // mouse is now over another point.
    moveMouseBy(10, 0);
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(-120, false));
    EXPECT_TRUE(wheel.zoomAnchor().equals(first));
    EXPECT_NEAR(view->getZoomCenter().Fx, first.Fx, 1.0);
    EXPECT_NEAR(view->getZoomCenter().Fy, first.Fy, 1.0);

    // 17 pixels is just over the limit. The point is read before the turn because the zoom would
    // change it.
    moveMouseBy(17, 0);
    const TFloatPoint second = view->getMouseProjectPos();
    EXPECT_TRUE(wheel.processCanvasMouseWheelAction(120, false));
    EXPECT_TRUE(wheel.zoomAnchor().equals(second));
    // Makes sure that the two points really differ; otherwise a kept anchor would pass as a new
    // one.
    EXPECT_FALSE(second.equals(first));
}

// Initialising installs the application filter: a used turn never reaches
// the widget, a half notch does; after tear-down every turn does.
TEST_F(MouseWheelTest, TheInstalledFilterEatsTheWheelEventsItUses)
{
    setOptions(mwoSwitchColor, mwoZoom, mwoZoom, mwoZoom);
    // Creates the shared instance with its application filter; this test works through that one
    // and not through the fixture's own wheel object.
    InitializeMouseWheelProcessing();
    ASSERT_NE(MouseWheelProcessing(), nullptr);
    TWheelTarget target;
    // Sends a vertical turn through the application, so that installed filters see it before the
    // target does.
    const auto turn = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&target, &event);
    };
    drawingState.setForegroundDrawingColor(10);
    turn(120);
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 11);
    EXPECT_EQ(target.wheels, 0);
    // Half a notch gives no step, so the filter lets the event through: the colour stays at 11 and
    // the target counts its first event.
    turn(60);
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 11);
    EXPECT_EQ(target.wheels, 1);

    // With Alt held the window system may report the turn sideways.
    const auto withModifiers = [](QPoint angle, Qt::KeyboardModifiers modifiers) {
        return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, modifiers,
                           Qt::NoScrollPhase, false);
    };
    // The sideways value counts only while Alt is held and there is no vertical turn. Without Alt,
    // 120 sideways gives 0; with Alt, (30, -240) still gives the vertical -240.
    EXPECT_EQ(TMouseWheelEventFilter::verticalDelta(withModifiers({120, 0}, Qt::AltModifier)), 120);
    EXPECT_EQ(TMouseWheelEventFilter::verticalDelta(withModifiers({120, 0}, Qt::NoModifier)), 0);
    EXPECT_EQ(TMouseWheelEventFilter::verticalDelta(withModifiers({30, -240}, Qt::AltModifier)), -240);

    TearDownMouseWheelProcessing();
    EXPECT_EQ(MouseWheelProcessing(), nullptr);
    // With the filter gone a full notch reaches the widget, its second event after the half notch,
    // and the colour no longer moves.
    turn(120);
    EXPECT_EQ(drawingState.foregroundDrawingColor(), 11);
    EXPECT_EQ(target.wheels, 2);
}

} // namespace
