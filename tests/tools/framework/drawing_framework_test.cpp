/*
 * Feeds cursor, key and bus input to the drawing framework and checks what comes out: entries in
 * the tool log, recorded renders and framework state. Input goes in as a pair of canvas and
 * project positions taken from a real work view. View changes are first collected as pending areas
 * and turn into renders when the pending updates are processed. Tests therefore clear the log or
 * the renders before the step they examine. Several tests change global preferences or shortcuts
 * and put them back at their end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "core/preferences.h"
#include "platform/gui/key_state.h"
#include "tools/framework/tool_events.h"
#include "tool_test_support.h"
#include "tools/framework/named_shortcuts.h"

namespace {

// Counts the update passes and draws nothing; records the areas it is given.
class TRecordingElement : public TCanvasElement
{
public:
    TRecordingElement(const QString& id, int32_t zOrder) : TCanvasElement(id, zOrder) { setVisible(true); }

    void prepareRendering() override { ++prepared; }
    void finalizeRendering() override { ++finalized; }
    void render(const TRectangleList& areas, TBaseBitmap&, const ICanvasViewInformation&) override
    {
        renderedAreas.push_back(areas);
    }

    // Counted apart from render(), because both passes have to run even when nothing is drawn.
    int prepared = 0;
    int finalized = 0;
    std::vector<TRectangleList> renderedAreas;
};

// The key events posted to the main window.
class TKeyRecorder : public QWidget
{
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { record(event, "down"); }
    void keyReleaseEvent(QKeyEvent* event) override { record(event, "up"); }

private:
    // Shift is the one modifier that is written down. The third part brings its own leading space,
    // so K with Shift gives "K down shift" and a plain A gives "A down".
    void record(QKeyEvent* event, const char* kind)
    {
        keys << QStringLiteral("%1 %2%3")
                    .arg(QKeySequence(event->key()).toString(), QString::fromLatin1(kind),
                         event->modifiers().testFlag(Qt::ShiftModifier) ? " shift" : "");
    }
};

bool Covers(const TRectangleList& list, const TRectangle& area)
{
    return list.isCovering(area);
}

} // namespace

// Starts each test with one work view at zoom 4 that is both the magnify frame and the active
// drawing area. The preview is added only by the tests that need a second view.
class DrawingFrameworkTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        workView = makeView(TDrawingAreaFrame::WorkWindowId);
        framework().setMagnifyFrame(workView.get());
        framework().setActiveDrawingArea(workView.get());
        // Setting up the view leaves updates pending. They are processed and their renders dropped
        // here, so that a test counts only what it causes itself.
        framework().processPendingViewUpdates();
        framework().renders.clear();
    }
    void TearDown() override
    {
        // The framework holds plain pointers to the views and forgets a view when that view is
        // destroyed, so the views go while the framework still exists.
        previewView.reset();
        workView.reset();
        ToolFrameworkTest::TearDown();
    }

    std::unique_ptr<TDrawingAreaFrame> makeView(const QString& id)
    {
        auto view = std::make_unique<TDrawingAreaFrame>(nullptr, id);
        view->applyStandardConfiguration();
        view->initialize();
        view->resize(320, 240);
        view->show();
        view->setZoomFactor(4);
        return view;
    }
    // Attaching the view may render, and those renders are dropped so that indexes into the list
    // start at the test's own updates.
    void addPreview()
    {
        previewView = makeView(TDrawingAreaFrame::PreviewWindowId);
        framework().setAnimationFrame(previewView.get());
        framework().renders.clear();
    }

    // A canvas position of the work view and the project position it shows.
    TPoint canvasPoint(int32_t dx, int32_t dy) const
    {
        // Offsets count from the corner of the visible part, so small values are inside the view
        // wherever the project has been placed.
        const TRectangle port = workView->getViewPortCanvas();
        return {port.left + dx, port.top + dy};
    }
    // Works out the expected position from the viewports and the scale instead of calling
    // canvasToProject, so the view's own conversion is checked too. At zoom 4 an offset of 6 adds
    // 1.5 project pixels.
    QString projectText(int32_t dx, int32_t dy) const
    {
        const TRectangle project = workView->getViewPortProject();
        const double scale = workView->getScale();
        return PositionText(TFloatPoint::from(project.left + dx / scale, project.top + dy / scale));
    }
    void press(TExtendedMouseButton button, TPoint at, TShiftState shift = {})
    {
        // Both positions must describe the same point. Deriving one from the other keeps them in
        // step.
        framework().cursorDown(button, shift, workView->canvasToProject(at), at);
    }
    void move(TPoint at) { framework().cursorMove({}, workView->canvasToProject(at), at); }
    void release(TExtendedMouseButton button, TPoint at)
    {
        framework().cursorUp(button, {}, workView->canvasToProject(at), at);
    }

    std::unique_ptr<TDrawingAreaFrame> workView;
    std::unique_ptr<TDrawingAreaFrame> previewView;
};

TEST_F(DrawingFrameworkTest, PressMovesAndReleaseReachTheToolInUnroundedProjectCoordinates)
{
    startTools({tlPaintContinuous});
    press(embLeft, canvasPoint(6, 10));
    move(canvasPoint(7, 10));
    move(canvasPoint(400, 10)); // outside the view: the capture keeps the moves coming
    release(embLeft, canvasPoint(9, 3));
    // An entry begins with the number of the tool, 1 for the paint tool and 8 for the pipette. The
    // number after "start" is 1 for the left button, 2 for the right and 3 for a double click.
    EXPECT_EQ(log, (QStringList{"1 start 1 @" + projectText(6, 10), "1 move @" + projectText(7, 10),
                                "1 move @" + projectText(400, 10), "1 up @" + projectText(9, 3)}));
    EXPECT_EQ(PositionText(framework().latestProjectCursorUpPosition), projectText(9, 3));
    EXPECT_TRUE(projectText(6, 10).contains('.')); // zoom 4: a fraction of a project pixel
}

TEST_F(DrawingFrameworkTest, DoubleClickSwallowsTheFollowingPressAndRelease)
{
    for (bool supportsDoubleClick : {true, false}) {
        SCOPED_TRACE(supportsDoubleClick);
        // The flag is set while the tools are started, so the manager of the previous round has to
        // go first.
        FinalizeToolManager();
        startTools({tlPaintContinuous},
                   [supportsDoubleClick](TRecordingTool& tool) { tool.FSupportsDoubleClick = supportsDoubleClick; });
        const TPoint at = canvasPoint(8, 8);
        framework().cursorDoubleCick(workView->canvasToProject(at), at);
        press(embLeft, at);
        release(embLeft, at);
        // The one possible entry comes from the double click itself. The press and release after
        // it add nothing, even when the tool does not support double clicks.
        EXPECT_EQ(log, supportsDoubleClick ? QStringList{"1 start 3 @" + projectText(8, 8)} : QStringList{});
        // The skip covers a single click: it is used up by now, and the next press draws normally.
        EXPECT_FALSE(framework().skipPendingMouseClick());
        log.clear();
        press(embLeft, at);
        EXPECT_EQ(log, QStringList{"1 start 1 @" + projectText(8, 8)});
        release(embLeft, at);
    }
}

TEST_F(DrawingFrameworkTest, TemporaryToolGetsPressesThroughItsInteroperatorAndTheRestDirectly)
{
    startTools({tlPaintContinuous, tlPipette});
    manager().setTemporaryTool(tlPipette, workView.get(), false);
    // Switching tools may write to the log as well, and only the stroke matters here.
    log.clear();
    press(embRight, canvasPoint(4, 4));
    move(canvasPoint(8, 4));
    release(embRight, canvasPoint(8, 8));
    EXPECT_EQ(log, (QStringList{"8 start 2 @" + projectText(4, 4), "8 move @" + projectText(8, 4),
                                "8 up @" + projectText(8, 8)}));
}

TEST_F(DrawingFrameworkTest, NoActiveToolDropsTheInput)
{
    // Starting the pipette alone does not give the framework an active tool.
    startTools({tlPipette});
    press(embLeft, canvasPoint(4, 4));
    move(canvasPoint(5, 5));
    release(embLeft, canvasPoint(5, 5));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(framework().toolCursor(), crDefault);
    EXPECT_TRUE(framework().toolHint().isEmpty());
}

TEST_F(DrawingFrameworkTest, PixelAreasAreClippedToTheProjectOverlayAreasAreNot)
{
    addPreview();
    // The area spans -4 to 4 on both axes, so clipping leaves (0, 0, 4, 4) for the pixels. vumAll
    // also adds it to the overlays, unclipped; joined with (60, 30, 10, 10) it reaches from -4 to
    // 70 and from -4 to 40, which is 74 x 44.
    framework().includeForViewUpdate(vumAll, TRectangle::fromValues(-4, -4, 8, 8));
    framework().includeForViewUpdate(vumOverlaysOnly, TRectangle::fromValues(60, 30, 10, 10));
    framework().processPendingViewUpdates();
    const auto& renders = framework().renders;
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[0].canvasId, TDrawingAreaFrame::WorkWindowId);
    EXPECT_EQ(renders[1].canvasId, TDrawingAreaFrame::PreviewWindowId);
    EXPECT_EQ(renders[0].pixelAreas.getOverallArea(), TRectangle::fromValues(0, 0, 4, 4));
    EXPECT_EQ(renders[0].overlayAreas.getOverallArea(), TRectangle::fromValues(-4, -4, 74, 44));

    // The pending lists were emptied.
    framework().renders.clear();
    // Both views are rendered again, but with nothing to redraw. An empty list does not suppress
    // the render call.
    framework().processPendingViewUpdates();
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_TRUE(renders[0].pixelAreas.isEmpty());
    EXPECT_TRUE(renders[0].overlayAreas.isEmpty());
}

TEST_F(DrawingFrameworkTest, ElementAreasGoToTheirOwnViewOnly)
{
    addPreview();
    // With a canvas id the area belongs to that view alone; without one it goes to both views.
    stack().updateAreaRecorder().add(TDrawingAreaFrame::PreviewWindowId, TRectangle::fromValues(5, 5, 2, 2));
    stack().updateAreaRecorder().add(TRectangle::fromValues(20, 20, 3, 3));
    framework().processPendingViewUpdates();
    const auto& renders = framework().renders;
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_FALSE(Covers(renders[0].overlayAreas, TRectangle::fromValues(5, 5, 2, 2)));
    EXPECT_TRUE(Covers(renders[1].overlayAreas, TRectangle::fromValues(5, 5, 2, 2)));
    for (const auto& render : renders)
        EXPECT_TRUE(Covers(render.overlayAreas, TRectangle::fromValues(20, 20, 3, 3)));
}

TEST_F(DrawingFrameworkTest, IgnoringViewUpdatesStillFinalizesAndClears)
{
    // The stack owns the element; the raw pointer is kept for reading its counters.
    auto* element = static_cast<TRecordingElement*>(
        stack().addElement(std::make_unique<TRecordingElement>(QStringLiteral("probe"), 50)));
    element->addPendingUpdateArea(TRectangle::fromValues(1, 1, 2, 2));
    framework().includeForViewUpdate(vumAll, TRectangle::fromValues(3, 3, 2, 2));
    framework().setIgnoreViewUpdates(true);
    framework().processPendingViewUpdates();
    EXPECT_TRUE(framework().renders.empty());
    // The passes come in pairs and run although no view is rendered, so elements can rely on them
    // in both modes.
    EXPECT_EQ(element->prepared, 1);
    EXPECT_EQ(element->finalized, 1);
    EXPECT_EQ(stack().updateAreaRecorder().get(), nullptr);

    // Areas gathered while updates were ignored are discarded, not postponed: the next pass
    // renders the view with empty lists.
    framework().setIgnoreViewUpdates(false);
    framework().processPendingViewUpdates();
    ASSERT_EQ(framework().renders.size(), 1u);
    EXPECT_TRUE(framework().renders[0].pixelAreas.isEmpty());
    EXPECT_TRUE(framework().renders[0].overlayAreas.isEmpty());

    framework().renders.clear();
    // The flag also holds back a direct updateViews call, not just the pending updates.
    framework().setIgnoreViewUpdates(true);
    framework().updateViews(vumAll);
    EXPECT_TRUE(framework().renders.empty());
}

TEST_F(DrawingFrameworkTest, BusEventsUpdateTheViews)
{
    const TRectangle overall = framework().getOverallProjectViewsArea();
    // If the overall area were empty, a full pixel update could not be told from none in the cases
    // below.
    ASSERT_FALSE(overall.isEmpty());
    const TRectangle area = TRectangle::fromValues(2, 3, 4, 5);
    struct TCase
    {
        const char* name;
        // A factory and not an event, because process() takes ownership of what it is given.
        std::function<std::unique_ptr<TAppEvent>()> make;
        TRectangle pixels;
        TRectangle overlays;
    };
    const TCase cases[] = {
        {"render area", [area] { return std::make_unique<TRenderCanvasEvent>(area); }, area, area},
        {"pixels", [] { return std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}); },
         overall, overall},
        {"palettes", [] { return std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}); }, overall,
         overall},
        {"overlays",
         [] {
             return std::make_unique<TUiUpdateEvent>(
                 TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged});
         },
         TRectangle::emptyRectangle(), overall},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        framework().renders.clear();
        // No pending update is processed by hand here: the render must be there as soon as the
        // event has been handled.
        AppEventQueue()->process(c.make());
        ASSERT_EQ(framework().renders.size(), 1u);
        EXPECT_EQ(framework().renders[0].pixelAreas.getOverallArea(), c.pixels);
        EXPECT_EQ(framework().renders[0].overlayAreas.getOverallArea(), c.overlays);
    }
    framework().renders.clear();
    // A layer change alone is not among the elements that make the framework redraw.
    AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueLayers}));
    EXPECT_TRUE(framework().renders.empty());
}

TEST_F(DrawingFrameworkTest, PaintModeTapStaysAndLongerHoldRevertsAtTheNextKeyRelease)
{
    int64_t now = 1000;
    // The clock reads the local variable, so the test moves time forward without waiting.
    framework().setClock([&now] { return now; });
    struct TCase
    {
        int64_t heldMs;
        TPaintMode modeAfterRelease;
    };
    // The limit is inclusive: 299 ms still counts as a tap and keeps the eraser, 300 ms is a hold
    // and goes back to painting.
    for (const TCase c : {TCase{299, PMErase}, TCase{300, PMPaint}}) {
        SCOPED_TRACE(c.heldMs);
        framework().setPaintMode(PMPaint);
        std::vector<std::pair<TPaintMode, bool>> reselected;
        // Switching to the new mode does not call this function. It runs at the rollback, receives
        // the mode to return to and has to apply it itself.
        framework().setPaintModeAutoRollback(PMErase, [&](TPaintMode mode, bool mayBeTemporary) {
            reselected.emplace_back(mode, mayBeTemporary);
            framework().setPaintMode(mode);
        });
        EXPECT_EQ(framework().paintMode(), PMErase);
        now += c.heldMs;
        framework().applyPaintModeRollback();
        EXPECT_EQ(framework().paintMode(), c.modeAfterRelease);
        // A later release changes nothing more.
        now += 1000;
        // The first release settles the matter either way, so a tap does not turn into a hold
        // afterwards and a hold is not rolled back twice.
        framework().applyPaintModeRollback();
        EXPECT_EQ(framework().paintMode(), c.modeAfterRelease);
        EXPECT_EQ(reselected.size(), c.modeAfterRelease == PMPaint ? 1u : 0u);
        if (!reselected.empty()) {
            // The return is reported as a lasting choice, so it cannot start another rollback.
            EXPECT_FALSE(reselected[0].second);
        }
    }
    // Choosing the mode in force starts nothing.
    framework().setPaintMode(PMErase);
    // The eraser is already active, so there is no earlier mode to go back to and the callback
    // must not run, however long the key is held.
    framework().setPaintModeAutoRollback(PMErase, [](TPaintMode, bool) { FAIL(); });
    now += 1000;
    framework().applyPaintModeRollback();
}

TEST_F(DrawingFrameworkTest, StereoShiftValuesFollowTheProjectsOffset)
{
    project->stereoDrawProcessor()->setOffsetDelta(7);
    // Naming index 3 makes the list four entries long, each with the current offset of 7. Indexes
    // outside it, such as 4 and -1, read as 0.
    framework().applyLatestOffsetToStereoDrawingShiftValue(3);
    EXPECT_EQ(framework().stereoDrawingShiftValues(), (std::vector<int32_t>{7, 7, 7, 7}));
    EXPECT_EQ(framework().getStereoDrawingShiftValue(4), 0);
    EXPECT_EQ(framework().getStereoDrawingShiftValue(-1), 0);

    framework().backupStereoDrawingShiftValues();
    project->stereoDrawProcessor()->setOffsetDelta(2);
    // Index 1 takes the new offset 2 while indexes 2 and 3 keep 7. Removing the first entry then
    // moves that 2 to the front.
    framework().applyLatestOffsetToStereoDrawingShiftValue(1);
    framework().removeFirstStereoDrawingShiftValue();
    EXPECT_EQ(framework().stereoDrawingShiftValues(), (std::vector<int32_t>{2, 7, 7}));
    framework().resetStereoDrawingShiftValues();
    // Resetting empties the list but leaves the project's own offset alone.
    EXPECT_EQ(project->stereoDrawProcessor()->offsetDelta(), 2);
    EXPECT_TRUE(framework().stereoDrawingShiftValues().empty());
    // Brings back the list as it was at the backup, before the change to 2 and the removal.
    framework().restoreStereoDrawingShiftValues();
    EXPECT_EQ(framework().stereoDrawingShiftValues(), (std::vector<int32_t>{7, 7, 7, 7}));
}

TEST_F(DrawingFrameworkTest, KeyStrokeButtonHoldsItsKeyUntilItIsReleased)
{
    startTools({tlPaintContinuous});
    // Preferences are global, so a copy is kept and written back at the end to leave other tests
    // unaffected.
    const TPreferences saved = Preferences;
    TMouseButtonSettings& middle = Preferences.mouseButtonSettings.middle;
    middle.behavior = mbbKeyStroke;
    // Two different keys show which setting was used: pressing the button with Shift must send K,
    // not A.
    middle.keyStroke = ShortCut('A', {});
    middle.keyStrokeShift = ShortCut('K', {ssShift});
    middle.additionalLMB = true;
    TKeyRecorder mainWindow;
    framework().setMainWindow(&mainWindow);

    press(embMiddle, canvasPoint(2, 2), {ssShift});
    // The key events are posted to the window, so they arrive only when the posted events are
    // delivered.
    QCoreApplication::sendPostedEvents(&mainWindow);
    EXPECT_EQ(mainWindow.keys, QStringList{"K down shift"});
    EXPECT_TRUE(log.isEmpty()); // the button itself draws nothing
    release(embRight, canvasPoint(2, 2)); // another button leaves the key held
    QCoreApplication::sendPostedEvents(&mainWindow);
    EXPECT_EQ(mainWindow.keys, QStringList{"K down shift"});
    log.clear();
    release(embMiddle, canvasPoint(2, 2));
    QCoreApplication::sendPostedEvents(&mainWindow);
    EXPECT_EQ(mainWindow.keys, (QStringList{"K down shift", "K up shift"}));
    // The tool is told about the release too, so it does not go on treating the key as held.
    EXPECT_TRUE(log.contains(QStringLiteral("1 key %1 up").arg(int('K'))));
    // Zero means that no key is held by a mouse button any more.
    EXPECT_EQ(framework().mouseButtonBehaviorShortCut(), 0);

    // Without modifiers the button also draws as the left one.
    log.clear();
    press(embMiddle, canvasPoint(2, 2));
    EXPECT_TRUE(log.contains("1 start 1 @" + projectText(2, 2)));
    release(embMiddle, canvasPoint(2, 2));
    Preferences = saved;
}

TEST_F(DrawingFrameworkTest, MouseButtonMapping)
{
    const TPreferences saved = Preferences;
    Preferences.mouseButtonSettings.middle.behavior = mbbSecondDrawAction;
    Preferences.mouseButtonSettings.extra1.behavior = mbbDisabled;
    // A key stroke button without a matching key maps to no button at all, with or without Ctrl.
    Preferences.mouseButtonSettings.extra2.behavior = mbbKeyStroke; // no key strokes set
    struct TCase
    {
        TExtendedMouseButton physical;
        TShiftState shift;
        TExtendedMouseButton logical;
    };
    const TCase cases[] = {
        {embLeft, {}, embLeft},   {embRight, {}, embRight},         {embMiddle, {}, embRight},
        {embExtra1, {}, embNone}, {embExtra2, {ssCtrl}, embNone},   {embNone, {}, embNone},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(framework().prepareMouseButtonBehavior(c.physical, c.shift), c.logical) << c.physical;
    Preferences = saved;
}

TEST_F(DrawingFrameworkTest, HeldSimulationKeyTurnsTheLeftButtonIntoTheRight)
{
    startTools({tlPaintContinuous});
    TKeyStateTracker tracker;
    QWidget target;
    TDefaultNamedShortcuts shortcuts;
    framework().applyNamedShortcuts(shortcuts);
    // The rest of the test sends P, so it makes sense only if the default shortcut is that key.
    ASSERT_EQ(framework().leftToRightMouseButtonShortCut(), ShortCut('P', {}));
    QKeyEvent pressP(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier);
    // The framework learns of the held key through the tracker, which follows key events, and not
    // from the mouse call.
    QCoreApplication::sendEvent(&target, &pressP);

    press(embLeft, canvasPoint(2, 2));
    release(embLeft, canvasPoint(2, 2));
    EXPECT_EQ(log.first(), "1 start 2 @" + projectText(2, 2));
    EXPECT_EQ(log.last(), "1 up @" + projectText(2, 2));

    // The mapping lasts as long as the key is down; after its release the same left press logs
    // action 1 again.
    QKeyEvent releaseP(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &releaseP);
    log.clear();
    press(embLeft, canvasPoint(2, 2));
    EXPECT_EQ(log.first(), "1 start 1 @" + projectText(2, 2));
    release(embLeft, canvasPoint(2, 2));
}

TEST_F(DrawingFrameworkTest, ArrowKeysMoveTheViewByATenthOrAWholeView)
{
    startTools({tlPaintContinuous}, [](TRecordingTool& tool) { tool.consumedKey = 'X'; });
    TDefaultNamedShortcuts shortcuts;
    SetNamedShortcuts(&shortcuts);
    // A width of 2000 leaves room on both sides of the centre at 1000, so that the project edge
    // does not cut a move short.
    ASSERT_TRUE(project->setSize(2000, 300, 1));
    workView->setZoomFactor(1);
    workView->rearrangeDrawingArea();
    const double width = workView->getVisibleProjectArea().width;
    struct TCase
    {
        uint16_t key;
        TShiftState shift;
        // Given as a share of the visible width: 0.1 is a tenth of the view and 1 the whole of it,
        // with negative values to the left.
        double dx;
    };
    for (const TCase c : {TCase{39, {}, 0.1}, TCase{37, {}, -0.1}, TCase{39, {ssShift}, 1}}) {
        // Each case starts from the same centre, so the moves do not add up.
        workView->centerDrawingArea(TFloatPoint::from(1000, 150));
        const double before = workView->getZoomCenter().Fx;
        // keyDown takes the key by reference and sets it to 0 once it has been used, so it needs a
        // variable of its own.
        uint16_t key = c.key;
        framework().keyDown(key, c.shift);
        EXPECT_EQ(key, 0);
        // One pixel of tolerance allows for rounding of the scroll position.
        EXPECT_NEAR(workView->getZoomCenter().Fx - before, c.dx * width, 1.0);
    }
    EXPECT_TRUE(framework().isShortCutUsed(ShortCut(39, {ssShift})));
    EXPECT_FALSE(framework().isShortCutUsed(ShortCut('Q', {})));

    // A key the tool consumes moves nothing.
    const double before = workView->getZoomCenter().Fx;
    uint16_t key = 'X';
    framework().keyDown(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(workView->getZoomCenter().Fx, before);
    // The shortcuts are a local object, so the global pointer is cleared before it goes out of
    // scope.
    SetNamedShortcuts(nullptr);
}

TEST_F(DrawingFrameworkTest, DestroyedPreviewIsForgottenWithItsBoundElements)
{
    addPreview();
    auto* bound = static_cast<TRecordingElement*>(
        stack().addElement(std::make_unique<TRecordingElement>(QStringLiteral("bound"), 60)));
    // A bound element keeps a reference to its view, which must be dropped together with the view.
    bound->setCanvasViewBound(true);
    framework().setActiveDrawingArea(previewView.get());
    stack().bindElements(*previewView);
    previewView.reset();

    EXPECT_EQ(framework().animationFrame(), nullptr);
    EXPECT_EQ(framework().getActiveDrawingArea(), workView.get());
    EXPECT_EQ(bound->canvasViewInformation(), nullptr);
    framework().includeForViewUpdate(vumAll, TRectangle::fromValues(0, 0, 4, 4));
    // The calls from here to repositionViews go through the registered views and would reach the
    // destroyed one if any pointer to it had been kept.
    framework().processPendingViewUpdates();
    framework().cursorRefresh(true);
    framework().repositionViews(TRectangle::fromValues(0, 0, 4, 4), true);
    startTools({tlPaintContinuous});
    press(embLeft, canvasPoint(2, 2)); // no active view: dropped, not misrouted
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DrawingFrameworkTest, RemovingTheCapturingElementMidDrag)
{
    startTools({tlPaintContinuous});
    press(embLeft, canvasPoint(2, 2));
    // The test depends on the press having started a capture; otherwise the removal would prove
    // nothing.
    ASSERT_NE(stack().capturingElement(), nullptr);
    // Removing the element must also end its capture. The later move, release and leave then find
    // no receiver, and the log stays at the single start entry.
    stack().removeElement(TToolInteroperatorCanvasOverlay::ToolInteroperatorId);
    move(canvasPoint(3, 3));
    release(embLeft, canvasPoint(3, 3));
    framework().cursorLeave();
    EXPECT_EQ(stack().capturingElement(), nullptr);
    EXPECT_EQ(log, QStringList{"1 start 1 @" + projectText(2, 2)});
}

TEST_F(DrawingFrameworkTest, EnterAndLeaveReachTheToolAndTheBus)
{
    startTools({tlPaintContinuous});
    std::vector<TCursorEventType> cursorEvents;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        // Only cursor events pass this filter, which is what the static_cast in the process
        // callback relies on.
        return dynamic_cast<const TCursorEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&cursorEvents](TAppEvent& event) {
        cursorEvents.push_back(static_cast<TCursorEvent&>(event).eventType());
    };
    AppEventQueue()->addHandler(std::move(handler));

    press(embLeft, canvasPoint(2, 2));
    move(canvasPoint(3, 3));
    framework().cursorLeave();
    // Leaving ends the capture and forgets where the cursor was.
    EXPECT_EQ(stack().capturingElement(), nullptr);
    EXPECT_TRUE(framework().latestProjectPos().isEmpty());
    EXPECT_TRUE(tool(tlPaintContinuous).previousPosition().isEmpty());
    framework().cursorEnter();
    // The press and the move put no cursor event on the bus; leaving and entering each put one
    // there.
    EXPECT_EQ(cursorEvents, (std::vector<TCursorEventType>{ceLeave, ceEnter}));
}
