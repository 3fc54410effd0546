// The upper control panel in the main window on the program's real services:
// the brush size and tips, the colour pair, opacity, the gradient switches,
// the tile-mapping options and the refreshes it takes from the bus.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/paint_mode_settings.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/brush_tip_menu.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/panel_image.h"
#include "ui/mainwindow/tile_mapping_options.h"
#include "ui/mainwindow/upper_control_panel.h"

#include "main_form_test_support.h"

namespace {

// Drives the upper control panel of a real main form in both directions: a click or value on a
// control must reach the global brush, colour pair, paint settings or tile-map engine, and an
// event from the bus must show in the controls. The fixture keeps plain pointers to the panel and
// the current brush and opens projects for the tests. Tests call openProject before working the
// controls, because the panel stays locked until a project is open. Events are either handed
// straight to the handlers or queued, and a queued one shows its effect only after the queue is
// drained.
class MainFormUpperControlsTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be asked for here; otherwise the next line could use a form that was never made.
        if (HasFatalFailure())
            return;
        panel = form->upperPanel();
        ASSERT_NE(panel, nullptr);
        // The panel changes this global brush in place, so the one pointer taken here shows every
        // later size, shape and colour.
        brush = CurrentBitmapBrush;
        ASSERT_NE(brush, nullptr);
    }
    // Stores the regId in front of the text, joined by '|', so a test can check either part; an
    // empty regId gives "|text". The cast is unchecked, so only notification events may be passed
    // in.
    void record(TAppEvent& event) override
    {
        const auto& notification = static_cast<const TNotificationDisplayEvent&>(event);
        notifications << notification.regId() + u'|' + notification.text();
    }

    // Makes a new 16x8 project current and drains the queue, so the panel has already taken the
    // switch when the caller goes on. Calling it again opens a further project; the earlier
    // pointer can still be switched back to.
    TProject* openProject(bool tileMap = false)
    {
        TProject* project = ProjectManager()->createNewProject(16, 8, 1, false, false);
        if (tileMap) {
            // Type and engine are set up before switchProject, so the panel meets a finished
            // tile-map project at the switch and can show its tile options.
            project->projectType = ptTileMap;
            EXPECT_TRUE(project->initTileMappingEnine(8, 8));
        }
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
        // As at the first idle moment: the controls take clicks.
        form->setEnabled(true);
        return project;
    }
    // Skips the queue, so the effect can be checked on the next line. Only the address of a
    // temporary is passed on, and the event ends with the calling statement.
    static void send(TAppEvent&& event) { AppEventQueue()->process(&event, false); }
    // Hidden menu entries are left out, so an empty list means that no history entry is shown, not
    // that the menu holds no history actions.
    QStringList historyCaptions() const
    {
        QStringList captions;
        for (const QAction* item : panel->brushTipMenu()->historyItems())
            if (item->isVisible())
                captions << item->text();
        return captions;
    }
    // Reads the active colour table at the moment of the call, so the same index can give another
    // colour after a project switch. The index must lie within the table, as it is cast without a
    // check.
    static QColor paletteColor(int32_t index)
    {
        const TRGBTableEntry entry = GetActiveColorTable()->rgbTable()[static_cast<size_t>(index)];
        return QColor(entry.red, entry.green, entry.blue);
    }
    // The middle of a colour box.
    static QColor shownColor(const TPanelImage* box)
    {
        // The position comes from the widget's size but is read from the pixmap, so the pixmap has
        // to cover the box; outside the image pixelColor returns an invalid colour.
        return box->pixmap().toImage().pixelColor(box->width() / 2, box->height() / 2);
    }

    TUpperControlPanel* panel = nullptr;
    TBitmapBrush* brush = nullptr;
};

} // namespace

// --- Brush size and tips ----------------------------------------------------------------------------

TEST_F(MainFormUpperControlsTest, StartsWithARoundSinglePixelAndLocksWithoutAProject)
{
    EXPECT_EQ(brush->brushType(), BtOval);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{1, 1}));
    EXPECT_TRUE(panel->brushTipItem(QStringLiteral("miSinglePixelRound"))->isChecked());
    EXPECT_EQ(panel->height(), TUpperControlPanel::PanelHeight);
    // isEnabledTo leaves out the state of the form itself, so this shows that the panel is locked
    // on its own account and not merely because its window is disabled.
    EXPECT_FALSE(panel->isEnabledTo(form.get()));
    openProject();
    EXPECT_TRUE(panel->isEnabledTo(form.get()));
}

// The size box gives only a side length; the shape comes from the tip on the button. So 5 makes a
// 5x5 oval at first, while 3 makes a 3x3 rectangle once a square tip has been picked.
TEST_F(MainFormUpperControlsTest, TheSizeBoxMakesABrushOfTheButtonsShapeAndLeavesTheHistory)
{
    openProject();
    panel->brushSizeBox()->setValue(5);
    EXPECT_EQ(brush->brushType(), BtOval);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{5, 5}));
    EXPECT_EQ(brush->handle.handleType, bhtCenter);
    EXPECT_EQ(panel->buttonTip(), (TBrushTip{BtOval, 5, 5}));
    // Sizes typed into the box change the button's tip but add no history entry.
    EXPECT_TRUE(historyCaptions().isEmpty());

    panel->clickBrushTipItem(QStringLiteral("miSquareBrush8x8"));
    EXPECT_EQ(brush->brushType(), BtRectangle);
    // Picking a tip from the menu also writes its size back into the box, here 8.
    EXPECT_EQ(panel->brushSizeBox()->value(), 8);
    panel->brushSizeBox()->setValue(3);
    EXPECT_EQ(brush->brushType(), BtRectangle);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{3, 3}));
    // 0 makes no brush.
    panel->brushSizeBox()->setValue(0);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{3, 3}));
}

TEST_F(MainFormUpperControlsTest, BrushChangesElsewhereShowInTheSizeBoxAndTheHistory)
{
    openProject();
    // A square size shows; other sizes leave the box.
    ASSERT_TRUE(brush->createRectangle(4, 4));
    // createRectangle changes the brush without the panel knowing; this event is what makes the
    // box read the new size.
    send(TBrushModificationEvent(brush, false));
    EXPECT_EQ(panel->brushSizeBox()->value(), 4);
    ASSERT_TRUE(brush->createRectangle(5, 3));
    send(TBrushModificationEvent(brush, false));
    // A 5x3 tip has no single side length to show, so the 4 from the previous brush stays.
    EXPECT_EQ(panel->brushSizeBox()->value(), 4);

    // A 7x3 round tip used: first in the history and on the button, whose
    // click makes it the brush again and only checks its entry.
    ASSERT_TRUE(brush->createCircle(7, 3));
    send(TBrushRedefinitionEvent(brush));
    EXPECT_EQ(historyCaptions(), QStringList{QStringLiteral("Round 7x3")});
    EXPECT_EQ(panel->brushTipButton()->toolTip(), QStringLiteral("Round 7x3"));
    // Picking another tip moves the button away from 7x3, so the next redefinition event has to
    // bring it back.
    panel->clickBrushTipItem(QStringLiteral("miSquareBrush2x2"));
    ASSERT_EQ(brush->getSizeAsPoint(), (TPoint{2, 2}));
    ASSERT_TRUE(brush->createCircle(7, 3));
    send(TBrushRedefinitionEvent(brush));
    // No event follows this change, so the button still holds Round 7x3 while the brush is a 2x2
    // square. The click therefore has a real difference to undo.
    ASSERT_TRUE(brush->createRectangle(2, 2));
    panel->brushTipButton()->click();
    EXPECT_EQ(brush->brushType(), BtOval);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{7, 3}));
    // The 7x3 tip has now been used three times, twice by event and once by the button, yet it is
    // listed once: a repeated tip reuses its entry.
    EXPECT_EQ(historyCaptions(), QStringList{QStringLiteral("Round 7x3")});
    EXPECT_TRUE(panel->brushTipMenu()->historyItems().front()->isChecked());
}

// The menu action changes the brush and the panel follows through queued events, so the box and
// the button are right only after the queue is drained. A round 1x1 tip grows to a round 2x2 one.
TEST_F(MainFormUpperControlsTest, IncreasingTheRoundSinglePixelShowsTwoOnTheBoxAndTheButton)
{
    openProject();
    QAction* increase = form->menuAction(QStringLiteral("shortCutIncreaseBrushSize"));
    ASSERT_NE(increase, nullptr);
    increase->trigger();
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(brush->brushType(), BtOval);
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{2, 2}));
    EXPECT_EQ(panel->brushSizeBox()->value(), 2);
    EXPECT_EQ(panel->buttonTip(), (TBrushTip{BtOval, 2, 2}));
}

// The limit concerns the history alone: a 4100 wide tip is too large to be listed, but the button
// keeps its full size and can restore it.
TEST_F(MainFormUpperControlsTest, ATipAbove4095EntersNoHistoryButTheButtonStillAppliesIt)
{
    openProject();
    ASSERT_TRUE(brush->createRectangle(4100, 2));
    send(TBrushRedefinitionEvent(brush));
    EXPECT_TRUE(historyCaptions().isEmpty());
    EXPECT_EQ(panel->buttonTip(), (TBrushTip{BtRectangle, 4100, 2}));
    // Changes the brush without an event, so the button keeps 4100x2 and applying it has something
    // to restore.
    ASSERT_TRUE(brush->createRectangle(1, 1));
    panel->applyBrushTipButton();
    EXPECT_EQ(brush->getSizeAsPoint(), (TPoint{4100, 2}));
    EXPECT_TRUE(historyCaptions().isEmpty());
}

// --- Colours and opacity ----------------------------------------------------------------------------

TEST_F(MainFormUpperControlsTest, FlipResetAndTransparencySetThePairAndTheBrush)
{
    TProject* project = openProject();
    // The two calls pass different flags on purpose, so the checks after the flip can tell whether
    // a flag moved along with its colour.
    panel->selectFirstColor(3, true);
    panel->selectSecondColor(9, false);
    panel->flipColors();
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 9);
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), 3);
    // The indices trade places, 3 and 9 becoming 9 and 3, but neither side is forced transparent
    // afterwards.
    EXPECT_FALSE(SharedGlobalUIValues->forceForegroundColorTransparent());
    EXPECT_FALSE(SharedGlobalUIValues->forceBackgroundColorTransparent());
    // The brush paints with the foreground colour, so a flip has to reach it as well as the shared
    // pair.
    EXPECT_EQ(brush->color(), 9);
    EXPECT_EQ(shownColor(panel->firstColorBox()), paletteColor(9));

    panel->resetColors();
    TColorTable* table = GetActiveColorTable();
    // White and black are looked up as the nearest entries of the current palette, so the reset
    // also works when the palette holds neither colour exactly.
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), table->getNearestColor(255, 255, 255, -1));
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), table->getNearestColor(0, 0, 0, -1));

    // Without a transparent colour the background colour stands in; the box
    // shows it plainly, as nothing is drawn transparent in this project.
    TProjectLayerStack& stack = *project->layerStack();
    // The fallback to the background colour applies only while the layer has no transparent
    // colour, shown by -1; the checks below would mean nothing otherwise.
    ASSERT_EQ(stack.activeLayerWithFrames()->transparentColor(), -1);
    stack.backgroundColorIndex = 12;
    panel->selectTransparency(true);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 12);
    EXPECT_TRUE(SharedGlobalUIValues->forceForegroundColorTransparent());
    EXPECT_EQ(shownColor(panel->firstColorBox()), paletteColor(12));

    // With a transparent colour the forced colour shows the checkerboard.
    project->setTransparentColorIndex(5);
    panel->selectTransparency(true);
    // Once index 5 is the transparent colour it is chosen in place of the background index 12.
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 5);
    const QImage box = panel->firstColorBox()->pixmap().toImage();
    // The two points lie eight pixels apart in one row and fall on different squares of the
    // checkerboard; a plain fill would give equal colours.
    EXPECT_NE(box.pixelColor(4, 4), box.pixelColor(12, 4));
    panel->selectTransparency(false);
    // The argument names the side: true sets the foreground, false the background, and the
    // foreground set before is not touched by this call.
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), 5);
    EXPECT_TRUE(SharedGlobalUIValues->forceBackgroundColorTransparent());
}

TEST_F(MainFormUpperControlsTest, ColorBoxesPickFromThePaletteAndTheSecondsRightClickSetsTheBrushTransparency)
{
    openProject();
    QPoint pickedAt;
    // Replaces the palette popup, so no window opens. The function gets the position, writes the
    // chosen index to its last parameter and returns true to accept it.
    panel->pickColor = [&](const QPoint& topLeft, const TRGBTable8&, uint8_t& index) {
        pickedAt = topLeft;
        index = 42;
        return true;
    };
    QTest::mouseClick(panel->firstColorBox(), Qt::LeftButton);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 42);
    EXPECT_EQ(brush->color(), 42);
    // Below the box.
    EXPECT_EQ(pickedAt, panel->firstColorBox()->mapToGlobal(QPoint(0, panel->firstColorBox()->height())));
    EXPECT_EQ(shownColor(panel->firstColorBox()), paletteColor(42));

    panel->pickColor = [](const QPoint&, const TRGBTable8&, uint8_t& index) {
        index = 17;
        return true;
    };
    QTest::mouseClick(panel->secondColorBox(), Qt::LeftButton);
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), 17);
    // A pick in the second box changes the background only; the brush goes on painting with 42.
    EXPECT_EQ(brush->color(), 42);
    QTest::mouseClick(panel->secondColorBox(), Qt::RightButton);
    // The right click opens no choice of its own to be answered here: the brush takes the present
    // background index 17 as its transparent colour.
    EXPECT_EQ(brush->transparentColor(), 17);

    // Cancelled: nothing changes.
    panel->pickColor = [](const QPoint&, const TRGBTable8&, uint8_t&) { return false; };
    // The function returns false without writing an index, so foreground 42 has to survive the
    // click.
    QTest::mouseClick(panel->firstColorBox(), Qt::LeftButton);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 42);
}

TEST_F(MainFormUpperControlsTest, ColorUnderCursorShowsIndexAndValues)
{
    openProject();
    send(TColorUnderCursorChangedEvent(7, -1));
    const QColor color = paletteColor(7);
    // Only the start of the text is compared, in the form index/red,green,blue, because more
    // follows it in the label.
    EXPECT_TRUE(panel->colorInfoLabel()->text().startsWith(
        QStringLiteral("7/%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue())));
    EXPECT_EQ(shownColor(panel->colorUnderCursorBox()), color);
}

// The entry shown last stands for the colour of the project current now:
// switching projects shows that project's colour, in the text and the box.
TEST_F(MainFormUpperControlsTest, TheColorUnderCursorFollowsTheCurrentProject)
{
    TProject* warm = openProject();
    // This is a copy of the palette, so entry 16 can be changed and the result given to each
    // project in turn; the two palettes differ in that entry alone.
    TRGBTable8 palette = *warm->getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
    palette[16] = TRGBTableEntry{224, 160, 112, 0};
    warm->setColorPalette(TProjectLayerStack::AllLayersId, 1, palette, fpsOverrideBackup);
    TProject* pink = openProject();
    palette[16] = TRGBTableEntry{255, 204, 204, 0};
    pink->setColorPalette(TProjectLayerStack::AllLayersId, 1, palette, fpsOverrideBackup);

    // Opening the pink project made it current, so the warm one has to be brought back before the
    // cursor event is sent.
    form->switchProject(warm, false);
    send(TColorUnderCursorChangedEvent(16, -1));
    // The hexadecimal part repeats the three values: 224, 160 and 112 are E0, A0 and 70.
    ASSERT_TRUE(panel->colorInfoLabel()->text().startsWith(QStringLiteral("16/224,160,112 #E0A070")))
        << panel->colorInfoLabel()->text().toStdString();
    form->switchProject(pink, false);
    // No new cursor event is sent after the switch. The label and box must change because the
    // panel looks up the remembered index 16 again in the new project's palette.
    AppEventQueue()->processQueuedEvents();
    EXPECT_TRUE(panel->colorInfoLabel()->text().startsWith(QStringLiteral("16/255,204,204 #FFCCCC")))
        << panel->colorInfoLabel()->text().toStdString();
    EXPECT_EQ(shownColor(panel->colorUnderCursorBox()), QColor(255, 204, 204));
}

TEST_F(MainFormUpperControlsTest, OpacitySwitchAndValueReachTheDrawingState)
{
    openProject();
    // click() works although the box is hidden in this project, since a button needs only to be
    // enabled for it. The first click turns opacity off, so it was on at the start.
    panel->useOpacityBox()->click();
    EXPECT_FALSE(SharedGlobalUIValues->useOpacity);
    EXPECT_FALSE(panel->opacityBox()->isEnabled());
    panel->toggleUseOpacity();
    EXPECT_TRUE(SharedGlobalUIValues->useOpacity);
    panel->setDrawingOpacity(40);
    // The value is stored in percent, as given, and not scaled to a byte range.
    EXPECT_EQ(SharedGlobalUIValues->opacity100, 40);
    // Shown only for projects with alpha.
    EXPECT_FALSE(panel->useOpacityBox()->isVisibleTo(panel));
}

// --- Gradient ---------------------------------------------------------------------------------------

TEST_F(MainFormUpperControlsTest, ColorCyclingNeedsARangeGradientAndTheGradientPicksColors)
{
    TProject* project = openProject();
    TGradientCollection* gradients = project->getGradients();
    TGradient* gradient = gradients->addGradient();
    // Two key slots with palette colours 3 and 9 split the gradient bar into halves, the first
    // slot on the left.
    for (int32_t index : {3, 9}) {
        TGradientSlot* slot = gradient->addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = true;
    }
    // Called after the last slot is added and before the gradient is shown, so the links cover
    // both slots.
    gradient->updateSlotLinks();
    gradient->title = QStringLiteral("Sky");
    gradients->setSelectedGradient(gradient);
    panel->updateGradientDisplay();
    EXPECT_EQ(panel->gradientTitleLabel()->text(), QStringLiteral("Sky"));

    // The click is refused: the button springs back, the gradient keeps cycling off and one
    // message gives the reason.
    panel->gradientCyclingButton()->click();
    EXPECT_FALSE(panel->gradientCyclingButton()->isChecked());
    EXPECT_FALSE(gradient->cycleEnabled);
    EXPECT_EQ(messages,
              QStringList{GetText(QStringLiteral("STRING_CONST.gradient.colorCyclingRequiresRangeGradient"))});

    // Right half: the second slot.
    panel->pickGradientColor(panel->gradientImage()->width() * 3 / 4, true);
    // The click at three quarters of the width falls in the second half, which is slot index 1
    // with palette colour 9. The pick also moves the gradient's cycle position to that slot.
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 9);
    EXPECT_EQ(gradient->currentCycleIndex(), 1);
    // Position 0 lies in the first slot, so the background, chosen by false, becomes 3.
    panel->pickGradientColor(0, false);
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), 3);
}

TEST_F(MainFormUpperControlsTest, TheGradientBarMarksTheDrawingColoursWithTriangles)
{
    TProject* project = openProject();
    TGradient* gradient = project->getGradients()->addGradient();
    // Colour 9 fills two neighbouring slots, so the test can show that only the first match gets a
    // triangle.
    for (int32_t index : {3, 9, 9, 20}) {
        TGradientSlot* slot = gradient->addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = true;
    }
    gradient->updateSlotLinks();
    project->getGradients()->setSelectedGradient(gradient);
    SharedGlobalUIValues->setForegroundDrawingColor(9);
    SharedGlobalUIValues->setBackgroundDrawingColor(20);
    panel->updateGradientDisplay();

    // 256 pixels, four slots: the first 9 at x = 96 (top), 20 at x = 224 (bottom).
    const QImage shown = panel->gradientImage()->pixmap().toImage();
    // The pixel checks use widget coordinates, so they hold only if the image has exactly the size
    // of the widget.
    ASSERT_EQ(shown.size(), panel->gradientImage()->size());
    const int32_t bottom = shown.height() - 1;
    // Each slot is 256 / 4 = 64 pixels wide. Slot 1 covers x = 64 to 127 with its middle at 96,
    // and slot 3 covers 192 to 255 with its middle at 224.
    EXPECT_EQ(shown.pixelColor(96, 0), QColor(Qt::black)) << "outline";
    EXPECT_EQ(shown.pixelColor(96, 2), QColor(Qt::white)) << "fill";
    // The background triangle sits at the lower edge with the colours reversed, a white outline
    // around a black fill, so the two marks can be told apart.
    EXPECT_EQ(shown.pixelColor(224, bottom), QColor(Qt::white)) << "outline";
    EXPECT_EQ(shown.pixelColor(224, bottom - 2), QColor(Qt::black)) << "fill";
    EXPECT_EQ(shown.pixelColor(96, bottom), paletteColor(9)) << "no background triangle under the foreground";
    EXPECT_EQ(shown.pixelColor(32, 10), paletteColor(3));
    EXPECT_EQ(shown.pixelColor(160, 0), paletteColor(9)) << "only the first slot of 9 is marked";

    // A drawing colour outside the gradient has no triangle.
    SharedGlobalUIValues->setForegroundDrawingColor(50);
    panel->updateGradientDisplay();
    EXPECT_EQ(panel->gradientImage()->pixmap().toImage().pixelColor(96, 0), paletteColor(9));
}

// --- Tile mapping -----------------------------------------------------------------------------------

TEST_F(MainFormUpperControlsTest, TileOptionsFollowTheEngineAndSyncModeWarnsWhenCleared)
{
    TTileMappingOptions* options = panel->tileMappingOptions();
    openProject(false);
    // isVisibleTo asks whether the options would show if the panel did, so the answer does not
    // depend on the window being on the screen.
    EXPECT_FALSE(options->isVisibleTo(panel));
    TProject* project = openProject(true);
    EXPECT_TRUE(options->isVisibleTo(panel));
    TTileMapEngine& engine = *TTileMapEngine::of(*project);

    // Turned on directly in the engine, so the click on the place button has a mode to clear.
    engine.setDuplicateModeEnabled(true);
    options->placeTilesButton()->click();
    EXPECT_EQ(engine.updateMode(), tmumPlaceTiles);
    EXPECT_FALSE(engine.duplicateModeEnabled());
    // In place mode the duplicate box is open to the user and the empty-tile box is not; modify
    // mode with sync on opens the empty-tile box further down.
    EXPECT_TRUE(options->duplicateModeBox()->isEnabled());
    EXPECT_FALSE(options->emptyTileModeBox()->isEnabled());

    options->syncModeBox()->click();
    EXPECT_FALSE(engine.syncModeEnabled());
    // This has to stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_TRUE(notifications[0].startsWith(QStringLiteral("tileMapSyncModeDisabled|")));
    EXPECT_FALSE(options->duplicateModeBox()->isEnabled());

    options->modifyTilesButton()->click();
    // The empty-tile box needs both modify mode and sync mode, and sync is still off at this
    // point.
    EXPECT_FALSE(options->emptyTileModeBox()->isEnabled());
    options->syncModeBox()->click();
    EXPECT_TRUE(engine.syncModeEnabled());
    // Still one notification: only clearing sync mode warns, turning it on again is silent.
    EXPECT_EQ(notifications.size(), 1);
    EXPECT_TRUE(options->emptyTileModeBox()->isEnabled());
    // The list position decides the edit mode, so the order of the entries matters; position 2 is
    // duplicate and modify.
    options->existingTileModeBox()->setCurrentIndex(2);
    EXPECT_EQ(engine.existingTilesEditMode(), etemDuplicateAndModify);
}

TEST_F(MainFormUpperControlsTest, ARevertedTileChangeShowsTheWarningLabelForFiveSeconds)
{
    TProject* project = openProject(true);
    TTileMappingOptions* options = panel->tileMappingOptions();
    // The event is sent for one project, the one now current, and the options answer by showing
    // the label and starting the timer.
    TTileMapEngineEvent::send(TTileMapEngineEventElementsSet{tmTileChangeRevertedDueToMissingProjects}, project);
    EXPECT_TRUE(options->warningLabel()->isVisibleTo(options));
    EXPECT_TRUE(options->warningHideTimer().isActive());
    // The interval is compared instead of waiting the five seconds, which keeps the test quick.
    EXPECT_EQ(options->warningHideTimer().interval(), 5000);
    options->warningLabelClicked();
    // This notification carries no regId, so the recorded text starts with the bare separator.
    EXPECT_EQ(notifications,
              QStringList{QStringLiteral("|")
                          + GetText(QStringLiteral("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded"))});
}

// --- Paint mode -------------------------------------------------------------------------------------

TEST_F(MainFormUpperControlsTest, TheValueBoxSetsTheSettingOfTheModeInForceAndTheLabelFollows)
{
    openProject();
    TPaintModeSettings& settings = *PaintModeSettings();
    // Remembered so that the test can show that the value box writes to the mode in force and
    // leaves the setting of another mode alone.
    const int32_t translucent = settings.Translucent;
    form->setPaintMode(PMBrighten);
    AppEventQueue()->processQueuedEvents();
    EXPECT_TRUE(panel->paintModeScalePanel()->isVisibleTo(panel));
    EXPECT_EQ(panel->paintModeLabel()->text(), QStringLiteral("Brightness"));
    // The same box serves several modes; with Brighten in force the 40 must land in that mode's
    // setting.
    panel->paintModeScaleBox()->setValue(40);
    EXPECT_EQ(settings.Brighten, 40);
    EXPECT_EQ(settings.Translucent, translucent);

    form->setPaintMode(PMPaint);
    AppEventQueue()->processQueuedEvents();
    // Plain painting has no value to set, so the whole value panel goes away and only the label
    // remains.
    EXPECT_FALSE(panel->paintModeScalePanel()->isVisibleTo(panel));
    EXPECT_EQ(panel->paintModeLabel()->text(), QStringLiteral("Paint"));
}

// Calls the label function directly, without a form. The flags after the level are dither,
// transparency lock and image lock, in that order.
TEST(PaintModeLabelTextTest, AddsHalftoneLevelDitherAndLock)
{
    const QString imageLocked = GetText(QStringLiteral("STRING_CONST.paintMode.transparencyLockEnabled.imageLocked"));
    const QString transparencyLocked =
        GetText(QStringLiteral("STRING_CONST.paintMode.transparencyLockEnabled.transparencyLocked"));
    // With all three flags set only the image lock is named, and the menu's '&' is taken out of
    // the caption. The level appears as a number after Halftone.
    EXPECT_EQ(PaintModeLabelText(QStringLiteral("&Halftone"), PMHalftone, 128, true, true, true),
              QStringLiteral("Halftone 128 / ") + imageLocked);
    // The level 0 is not written for Paint, and dither gets its own addition when neither lock is
    // set.
    EXPECT_EQ(PaintModeLabelText(QStringLiteral("Paint"), PMPaint, 0, true, false, false),
              QStringLiteral("Paint / ") + GetText(QStringLiteral("STRING_CONST.paintMode.dither.additionalLabel")));
    EXPECT_EQ(PaintModeLabelText(QStringLiteral("Erase"), PMErase, 0, false, true, false),
              QStringLiteral("Erase / ") + transparencyLocked);
}
