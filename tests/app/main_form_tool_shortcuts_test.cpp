// The hidden menu's keyboard-only commands for tools, brushes and colours on
// the program's real services: which tool each activates or toggles, the
// steps of the tool, paint-mode and brush settings at their limits, and the
// upper panel's controls (a recording fake) they go through.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/upper_panel_controls.h"

#include "main_form_test_support.h"

namespace {

// The tests fire the hidden menu's actions by name and read the result from the tool manager, the
// global settings, the current brush or the undo history. This class stands in for the upper
// panel: it keeps the opacity, the scale and the clicked tip names, and ignores the other calls.
// The fixture below puts the default keys in force and opens a project without alpha before each
// test. A test that lends a panel to the form takes it back before its end, because the panel is a
// local and the form lives until TearDown.
class TOpacityBox final : public TUpperPanelControls
{
public:
    void showPaintModeScale(bool) override {}
    void setPaintModeScaleWithoutEvent(int32_t value) override { scale = value; }
    void showMixPaintWhenAlpha(bool) override {}
    void setMixPaintWhenAlphaWithoutEvent(bool) override {}
    void showOpacityControls(bool) override {}
    // A command reads the opacity here and writes the stepped value through the setter, so one
    // field serves both directions.
    int32_t drawingOpacity() const override { return opacity; }
    void setDrawingOpacity(int32_t value) override { opacity = value; }
    void toggleUseOpacity() override {}
    void flipGradient() override {}
    void swapFirstAndSecondColor() override {}
    void selectTransparencyAsSecondColor() override {}
    // The name is only recorded and no brush is made, so the tests can see that a command left the
    // work to the panel.
    void clickBrushTipItem(const QString& itemName) override { tipItems << itemName; }
    void applyBrushTipButton() override {}

    // This is the upper limit of the range, so a step up must leave it unchanged and a step down
    // gives 99.
    int32_t opacity = 100;
    int32_t scale = 0;
    QStringList tipItems;
};

// Extends the shared fixture with assigned keys and a ready project, and offers a trigger() that
// fails on a missing or disabled item.
class MainFormToolShortcutsTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since it creates the services and the form used below.
        MainFormFixture::SetUp();
        // A failed ASSERT in the base leaves only the base's own function. Without this test the
        // code would go on with a form that may not exist.
        if (HasFatalFailure())
            return;
        // The commands, not the views, are under test: nothing renders.
        DrawingFramework()->setIgnoreViewUpdates(true);
        // The menu's keys in force, as after the deferred start-up.
        KeyboardShortcuts()->assign(*DefaultKeyboardShortcuts());
        TShortCutDefinitionUpdateEvent update;
        // The event is a local object, so it is processed at once instead of being queued, where
        // it would outlive this function.
        AppEventQueue()->process(&update, false);
        project = ProjectManager()->createNewProject(32, 32, 1, false, false);
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
    }
    // Replaces the base's default of mrNo, so a command that asks for confirmation goes on.
    void beforeFormCreated() override { messageAnswer = mrOk; }

    // An ASSERT here ends only this helper and marks the test as failed; the test itself carries
    // on with its next line.
    void trigger(const char* name) const
    {
        QAction* action = form->menuAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // QAction ignores a trigger while disabled, so this turns a silent non-event into a
        // failure that names the item.
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    static TToolIdentifier activeTool()
    {
        // There may be no active tool, and tlUndefined then makes a comparison fail cleanly
        // instead of reading through null.
        const TCanvasTool* tool = ToolManager()->getActiveTool(false);
        return tool != nullptr ? tool->getId() : tlUndefined;
    }

    // Set by SetUp() and current when a test begins. The pointer is not owned here and does not
    // follow a later switch to another project.
    TProject* project = nullptr;
};

} // namespace

TEST_F(MainFormToolShortcutsTest, ToggleToolKeysReturnToTheToolUsedBefore)
{
    for (const auto& [item, tool] : {std::pair{"shortCutZoomTool", tlMagnify},
                                     std::pair{"shortCutTileSelectionTool", tlTileSelection},
                                     std::pair{"shortCutPickLayerTool", tlPickLayer}}) {
        // Set anew for every pair, so that the tool to return to is known and does not depend on
        // the pair before.
        ToolManager()->setActiveTool(tlPaintDotted);
        trigger(item);
        EXPECT_EQ(activeTool(), tool) << item;
        trigger(item);
        EXPECT_EQ(activeTool(), tlPaintDotted) << item;
    }
    // A plain tool key stays on its tool.
    trigger("shortCutFloodFill");
    // The second press is the point: a toggle key would leave the fill tool again, while this one
    // must stay.
    trigger("shortCutFloodFill");
    EXPECT_EQ(activeTool(), tlfloodfill);
}

TEST_F(MainFormToolShortcutsTest, AGroupKeyStepsThroughTheGroupsToolsThatShareIt)
{
    // M is the key of both the rectangular and the elliptical selection.
    ToolManager()->setActiveTool(tlPaintContinuous);
    // The start is a tool outside the group, so the first press enters at the rectangle and only
    // the second moves on to the oval.
    trigger("shortCutRectangularSelection");
    EXPECT_EQ(activeTool(), tlRectangleSelection);
    trigger("shortCutRectangularSelection");
    EXPECT_EQ(activeTool(), tlOvalSelection);
    trigger("shortCutPaintDotted");
    EXPECT_EQ(activeTool(), tlPaintDotted);
}

TEST_F(MainFormToolShortcutsTest, QuickSelectionLeavesTheStencilToolForPaintingAndStaysWhenActive)
{
    ToolManager()->setActiveTool(tlStencilDefinition);
    // From the stencil tool the first press leads to painting and only the second reaches the
    // quick selection. A third press stays there, unlike the toggle keys, which go back.
    trigger("shortCutQuickSelectionTool");
    EXPECT_EQ(activeTool(), tlPaintContinuous);
    trigger("shortCutQuickSelectionTool");
    EXPECT_EQ(activeTool(), tlTemporarySelectionDrawing);
    // The tool must carry the same key as the shortcut list, so that the two do not drift apart.
    EXPECT_EQ(ToolManager()->findTool(tlTemporarySelectionDrawing)->shortCut(),
              KeyboardShortcuts()->findByName(QStringLiteral("shortCutQuickSelectionTool")).shortCut);
    trigger("shortCutQuickSelectionTool");
    EXPECT_EQ(activeTool(), tlTemporarySelectionDrawing);
}

TEST_F(MainFormToolShortcutsTest, ToolOptionStepsWrapOrStopAtTheirLimits)
{
    TShapeFillModeSettings& fill = *ShapeFillModeSettings();
    // The two modes used here are neighbours across the end of the list: one step forward wraps to
    // ftPaintMode and one step back returns.
    fill.fillMode = ftAlignedBrushPattern;
    trigger("shortcutNextFillMode");
    EXPECT_EQ(fill.fillMode, ftPaintMode);
    trigger("shortcutPreviousFillMode");
    EXPECT_EQ(fill.fillMode, ftAlignedBrushPattern);

    // The spray values stop at their limits instead of wrapping: 255 stays 255 for the radius, and
    // 1 stays 1 for the pressure.
    AppPresets.brushSprayRadius = 255;
    trigger("shortCutIncreaseSprayPaintRadius");
    EXPECT_EQ(AppPresets.brushSprayRadius, 255);
    AppPresets.brushSprayPressure = 1;
    trigger("shortCutDecreaseSprayPaintPressure");
    EXPECT_EQ(AppPresets.brushSprayPressure, 1);
    // A step up from the lower limit shows that the pressure key works at all and that the value
    // was not simply stuck.
    trigger("shortCutIncreaseSprayPaintPressure");
    EXPECT_EQ(AppPresets.brushSprayPressure, 2);

    TLineSettings& lines = ToolSettings().lines;
    // The start is not a plain default, so the second press proves that the former snap type is
    // remembered: stIsometric, stEvenStep, stIsometric.
    lines.snapType = stIsometric;
    trigger("shortCutToggleEvenLineStepping");
    EXPECT_EQ(lines.snapType, stEvenStep);
    trigger("shortCutToggleEvenLineStepping");
    EXPECT_EQ(lines.snapType, stIsometric);
}

TEST_F(MainFormToolShortcutsTest, PaintModeValueKeysStepTheCurrentModesValueOnly)
{
    TPaintModeSettings& settings = *PaintModeSettings();
    TOpacityBox panel;
    form->setUpperPanelControls(&panel);
    form->setPaintMode(PMTranslucent);
    // Starts at the upper limit: the increase leaves 100, and the decrease then gives 99, which
    // must also reach the panel's scale.
    settings.Translucent = 100;
    trigger("shortCutIncreasePaintModeValue");
    EXPECT_EQ(settings.Translucent, 100);
    trigger("shortCutDecreasePaintModeValue");
    EXPECT_EQ(settings.Translucent, 99);
    // The value box follows.
    EXPECT_EQ(panel.scale, 99);

    form->setPaintMode(PMPaint);
    // PMPaint has no value to step. Another mode's value is noted so that the key can be seen to
    // touch neither it nor the 99 left in Translucent.
    const int32_t brighten = settings.Brighten;
    trigger("shortCutIncreasePaintModeValue");
    EXPECT_EQ(settings.Translucent, 99);
    EXPECT_EQ(settings.Brighten, brighten);
    // The form must let go of the panel before this local object is destroyed.
    form->setUpperPanelControls(nullptr);
}

TEST_F(MainFormToolShortcutsTest, OpacityKeysWorkOnlyOnAProjectWithAlphaAndKeepTheBoxRange)
{
    TOpacityBox panel;
    form->setUpperPanelControls(&panel);
    // The project from SetUp() was created without alpha, so the key must leave the panel at 100
    // rather than step it to 99.
    trigger("shortCutDecreaseDrawingOpacity");
    EXPECT_EQ(panel.opacity, 100);

    // The fourth argument asks for alpha, which is the difference from the project of SetUp().
    TProject* withAlpha = ProjectManager()->createNewProject(8, 8, 1, true, false);
    form->switchProject(withAlpha, false);
    AppEventQueue()->processQueuedEvents();
    // The box is at its top already, so only the decrease that follows can change it.
    trigger("shortCutIncreaseDrawingOpacity");
    EXPECT_EQ(panel.opacity, 100);
    trigger("shortCutDecreaseDrawingOpacity");
    EXPECT_EQ(panel.opacity, 99);
    form->setUpperPanelControls(nullptr);

    // Without the panel the setting itself steps.
    SharedGlobalUIValues->opacity100 = 1;
    // The lower limit is 1 and not 0: the decrease keeps 1, and the increase below gives 2.
    trigger("shortCutDecreaseDrawingOpacity");
    EXPECT_EQ(SharedGlobalUIValues->opacity100, 1);
    trigger("shortCutIncreaseDrawingOpacity");
    EXPECT_EQ(SharedGlobalUIValues->opacity100, 2);
}

TEST_F(MainFormToolShortcutsTest, BrushSizeKeysKeepTheShapeAndStepAtLeastOnePixel)
{
    TBitmapBrush& brush = *CurrentBitmapBrush;
    // The setting is global, so it is fixed here to keep the expected pixel sizes independent of
    // earlier values.
    Preferences.BrushScale = 1;
    struct TCase
    {
        TBrushType shape;
        int32_t width;
        int32_t height;
        const char* item;
        int32_t expectedWidth;
        int32_t expectedHeight;
    };
    // The large sizes change by one hundredth: 300x100 grows by 3 and 1 to 303x101, or shrinks to
    // 297x99, which keeps the proportions. A hundredth of 1 would be no whole pixel, so 1x1 grows
    // by a full pixel to 2x2, and it does not shrink below 1x1.
    const TCase cases[] = {
        {BtOval, 1, 1, "shortCutIncreaseBrushSize", 2, 2},
        {BtOval, 1, 1, "shortCutDecreaseBrushSize", 1, 1},
        {BtOval, 300, 100, "shortCutIncreaseBrushSize", 303, 101},
        {BtRectangle, 300, 100, "shortCutDecreaseBrushSize", 297, 99},
    };
    for (const TCase& c : cases) {
        const bool made = c.shape == BtOval ? brush.createCircle(c.width, c.height)
                                            : brush.createRectangle(c.width, c.height);
        // Without the starting brush the sizes below would be those of the previous case, so the
        // test stops here.
        ASSERT_TRUE(made);
        trigger(c.item);
        EXPECT_EQ(brush.brushType(), c.shape) << c.item;
        EXPECT_EQ(brush.width(), c.expectedWidth) << c.item << " on " << c.width << "x" << c.height;
        EXPECT_EQ(brush.height(), c.expectedHeight) << c.item << " on " << c.width << "x" << c.height;
    }
}

TEST_F(MainFormToolShortcutsTest, SinglePixelTipsGoThroughThePanelOrMakeTheTipThemselves)
{
    TBitmapBrush& brush = *CurrentBitmapBrush;
    // A square brush of 9x9 differs from the expected tip in shape as well as size, so both
    // changes are seen. No panel is attached yet, and the command has to build the tip itself.
    ASSERT_TRUE(brush.createRectangle(9, 9));
    trigger("shortCut1x1BrushRound");
    EXPECT_EQ(brush.brushType(), BtOval);
    EXPECT_EQ(brush.width(), 1);
    EXPECT_EQ(brush.height(), 1);

    TOpacityBox panel;
    form->setUpperPanelControls(&panel);
    // With a panel attached the commands only pass on item names, in the order of the key presses.
    trigger("shortCut1x1BrushSquare");
    trigger("shortCutRound3x3Brush");
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the
    // comma, which braces alone do not prevent.
    EXPECT_EQ(panel.tipItems, (QStringList{QStringLiteral("miSinglePixelSquare"), QStringLiteral("miRoundBrush3x3")}));
    form->setUpperPanelControls(nullptr);
}

TEST_F(MainFormToolShortcutsTest, TheTemporaryToolsDefaultToTheModifierKeysAlone)
{
    const TKeyboardShortcuts& defaults = *DefaultKeyboardShortcuts();
    // These shortcuts consist of a modifier with no further key, so holding Ctrl or Alt alone is
    // enough by default.
    EXPECT_EQ(defaults.findByName(QStringLiteral("shortCutTemporaryPipette")).shortCut, ctrlOnlyShortCut);
    EXPECT_EQ(defaults.findByName(QStringLiteral("shortCutTemporaryLayerMover")).shortCut, altOnlyShortCut);
    // Items of the hidden menu's groups are found by their group's caption.
    EXPECT_EQ(defaults.findByName(QStringLiteral("shortCutPaintContinuous")).fullHierarchyCaption,
              QStringLiteral("Main Tools > Paint Tool"));
    EXPECT_EQ(defaults.findByName(QStringLiteral("shortcutNextFillMode")).fullHierarchyCaption,
              QStringLiteral("Main Tools > Fill Tool Options > Select next Fill Mode"));
}

TEST_F(MainFormToolShortcutsTest, TheCanvasMoverCalledInByItsKeyLeavesWhenTheKeyComesUp)
{
    // The window takes keys once its first idle moment has enabled it.
    form->appOnIdle();
    ToolManager()->setActiveTool(tlPaintContinuous);
    // The low byte holds the key code, and 0x20 is the space key. It must match the key released
    // below, or the release would not concern this tool.
    ASSERT_EQ(ToolManager()->findTool(tlMoveCanvas)->temporaryActivationShortCut() & 0xFF, 0x20);
    trigger("shortCutTemporaryCanvasMover");
    // The mover is called in as the temporary tool, separate from the active one, which is why
    // there is something to return to.
    ASSERT_EQ(ToolManager()->temporaryTool(), ToolManager()->findTool(tlMoveCanvas));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can be a local object
    // and its effect can be checked on the next line.
    QCoreApplication::sendEvent(form.get(), &release);
    EXPECT_EQ(ToolManager()->temporaryTool(), nullptr);
    // Only the temporary tool goes; the paint tool must still be the active one.
    EXPECT_EQ(activeTool(), tlPaintContinuous);
}

TEST_F(MainFormToolShortcutsTest, StencilKeysChangeTheStencilAsOneUndoStep)
{
    TStencil& stencil = *project->stencil();
    stencil.clear();
    stencil.setStencil(3);
    // Counted after the direct changes to the stencil, so that only steps made by the commands are
    // measured.
    const int32_t steps = project->operationHistory()->getCount();
    trigger("shortCutInvertStencil");
    // Entry 3 was the only one set, so inverting clears it and sets its neighbour 4. Checking both
    // tells an inversion from a plain clearing.
    EXPECT_FALSE(stencil.getStencil(3));
    EXPECT_TRUE(stencil.getStencil(4));
    EXPECT_EQ(project->operationHistory()->getCount(), steps + 1);
    // The inverted stencil is not empty, so clearing has something to change and adds a second
    // step of its own.
    trigger("shortCutClearStencil");
    EXPECT_TRUE(stencil.isEmpty());
    EXPECT_EQ(project->operationHistory()->getCount(), steps + 2);
}
