/*
 * Drives real canvas views through their public calls, through Qt events sent to their widgets and
 * through events given to the application queue, then checks what they show and report. Two
 * measures work together: the count of layer pixels rendered tells how much work a change caused,
 * and the screen bitmap tells whether the picture is right. The fixtures share the current project
 * and the recording hub; one adds an element stack, another a ready view with an empty log. Sent
 * events are handled before the call returns, so results can be read at once, except where window
 * activation or a postponed render needs the event loop.
 */
#include "canvas/drawing_area_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>

#include "canvas/canvas_element.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_zoom.h"
#include "canvas/frame_coordinate_display.h"
#include "canvas/info_panel.h"
#include "canvas/input_utils.h"
#include "canvas_view_test_support.h"
#include "overlay_test_support.h"
#include "model/project/project_events.h"
#include "platform/gui/drawing_tablet.h"
#include "platform/gui/key_state.h"
#include "platform/gui/mouse_capture.h"

namespace {

// The identifier decides what a view offers: the project size and font character texts appear in
// the work view and stay empty in the preview.
const QString WorkWindow = QStringLiteral("workWindow");
const QString PreviewWindow = QStringLiteral("previewWindow");
constexpr int32_t Middle = ZoomPositionMiddle;

// Neighbours differ by 7 across and by 3 down, so a picture that is off by one pixel shows a wrong
// colour. The mask keeps the index within a byte: (40, 0) gives 280, which becomes 24.
uint8_t Stripes(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x * 7 + y * 3) & 255);
}

// Copies the area row by row, right and bottom edges excluded, so that two states of a view can be
// compared as a whole. The area must lie within the screen bitmap.
std::vector<uint32_t> CanvasPixels(const TDrawingAreaFrame& view, const TRectangle& area)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = area.top; y < area.top + area.height; ++y)
        for (int32_t x = area.left; x < area.left + area.width; ++x)
            pixels.push_back(PixelAt(view.screenBitmap(), x, y).data);
    return pixels;
}

// Delivers the event at once, which is why it may live on the stack. The first button argument is
// the one that changed, the second the set held afterwards: a press includes its own button, a
// release no longer does, and a move changes none.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, TPoint at)
{
    const QPointF local(at.x, at.y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// For events that say nothing beyond their type; handled before the call returns, like SendMouse.
void Send(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Remembers the project areas it was asked to draw.
class TRecordingElement : public TCanvasElement
{
public:
    explicit TRecordingElement(const QString& id = QStringLiteral("RECORDER")) : TCanvasElement(id, 500)
    {
        setVisible(true);
    }
    void render(const TRectangleList& projectAreas, TBaseBitmap&, const ICanvasViewInformation&) override
    {
        // Keeps just the bounds of the latest call. A test that wants to know whether a later step
        // draws must empty the field first.
        rendered = projectAreas.getOverallArea();
    }
    TRectangle rendered;
};

using CanvasViewTest = CanvasViewTestBase;

// --- Zoom and layout ------------------------------------------------------------------------

TEST_F(CanvasViewTest, ZoomBarSnapsToOneWithoutBelowOneAndLabelsTheFactor)
{
    makeCurrentProject(32, 32, Stripes);
    TDrawingAreaFrame& view = makeView(WorkWindow, 400, 300);

    view.setAllowBelowOne(false);
    // A position below the middle means a factor under 1, which is not allowed here, so the bar
    // returns to the middle.
    view.zoomScrollBar()->setValue(20); // as if dragged
    EXPECT_EQ(view.getZoomValue(), Middle);
    EXPECT_EQ(view.zoomFactor(), 1.0f);
    EXPECT_EQ(view.zoomLabelText(), "1x");

    view.setAllowBelowOne(true);
    view.setZoomValue(0);
    EXPECT_EQ(view.zoomLabelText(), "1.6%");
    EXPECT_FLOAT_EQ(view.zoomFactor(), 1.0f / 64);
    // Far beyond the range: the position is held at the maximum. That position stands for 65, yet
    // the view's factor stops at 64.
    view.setZoomValue(500);
    EXPECT_EQ(view.getZoomValue(), ZoomPositionMaximum);
    EXPECT_EQ(view.zoomFactor(), 64.0f);
    EXPECT_EQ(view.zoomLabelText(), "64x");
    // One step out from the top is the stop at 48, which is 47 positions above the middle.
    EXPECT_EQ(view.getPreviousZoomOutValue(1), Middle + 47);
}

// The bottom controls stay whole in the narrow views of a large display scale
// (at twice the scale a 1600 pixel screen leaves the work view about 250 pixels)
// and in a preview as narrow as its zoom controls; the project size moves up to
// the coordinate row when the lower row is full.
TEST_F(CanvasViewTest, NarrowViewsKeepTheirBottomControlsWhole)
{
    makeCurrentProject(64, 48, Stripes);
    struct TCase
    {
        QString id;
        // 0 stands for the width that the view's own zoom controls ask for, known only once the
        // view exists.
        int32_t width;
        bool projectSizeUp;
    };
    for (const TCase& c : {TCase{WorkWindow, 700, false}, TCase{WorkWindow, 250, true},
                           TCase{PreviewWindow, 0, false}}) {
        SCOPED_TRACE(c.id.toStdString() + " " + std::to_string(c.width));
        TDrawingAreaFrame& view = makeView(c.id, 400, 300);
        const int32_t width = c.width > 0 ? c.width : view.zoomControlsWidth();
        view.setMinimumSize(0, 0); // as inside a tool window that the user made narrow
        // By default a layout gives its widget a minimum size again, and the resize would stop
        // there. The assertion below makes sure the narrow width was truly reached.
        view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        view.resize(width, 300);
        QApplication::processEvents();
        ASSERT_EQ(view.width(), width);

        std::vector<QWidget*> controls{view.findChild<QCheckBox*>(), view.zoomScrollBar()};
        // The zoom label is found by the text it shows, as other labels sit in the same view.
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->text() == view.zoomLabelText())
                controls.push_back(label);
        // Stays null if no visible button other than 1:1 is found; the row check at the end is
        // then skipped.
        QPushButton* resize = nullptr;
        for (QPushButton* button : view.findChildren<QPushButton*>()) {
            if (button->isVisibleTo(&view))
                controls.push_back(button);
            if (button->isVisibleTo(&view) && button->text() != "1:1")
                resize = button;
        }
        // The work view has one visible button more than the preview. Without this count, a
        // control that was not found would simply go unchecked.
        ASSERT_EQ(controls.size(), c.id == WorkWindow ? 5u : 4u);
        for (QWidget* control : controls) {
            ASSERT_NE(control, nullptr);
            const QRect inView(control->mapTo(&view, QPoint(0, 0)), control->size());
            EXPECT_TRUE(view.rect().contains(inView)) << control->metaObject()->className();
            // An explicit minimum width counts if one is set; otherwise the size hint says how
            // much room the content needs.
            const int whole = control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
            EXPECT_GE(control->width(), whole) << control->metaObject()->className();
        }
        // The controls may have different parents, so their heights are compared in the
        // coordinates of the view.
        const auto top = [&view](const QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
        if (resize) {
            // Moved up means that the button's lower edge lies at or above the top of the zoom
            // bar; in the 700 pixel view both share a row and this is false.
            EXPECT_EQ(top(resize) + resize->height() <= top(view.zoomScrollBar()), c.projectSizeUp);
        }
    }
}

TEST_F(CanvasViewTest, NarrowProjectIsCentredWithItsHorizontalBarDisabled)
{
    makeCurrentProject(10, 600, Stripes);
    for (const QString& id : {PreviewWindow, WorkWindow}) { // centred on fit; not panning
        TDrawingAreaFrame& view = makeView(id, 300, 300);
        const TRectangle visible = view.getVisibleCanvasArea();
        // With 280 visible canvas pixels, for example, the expected left edge is (280 - 10) / 2 +
        // 50 = 185.
        EXPECT_EQ(view.viewPortScreen().left, (visible.width - 10) / 2 + 50) << id.toStdString();
        EXPECT_EQ(view.viewPortScreen().width, 10);
        EXPECT_EQ(view.viewPortProject().width, 10);
        // All 10 columns fit, so there is nothing to scroll sideways, while 600 rows do not fit
        // into a view 300 pixels high.
        EXPECT_FALSE(view.horizontalScrollBar()->isEnabled());
        EXPECT_TRUE(view.verticalScrollBar()->isEnabled());
    }
}

TEST_F(CanvasViewTest, ProjectPixelsBecomeZoomedBlocksOnScreenAndInTheWidget)
{
    // A single pixel that differs from its surroundings, so the edges of its block can be found
    // exactly.
    makeCurrentProject(16, 16, [](int32_t x, int32_t y) { return x == 3 && y == 5 ? 7 : 1; });
    TDrawingAreaFrame& view = makeView(WorkWindow, 300, 260);
    view.setZoomFactor(4);
    const TRectangle block = view.projectToCanvas(TRectangle::fromValues(3, 5, 1, 1));
    EXPECT_EQ(block.width, 4);
    EXPECT_EQ(block.height, 4);
    // The way back must end at the same project pixel, or a click on the block would reach a
    // neighbour.
    EXPECT_EQ(view.canvasToProject(block.getTopLeft()).intPoint(false), (TPoint{3, 5}));

    // Grabbing paints the widget into an image, which tests the painting step as well as the
    // bitmap behind it.
    const QImage shown = view.paintBox()->grab().toImage();
    // Runs from -1 to 4 and so covers the 4x4 block and a ring one pixel wide around it; a block
    // too large, too small or shifted fails.
    for (int32_t dy = -1; dy <= 4; ++dy)
        for (int32_t dx = -1; dx <= 4; ++dx) {
            const bool inside = dx >= 0 && dx < 4 && dy >= 0 && dy < 4;
            const uint32_t expected = DistinctPixel(inside ? 7 : 1);
            const int32_t x = block.left + dx;
            const int32_t y = block.top + dy;
            EXPECT_EQ(pixelAt(view.screenBitmap(), x, y), expected) << dx << "," << dy;
            EXPECT_EQ(shown.pixel(x, y), expected) << "painted " << dx << "," << dy;
        }
}

TEST_F(CanvasViewTest, MovingTheCentreMovesThePictureByThatManyProjectPixels)
{
    // A square of 8x8 pixels with its corner at (60, 44), the point followed below.
    makeCurrentProject(128, 96, [](int32_t x, int32_t y) { return x >= 60 && x < 68 && y >= 44 && y < 52 ? 7 : 1; });
    TDrawingAreaFrame& view = makeView(WorkWindow, 700, 500);
    view.setZoomFactor(8);
    const int32_t before = view.projectToCanvas(TFloatPoint::from(60, 44)).x;
    const TFloatPoint center = view.getZoomCenter();
    const double step = 0.1 * view.getVisibleProjectArea().width;
    view.setZoomCenter(center.add(step, 0));
    const int32_t after = view.projectToCanvas(TFloatPoint::from(60, 44)).x;
    // The centre moves right, so the picture moves left by 8 canvas pixels for each project pixel.
    // The tolerance is one project pixel at this zoom.
    EXPECT_NEAR(before - after, step * 8, 8);
    // Colours on both sides of the square's left edge show that the pixels moved along with the
    // coordinates.
    EXPECT_EQ(shownAt(view, 60, 44), DistinctPixel(7));
    EXPECT_EQ(shownAt(view, 59, 44), DistinctPixel(1));

    // Centring on the same project pixel again changes nothing, not even a render.
    const int64_t rendered = view.layerPixelsRendered();
    view.setZoomCenter(view.getZoomCenter().add(0.01, 0.01));
    EXPECT_EQ(view.layerPixelsRendered(), rendered);
    // A visible area needs no focusing; one near the corner is centred no
    // closer to the edge than half the view.
    view.focusArea(TRectangle::fromValues(int32_t(view.getZoomCenter().Fx), int32_t(view.getZoomCenter().Fy), 1, 1));
    EXPECT_EQ(view.layerPixelsRendered(), rendered);
    view.focusArea(TRectangle::fromValues(0, 0, 1, 1));
    EXPECT_TRUE(view.getVisibleProjectArea().isInArea(0, 0));
    // Half the visible width is the least the centre may be away from the edge; the 1 leaves room
    // for rounding.
    EXPECT_GE(view.getZoomCenter().Fx, std::trunc(view.getVisibleProjectArea().width / 2.0) - 1);
}

// --- Incremental rendering ------------------------------------------------------------------

TEST_F(CanvasViewTest, ZoomThatKeepsTheViewPortRendersNoLayerPixels)
{
    // 16x16 pixels fit whole into the view at 1x, 2x and 3x, so the part of the project shown
    // stays the same and only the scaling changes.
    makeCurrentProject(16, 16, [](int32_t x, int32_t y) { return x == 3 && y == 5 ? 7 : 1; });
    TDrawingAreaFrame& view = makeView(WorkWindow, 300, 260);
    const int64_t before = view.layerPixelsRendered();
    // Had nothing been counted up to here, the equality below would hold without proving anything.
    ASSERT_GT(before, 0);

    view.setZoomValueAligned(Middle + 2, view.getCanvasCenter(), true); // 3x
    EXPECT_EQ(view.zoomFactor(), 3.0f);
    view.setZoomFactor(2);
    EXPECT_EQ(view.layerPixelsRendered(), before);
    EXPECT_EQ(shownAt(view, 3, 5), DistinctPixel(7));
    EXPECT_EQ(shownAt(view, 4, 5), DistinctPixel(1));
}

TEST_F(CanvasViewTest, SmallScrollRendersOnlyTheNewStripFarScrollTheWholeView)
{
    makeCurrentProject(3000, 300, Stripes);
    TDrawingAreaFrame& view = makeView(WorkWindow, 260, 220);
    QScrollBar* bar = view.horizontalScrollBar();
    // Without a working scroll bar the moves below would have no effect.
    ASSERT_TRUE(bar->isEnabled());

    int64_t before = view.layerPixelsRendered();
    const int32_t leftBefore = view.viewPortProject().left;
    bar->setValue(bar->value() + 3);
    const TRectangle shown = view.viewPortProject();
    EXPECT_GT(view.layerPixelsRendered(), before);
    // Three columns come into view, and one more is allowed at the edge. A full render would count
    // the whole width.
    EXPECT_LE(view.layerPixelsRendered() - before, 4 * shown.height);
    EXPECT_EQ(shown.left, leftBefore + 3);

    // What was moved inside the bitmaps equals a full render.
    const std::vector<uint32_t> reused = CanvasPixels(view, view.getVisibleCanvasArea());
    // The pixels after the scroll were saved first; this full render then serves as the reference
    // for them.
    view.renderCanvas(-1);
    EXPECT_EQ(CanvasPixels(view, view.getVisibleCanvasArea()), reused);
    const TRectangle visible = view.getVisibleProjectArea();
    const int32_t x = visible.left + 1;
    const int32_t y = visible.top + 1;
    EXPECT_EQ(shownAt(view, x, y), DistinctPixel(Stripes(x, y)));

    before = view.layerPixelsRendered();
    // The far end shares no column with the part shown before, so nothing can be reused and each
    // pixel of the view port counts once.
    bar->setValue(bar->maximum());
    const TRectangle far = view.viewPortProject();
    ASSERT_FALSE(far.overlapsWith(shown));
    EXPECT_EQ(view.layerPixelsRendered() - before, int64_t{far.width} * far.height);
    EXPECT_EQ(input.repositioned.back(), far); // the other view is told
}

TEST_F(CanvasViewTest, CheckerboardStaysWithTheCanvasWhileTheProjectScrolls)
{
    // Index 0 fills the layer and is made transparent next, so the board is seen all over the
    // project.
    TProject& project = makeCurrentProject(1000, 300, [](int32_t, int32_t) { return 0; });
    project.setTransparentColorIndex(0);
    TDrawingAreaFrame& view = makeView(WorkWindow, 260, 220);
    const TScreenBitmap& screen = view.screenBitmap();
    const auto expectBoard = [&] {
        const TRectangle visible = view.getVisibleCanvasArea();
        for (int32_t y = visible.top; y < visible.top + 20; y += 3)
            for (int32_t x = visible.left; x < visible.left + 40; x += 5) {
                // Squares of 8 canvas pixels: (8, 0) takes the first colour, (0, 0) and (8, 8) the
                // second.
                const bool first = ((x & 8) != 0) != ((y & 8) != 0);
                EXPECT_EQ(pixelAt(screen, x, y),
                          (first ? screen.transparencyColor1() : screen.transparencyColor2()).data)
                    << x << "," << y;
            }
    };
    expectBoard();
    // 5 is no multiple of the square size, so a board carried along with the project's pixels
    // would show up as a mismatch.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 5);
    expectBoard();
}

TEST_F(CanvasViewTest, NothingRendersWhileViewUpdatesAreIgnored)
{
    makeCurrentProject(64, 64, Stripes);
    TDrawingAreaFrame& view = makeView(WorkWindow, 260, 220);
    const int64_t before = view.layerPixelsRendered();
    const std::vector<uint32_t> shown = CanvasPixels(view, view.getVisibleCanvasArea());
    input.ignoreUpdates = true;
    // Changes the pixels behind the view's back. A render that ran in spite of the pause would
    // show index 9 and raise the count.
    fill(colors(layerOf(*CurrentProject, 0)), [](int32_t, int32_t) { return 9; });
    view.renderCanvas(-1);
    EXPECT_EQ(view.layerPixelsRendered(), before);
    EXPECT_EQ(CanvasPixels(view, view.getVisibleCanvasArea()), shown);
    input.ignoreUpdates = false;
    view.renderCanvas(-1);
    EXPECT_EQ(shownAt(view, 0, 0), DistinctPixel(9));
}

// A project switch pauses the views, and the new project's texts may resize
// the view meanwhile: the resize clears the screen bitmap and its render is
// put off. Once the pause is over the view shows its project at the new size,
// whether the event loop or a small render comes first.
TEST_F(CanvasViewTest, ResizeWhileUpdatesArePausedIsDrawnWholeOnceTheyRun)
{
    makeCurrentProject(64, 64, Stripes);
    for (const bool smallRenderFirst : {false, true}) {
        SCOPED_TRACE(smallRenderFirst ? "a small render first" : "the event loop first");
        TDrawingAreaFrame& view = makeView(WorkWindow, 260, 220);
        // 64 pixels at 8x take 512 canvas pixels, more than the view has, so the scroll bars are
        // in use and have to follow the new size.
        view.setZoomFactor(8);
        input.ignoreUpdates = true;
        view.resize(260, 216);
        view.layout()->activate();
        // The bitmap takes the new size even during the pause; only the drawing waits.
        ASSERT_EQ(view.screenBitmap().getHeight(), view.paintBox()->height());
        input.ignoreUpdates = false;
        if (smallRenderFirst) {
            // The render asked for covers a single project pixel, yet the postponed full one must
            // not be lost over it.
            TRectangleList corner;
            corner.add(TRectangle::fromValues(0, 0, 1, 1));
            view.renderCanvas(&corner, corner, -1);
        } else {
            QApplication::processEvents();
        }

        // The scroll bars follow the last size, and the visible canvas shows
        // the project's pixels there.
        const TRectangle visible = view.getVisibleProjectArea();
        // The page is counted in project pixels: a paint box 200 high at 8x gives 25.
        EXPECT_EQ(view.verticalScrollBar()->pageStep(), view.paintBox()->height() / 8);
        // First, middle and last visible pixel; a view drawn only in part would fail at one of
        // them.
        for (const TPoint& at : {visible.getTopLeft(), TPoint{visible.left + visible.width / 2,
                                                              visible.top + visible.height / 2},
                                 TPoint{visible.left + visible.width - 1, visible.top + visible.height - 1}})
            EXPECT_EQ(shownAt(view, at.x, at.y), DistinctPixel(Stripes(at.x, at.y))) << at.x << "," << at.y;
    }
}

TEST_F(CanvasViewTest, IndicatorFrameIsLaidOverThePixelsWhenShown)
{
    TProject& project = makeCurrentProject(16, 16, [](int32_t, int32_t) { return 3; });
    // With detection switched on the project has an indicator layer, which the assertion below
    // confirms.
    project.updateColorConstraintsErrorDetection(true, false);
    TFrame* indicator = project.indicatorLayer();
    ASSERT_NE(indicator, nullptr);
    TRGBTable8 marks{};
    marks[0] = TRGBTableEntry{0, 0, 255, 0};
    marks[1] = TRGBTableEntry{255, 0, 0, 0};
    indicator->setPalette(marks, fpsOverrideBackup);
    // Marks one pixel with index 1 and leaves the rest at index 0, so both strengths of the
    // overlay can be read from one picture.
    fill(*indicator, [](int32_t x, int32_t y) { return x == 2 && y == 2 ? 1 : 0; });

    TDrawingAreaFrame& view = makeView(WorkWindow, 300, 260);
    EXPECT_EQ(shownAt(view, 2, 2), DistinctPixel(3)); // not shown yet
    view.setShowIndicatorLayer(true);
    view.renderCanvas(-1);
    EXPECT_EQ(shownAt(view, 2, 2), 0xFFFF0000u); // index 1: opaque
    const TPixel faint = TPixel::fromDword(shownAt(view, 0, 0)); // index 0: three quarters over the pixel
    // Three quarters of 255 is about 191, well above the limit. The mark itself has no green, so
    // the green checked next must come from the pixel underneath.
    EXPECT_GT(faint.blue, 150);
    EXPECT_GT(faint.green, 20);
}

TEST_F(CanvasViewTest, TwinImageViewsRenderBothStereoDisplays)
{
    TProject& project = makeCurrentProject(64, 32, [](int32_t x, int32_t) { return x < 32 ? 4 : 9; });
    TStereoDrawSettings stereo = project.stereoDrawProcessor()->settings();
    stereo.mode = tdmCopy;
    // Half of the project's 64 columns; the layer changes its colour at the same column.
    stereo.baseOffset = 32;
    for (TStereoDraw3dDisplayMode mode : {tddRedBlueAnaglyph, tdd3dDisplay}) {
        stereo.displayMode = mode;
        project.stereoDrawProcessor()->setSettings(stereo);
        // A new view for each mode, made after the settings are in place and dropped before they
        // change again.
        TDrawingAreaFrame& preview = makeView(PreviewWindow, 300, 200);
        // Makes sure that the twin image path is really the one under test.
        ASSERT_TRUE(preview.showTwinImageAs3d());
        preview.renderCanvas(-1);
        const TRectangle port = preview.viewPortScreen();
        // Tells only that an opaque pixel was drawn just inside the view port, not which colour it
        // has.
        EXPECT_EQ(PixelAt(preview.screenBitmap(), port.left + 1, port.top + 1).alpha, 255) << int(mode);
        views.clear();
    }
}

// A project with an element stack, for the tests of what the elements get.
class CanvasViewElementTest : public CanvasViewTestBase
{
protected:
    void SetUp() override
    {
        CanvasViewTestBase::SetUp();
        TProjectPartFactories factories;
        // Must be registered before the project is constructed, so that its stack is of the type
        // the cast below expects.
        factories.canvasElements = [](TProject&) { return std::make_unique<TCanvasElementStack>(); };
        SetProjectPartFactories(std::move(factories));
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(200, 200, 1));
        for (TProjectLayer* layer : project->layerStack()->layers())
            layer->setVisible(true);
        CurrentProject = project.get();
        stack = dynamic_cast<TCanvasElementStack*>(project->canvasElementStack());
        ASSERT_NE(stack, nullptr);
        // Handed over to the stack; the fixture keeps a bare pointer for reading and does not
        // delete it.
        recorder = new TRecordingElement;
        stack->addElement(recorder);
    }
    // Views go while their project still exists, and CurrentProject is cleared before the project
    // is destroyed so that it never dangles. The factories are reset afterwards for the tests that
    // follow. The base clears the views again and finds none.
    void TearDown() override
    {
        views.clear();
        CurrentProject = nullptr;
        project.reset();
        SetProjectPartFactories({});
        CanvasViewTestBase::TearDown();
    }

    std::unique_ptr<TProject> project;
    TCanvasElementStack* stack = nullptr;
    TRecordingElement* recorder = nullptr;
};

TEST_F(CanvasViewElementTest, AtHalfZoomOverlaysRedrawABandThreePixelsWider)
{
    TDrawingAreaFrame& view = makeView(WorkWindow, 300, 260);
    view.setZoomValue(Middle - 1);
    ASSERT_EQ(view.zoomFactor(), 0.5f);
    const TRectangle change = TRectangle::fromValues(50, 60, 10, 10);
    TRectangleList areas;
    areas.add(change);

    // Without a list of changed pixels only the overlays are redrawn. Three pixels on each side
    // turn (50, 60) into (47, 57) and 10 into 16.
    view.renderCanvas(nullptr, areas, -1);
    EXPECT_EQ(recorder->rendered, TRectangle::fromValues(47, 57, 16, 16));

    // A pixel change renders its layers 6 pixels wider (the reduction filter
    // reads around it), and the overlays 3 around that.
    const int64_t before = view.layerPixelsRendered();
    view.renderCanvas(&areas, areas, -1);
    // 10 plus 6 on both sides is 22. For the overlays 3 more are added on both sides: the left
    // edge is 50 - 9 = 41 and the size 10 + 18 = 28.
    EXPECT_EQ(view.layerPixelsRendered() - before, 22 * 22);
    EXPECT_EQ(recorder->rendered, TRectangle::fromValues(41, 51, 28, 28));
}

TEST_F(CanvasViewElementTest, DestroyedViewIsForgottenByElementsAndFollowers)
{
    TDrawingAreaFrame& work = makeView(WorkWindow, 300, 260);
    // Built by hand and not with makeView, so that the test owns it and can destroy it while the
    // work view lives on.
    auto preview = std::make_unique<TDrawingAreaFrame>(nullptr, PreviewWindow);
    preview->applyStandardConfiguration();
    preview->initialize();
    preview->resize(200, 200);
    preview->show();
    QApplication::processEvents();

    recorder->setCanvasViewBound(true);
    stack->bindElements(*preview);
    // Confirms that the link exists; otherwise the null checks after the destruction would prove
    // nothing.
    ASSERT_EQ(recorder->canvasViewInformation(), preview.get());
    work.setFrameToFollow(preview.get());
    // The element and the following view both hold pointers to this view, and each must have let
    // go once it is destroyed.
    preview.reset();
    EXPECT_EQ(recorder->canvasViewInformation(), nullptr);
    EXPECT_EQ(work.frameToFollow(), nullptr);
    work.renderCanvas(-1); // no view left to follow or to draw bound elements on
}

TEST_F(CanvasViewElementTest, SelectionOutlineIsRedrawnOnItsOwnOnlyWhileASelectionShows)
{
    TDrawingAreaFrame& view = makeView(WorkWindow, 300, 260);
    // Carries the identifier of the selection outline, so the view redraws this recorder in its
    // place.
    auto* outline = new TRecordingElement(QStringLiteral("CANVAS_ELEMENT_SELECTION_SHAPE"));
    stack->addElement(outline);

    // The timer's handler is called directly, so the test need not wait for a tick.
    view.selectionUpdateTimerTimer();
    EXPECT_TRUE(outline->rendered.isEmpty()); // no selection
    // Without a selection the timer rests (an idle program is not woken);
    // the redraw that shows a selection starts it again.
    EXPECT_FALSE(view.isSelectionOutlineMoving());
    // Activating the selection is followed by a render, since it is the redraw that sets the timer
    // going.
    project->pixelSelection()->setActive(true);
    view.renderCanvas(-1);
    EXPECT_TRUE(view.isSelectionOutlineMoving());
    // The full render has just drawn this element too; emptied, the field shows what the tick
    // alone does.
    outline->rendered = {};
    const int64_t renderedBefore = view.layerPixelsRendered();
    recorder->rendered = {};
    view.selectionUpdateTimerTimer();
    EXPECT_TRUE(view.isSelectionOutlineMoving());
    // The outline is drawn over the whole visible area, while the layer count checked below stays
    // as it was.
    EXPECT_EQ(outline->rendered, view.getVisibleProjectArea());
    EXPECT_EQ(recorder->rendered, TRectangle()); // nothing else is drawn again
    EXPECT_EQ(view.layerPixelsRendered(), renderedBefore);
}

// --- Input ----------------------------------------------------------------------------------

class CanvasViewInputTest : public CanvasViewTest
{
protected:
    void SetUp() override
    {
        CanvasViewTest::SetUp();
        // Larger than the view in both directions, so the view can scroll.
        makeCurrentProject(400, 400, Stripes);
        view = &makeView(WorkWindow, 300, 260);
        box = view->paintBox();
        // Showing the view may already have logged calls; from here on the log holds the test's
        // own events.
        input.calls.clear();
    }
    void TearDown() override
    {
        // A test may end with a button still pressed. The capture is kept outside the fixture and
        // has to be released before the view it points to is destroyed.
        ReleaseMouseCapture();
        TearDownInputUtils();
        CanvasViewTest::TearDown();
    }

    TKeyStateTracker keys; // the buttons held, as the capture query asks
    TDrawingAreaFrame* view = nullptr;
    QWidget* box = nullptr;
    const TPoint at{120, 100};
};

TEST_F(CanvasViewInputTest, ButtonsReachTheHubInProjectCoordinates)
{
    SendMouse(box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {at.x + 4, at.y});
    SendMouse(box, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    // Comparing the full list also rules out extra calls, such as a second move.
    ASSERT_EQ(input.names(), (std::vector<QString>{"down", "move", "up"}));
    EXPECT_EQ(input.calls[0].button, embLeft);
    EXPECT_TRUE(input.calls[0].shift.contains(ssLeft));
    EXPECT_EQ(input.calls[0].canvasPos, at);
    // The hub gets the same point twice, as canvas pixels and as project coordinates, and the two
    // must agree.
    EXPECT_TRUE(input.calls[0].projectPos.equals(view->canvasToProject(at)));
    EXPECT_EQ(input.calls[1].canvasPos, (TPoint{at.x + 4, at.y}));
    EXPECT_EQ(input.calls[2].button, embLeft);
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr); // a left press does not capture

    // Back and forward are the extra buttons.
    input.calls.clear();
    SendMouse(box, QEvent::MouseButtonPress, Qt::ForwardButton, Qt::ForwardButton, at);
    // Unlike the left button, an extra button captures the mouse to the paint box.
    EXPECT_EQ(GetMouseCaptureWindow(), box);
    SendMouse(box, QEvent::MouseButtonRelease, Qt::ForwardButton, Qt::NoButton, at);
    SendMouse(box, QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, at);
    // The back button is pressed and not released, so the log ends with a press and the fixture's
    // teardown has to clean up.
    ASSERT_EQ(input.names(), (std::vector<QString>{"down", "up", "down"}));
    EXPECT_EQ(input.calls[0].button, embExtra2);
    EXPECT_EQ(input.calls[1].button, embExtra2);
    EXPECT_EQ(input.calls[2].button, embExtra1);
}

TEST_F(CanvasViewInputTest, RightPressCapturesAndALeaveDuringTheCaptureIsKept)
{
    SendMouse(box, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    EXPECT_EQ(GetMouseCaptureWindow(), box);
    EXPECT_TRUE(view->isCursorCaptured(true));
    EXPECT_FALSE(view->isCursorCaptured(false)); // a button is down
    // Dropped because the capture still holds; the log below contains one leave, the one sent
    // after the release.
    Send(box, QEvent::Leave);
    SendMouse(box, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr);
    Send(box, QEvent::Leave);
    EXPECT_EQ(input.names(), (std::vector<QString>{"down", "up", "leave"}));
    EXPECT_EQ(input.calls[0].button, embRight);
}

TEST_F(CanvasViewInputTest, DoubleClickIsAnnouncedBeforeItsSecondPress)
{
    SendMouse(box, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at);
    // Qt sends the double click in place of the second press, so the view passes on both: the
    // announcement, then an ordinary press.
    ASSERT_EQ(input.names(), (std::vector<QString>{"double", "down"}));
    EXPECT_EQ(input.calls[0].canvasPos, at);
    EXPECT_EQ(input.calls[1].button, embLeft);
}

TEST_F(CanvasViewInputTest, WithThePenOnTheTabletASecondButtonIsIgnored)
{
    TAbstractDrawingTablet* tablet = TInputUtils::getDrawingTablet(true);
    QTabletEvent near(QEvent::TabletEnterProximity, QPointingDevice::primaryPointingDevice(), QPointF(), QPointF(),
                      0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    // Qt reports a pen's proximity to the application object and not to a widget, so the event is
    // sent there.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &near);
    ASSERT_TRUE(tablet->isTabletPresent());

    tablet->FPenOnSurface = true;
    // Both presses report two buttons held, and while the pen is down neither may reach the hub.
    SendMouse(box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, at);
    SendMouse(box, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, at);
    EXPECT_TRUE(input.calls.empty());
    tablet->FPenOnSurface = false; // a mouse
    // The same event as the first one above. It passes now, so the pen's state is what made the
    // difference.
    SendMouse(box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, at);
    EXPECT_EQ(input.names(), (std::vector<QString>{"down"}));
}

TEST_F(CanvasViewInputTest, DrawingBeyondTheEdgeScrollsByTheDistance)
{
    view->setZoomFactor(2);
    const TFloatPoint before = view->getZoomCenter();
    const TRectangle visible = view->getVisibleCanvasArea();
    input.autoScrolls = true;
    // 10 canvas pixels beyond the last visible column and at half the height, so only the
    // horizontal position may change.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
              {visible.left + visible.width - 1 + 10, visible.top + visible.height / 2});
    const TFloatPoint after = view->getZoomCenter();
    EXPECT_NEAR(after.Fx - before.Fx, 5, 1); // 10 canvas pixels at 2x
    EXPECT_NEAR(after.Fy, before.Fy, 1);

    input.autoScrolls = false;
    // Even further outside, but with the tool's consent withdrawn the centre stays where it was.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {visible.left + visible.width + 30, 100});
    EXPECT_NEAR(view->getZoomCenter().Fx, after.Fx, 0.001);
}

TEST_F(CanvasViewInputTest, ToolCursorAndEscapeGoThroughTheHub)
{
    input.cursor = -18;
    TToolEvent changed({teToolChanged});
    // The tool event makes the view ask the hub for its cursor number, which it turns into a Qt
    // shape; the same event object serves for both rounds.
    AppEventQueue()->process(&changed, false);
    EXPECT_EQ(box->cursor().shape(), Qt::ForbiddenCursor);
    input.cursor = 31;
    AppEventQueue()->process(&changed, false);
    EXPECT_EQ(box->cursor().shape(), Qt::CrossCursor);

    // Escape is an action of the view, so triggering the action stands for the key press. The hub
    // receives it as key code 27.
    for (QAction* action : view->actions())
        if (action->shortcut() == QKeySequence(Qt::Key_Escape))
            action->trigger();
    EXPECT_EQ(input.keysDown, (std::vector<uint16_t>{27}));
}

TEST_F(CanvasViewInputTest, OnlyAPointerMovedOverTheViewActivatesItsWindow)
{
    // Takes the activation away first; otherwise the view's window could be active from the start
    // and the checks would show nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // A window shown or closed over a resting pointer: it enters the view,
    // and a move may be reported to the same place.
    Send(box, QEvent::Enter);
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    // The same place as before, so it does not count as a movement by the user.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    // Lets a wrongly requested activation arrive, so that the check does not pass merely by being
    // early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());

    // The user's hand moves it on.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {at.x + 3, at.y});
    EXPECT_TRUE(QTest::qWaitForWindowActive(view));

    // Back in the other window, a move over the view after it left and came
    // back activates it again; entering alone does not.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Send(box, QEvent::Leave);
    Send(box, QEvent::Enter);
    // The pointer returns to the place where it was last seen, which again is no movement.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {at.x + 3, at.y});
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());
    // Three pixels away from there: a real movement.
    SendMouse(box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    EXPECT_TRUE(QTest::qWaitForWindowActive(view));
}

// --- Information panels -----------------------------------------------------------------------

TEST_F(CanvasViewTest, InformationPanelsFollowTheBus)
{
    // Row 0 marks columns 0, 3, 6 and so on, which split the font into characters three columns
    // wide.
    TProject& project = makeCurrentProject(32, 24, [](int32_t x, int32_t y) { return y == 0 && x % 3 == 0 ? 5 : 1; });
    TDrawingAreaFrame& work = makeView(WorkWindow, 400, 300);
    TDrawingAreaFrame& preview = makeView(PreviewWindow, 200, 200);
    // A bitmap-font project names the character under the cursor.
    project.projectType = ptBitmapFont;
    TCursorPositionInfoEvent cursorAt(TFloatPoint::from(0.5, 7), false);
    AppEventQueue()->process(&cursorAt, false);
    EXPECT_EQ(work.fontCharacterText(), "!");
    // Column 6 lies in the third character. The first is \"!\", so the third is \"#\".
    TCursorPositionInfoEvent further(TFloatPoint::from(6, 7), false);
    AppEventQueue()->process(&further, false);
    EXPECT_EQ(work.fontCharacterText(), "#");
    EXPECT_EQ(preview.fontCharacterText(), "");

    ASSERT_TRUE(project.setSize(40, 24, 3));
    // Changing the size is followed by this event, which has the views refresh their texts.
    TUiUpdateEvent dimensions({ueDimensions});
    AppEventQueue()->process(&dimensions, false);
    EXPECT_EQ(work.projectSizeText(), "40x24 [3]");
    EXPECT_EQ(preview.projectSizeText(), ""); // no extra attributes in the preview

    TBitmapBrush brush;
    ASSERT_TRUE(brush.createRectangle(5, 3));
    CurrentBitmapBrush = &brush;
    TUiUpdateEvent brushChanged({ueBrushAttributes});
    AppEventQueue()->process(&brushChanged, false);
    // The brush is a local variable, so the global pointer is cleared before it goes out of scope.
    // The text was written while the event was processed and stays.
    CurrentBitmapBrush = nullptr;
    EXPECT_EQ(work.brushDetailsText(), "5x3 S");

}

TEST(InfoPanelTest, TrailingWidgetGivenWhileHiddenSitsBesideTheFirstText)
{
    QWidget parent;
    auto* panel = new TInfoPanel(&parent, QStringLiteral("Project Size"));
    // Created without a parent; the panel adopts it, as checked below, and so also deletes it.
    auto* button = new QPushButton(QStringLiteral("Resize"));
    panel->setTrailingWidget(button);
    // The parent is never shown, so isVisible would be false throughout; isHidden tells the
    // panel's own state.
    ASSERT_TRUE(panel->isHidden());

    panel->showInfoText(QStringLiteral("40x24 [3]"));
    EXPECT_FALSE(panel->isHidden());
    const QLabel* label = panel->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("40x24 [3]")));
    EXPECT_EQ(button->parentWidget(), panel);
    // QRect::right() is the last column inside the rectangle, so 1 leads to the first free column,
    // and the gap of 6 follows. A label ending at column 67 puts the button at 74.
    EXPECT_EQ(button->x(), label->geometry().right() + 1 + 6);
    EXPECT_EQ(button->width(), button->sizeHint().width());
    // The panel claims 8 more pixels behind the button, and its real width has to match that
    // claim.
    EXPECT_EQ(panel->claimedWidth(), button->geometry().right() + 1 + 8);
    EXPECT_EQ(panel->width(), panel->claimedWidth());
    EXPECT_EQ(button->height(), label->height());
    // The taller of the two hints decides, so neither the text nor the button is cut off.
    EXPECT_EQ(panel->height(), std::max(label->sizeHint().height(), button->sizeHint().height()));
}

TEST_F(CanvasViewTest, CoordinateStripShowsReportsSideBySideAndNeverNarrows)
{
    makeCurrentProject(64, 64, Stripes);
    TDrawingAreaFrame& view = makeView(WorkWindow, 500, 300);
    TFrameCoordinateDisplay* strip = view.coordinateDisplay();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->panelCanvasPosition()->isHidden());

    TCursorPositionInfoEvent wide(TFloatPoint::from(12345.5, 67890.2), false);
    AppEventQueue()->process(&wide, false);
    // Remembered from a long report, since the short one that follows must not make the panel
    // narrower.
    const int wideWidth = strip->panelCanvasPosition()->claimedWidth();
    TCursorPositionInfoEvent position(TFloatPoint::from(40.5, 17.2), false);
    AppEventQueue()->process(&position, false);
    // Fractions are cut off: 40.5 and 17.2 become 40 and 17.
    EXPECT_EQ(strip->panelCanvasPosition()->text(), "40:17");
    EXPECT_EQ(strip->panelCanvasPosition()->claimedWidth(), wideWidth);

    TObjectStartEndInfoEvent startEnd(TPoint{1, 2}, TPoint{30, 40});
    AppEventQueue()->process(&startEnd, false);
    EXPECT_EQ(strip->panelStartPosition()->text(), "1:2");
    EXPECT_EQ(strip->panelEndPosition()->text(), "30:40");
    // The next panel starts exactly where the claimed width of the first one ends, so a stable
    // width keeps it from jumping while the cursor moves.
    EXPECT_EQ(strip->panelStartPosition()->x(), wideWidth);
    EXPECT_GT(strip->panelEndPosition()->x(), strip->panelStartPosition()->x());

    TObjectSizeInfoEvent size(10, 20, 45.0);
    AppEventQueue()->process(&size, false);
    EXPECT_EQ(strip->panelObjectSize()->text(), "10x20");
    EXPECT_EQ(strip->panelAngle()->text(), QString::fromUtf8("45.00°"));
    // An event made without values means that there is nothing to report, and its panels
    // disappear.
    TObjectSizeInfoEvent cleared;
    AppEventQueue()->process(&cleared, false);
    EXPECT_TRUE(strip->panelObjectSize()->isHidden());
    EXPECT_TRUE(strip->panelAngle()->isHidden());
    TCursorPositionInfoEvent left;
    AppEventQueue()->process(&left, false);
    EXPECT_TRUE(strip->panelCanvasPosition()->isHidden());
    // A hidden panel takes no room: the start position, still shown, moves to the left edge.
    EXPECT_EQ(strip->panelStartPosition()->x(), 0);
}

} // namespace
