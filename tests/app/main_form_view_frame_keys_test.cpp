// The hidden menu's view, frame, layer and tile-mapping keys on the
// program's real services, run through their actions: what each changes in
// the project, its views and its history.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QPoint>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include "app/application_services.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_settings.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/panels/full_screen_window.h"

#include "main_form_test_support.h"

namespace {

// Runs hidden menu actions by name against a real main form and checks what they leave behind in
// the project, its history, the views and the global settings. Each test usually opens one or more
// small projects, triggers an action and drains the event queue, then reads the model instead of
// the screen. Drawing results are read from the colour frame of the active layer and undo steps
// from the history position. Several switches and colours are process-wide, so tests set the
// values they need or compare with the value found at the start.
class MainFormViewFrameKeysTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // The views belong to the form, so after a fatal failure in the base SetUp there may be
        // nothing to resize.
        if (HasFatalFailure())
            return;
        // The views sit in tool windows never shown here: give them a size.
        form->workView()->resize(400, 300);
        form->previewView()->resize(200, 150);
    }
    // The answer is set before the form exists, so it already holds for anything asked while the
    // form is being built.
    void beforeFormCreated() override { messageAnswer = mrOk; }

    // Creates the project and makes it current but does not drain the queue; events left by the
    // switch wait until the next trigger or an explicit drain.
    TProject* openProject(int32_t width, int32_t height, int32_t frames)
    {
        TProject* project = ProjectManager()->createNewProject(width, height, frames, false, false);
        form->switchProject(project, false);
        return project;
    }
    // Looks up the active layer on each call, so the result follows a change of layer. Frames
    // count from 1, and the default is the only frame of a one-frame project.
    static TFrame* colorFrame(TProject& project, int32_t frame = 1)
    {
        return project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame);
    }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    // The name must belong to an action of the menu, as the result is used directly. A disabled
    // QAction ignores trigger(), and the queue is drained so that follow-up events have run before
    // the caller checks.
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    // Counts the steps now applied: 0 in a new project, one more for each recorded change, and
    // less again after an undo.
    static int32_t position(TProject& project) { return TOperationHistory::of(project)->getPosition(); }
};

TEST_F(MainFormViewFrameKeysTest, TheWindowClosesWithTheFullScreenWindowOpenOverASeeThroughCanvas)
{
    openProject(4, 2, 1);
    // Turned on so that closing the full-screen window has a see-through canvas to report to the
    // main form.
    AppPresets.semiTransparentCanvas = true;
    trigger("shortCutToggleFullScreen");
    ASSERT_NE(FullScreenMagnifyWindow(), nullptr);
    // The full-screen window tells the main window of the canvas as it goes.
    form.reset();
    // Destroying the form must also take down the full-screen window and clear its global pointer.
    EXPECT_EQ(FullScreenMagnifyWindow(), nullptr);
    // The presets are global and outlive the form, so the value is put back for the tests that
    // follow.
    AppPresets.semiTransparentCanvas = false;
}

TEST_F(MainFormViewFrameKeysTest, ItemsCarryTheirKeysAndOnlyThoseWithoutACommandStayDisabled)
{
    const struct
    {
        const char* name;
        const char* key;
    } keys[] = {{"shortCutZoom10", "Ctrl+0"},          {"shortCutSwapZoomLevel", "W"},
                {"shortCutToggleZoomGrid8", "Ctrl+Alt+F8"}, {"shortCutNextProject", "Ctrl+Tab"},
                {"shortCutUndoAll", "Ctrl+U"},          {"shortCutFillWithForegroundColor", "Alt+Backspace"},
                {"shortCutToggleAlphaPlane", "Ctrl+Alt+A"}, {"shortCutCancelOperation", "Esc"}};
    // The keys are compared as QKeySequence values, so differences in how a shortcut is written do
    // not matter; the name is printed to show which entry failed.
    for (const auto& [name, key] : keys)
        EXPECT_EQ(item(name)->shortcut(), QKeySequence(QString::fromLatin1(key))) << name;
    // Keys read by name elsewhere and those of dialogs whose slots are empty here.
    for (const char* name :
         {"shortCutCanvasWindowShowAnimationPlayback", "shortCutMoveViewRight", "shortCutSimulateRightMouseButton",
          "shortCutFinishOperation", "shortCutCancelOperation", "shortCutAnimationSpeedSetting",
          "shortCutLightTableSettings",
          "shortCutOpenLayerEffectsSettings"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    // These items have a command of their own, so they are enabled even before a project is
    // opened.
    for (const char* name : {"shortCutZoom1", "shortCutUndoAll", "shortCutNextProject", "shortCutToggleLayerLock",
                             "shortCutTempEditModeMergeNewTiles", "shortCutStereoDrawDeltaPlus",
                             "shortCutSetAsPlaybackLimit", "shortCutAudioTrackSettings"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;

    // Nothing acts without a project.
    for (const char* name : {"shortCutZoom3", "shortCutUndoAll", "shortCutFillWithForegroundColor",
                             "shortCutRemovePixelRow", "shortCutToggleLightTable", "shortCutStereoDrawDeltaPlus",
                             "shortCutShiftLayerFramePositionForward", "shortCutCheckTileMapIntegrity"})
        trigger(name);
    // Without a project the actions must return early; a message box would be recorded here, and a
    // null project used on the way would end the test run.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainFormViewFrameKeysTest, DialogItemsWaitForTheirSlots)
{
    QStringList opened;
    TMainFormDialogSlots dialogs;
    // The callbacks hold a reference to the local list, so they may run only while this test's
    // body is active.
    dialogs.animationSpeed = [&opened](TProject&, std::optional<QPoint>) {
        opened << QStringLiteral("speed");
        return true;
    };
    dialogs.lightTableSettings = [&opened](TProject&) { opened << QStringLiteral("light table"); };
    form->setDialogSlots(dialogs);
    EXPECT_TRUE(item("shortCutAnimationSpeedSetting")->isEnabled());
    EXPECT_TRUE(item("shortCutLightTableSettings")->isEnabled());
    // Only two slots were filled. The third item has no callback, so it stays disabled after the
    // others are switched on.
    EXPECT_FALSE(item("shortCutOpenLayerEffectsSettings")->isEnabled());
    trigger("shortCutAnimationSpeedSetting");
    // An enabled item still checks for a current project before it calls its slot.
    EXPECT_TRUE(opened.isEmpty()) << "no project, no dialog";
    openProject(4, 4, 1);
    trigger("shortCutAnimationSpeedSetting");
    trigger("shortCutLightTableSettings");
    EXPECT_EQ(opened, (QStringList{QStringLiteral("speed"), QStringLiteral("light table")}));
}

TEST_F(MainFormViewFrameKeysTest, UndoAllStopsOnEscapeAndRedoAllGoesToTheEnd)
{
    TProject* project = openProject(4, 2, 1);
    // Each fill uses its step number as colour, so the pixel value always tells how many fills are
    // applied: 3 after one undo, 0 after all.
    for (int32_t color = 1; color <= 4; ++color) {
        SharedGlobalUIValues->setForegroundDrawingColor(color);
        trigger("shortCutFillWithForegroundColor");
    }
    ASSERT_EQ(position(*project), 4);
    ASSERT_EQ(colorFrame(*project)->getPixel(0, 0), 4);

    // Escape counts as held from the start, yet one step is still undone: the key is looked at
    // after a step, so the position goes from 4 to 3 and stops.
    ui->escapeDown = true;
    trigger("shortCutUndoAll");
    EXPECT_EQ(position(*project), 3);
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 3);
    ui->escapeDown = false;
    // With Escape released the same action runs through the three remaining steps to the empty
    // frame.
    trigger("shortCutUndoAll");
    EXPECT_EQ(position(*project), 0);
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 0);
    trigger("shortCutRedoAll");
    EXPECT_EQ(position(*project), 4);
    // Reads the last pixel of the 4x2 frame, so the restored fill is seen to reach the far corner
    // and not only the first pixel.
    EXPECT_EQ(colorFrame(*project)->getPixel(3, 1), 4);
}

TEST_F(MainFormViewFrameKeysTest, FillingTheActiveFrameSkipsGroupsAndRefusesLockedLayers)
{
    TProject* project = openProject(4, 2, 1);
    // Foreground and background differ, so the pixel value shows which of the two fill actions did
    // the work.
    SharedGlobalUIValues->setForegroundDrawingColor(9);
    SharedGlobalUIValues->setBackgroundDrawingColor(3);
    TProjectLayer* layer = project->layerStack()->activeLayer();

    layer->setLocked(true);
    trigger("shortCutFillWithForegroundColor");
    EXPECT_EQ(messages,
              QStringList{GetText(QStringLiteral("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked"))});
    // The refusal comes with a message and leaves the frame at 0.
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 0);
    layer->setLocked(false);

    trigger("shortCutFillwithBackgroundColor");
    EXPECT_EQ(colorFrame(*project)->getPixel(2, 1), 3);
    // The refused fill added no step, so this is the first entry in the history.
    EXPECT_EQ(position(*project), 1);
    EXPECT_TRUE(project->unsavedChanges());

    TProjectLayer* group = project->layerStack()->appendLayer(TProjectLayer::ltGroup);
    ASSERT_NE(group, nullptr);
    project->layerStack()->setActiveLayer(group, true);
    // With a group active there is no frame to fill. The action returns silently: the history
    // stays at 1 and the only message is the earlier one about the lock.
    trigger("shortCutFillWithForegroundColor");
    EXPECT_EQ(position(*project), 1);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MainFormViewFrameKeysTest, NextProjectCyclesThroughTheProjectsAndSkipsHome)
{
    TProject* first = openProject(4, 4, 1);
    // Two tabs: nothing happens.
    form->setHomeScreenShown(true);
    // Showing the home screen takes the project out of view, so it is made current again; the tabs
    // are now home and this one project.
    form->switchProject(first, false);
    trigger("shortCutNextProject");
    EXPECT_EQ(CurrentProject, first);

    TProject* second = openProject(4, 4, 1);
    TProject* third = openProject(4, 4, 1);
    QTabBar* tabs = form->lowerPanel()->tabBar();
    QList<TProject*> visited;
    // Six steps are two full rounds over three projects. The third was opened last and is current,
    // so the first step wraps round to the first project, passing over home.
    for (int i = 0; i < 6; ++i) {
        trigger("shortCutNextProject");
        visited << CurrentProject;
        EXPECT_NE(CurrentProject, nullptr);
        // A project's tab carries a pointer as its data, so a null value here would mean that the
        // home tab had been selected.
        EXPECT_NE(tabs->tabData(tabs->currentIndex()).value<void*>(), nullptr);
    }
    EXPECT_EQ(visited, (QList<TProject*>{first, second, third, first, second, third}));
    // The loop ends on the third project, so one step back gives the second.
    trigger("shortCutPreviousProject");
    EXPECT_EQ(CurrentProject, second);
}

TEST_F(MainFormViewFrameKeysTest, ZoomLevelsSwapAndBorderJumpsOnTheActiveView)
{
    TProject* project = openProject(640, 480, 1);
    TDrawingAreaFrame* view = form->workView();
    // Zoom and border keys work on the active drawing area, so the work view has to be made active
    // before they are triggered.
    DrawingFramework()->setActiveDrawingArea(view);
    trigger("shortCutZoom3");
    EXPECT_FLOAT_EQ(view->zoomFactor(), 3.0f);

    // The swap exchanges the view's zoom with the value kept in the project: 3 and 6 become 6 and
    // 3, and a second swap brings the 3 back to the view.
    project->ZoomValueZSP = 6;
    trigger("shortCutSwapZoomLevel");
    EXPECT_FLOAT_EQ(view->zoomFactor(), 6.0f);
    EXPECT_FLOAT_EQ(project->ZoomValueZSP, 3.0f);
    trigger("shortCutSwapZoomLevel");
    EXPECT_FLOAT_EQ(view->zoomFactor(), 3.0f);

    // The centre goes to the border; the view keeps it on its own pixel grid.
    const double x = view->getZoomCenter().Fx;
    trigger("shortCutCanvasBottom");
    // The last row of a 480 pixel high canvas is 479, and the last column of 640 is 639. Each jump
    // moves one axis only, so the other coordinate is checked to stay put.
    EXPECT_NEAR(view->getZoomCenter().Fy, 479, 1.0);
    EXPECT_NEAR(view->getZoomCenter().Fx, x, 1.0);
    trigger("shortCutCanvasLeft");
    EXPECT_NEAR(view->getZoomCenter().Fx, 0, 1.0);
    EXPECT_NEAR(view->getZoomCenter().Fy, 479, 1.0);
    trigger("shortCutCanvasRight");
    EXPECT_NEAR(view->getZoomCenter().Fx, 639, 1.0);
}

TEST_F(MainFormViewFrameKeysTest, PixelColumnsNeedAnUnlockedLayerAndTheMouseOverTheCanvas)
{
    TProject* project = openProject(8, 6, 1);
    // A locked layer is refused before the pointer is looked at, so this first part does not
    // depend on where the mouse is.
    project->layerStack()->activeLayer()->setLocked(true);
    trigger("shortCutRemovePixelColumn");
    // The notification is kept as plain text here, without a regId in front.
    EXPECT_EQ(notifications,
              QStringList{GetText(QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked"))});
    project->layerStack()->activeLayer()->setLocked(false);
    // The pointer is nowhere near the canvas.
    QCursor::setPos(-10000, -10000);
    trigger("shortCutRemovePixelColumn");
    trigger("shortCutInsertPixelRow");
    // Neither the removed column nor the inserted row may happen, since both need a pixel under
    // the pointer to act on. The empty history shows that not even a step without effect was
    // recorded.
    EXPECT_EQ(project->getWidth(), 8);
    EXPECT_EQ(project->getHeight(), 6);
    EXPECT_EQ(position(*project), 0);
}

TEST_F(MainFormViewFrameKeysTest, LayerKeysToggleLightTableLockAndStereoDepth)
{
    TProject* project = openProject(4, 4, 1);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    trigger("shortCutToggleLightTable");
    EXPECT_TRUE(layer->enableOnionSkin);
    trigger("shortCutToggleLightTableTintMode");
    EXPECT_TRUE(project->lightTableSettings.tint);
    // Triggered twice in a row to see the lock go on and off again, which also leaves the layer
    // unlocked.
    trigger("shortCutToggleLayerLock");
    EXPECT_TRUE(layer->isLocked());
    trigger("shortCutToggleLayerLock");
    EXPECT_FALSE(layer->isLocked());

    // The change is measured from the starting value, so the test does not depend on the default:
    // two steps up and one down leave it one higher.
    const int32_t delta = project->stereoDrawProcessor()->offsetDelta();
    trigger("shortCutStereoDrawDeltaPlus");
    trigger("shortCutStereoDrawDeltaPlus");
    trigger("shortCutStereoDrawDeltaMinus");
    EXPECT_EQ(project->stereoDrawProcessor()->offsetDelta(), delta + 1);
}

TEST_F(MainFormViewFrameKeysTest, HidingTheLayerRefreshesTheViewsWhileIdleMomentsFollowEachOther)
{
    TProject* project = openProject(4, 2, 1);
    // Clears out the refreshes caused by opening the project; otherwise they would be counted as
    // the key's own.
    AppEventQueue()->processQueuedEvents();
    int pixelRefreshes = 0;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        // The cast gives null for other kinds of events, which are then refused, so only updates
        // that include the active frame's pixels are counted.
        const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
        return update != nullptr && update->elements().contains(ueActiveFramePixelDisplay);
    };
    handler->onEmbeddedAppEventProcess = [&pixelRefreshes](TAppEvent&) { ++pixelRefreshes; };
    // The queue takes over the handler, and the returned pointer is kept only to remove it again.
    TAppEventHandler* counter = AppEventQueue()->addHandler(std::move(handler));

    // The key's refresh waits in the bus queue while idle moments come every
    // few milliseconds (the pointer moving over the canvas): they must not
    // keep putting its delivery off.
    item("shortCutToggleLayerVisibility")->trigger();
    EXPECT_FALSE(project->layerStack()->activeLayer()->isVisible());
    QElapsedTimer clock;
    clock.start();
    // Alternates idle moments with short runs of the event loop until the refresh arrives, with a
    // limit of ten seconds so that a refresh put off for ever fails the test instead of hanging
    // it.
    while (pixelRefreshes == 0 && clock.elapsed() < 10000) {
        form->appOnIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(10);
    }
    // The handler writes to a local counter, so it must be gone before this function returns.
    AppEventQueue()->removeHandler(counter);
    EXPECT_EQ(pixelRefreshes, 1) << "after " << clock.elapsed() << " ms";
}

TEST_F(MainFormViewFrameKeysTest, ToolOptionTogglesFlipTheirSettingsAndTheFilledShapeModeIsStored)
{
    // Each setting is read before and after one trigger, so the test needs no particular default.
    // The action names must match the menu's spelling exactly, odd forms included.
    const bool filled = ToolSettings().filledShape.extendedEditMode;
    trigger("shortCutToggleFilledShapeToolExtendedEditMode");
    EXPECT_NE(ToolSettings().filledShape.extendedEditMode, filled);
    const bool isolated = ToolSettings().magicWandSelection.isolated;
    trigger("shortCutToggleMagicWandSelctionIsolated");
    EXPECT_NE(ToolSettings().magicWandSelection.isolated, isolated);
    const bool autoClose = ToolSettings().polygonSelection.autoClose;
    trigger("shortcutTogglePolygonSelectionAutoClose");
    EXPECT_NE(ToolSettings().polygonSelection.autoClose, autoClose);
    const bool shapes = ToolSettings().selectionShape.extendedEditMode;
    trigger("shortCutToggleExtendedSelectionShapeEditMode");
    EXPECT_NE(ToolSettings().selectionShape.extendedEditMode, shapes);
}

} // namespace
