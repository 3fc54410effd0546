/*
 * Checks the tool options window from its plain rules up to its live panels. The first tests feed
 * tables of inputs to free functions; the later ones build single panels or the whole window,
 * operate widgets or change the active tool, and read back settings, project state or posted
 * events. A handler placed in the application event queue records those events in the fixture, so
 * a test clears the records before the step it measures. Tool settings and presets are global and
 * shared between panels, so they have to be in place before a panel is initialized.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>

#include <cmath>
#include <memory>
#include <vector>

#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/bitmap_brush.h"
#include "base/boolean_map.h"
#include "model/history/operation_history.h"
#include "model/image/snap_grid.h"
#include "model/project/project_events.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/project/pixel_selection.h"
#include "platform/private_work_folder.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "model/image/symmetry.h"
#include "model/selection/four_point_transformation_operation.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_events.h"
#include "tools/framework/tool_settings.h"
#include "tools/framework/tool_test_support.h"
#include "ui/common/dialog_presenters.h"
#include "ui/panels/brush_pickup_panels.h"
#include "ui/panels/dlg_formula_settings.h"
#include "ui/panels/dlg_tool_options.h"
#include "ui/panels/four_point_transformation_panel.h"
#include "ui/panels/line_fill_settings_panels.h"
#include "ui/panels/paint_mode_options_panel.h"
#include "ui/panels/pen_tablet_settings_panel.h"
#include "ui/panels/small_tool_settings_panels.h"
#include "ui/panels/snap_grid_symmetry_panels.h"
#include "ui/panels/tool_options_rules.h"
#include "support/modal_dialog_answer.h"

// --- Rules without widgets -----------------------------------------------------------------

TEST(ToolOptionsRulesTest, EachToolGetsItsPanelAndFlags)
{
    struct TCase
    {
        TToolIdentifier tool;
        TToolPanelKind kind;
    };
    // Several tools may share one panel kind, as the filled polygon and the flood fill do; the
    // flags checked further down then tell them apart. Tools without options map to tpkNone.
    const TCase cases[] = {
        {tlPaintContinuous, tpkContinuousPaint}, {tlPaintDotted, tpkSingleDotSpacing},
        {tlline, tpkLine},                       {tlFilledPolygon, tpkFill},
        {tlfloodfill, tpkFill},                  {tlMagnify, tpkMagnify},
        {tlStencilDefinition, tpkPipette},       {tlPolygonalBrushPickup, tpkBrushPickup},
        {tlSpray, tpkSpray},                     {tlSkewBrush, tpkFourPointTransformation},
        {tlMagicWandBrushPickup, tpkMagicWandBrushPickup}, {tlCrop, tpkCrop},
        {tlOvalSelection, tpkShapeSelection},    {tlPolygonSelection, tpkPolygonSelection},
        {tlMagicWandSelection, tpkMagicWandSelection},     {tlMoveLayer, tpkMoveLayer},
        {tlMoveCanvas, tpkNone},                 {tlTileSelection, tpkNone},
        {tlMoveSelection, tpkNone},              {tlUndefined, tpkNone},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ToolPanelFor(c.tool).kind, c.kind) << c.tool;

    // Outlined shapes: extended edit for oval/rectangle, Shift lock for lines, pixel-perfect only for polygons.
    EXPECT_EQ(ToolPanelFor(tlRectangle).line, (TLinePanelFlags{true, false, false}));
    EXPECT_EQ(ToolPanelFor(tlline).line, (TLinePanelFlags{false, true, false}));
    EXPECT_EQ(ToolPanelFor(tlPolygon).line, (TLinePanelFlags{false, true, true}));
    // Among these three tools the third flag is set for the polygon alone and the fifth for the
    // oval alone. In the window they appear as the auto-close and the extended-edit group.
    EXPECT_EQ(ToolPanelFor(tlfloodfill).fill, (TFillPanelFlags{true, true, false, true, false}));
    EXPECT_EQ(ToolPanelFor(tlFilledPolygon).fill, (TFillPanelFlags{false, false, true, true, false}));
    EXPECT_EQ(ToolPanelFor(tlFilledOval).fill, (TFillPanelFlags{false, false, false, true, true}));
    // The first flag stands for the auto-close group and the second for the handle group, so the
    // two pickup tools are exact opposites.
    EXPECT_EQ(ToolPanelFor(tlRectangularBrushPickup).brushPickup, (TBrushPickupPanelFlags{false, true}));
    EXPECT_EQ(ToolPanelFor(tlPolygonalBrushPickup).brushPickup, (TBrushPickupPanelFlags{true, false}));
    // The options form a bit mask: rotating takes every group except the transformation mode,
    // while scaling keeps just two.
    EXPECT_EQ(ToolPanelFor(tlRotatePixels).fourPointOptions, AllFourPointOptions & ~fptoTransformationMode);
    EXPECT_EQ(ToolPanelFor(tlScalePixels).fourPointOptions, fptoProcessing | fptoMetaTransform);
    EXPECT_EQ(ToolPanelFor(tlFourPointBrushTransformation).fourPointOptions, AllFourPointOptions);
}

// The lower bound leaves a short column (a small screen, a large scale) room
// for the layer rows and the brush container below.
TEST(ToolOptionsRulesTest, PreferredHeightStaysBetween100And270)
{
    EXPECT_EQ(ToolOptionsPreferredHeight(60), 100);
    // Values between the bounds pass through unchanged; 60 and 400 are clamped to the nearer
    // bound.
    EXPECT_EQ(ToolOptionsPreferredHeight(108), 108);
    EXPECT_EQ(ToolOptionsPreferredHeight(200), 200);
    EXPECT_EQ(ToolOptionsPreferredHeight(400), 270);
}

TEST(ToolOptionsRulesTest, DraggedPressureRangeMovesTheNearerEndKeepingTenApart)
{
    struct TCase
    {
        TPressureRange before;
        // Pointer position in the bar, which runs 4 pixels ahead of the pressure value: x 64 means
        // 60 and x 44 means 40.
        int32_t x;
        TPressureRange after;
    };
    // The middle of the old range decides which end moves. For {20, 80} it is 50, so 60 moves the
    // upper end and 40 the lower one. The result is then held within 0 to 100 and 10 away from the
    // other end, which stays where it was.
    const TCase cases[] = {
        {{20, 80}, 64, {20, 60}}, // at or above the middle: the upper end
        {{20, 80}, 44, {40, 80}}, // below it: the lower end
        {{25, 30}, 84, {25, 80}},
        {{40, 52}, 51, {40, 50}}, // v 47 >= middle 46, kept 10 above the lower end
        {{40, 52}, 46, {42, 52}}, // the lower end stays 10 below the upper one
        {{20, 80}, 500, {20, 100}},
        {{20, 80}, -20, {0, 80}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DragPressureRange(c.before, c.x), c.after) << c.x;
}

TEST(ToolOptionsRulesTest, PressureBarRoundsHalfAwayFromZero)
{
    // 0.375 has an exact binary form, so the product is a true 37.5 and the result does not hang
    // on a representation error.
    EXPECT_EQ(PressureBarWidth(0.375), 38);
    EXPECT_EQ(PressureBarWidth(0.0), 0);
    EXPECT_EQ(PressureBarWidth(1.0), 100);
}

TEST(ToolOptionsRulesTest, CenterCoordinateRoundsToHalvesAndKeepsNonNumbers)
{
    struct TCase
    {
        const char* text;
        double expected;
    };
    // The value is doubled, rounded and halved: 10.3 gives 20.6, then 21, then 10.5, and the sign
    // does not change the distance. A decimal comma and surrounding blanks are accepted. Text that
    // is no number, or a number far out of range, returns the fallback 3.5 given by the caller.
    const TCase cases[] = {{"10.3", 10.5}, {"10.2", 10.0}, {"10,8", 11.0}, {" 7 ", 7.0},
                           {"-10.3", -10.5}, {"-10.8", -11.0}, {"abc", 3.5}, {"", 3.5}, {"-99999", 3.5}};
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(ParseCenterCoordinate(QString::fromLatin1(c.text), 3.5), c.expected) << c.text;
}

TEST(ToolOptionsRulesTest, PatternPreviewFitsFixedPatternsBetweenBounds)
{
    // A 10-high pattern is raised to the lower bound 32 and a 50-high one ends at the upper bound
    // 64. With the first argument false the width is the full 128 although the pattern is 20 wide.
    EXPECT_EQ(PatternPreviewSize(true, 20, 10, 1, 1, 1.0), (TPatternPreviewSize{40, 32}));
    EXPECT_EQ(PatternPreviewSize(true, 100, 50, 1, 1, 1.0), (TPatternPreviewSize{128, 64}));
    EXPECT_EQ(PatternPreviewSize(false, 20, 10, 1, 1, 1.0), (TPatternPreviewSize{128, 32}));
    EXPECT_EQ(PatternPreviewSize(true, 20, 10, 2, 1, 2.0), (TPatternPreviewSize{80, 64}));
}

// --- The window and its panels -----------------------------------------------------------

namespace {

// One recorded update event. The sender is kept just to compare addresses and must not be
// dereferenced, as it may be gone by then; the element set is a copy that outlives the event.
struct TPostedUpdate
{
    const void* sender;
    TUiUpdateElementsSet elements;
};

} // namespace

// Fixture for the window and its panels: it sets up the global tool and paint mode settings,
// listens to the event queue and puts the global presets back afterwards.
class ToolOptionsTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        InitializeToolSettings();
        InstallPaintModeSettings();
        // Tests write straight into the global AppPresets, so the whole struct is copied here and
        // restored in TearDown.
        savedPresets = AppPresets;
        auto spy = std::make_unique<TEmbeddedAppEventHandler>();
        // Accepting every event lets the one handler see all kinds; the casts below sort out the
        // four that are recorded, and the rest fall through.
        spy->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        // The handler captures the fixture and then belongs to the queue, so no event may be
        // processed once the fixture is gone.
        spy->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event))
                updates.push_back({update->sender(), update->elements()});
            else if (const auto* settings = dynamic_cast<const TTransformationSettingsChangedEvent*>(&event))
                transformationChanges.push_back(settings->changedElements());
            else if (const auto* operation = dynamic_cast<const TTransformationOperationTriggered*>(&event))
                operations.push_back(operation->operation());
            else if (dynamic_cast<const TPenPressureSettingsResetEvent*>(&event) != nullptr)
                ++resets;
        };
        AppEventQueue()->addHandler(std::move(spy));
    }

    void TearDown() override
    {
        // The window has to go before the settings its panels work on are torn down; the steps
        // after it undo SetUp in reverse order.
        window.reset();
        AppPresets = savedPresets;
        TearDownPaintModeSettings();
        TearDownToolSettings();
        ToolFrameworkTest::TearDown();
    }

    // Builds the window on the tools the test has started, so startTools() comes first. The
    // reference holds until the window member is reset or replaced.
    TDlgToolOptions& makeWindow()
    {
        window = std::make_unique<TDlgToolOptions>(nullptr);
        window->show();
        return *window;
    }

    // Counts events, not elements: an update that carries several elements adds one for the
    // element asked about.
    int32_t updatesWith(TUiUpdateElements element) const
    {
        int32_t count = 0;
        for (const TPostedUpdate& update : updates)
            count += update.elements.contains(element) ? 1 : 0;
        return count;
    }

    static void dragWithLeftButton(QWidget* widget, int x)
    {
        // In a move event no button has changed, hence NoButton, while the held left button
        // appears in the button state. That state is what separates a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), widget->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the caller can check the effect right after the return.
        QApplication::sendEvent(widget, &move);
    }

    std::unique_ptr<TDlgToolOptions> window;
    TAppPresets savedPresets;
    std::vector<TPostedUpdate> updates;
    std::vector<TTransformationSettingsElements> transformationChanges;
    std::vector<TTransformationOperationTriggered::TOperation> operations;
    int32_t resets = 0;
};

TEST_F(ToolOptionsTest, ToolTabShowsThePanelOfTheActiveTool)
{
    // The first tool listed becomes the active one, so the window opens with the continuous-paint
    // panel.
    startTools({tlPaintContinuous, tlSpray, tlMoveCanvas, tlSkewPixels, tlFourPointBrushTransformation, tlline});
    TDlgToolOptions& dialog = makeWindow();
    // The other panels wait until their tool or tab first needs them.
    ASSERT_EQ(dialog.panels().size(), 1);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panels().front());
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFrameContinuousPaintSettings>());

    manager().setActiveTool(tlSpray);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFrameSpraySettings>());
    // The panel must also sit in the scroll area; being the current element alone would not put it
    // on the screen.
    EXPECT_EQ(dialog.scrollBox->widget(), dialog.panel<TFrameSpraySettings>());

    manager().setActiveTool(tlMoveCanvas);
    // This has to be an ASSERT, because the cast below relies on having the right widget.
    ASSERT_EQ(dialog.currentSettingsElement(), dialog.panelNoToolOptionsAvailable);
    EXPECT_EQ(static_cast<QLabel*>(dialog.panelNoToolOptionsAvailable)->text(),
              QStringLiteral("No Options for current Tool available"));

    // The skew tools show only processing and meta-transform; the free four-point tools all five groups.
    manager().setActiveTool(tlSkewPixels);
    TFrameFourPointTransformation& transform = *dialog.panel<TFrameFourPointTransformation>();
    EXPECT_EQ(dialog.currentSettingsElement(), &transform);
    // isVisibleTo() tells whether the group would show if the panel did, so the result does not
    // depend on the state of the window around it.
    EXPECT_TRUE(transform.panelProcessing->isVisibleTo(&transform));
    EXPECT_TRUE(transform.panelMetaTransform->isVisibleTo(&transform));
    EXPECT_FALSE(transform.panelTransformationMode->isVisibleTo(&transform));
    EXPECT_FALSE(transform.panelReferencePoint->isVisibleTo(&transform));
    EXPECT_FALSE(transform.panelExtra->isVisibleTo(&transform));
    // The same panel object serves this tool too; a tool change only switches its groups, so the
    // reference stays good.
    manager().setActiveTool(tlFourPointBrushTransformation);
    EXPECT_TRUE(transform.panelTransformationMode->isVisibleTo(&transform));
    EXPECT_TRUE(transform.panelExtra->isVisibleTo(&transform));

    // The line tool: dotting and Shift lock, neither extended edit nor pixel-perfect drawing.
    manager().setActiveTool(tlline);
    TFrameLineSettings& line = *dialog.panel<TFrameLineSettings>();
    EXPECT_TRUE(line.panelEvenStepping->isVisibleTo(&line));
    EXPECT_FALSE(line.panelExtendedEditMode->isVisibleTo(&line));
    EXPECT_FALSE(line.panelPixelPerfectDrawing->isVisibleTo(&line));
}

TEST_F(ToolOptionsTest, ToolChosenOnAnotherTabShowsOnceToolTabIsBack)
{
    startTools({tlPaintContinuous, tlSpray});
    TDlgToolOptions& dialog = makeWindow();
    dialog.tabControlOverallEditSwitch->setCurrentIndex(TDlgToolOptions::tabPaintMode);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFramePaintModeOptions>());
    // A tool change while another tab is open must not pull the user away from that tab; the new
    // tool's panel is picked up when the tool tab returns.
    manager().setActiveTool(tlSpray);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFramePaintModeOptions>());
    dialog.tabControlOverallEditSwitch->setCurrentIndex(TDlgToolOptions::tabTool);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFrameSpraySettings>());

    // A settings request shows the window on the asked tab.
    dialog.hide();
    // process() handles the event before it returns, so the window can be checked without running
    // the event loop.
    AppEventQueue()->process(std::make_unique<TToolEvent>(TToolEventElementsSet{teLockGridSettingsRequested}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.tabControlOverallEditSwitch->currentIndex(), TDlgToolOptions::tabSnapGrid);
    EXPECT_EQ(dialog.currentSettingsElement(), dialog.panel<TFrameLockGridSettings>());
}

TEST_F(ToolOptionsTest, PanelTallerThanTheWindowScrollsOnlyVertically)
{
    // A window too low for the continuous-paint panel's rows, sized before it
    // shows (a stored layout) and after (an arrangement); one too narrow for
    // its widest group must scroll sideways as well.
    struct TCase
    {
        const char* what;
        int width;
        bool sizedBeforeShow;
        bool horizontalBar;
    };
    const TCase cases[] = {
        {"stored size", 200, true, false},
        {"arranged size", 200, false, false},
        {"narrower than a group", 60, true, true},
    };
    startTools({tlPaintContinuous});
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The new window is built before the assignment destroys the old one, so for a moment two
        // of them listen to the event queue.
        window = std::make_unique<TDlgToolOptions>(nullptr);
        // Only 40 pixels remain below the title bar, too few for the panel's rows, so a vertical
        // bar is needed in each case.
        const QSize size(test.width, TToolingForm::TitleBarHeight + 40);
        if (test.sizedBeforeShow)
            window->resize(size);
        window->show();
        if (!test.sizedBeforeShow)
            window->resize(size);
        // Scroll bars and panel widths are settled by layout events, which have to run before they
        // are measured.
        QApplication::processEvents();
        const QScrollArea& box = *window->scrollBox;
        ASSERT_TRUE(box.verticalScrollBar()->isVisible());
        EXPECT_EQ(box.horizontalScrollBar()->isVisible(), test.horizontalBar);
        if (!test.horizontalBar) {
            // The viewport is already narrowed by the vertical bar, so the panel has to shrink by
            // that width as well instead of hiding its right edge.
            EXPECT_LE(window->currentSettingsElement()->width(), box.viewport()->width());
        }
    }
}

TEST_F(ToolOptionsTest, FloatingStripFinishesOrStopsTheTransformationTool)
{
    startTools({tlPaintContinuous, tlFourPointPixelTransformation, tlRotatePixels});
    TDlgToolOptions& dialog = makeWindow();
    manager().setActiveTool(tlFourPointPixelTransformation);
    // Starting the tool leaves entries of its own; they are dropped so that the log holds just
    // what the button causes.
    log.clear();
    dialog.btnFixateFloatingSelection->click();
    // Comparing the whole list also proves that finishing does not stop the tool.
    EXPECT_EQ(log, QStringList{QStringLiteral("%1 finish").arg(tlFourPointPixelTransformation)});

    log.clear();
    dialog.btnCancelFloatingSelection->click();
    // Stopping may log further entries, so the test asks only whether this one is among them.
    EXPECT_TRUE(log.contains(QStringLiteral("%1 stop 1").arg(tlFourPointPixelTransformation)))
        << log.join('|').toStdString();

    // Under rotate-pixels "Cancel" aborts the floating pixels and leaves the tool alone.
    manager().setActiveTool(tlRotatePixels);
    // Activating rotate-pixels was logged too, so the log is emptied before the check that the
    // button adds nothing.
    log.clear();
    dialog.btnCancelFloatingSelection->click();
    EXPECT_TRUE(log.isEmpty()) << log.join('|').toStdString();
}

TEST_F(ToolOptionsTest, FixateKeepsTheShapeSelectedOnlyForPixelsLiftedFromTheCanvas)
{
    // Undo history and floating selections for the projects made here; undone on any exit.
    struct TSelectionParts
    {
        QTemporaryDir cache;
        TSelectionParts()
        {
            // Sends the work files of the history into the temporary folder, so this has to happen
            // before a project with a history is made.
            SetCacheFolderOverride(cache.path());
            TOperationHistory::installProjectHistoryFactory();
            TFloatingPixelDefinition::installProjectPart();
        }
        ~TSelectionParts()
        {
            // The destructor body runs before the member cache is destroyed, so the work folder is
            // removed while its parent still exists and the override still names it. Only then is
            // the override lifted.
            SetProjectHistoryFactory(nullptr);
            RemovePrivateWorkFolder();
            SetCacheFolderOverride(QString());
        }
    } parts;
    ASSERT_TRUE(parts.cache.isValid());
    startTools({tlPaintContinuous});
    TDlgToolOptions& dialog = makeWindow();
    // Left 2, top 1, width 3, height 2: well inside the 8 x 6 canvas, which leaves pixel (0, 0)
    // free as a probe outside the shape.
    const TRectangle area = TRectangle::fromValues(2, 1, 3, 2);

    // Both passes build the same floating selection and differ only in the pasted mark, so a
    // different outcome can come from that alone.
    for (const bool pasted : {false, true}) {
        auto canvas = std::make_unique<TProject>();
        ASSERT_TRUE(canvas->setSize(8, 6, 1));
        canvas->setActiveFrameIndex(1);
        // The button works on the global current project, so this canvas takes the place of the
        // fixture's project for the pass.
        CurrentProject = canvas.get();
        TPixelSelectionUtil::ensurePixelSelection(*canvas, false);
        canvas->pixelSelection()->map()->fill(area, true);
        canvas->pixelSelection()->backup();
        auto lift = TFloatingSelectionUtils::createFromSelection(*canvas, true, false);
        ASSERT_NE(lift, nullptr);
        // The history takes over the lift operation; from here the floating state is read through
        // the project.
        TOperationHistory::of(*canvas)->append(std::move(lift));
        TFloatingPixelDefinition& floating = *TFloatingPixelDefinition::of(*canvas);
        floating.setCreatedByPaste(pasted);
        // The operation was appended directly and not by a tool, so the test itself announces the
        // change that makes the window show its strip.
        AppEventQueue()->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged}, canvas.get()));
        EXPECT_TRUE(dialog.panelFloatingSelection->isVisibleTo(&dialog));

        dialog.btnFixateFloatingSelection->click();
        EXPECT_FALSE(floating.isActive()) << pasted;
        const TBooleanMap* selection =
            canvas->isPixelSelectionEnabled() ? canvas->pixelSelection()->map() : nullptr;
        // The shape counts as kept only if its area is set and the corner is clear; a selection of
        // the whole canvas would fail.
        const bool shapeSelected = selection != nullptr && selection->isSet(area) && !selection->getValue(0, 0);
        EXPECT_EQ(shapeSelected, !pasted) << pasted;
        EXPECT_FALSE(dialog.panelFloatingSelection->isVisibleTo(&dialog));
        // The global must leave this canvas before the pass ends, because the canvas is destroyed
        // there.
        CurrentProject = project.get();
    }
}

TEST_F(ToolOptionsTest, HalftoneSlotClickAndLevelChange)
{
    TFramePaintModeOptions panel;
    panel.initialize();
    panel.show();
    QTest::mouseClick(panel.imageHalftonePatterns, Qt::LeftButton, {}, QPoint(100, 10));
    // Slots are 32 pixels wide: x 100 falls into slot 100 / 32 = 3, and the marker is placed at 3
    // * 32 = 96.
    EXPECT_EQ(PaintModeSettings()->halftonePatternSlot, 3);
    EXPECT_EQ(panel.shapeDitherSelection->x(), 96);
    // A slot click posts two updates, one before the setting changes and one after; their order
    // matters to listeners that need the old state.
    ASSERT_EQ(updates.size(), 2U);
    EXPECT_TRUE(updates[0].elements.contains(ueBeforePaintModeSettingUpdate));
    EXPECT_TRUE(updates[1].elements.contains(uePaintModeSettingUpdate));
    EXPECT_EQ(panel.spinEditHalftoneScale->value(), PaintModeSettings()->getActiveHalfToneLevel256());

    // The pattern settings file is written once, a second after the last change.
    QTemporaryDir folder;
    THalftonePatternManager patterns;
    // Loading fixes the folder the settings file is later written to, so the test never touches a
    // real pattern folder.
    patterns.loadPatterns(folder.path());
    SetHalftonePatternManager(&patterns);
    const QString settingsFile = folder.filePath(QStringLiteral(".ts_patterns"));
    updates.clear();
    QTimer& save = panel.timerPatternSettingsUpdate;
    EXPECT_EQ(save.interval(), 1000);
    // A long delay, so that no wait of a slow machine runs into the save.
    save.setInterval(60000);
    // This edit starts the delay with the new interval. After the wait of a second at most about
    // 59000 ms would remain, so a higher value after the next edit proves the restart.
    panel.spinEditHalftoneScale->setValue(77);
    QTest::qWait(1000);
    panel.spinEditHalftoneScale->setValue(78);
    EXPECT_GT(save.remainingTime(), 59000) << "the second change starts the delay afresh";
    EXPECT_EQ(PaintModeSettings()->getActiveHalfToneLevel256(), 78);
    // Two edits each post the pair of before and after, although neither has reached the file yet.
    EXPECT_EQ(updatesWith(ueBeforePaintModeSettingUpdate), 2);
    EXPECT_EQ(updatesWith(uePaintModeSettingUpdate), 2);
    EXPECT_FALSE(QFileInfo::exists(settingsFile));
    // Restarting with a short interval lets the pending save happen now, without waiting the full
    // minute.
    save.setInterval(10);
    save.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(settingsFile); }, 5000));
    // The timer must stop after the save, or the file would be written again and again.
    EXPECT_FALSE(save.isActive());
    // The manager is a local object, so the global pointer is cleared before it goes out of scope.
    SetHalftonePatternManager(nullptr);
}

TEST_F(ToolOptionsTest, HalftoneZoomWindowFollowsThePointerToAnotherLevel)
{
    TFramePaintModeOptions panel;
    panel.initialize();
    panel.show();
    // Slots 1 and 2 share level 48, which makes it possible to change the slot without changing
    // the level.
    PaintModeSettings()->halftonePattern().levels = {16, 48, 48, 112, 144, 176, 208, 240};
    QLabel* strip = panel.imageHalftonePatterns;
    THalftonePatternZoomWindow& zoom = *panel.halftonePatternZoomWindow;
    // Moves the pointer without a button held; the event goes straight to the strip, so the real
    // pointer position does not matter.
    const auto hover = [strip](int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), strip->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
    };

    hover(40);
    // x 40 is in slot 40 / 32 = 1, so level 48 is drawn and the window is placed at that slot's
    // left edge, x 32, just below the strip.
    EXPECT_EQ(zoom.drawCount(), 1);
    EXPECT_EQ(zoom.renderedScale256(), 48);
    EXPECT_EQ(zoom.pos(), strip->mapToGlobal(QPoint(32, 32)));
    // The same slot, then another slot of the same level: neither redrawn nor moved.
    hover(60);
    hover(70);
    // x 70 is already slot 2, but the window is tied to the level, so it keeps its position at
    // slot 1.
    EXPECT_EQ(zoom.drawCount(), 1);
    EXPECT_EQ(zoom.pos(), strip->mapToGlobal(QPoint(32, 32)));
    hover(100);
    EXPECT_EQ(zoom.drawCount(), 2);
    EXPECT_EQ(zoom.renderedScale256(), 112);
    EXPECT_EQ(zoom.pos(), strip->mapToGlobal(QPoint(96, 32)));

    // Entering shows it after the delay, without taking the focus; leaving hides it.
    panel.timerShowPatternZoomWindow.setInterval(20);
    panel.timerHidePatternZoomWindow.setInterval(20);
    QEnterEvent enter(QPointF(100, 10), QPointF(100, 10), strip->mapToGlobal(QPointF(100, 10)));
    QApplication::sendEvent(strip, &enter);
    // Entering only starts the timer; the window must not flash up when the pointer merely crosses
    // the strip.
    EXPECT_FALSE(zoom.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&zoom] { return zoom.isVisible(); }, 5000));
    EXPECT_TRUE(zoom.windowFlags().testFlag(Qt::ToolTip));
    // If the zoom window became active, it would take the keyboard from the window the user works
    // in.
    EXPECT_NE(QApplication::activeWindow(), &zoom);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&zoom] { return !zoom.isVisible(); }, 5000));
    // Once hidden it forgets what it showed: the same slot is drawn afresh.
    hover(100);
    // Slot 3 with level 112 was the last one drawn, so only the forgotten state can explain a
    // third drawing.
    EXPECT_EQ(zoom.drawCount(), 3);

    // A right-button release opens the strip's menu.
    QTest::mouseRelease(strip, Qt::RightButton, {}, QPoint(100, 10));
    EXPECT_TRUE(panel.popupMenuHalftonePatterns->isVisible());
    panel.popupMenuHalftonePatterns->hide();
}

namespace {

// A one-row brush whose pixels are the given gray levels.
void SetGrayBrush(const std::vector<uint8_t>& grays)
{
    const auto width = static_cast<int32_t>(grays.size());
    // An ASSERT leaves only this helper, not the calling test, and needs a function that returns
    // void.
    ASSERT_TRUE(CurrentBitmapBrush->resize(width, 1, 1, {fctIndexedColor}));
    TFrame& frame = *CurrentBitmapBrush->getCurrentFrame(fctIndexedColor);
    // The palette maps each index to the gray of the same value, so the numbers written as pixels
    // below are also the gray levels the pattern check sees.
    TByteArray8 identity{};
    for (int32_t i = 0; i < 256; ++i)
        identity[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    frame.setGrayPalette(identity);
    for (int32_t x = 0; x < width; ++x)
        frame.setPixel(x, 0, grays[static_cast<size_t>(x)]);
}

// Finds the menu entry by its object name, so that name is part of what the tests depend on.
QAction* UseBrushAction(QMenu* menu)
{
    return menu->findChild<QAction*>(QStringLiteral("miUseBrushAsPattern"));
}

} // namespace

TEST_F(ToolOptionsTest, ApplyCurrentBrushTakesARepeatingPatternAndRefusesATransition)
{
    std::vector<QString> errors;
    // Collects messages instead of opening a modal box, which would block the test. It refers to a
    // local list, so it is removed again at the end.
    SetMessagePresenter([&errors](const QString& text, TMsgDlgType type, TMsgDlgButtons) {
        EXPECT_EQ(type, mtError);
        errors.push_back(text);
        return int32_t(mrOk);
    });
    TFramePaintModeOptions panel;
    panel.initialize();
    TManagedHalftonePattern& halftone = PaintModeSettings()->halftonePattern();
    const int32_t widthBefore = halftone.pattern().width();
    // The refused brush is 2 pixels wide; if the old pattern were too, an unchanged width would
    // prove nothing.
    ASSERT_NE(widthBefore, 2);

    // Two gray levels make a transition pattern: refused, nothing changes.
    SetGrayBrush({0, 255});
    updates.clear();
    UseBrushAction(panel.popupMenuHalftonePatterns)->trigger();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], GetText(QStringLiteral("STRING_CONST.paintModeSettings.error.brushDoesNotContainHalftonePattern")));
    EXPECT_EQ(halftone.pattern().width(), widthBefore);
    EXPECT_TRUE(updates.empty());

    // Four levels repeat: taken over with one update after the change only.
    SetGrayBrush({0, 85, 170, 255});
    // Taken before the trigger, to show that the panel redraws its strip with the new pattern.
    const QImage stripBefore = panel.stripImage();
    UseBrushAction(panel.popupMenuHalftonePatterns)->trigger();
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_EQ(halftone.pattern().patternType(), ptRepeating);
    EXPECT_EQ(halftone.pattern().width(), 4);
    // The pattern now comes from the brush, so it must no longer carry the name of a pattern file.
    EXPECT_TRUE(halftone.fileName().isEmpty());
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates[0].elements, TUiUpdateElementsSet{uePaintModeSettingUpdate});
    EXPECT_NE(panel.stripImage(), stripBefore);
    SetMessagePresenter({});
}

TEST_F(ToolOptionsTest, FillPanelWarnsOfATransitionPatternOutsideTheTransitionModes)
{
    TFrameFillSettings panel;
    panel.initialize();
    panel.show();
    // Looks only at the control's visibility within its direct parent, so a hidden group further
    // up does not distort the answer.
    const auto shown = [](QWidget* control) { return control->isVisibleTo(control->parentWidget()); };
    panel.StyleCombo->setCurrentIndex(ftRadialGradient);

    // The fill panel takes a transition pattern from the brush (no message) ...
    SetGrayBrush({0, 0, 255, 255});
    updates.clear();
    UseBrushAction(panel.popupMenuHalftonePatterns)->trigger();
    // Two equal pixels per level make no repeating pattern here, yet this panel accepts it as
    // ptFixed where the paint mode panel would report an error.
    EXPECT_EQ(ShapeFillModeSettings()->halftonePattern().pattern().patternType(), ptFixed);
    EXPECT_TRUE(updates.empty());
    // ... and warns while the fill mode cannot use it.
    EXPECT_TRUE(shown(panel.imagePatternMismatchWarning));
    // The spread control goes with repeating patterns; a transition pattern hides it.
    EXPECT_FALSE(shown(panel.spinEditHalftoneSpread));
    // Switching back and forth shows that the warning follows the fill mode and is not decided
    // only when the pattern is taken.
    panel.StyleCombo->setCurrentIndex(ftHorizontalGradient);
    EXPECT_FALSE(shown(panel.imagePatternMismatchWarning));
    panel.StyleCombo->setCurrentIndex(ftRadialGradient);
    EXPECT_TRUE(shown(panel.imagePatternMismatchWarning));

    // A repeating pattern suits every gradient mode and has a spread.
    SetGrayBrush({0, 85, 170, 255});
    UseBrushAction(panel.popupMenuHalftonePatterns)->trigger();
    EXPECT_FALSE(shown(panel.imagePatternMismatchWarning));
    EXPECT_TRUE(shown(panel.spinEditHalftoneSpread));
}

TEST_F(ToolOptionsTest, FormulaButtonsAddOnlyOnOkAndDeleteNeedsASecondFormula)
{
    QTemporaryDir settings;
    // Redirects the settings to a temporary folder before the math library is installed, so the
    // formulas added and deleted here stay out of the user's own settings.
    TSettingsStore::setRootFolder(settings.filePath(QStringLiteral("config")));
    InstallMathLib();
    TMathLib& library = *MathLib();
    TFramePaintModeOptions panel;
    panel.initialize();
    const size_t before = library.formulas().size();
    TFormula* const active = library.formula();

    // The answer has to be arranged before the click, because the click does not return until the
    // modal dialog is closed.
    WhenModalOpen<TDlgFormulaSettings>([](TDlgFormulaSettings& dialog) { dialog.reject(); });
    panel.btnAddFormula->click();
    EXPECT_EQ(library.formulas().size(), before);
    // Cancelling must also leave the active formula alone, so the very same object is compared,
    // not just the count.
    EXPECT_EQ(library.formula(), active);
    EXPECT_EQ(panel.comboBoxFormulas->count(), static_cast<int>(before));

    WhenModalOpen<TDlgFormulaSettings>([](TDlgFormulaSettings& dialog) {
        dialog.editTitle->setText(QStringLiteral("Mine"));
        dialog.textEdits[TDlgFormulaSettings::txIndexed]->setPlainText(QStringLiteral("255-a"));
        // Goes through the real button, so the dialog's own handling of OK runs as it would for a
        // user.
        dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    panel.btnAddFormula->click();
    ASSERT_EQ(library.formulas().size(), before + 1);
    ASSERT_NE(library.formula(), nullptr);
    EXPECT_EQ(library.formula()->title, QStringLiteral("Mine"));
    // The new formula becomes the active one in the library and in the list at once.
    EXPECT_EQ(panel.comboBoxFormulas->currentText(), QStringLiteral("Mine"));
    EXPECT_TRUE(panel.btnDeleteFormula->isEnabled());

    // Down to one formula, "Delete" is off.
    SetMessagePresenter([](const QString&, TMsgDlgType, TMsgDlgButtons) { return int32_t(mrYes); });
    // The button state is tested as well, because click() on a disabled button does nothing and
    // the loop would never end.
    while (library.formulas().size() > 1 && panel.btnDeleteFormula->isEnabled())
        panel.btnDeleteFormula->click();
    SetMessagePresenter({});
    EXPECT_EQ(library.formulas().size(), 1U);
    EXPECT_FALSE(panel.btnDeleteFormula->isEnabled());
    // The library is taken down while the temporary settings folder is still in force; the root is
    // reset after that.
    TearDownMathLib();
    TSettingsStore::setRootFolder(QString());
}

TEST_F(ToolOptionsTest, PenPanelShowsPressureAndDragsItsRange)
{
    TFramePenTabletSettings panel;
    // The range is set before initialize(), so the panel starts from known limits.
    AppPresets.penTabletSettings.minPressure = 20;
    AppPresets.penTabletSettings.maxPressure = 80;
    panel.initialize();
    panel.show();
    AppEventQueue()->process(std::make_unique<TPenPressureChangeEvent>(0.375));
    // 0.375 of a bar 100 wide is 37.5, shown as 38.
    EXPECT_EQ(panel.shapePressure->width(), 38);

    // x 64 means pressure 60, above the middle 50 of 20 to 80, so the upper end moves.
    dragWithLeftButton(panel.shapeSelectedPressureRangeBackground, 64);
    EXPECT_EQ(AppPresets.penTabletSettings.maxPressure, 60);
    // Restores the range so that the next drag is again judged against the middle 50; x 44 means
    // 40 and moves the lower end.
    AppPresets.penTabletSettings.maxPressure = 80;
    dragWithLeftButton(panel.shapeSelectedPressureRangeBackground, 44);
    EXPECT_EQ(AppPresets.penTabletSettings.minPressure, 40);
    EXPECT_EQ(AppPresets.penTabletSettings.maxPressure, 80);
    // The bar shows the range one pixel per unit: 80 - 40 = 40.
    EXPECT_EQ(panel.shapeSelectedPressureRange->width(), 40);
    // Without the left button the pointer changes nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(10, 5), QPointF(10, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel.shapeSelectedPressureRangeBackground, &hover);
    // A reaction would have shown here, since x 10 lies far below the lower end.
    EXPECT_EQ(AppPresets.penTabletSettings.minPressure, 40);

    // Entering a maximum brush size switches the mapping on (with its reset).
    AppPresets.penTabletSettings.brushSizePressureSetting.enabled = false;
    // Earlier steps may have posted resets, so the count starts anew and the single edit has to
    // give exactly one.
    resets = 0;
    panel.maximumEdits[TFramePenTabletSettings::rBrushSize]->setValue(12);
    EXPECT_TRUE(AppPresets.penTabletSettings.brushSizePressureSetting.enabled);
    EXPECT_EQ(AppPresets.penTabletSettings.brushSizePressureSetting.maxScale, 12);
    EXPECT_TRUE(panel.checkBoxes[TFramePenTabletSettings::rBrushSize]->isChecked());
    EXPECT_EQ(resets, 1);
}

TEST_F(ToolOptionsTest, TransformationPanelPostsOneChangeAndOperations)
{
    TFrameFourPointTransformation panel;
    panel.initialize();
    panel.comboBoxPreProcessing->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the test emits it itself.
    emit panel.comboBoxPreProcessing->activated(1);
    ASSERT_EQ(transformationChanges.size(), 1U);
    EXPECT_EQ(transformationChanges[0], TTransformationSettingsElements{tsPreprocessing});
    EXPECT_EQ(ToolSettings().transformation.preprocessing, 1);

    // Button 0 is the top left point. The click posts the operation and also leaves a button
    // checked for the last step to clear.
    panel.referenceButtons[0]->click();
    panel.btnRotate90Ccw->click();
    EXPECT_EQ(operations, (std::vector<TTransformationOperationTriggered::TOperation>{
                              TTransformationOperationTriggered::opSetReferencePointTopLeft,
                              TTransformationOperationTriggered::opRotate90Ccw}));
    // Dock 0 names no reference point, so every button must be released, even in a group that
    // normally keeps one checked.
    panel.showReferencePointDock(0);
    for (QToolButton* button : panel.referenceButtons)
        EXPECT_FALSE(button->isChecked());
}

TEST_F(ToolOptionsTest, SnapGridStoresAtLeastOneAndAnnouncesOnceAfterFromBrush)
{
    TFrameLockGridSettings panel;
    panel.initialize();
    // Both options start off, so each later click has a known direction and neither check box
    // begins disabled.
    project->lockGrid()->setInbound(false);
    project->lockGrid()->dotLines = false;
    panel.loadSettingsFromProject(project.get());
    panel.spinEditWidth->setValue(0);
    // A width of 0 would leave the grid without cells, so 1 is the smallest value stored.
    EXPECT_EQ(project->lockGrid()->width(), 1);

    ASSERT_TRUE(CurrentBitmapBrush->resize(24, 12, 1, {fctIndexedColor}));
    updates.clear();
    panel.FromBrush->click();
    // The size reaches the grid at once; only the announcement is delayed.
    EXPECT_EQ(project->lockGrid()->width(), 24);
    EXPECT_EQ(project->lockGrid()->height(), 12);
    EXPECT_EQ(updatesWith(ueSnapGridSettings), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updatesWith(ueSnapGridSettings) > 0; }, 5000));
    // Width and height both changed, yet listeners get a single update that names the panel as its
    // sender.
    ASSERT_EQ(updatesWith(ueSnapGridSettings), 1);
    EXPECT_EQ(updates.back().sender, &panel);

    // "Dot Lines" and "Inbound" exclude each other.
    panel.CheckBoxDotLines->click();
    EXPECT_TRUE(project->lockGrid()->dotLines);
    EXPECT_FALSE(panel.checkBoxInbound->isEnabled());
    panel.CheckBoxDotLines->click();
    // This click works only because the one before switched the dot lines off, which enabled the
    // check box again.
    panel.checkBoxInbound->click();
    EXPECT_TRUE(project->lockGrid()->inbound());
    EXPECT_FALSE(panel.CheckBoxDotLines->isEnabled());
    EXPECT_FALSE(project->lockGrid()->dotLines);

    // Without a project there is no grid to edit, so the panel disables itself and must not follow
    // the null pointer.
    panel.loadSettingsFromProject(nullptr);
    EXPECT_FALSE(panel.isEnabled());
}

TEST_F(ToolOptionsTest, SymmetryCenterRoundsToHalvesAndKeepsItOnBadText)
{
    TFrameSymmetrySettings panel;
    panel.initialize();
    // The type is set before the panel gets the project, so loading, not a choice in the list, has
    // to set the state of the dot count.
    project->symmetry()->setSymmetryType(stXMirror);
    panel.switchProject(project.get());
    // The list showed X Mirror already; the dot count is off all the same.
    EXPECT_FALSE(panel.NumSymmetryDotsSpin->isEnabled());
    project->symmetry()->setCenter({4.0, 6.0});
    panel.editSymmetryX->setText(QStringLiteral("10.3"));
    // 10.3 is stored as 10.5, the nearest half.
    EXPECT_DOUBLE_EQ(project->symmetry()->center().Fx, 10.5);
    panel.editSymmetryX->setText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(project->symmetry()->center().Fx, 10.5);
    // Editing X leaves Y as it was, whether the text was valid or not.
    EXPECT_DOUBLE_EQ(project->symmetry()->center().Fy, 6.0);

    // The dot count is for the multi-dot types only.
    panel.ComboBoxMode->setCurrentIndex(panel.ComboBoxMode->findData(stXMirror));
    EXPECT_FALSE(panel.NumSymmetryDotsSpin->isEnabled());
    panel.ComboBoxMode->setCurrentIndex(panel.ComboBoxMode->findData(stMultiDotCyclic));
    EXPECT_TRUE(panel.NumSymmetryDotsSpin->isEnabled());
    EXPECT_EQ(project->symmetry()->symmetryType(), stMultiDotCyclic);
}

TEST_F(ToolOptionsTest, AnimPaintingTicksInBothPaintPanels)
{
    // All three panels exist together without a window; they learn of each other's changes through
    // the event queue.
    TFrameContinuousPaintSettings continuous;
    TFrameSingleDotSpacing dotted;
    TFrameLineSettings line;
    continuous.initialize();
    dotted.initialize();
    line.initialize();
    continuous.checkBoxAnimPainting->click();
    EXPECT_TRUE(ToolSettings().continuousPainting.animPainting);
    // One setting serves both paint panels, so the click in the first has to reach the check box
    // of the second.
    EXPECT_TRUE(dotted.checkBoxAnimPainting->isChecked());

    // The line panel ignores its own updates but reloads on another panel's.
    line.Every->click();
    EXPECT_EQ(ToolSettings().lines.dottingSettings.mode, DNthPixel);
    EXPECT_FALSE(line.Continous->isChecked());
    // Changed behind the panel's back, so that the radio buttons reveal whether the panel reloads.
    ToolSettings().lines.dottingSettings.mode = DNDots;
    // The event names the line panel itself as sender, so it must not reload and "Every" stays
    // checked although the setting has moved on.
    AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(&line, TUiUpdateElementsSet{ueLineSettings}));
    EXPECT_TRUE(line.Every->isChecked());
    AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueContinuousPaintingToolSettings}));
    // This update has another sender, so the panel reloads and shows DNDots as "Total".
    EXPECT_TRUE(line.Total->isChecked());
}

TEST_F(ToolOptionsTest, SprayRadiusAndAirbrushFlatMode)
{
    // The presets are filled in before initialize(), because that is when the panel reads them.
    AppPresets.brushSprayRadius = 20;
    AppPresets.brushSprayFlat = true;
    AppPresets.brushSprayType = stDots;
    TFrameSpraySettings panel;
    panel.initialize();
    EXPECT_EQ(panel.RadiusSpin->value(), 20);
    EXPECT_TRUE(panel.Pixelbrush->isChecked());
    panel.RadiusSpin->setValue(33);
    EXPECT_EQ(AppPresets.brushSprayRadius, 33);
    panel.Airbrush->click();
    EXPECT_EQ(AppPresets.brushSprayType, stAirBrush);
    // The flat option is for the pixel brush only, so it is disabled, not unticked, under the
    // airbrush.
    EXPECT_FALSE(panel.checkBoxFlat->isEnabled());
    panel.Pixelbrush->click();
    EXPECT_TRUE(panel.checkBoxFlat->isEnabled());
    // The tick has survived the detour, so switching the spray type does not lose the choice.
    EXPECT_TRUE(panel.checkBoxFlat->isChecked());
}

TEST_F(ToolOptionsTest, PanelsServingSeveralToolsShowTheGroupsEachAllows)
{
    startTools({tlPaintContinuous, tlfloodfill, tlFilledPolygon, tlFilledOval, tlRectangularBrushPickup,
                tlPolygonalBrushPickup});
    TDlgToolOptions& dialog = makeWindow();
    // Asked for before any fill tool is active; the three fill tools below then all use this one
    // object.
    TFrameFillSettings& fill = *dialog.panel<TFrameFillSettings>();
    const auto shown = [](QWidget* group) { return group->isVisibleTo(group->parentWidget()); };

    manager().setActiveTool(tlfloodfill);
    EXPECT_TRUE(shown(fill.panelTolerance));
    EXPECT_TRUE(shown(fill.panelIsolatedFill));
    EXPECT_TRUE(shown(fill.panelStopOnVisibleLayers));
    EXPECT_FALSE(shown(fill.panelAutoClose));
    manager().setActiveTool(tlFilledPolygon);
    EXPECT_TRUE(shown(fill.panelAutoClose));
    // The groups of the previous tool have to be hidden again, not just the new ones added.
    EXPECT_FALSE(shown(fill.panelTolerance));
    manager().setActiveTool(tlFilledOval);
    EXPECT_TRUE(shown(fill.panelExtendedEditMode));
    // The halftone group belongs to the gradient fill modes only.
    fill.StyleCombo->setCurrentIndex(ftPaintMode);
    EXPECT_FALSE(shown(fill.panelHalftonePattern));
    fill.StyleCombo->setCurrentIndex(ftRadialGradient);
    // The list index is the fill mode itself, so the order of the entries must match the
    // enumeration.
    EXPECT_EQ(ShapeFillModeSettings()->fillMode, ftRadialGradient);
    EXPECT_TRUE(shown(fill.panelHalftonePattern));
    fill.StyleCombo->setCurrentIndex(ftBrushWrap);
    EXPECT_FALSE(shown(fill.panelHalftonePattern));

    // Both pickup tools share this panel and swap its two groups.
    TFrameBrushPickup& pickup = *dialog.panel<TFrameBrushPickup>();
    manager().setActiveTool(tlRectangularBrushPickup);
    EXPECT_TRUE(shown(pickup.panelHandle));
    EXPECT_FALSE(shown(pickup.panelAutoClose));
    manager().setActiveTool(tlPolygonalBrushPickup);
    EXPECT_FALSE(shown(pickup.panelHandle));
    EXPECT_TRUE(shown(pickup.panelAutoClose));
}

TEST_F(ToolOptionsTest, PipetteAndMagicWandPanelsStartFromTheStoredSettings)
{
    // Both stored as on: "Double Click to Edit" comes second and unticks "Pick once".
    ToolSettings().pipette.pickOnce = true;
    ToolSettings().pipette.doubleClickToEdit = true;
    TFramePipette pipette;
    pipette.initialize();
    EXPECT_TRUE(pipette.checkBoxDoubleClickToEditLayer->isChecked());
    EXPECT_FALSE(pipette.checkBoxPickOnce->isChecked());
    // Loading writes the corrected state back, so the stored settings no longer hold both options.
    EXPECT_FALSE(ToolSettings().pipette.pickOnce);
    // Unticking it leaves "Pick once" alone.
    pipette.checkBoxPickOnce->click();
    // The click before ticked "Pick once" again; this one turns the other option off, and the tick
    // must remain.
    pipette.checkBoxDoubleClickToEditLayer->click();
    EXPECT_TRUE(ToolSettings().pipette.pickOnce);

    ToolSettings().magicWandBrushPickup.mode = 1;
    TFrameMagicWandBrushPickup wand;
    wand.initialize();
    EXPECT_TRUE(wand.radioButtonBackgroundColor->isChecked());
    // Checking the radio button while loading must not write a different mode back into the
    // settings.
    EXPECT_EQ(ToolSettings().magicWandBrushPickup.mode, 1);
}

TEST(FormulaCheckTest, RefusesABadRightButtonFormula)
{
    TFormula formula;
    formula.formulaIndexed = "a+b";
    // An accepted formula yields an empty text; otherwise the result is the message to show.
    EXPECT_EQ(TDlgFormulaSettings::checkFormula(formula), QString());
    // The left-button formula stays valid, so the refusal can only come from the unclosed bracket
    // in the second one.
    formula.formulaIndexed2 = "a+(";
    EXPECT_FALSE(TDlgFormulaSettings::checkFormula(formula).isEmpty());
}
