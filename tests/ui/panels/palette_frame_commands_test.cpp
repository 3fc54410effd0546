/*
 * Runs the palette and frame commands on real projects: remapping and reducing colours, swapping
 * with or copying to the spare frame, and building a sprite sheet. Commands that open a modal
 * dialog do not return until it closes, so its answer is arranged with WhenModalOpen() before the
 * call. The results are read from pixels looked up in their palettes, and from the history's count
 * and position. One fixture sets up the application services itself and works on plain animations,
 * while the last test uses a tile map project.
 */
#include "ui/panels/palette_frame_commands.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/ui_events.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"
#include "support/modal_dialog_answer.h"
#include "support/tile_map_test_support.h"
#include "projectio/project_manager.h"
#include "ui/dialogs/dlg_anim_strip_layout.h"
#include "ui/dialogs/dlg_reduce_colors.h"
#include "ui/dialogs/frame_range_selection.h"

namespace {

class PaletteFrameCommandsTest : public ::testing::Test
{
protected:
    // Sends the cache and the settings to a temporary folder, so that a run neither reads nor
    // changes those of the user. The event queue has to exist before a handler can be added, and
    // the history factory has to be installed before a project is made.
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // Message boxes are answered Yes and remembered.
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // Accepts message boxes only. The static_cast in the process callback relies on this
        // filter.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            auto& popup = static_cast<TMessagePopupEvent&>(event);
            popups.push_back(popup.text());
            popup.setMsgDlgResult(mrYes);
        };
        // The queue takes over the handler, whose callback points back at this fixture, so the
        // queue must be torn down while the fixture still exists.
        AppEventQueue()->addHandler(std::move(handler));
        TOperationHistory::installProjectHistoryFactory();
    }
    void TearDown() override
    {
        // The project goes first, while the history factory and the event queue are still there.
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        // Done while the override still names the temporary folder.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // Frames of 64 colours each, every frame its own grey ramp.
    TProject& project(int32_t frames)
    {
        // A second call destroys the project of the first, and references to it with it.
        FProject = std::make_unique<TProject>();
        EXPECT_TRUE(FProject->setSize(8, 8, frames));
        TProjectLayer* layer = FProject->layerStack()->activeLayer();
        // Frames are counted from 1.
        for (int32_t f = 1; f <= frames; ++f) {
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, f);
            TRGBTable8 table{};
            for (int i = 0; i < 256; ++i) {
                // The values wrap after 64 entries: in frame 1, entry 0 gives 1, entry 63 gives
                // 253 and entry 64 gives 257 & 255 = 1 again. The pixels below use entries 0 to 63
                // only, so a frame shows 64 different greys.
                const auto grey = static_cast<uint8_t>((i * 4 + f) & 0xFF);
                table[static_cast<size_t>(i)] = TRGBTableEntry{grey, grey, grey, 0};
            }
            frame->setPalette(table, fpsOverrideBackup);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    frame->setPixel(x, y, static_cast<uint8_t>(x + y * 8));
        }
        return *FProject;
    }

    // Counts the different colours that are seen, not palette entries. Two entries with the same
    // colour count once, and unused entries do not count.
    static int coloursOf(const TFrame& frame)
    {
        std::set<uint32_t> colours;
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x) {
                const TRGBTableEntry& entry = (*frame.getRgbTablePtr())[frame.getPixel(x, y)];
                colours.insert(entry.red << 16 | entry.green << 8 | entry.blue);
            }
        return static_cast<int>(colours.size());
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
    QStringList popups;
};

TEST_F(PaletteFrameCommandsTest, RemapOnOneFrameAndOneLayerRunsUnaskedAsOneStep)
{
    TProject& single = project(1);
    TOperationHistory& history = *TOperationHistory::of(single);
    const int32_t steps = history.getCount();
    // No dialog answer is arranged here, so a question put to the user would leave the test
    // waiting.
    RemapColors(single, false, nullptr);
    EXPECT_EQ(history.getCount(), steps + 1);
}

TEST_F(PaletteFrameCommandsTest, ReduceFromTheGlobalPaletteButtonOffersNoRangeAndReducesEveryFrame)
{
    TProject& animation = project(3);
    // Both flags start as true, so the false expected below also proves that the dialog was opened
    // and the callback ran.
    bool rangeShown = true;
    bool individualOffered = true;
    WhenModalOpen<TDlgReduceColors>([&](TDlgReduceColors& dialog) {
        // isVisibleTo() asks whether the part would show within its dialog, whatever the state of
        // the dialog itself.
        rangeShown = dialog.frameRangeAndLayerSelection->isVisibleTo(&dialog);
        individualOffered = dialog.radioOptimizedIndividualPalettes->isEnabled();
        // An optimised palette has to be chosen first, because the reduce box and the count are
        // enabled only with one.
        dialog.radioOptimizedSinglePalette->setChecked(true);
        dialog.checkBoxReduceColors->setChecked(true);
        dialog.spinEditMaxColors->setValue(8);
        dialog.checkBoxDither->setChecked(false);
        dialog.OkBtn->click();
    });
    // The frames start with 64 colours each, so a frame that was passed over would fail the limit
    // of 8.
    ReduceColors(animation, flsAll, 0, 3, false, false, false);
    EXPECT_FALSE(rangeShown);
    EXPECT_FALSE(individualOffered);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_LE(coloursOf(*animation.getFramePlane(f, fctIndexedColor)), 8) << f;
}

TEST_F(PaletteFrameCommandsTest, ReduceDialogEnablesTheCountOnlyForOptimisedPalettes)
{
    TProject& animation = project(2);
    TDlgReduceColors dialog(&animation);
    dialog.show();
    EXPECT_TRUE(dialog.radioCurrentPalette->isChecked());
    EXPECT_FALSE(dialog.checkBoxReduceColors->isEnabled());
    EXPECT_FALSE(dialog.spinEditMaxColors->isEnabled());
    dialog.radioOptimizedIndividualPalettes->setChecked(true);
    EXPECT_TRUE(dialog.checkBoxReduceColors->isEnabled());
    EXPECT_TRUE(dialog.spinEditMaxColors->isEnabled());
    // Accepting copies the choices into the dialog's public fields, from which they are read after
    // it has closed.
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.colorPaletteSelectionMode, cpsIndividualOptimized);
    // The box was enabled but not ticked here, so the result is -1 and not the number in the spin
    // box.
    EXPECT_EQ(dialog.numColorsToReduceTo, -1);
}

TEST_F(PaletteFrameCommandsTest, SwappingTheSameFrameTwiceIsOneStepKeptForRedo)
{
    TProject& animation = project(3);
    animation.setActiveFrameIndex(2);
    TOperationHistory& history = *TOperationHistory::of(animation);
    const int32_t position = history.getPosition();
    // A copy and not a reference, since the swap changes the live frame.
    const TFrame before(*animation.getFramePlane(2, fctIndexedColor));
    SwapWithSpareFrame(animation);
    EXPECT_EQ(history.getPosition(), position + 1);
    EXPECT_NE(animation.getFramePlane(2, fctIndexedColor)->getPixel(3, 3), before.getPixel(3, 3));
    // The second swap in a row steps back in the history instead of recording a new step.
    SwapWithSpareFrame(animation);
    EXPECT_EQ(history.getPosition(), position);
    // Positions count from 0. With the last step at position p the history held p + 1 steps, and
    // the first swap made that p + 2.
    EXPECT_EQ(history.getCount(), position + 2) << "the swap stays for redo";
    EXPECT_EQ(animation.getFramePlane(2, fctIndexedColor)->getPixel(3, 3), before.getPixel(3, 3));
}

TEST_F(PaletteFrameCommandsTest, CopyToTheSpareFrameRecordsNothing)
{
    TProject& animation = project(2);
    TOperationHistory& history = *TOperationHistory::of(animation);
    const int32_t count = history.getCount();
    // The spare frame is not part of the recorded picture, so filling it leaves nothing to undo.
    CopyFrameToSpareFrame(animation);
    EXPECT_TRUE(animation.isSpareFrameEnabled());
    EXPECT_EQ(history.getCount(), count);
}

TEST_F(PaletteFrameCommandsTest, ASheetOfTwelveFramesInThreeRowsPutsFrameFiveAtTheSecondRowsStart)
{
    TProject& animation = project(12);
    // Frame f is filled with its own entry f, which makes every cell of the sheet recognisable by
    // one grey.
    for (int32_t f = 1; f <= 12; ++f)
        animation.getFramePlane(f, fctIndexedColor)->fill(static_cast<uint8_t>(f));
    // The manager has to be there before the sheet is made, and is freed only after the last use
    // of sheet.
    CreateProjectManager();
    WhenModalOpen<TDlgAnimStripLayout>([](TDlgAnimStripLayout& dialog) {
        // Twelve frames in 3 rows give 4 columns. With cells of 8 by 8 the sheet is 4 * 8 = 32
        // wide and 3 * 8 = 24 high.
        dialog.SpinEditRows->setValue(3);
        dialog.OkBtn->click();
    });
    TProject* sheet = CreateSpriteSheet(animation);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getWidth(), 32);
    EXPECT_EQ(sheet->getHeight(), 24);
    const TFrame& picture = *sheet->getFramePlane(1, fctIndexedColor);
    // The greys are looked up in the sheet's own palette, because its entries need not be numbered
    // as in the source frames.
    const TRGBTable8& colours = *picture.getRgbTablePtr();
    // Each cell shows its frame's grey: frame f's colour f is 5f.
    auto greyAt = [&](int32_t x, int32_t y) { return int(colours[picture.getPixel(x, y)].red); };
    // The point (1, 9) lies in column 0 and row 1 counted from 0, so the cell number is 1 * 4 + 0
    // + 1 = 5 and the grey 5 * 5 = 25.
    EXPECT_EQ(greyAt(1, 9), 25) << "frame 5: row 2, column 1";
    EXPECT_EQ(greyAt(25, 1), 20) << "frame 4: row 1, column 4";
    EXPECT_EQ(greyAt(31, 23), 60) << "frame 12: the last cell";
    // Named as any new project, so its tab and the title say what it is.
    EXPECT_EQ(sheet->getFilenameShortLabel(fnlmImageAnimIfNoProject).toStdString(),
              (sheet->untitledName() + u'*').toStdString());
    FreeProjectManager();
}

} // namespace

namespace {

// Uses the tile map fixture, because here the pixels to be renumbered lie in the tiles of a
// library as well as in the frame.
class TileRemapTest : public TileMapTestBase
{
};

TEST_F(TileRemapTest, EveryTileFollowsItsColourToItsNewEntryAsOneStep)
{
    TProject& project = makeProject(16, 8);
    addSolidTile(project, 3);
    ITileLibrary& library = *engineOf(project).tileLibrary();
    // The solid tile was added last, so it has the highest index.
    const int32_t tile = library.getTileCount() - 1;
    TFrame& frame = frameOf(project);
    TRGBTable8 former = *frame.getRgbTablePtr();
    // Two entries get colours that are easy to tell apart, so that the remap can find each of them
    // at its new place.
    former[3] = TRGBTableEntry{1, 2, 3, 0};
    former[7] = TRGBTableEntry{200, 100, 50, 0};
    frame.setPalette(former, fpsOverrideBackup);
    TRGBTable8 moved = former;
    std::swap(moved[3], moved[7]);
    // Only the current palette gets the exchanged entries, so the backup still holds the former
    // order. The remap needs both to see that the colour of entry 3 now stands at 7.
    frame.setPalette(moved, fpsOnlyWriteCurrent);
    const int32_t position = historyOf(project).getPosition();

    RemapColors(project, false, nullptr);
    EXPECT_EQ(library.getTile(tile)->colorFrame()->getPixel(2, 2), 7);
    EXPECT_EQ(historyOf(project).getPosition(), position + 1);
    historyOf(project).undo();
    EXPECT_EQ(library.getTile(tile)->colorFrame()->getPixel(2, 2), 3);
}

} // namespace
