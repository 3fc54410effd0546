/*
 * Drives the palette picker without a real mouse: a test opens it at a fixed grid size, sends
 * button states with pixel positions and reads back the selected entries. A picker made from a
 * bare table can only select, while one made from a project can also edit and ramp colours. Edits
 * gather in the picker's own palette until applyChanges writes them to the active frame as one
 * history step, with the old colours kept as backup. The fixture supplies a project whose colours
 * can be worked out from the entry number, so expected values need no lookup. The last test uses
 * the tile map fixture to follow a written palette into a connected project.
 */
#include "ui/dialogs/color_palette_picker.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/app_event_queue.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/private_work_folder.h"
#include "support/tile_map_test_support.h"

namespace {

constexpr int32_t GridSize = 160; // cells of 10 x 10 pixels

// The centre of an entry's cell.
int32_t CellX(int32_t index)
{
    // Sixteen entries make a row, so entry 26 is column 10 of row 1 and its centre lies at x 105,
    // y 15. This holds only while the grid has the size GridSize.
    return (index % 16) * 10 + 5;
}
int32_t CellY(int32_t index)
{
    return (index / 16) * 10 + 5;
}

// Mouse button and modifier keys travel in one set, so a click with Ctrl held is ssLeft together
// with ssCtrl.
TShiftState Buttons(std::initializer_list<TShiftStateElement> elements)
{
    TShiftState state;
    for (const TShiftStateElement element : elements)
        state.include(element);
    return state;
}

// Sets up the application services a project and its history need, all working inside a temporary
// folder. A test that wants a project calls project() first, since colors(), backupColors() and
// history() read from it.
class ColorPalettePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // Cache and settings are redirected before the services start, so nothing is read from or
        // written to the user's own folders.
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // The factory has to be in place before project() creates anything, because history()
        // dereferences the history that belongs to the project.
        TOperationHistory::installProjectHistoryFactory();
    }
    void TearDown() override
    {
        // The project goes first, while the history factory, event queue and texts it may use
        // still exist. The folder overrides are lifted last.
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // Two frames; frame 2 is active and its entry i is (i, 40, 255 - i), entry 0 black.
    TProject& project(bool alpha)
    {
        // A second call destroys the earlier project, and references taken from it end there.
        FProject = std::make_unique<TProject>();
        EXPECT_TRUE(FProject->setSize(4, 4, 2));
        if (alpha) {
            EXPECT_TRUE(FProject->enableAlpha(true, 8));
        }
        TProjectLayer* layer = FProject->layerStack()->activeLayer();
        // Frames count from 1. Both get the same table, and the backup is overwritten too, so a
        // backup that equals table() later means the old colours.
        for (int32_t f = 1; f <= 2; ++f)
            layer->framePlanes()->getFrame(fctIndexedColor, f)->setPalette(table(), fpsOverrideBackup);
        // The picker works on the active frame, which is why colors() and backupColors() read
        // frame 2.
        FProject->setActiveFrameIndex(2);
        return *FProject;
    }

    static TRGBTable8 table()
    {
        // Entry 0 keeps its zeros and is black. Red rises and blue falls by 1 per entry, so a
        // stretch of the table is already a straight RGB ramp.
        TRGBTable8 entries{};
        for (int i = 1; i < 256; ++i)
            entries[static_cast<size_t>(i)] =
                TRGBTableEntry{static_cast<uint8_t>(i), 40, static_cast<uint8_t>(255 - i), 0};
        return entries;
    }

    const TRGBTable8& colors() const
    {
        // Returns the live table, not a copy, so a comparison after an edit or an undo sees the
        // present state.
        return *FProject->getFramePlane(2, fctIndexedColor)->getRgbTablePtr();
    }
    const TRGBTable8& backupColors() const
    {
        return *FProject->getFramePlane(2, fctIndexedColor)->getBackupRgbTablePtr();
    }
    TOperationHistory& history() const { return *TOperationHistory::of(*FProject); }

    static void open(TColorPalettePicker& picker, const QString& rememberedMode = QString())
    {
        // The resize gives the 10 pixel cells that CellX and CellY count on, so it must come
        // before any mouse call.
        picker.show(rememberedMode);
        picker.resize(GridSize, GridSize);
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
};

TEST_F(ColorPalettePickerTest, StartingModeFollowsForceThenPresetRangeThenTheRememberedMode)
{
    struct Case
    {
        const char* remembered;
        bool force;
        int32_t rangeStart;
        TColorSelectionMode mode;
    };
    // The rows show the priority: forcing single beats a remembered range mode, and a preset range
    // starting at 4 beats a remembered rectangle. An unknown or empty name falls back to single.
    const Case cases[] = {
        {"rangeSelect", false, -1, csmFloating},    {"rectangleSelect", false, -1, csmRectangle},
        {"rangeSelect", true, -1, csmSingle},       {"rectangleSelect", false, 4, csmFloating},
        {"sideways", false, -1, csmSingle},         {"", false, -1, csmSingle},
    };
    for (const Case& test : cases) {
        TColorPalettePicker picker(table());
        picker.forceSingleSelection = test.force;
        // A start of -1 means no preset range, even though the end is set to 9 in each case. These
        // fields are set before the picker is shown, when the mode is decided.
        picker.initialRangeStart = test.rangeStart;
        picker.initialRangeEnd = 9;
        open(picker, QString::fromLatin1(test.remembered));
        EXPECT_EQ(picker.selectionMode(), test.mode) << test.remembered << " force " << test.force;
        if (test.rangeStart >= 0) {
            // Both ends of the preset range belong to the selection.
            EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
        }
        // The name written for a mode must read back as the same mode, or it could not be
        // remembered for the next opening.
        EXPECT_EQ(TColorPalettePicker::selectionModeFromName(picker.selectionModeName()), test.mode);
    }
}

TEST_F(ColorPalettePickerTest, PreselectedColorsComeBackAscendingAndTheInfoLineNamesTheEntry)
{
    TColorPalettePicker picker(table());
    // Entry 300 lies beyond the 256 colours and is dropped; the rest are given out of order on
    // purpose.
    picker.setSelectedColors({12, 3, 7, 300});
    open(picker);
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{3, 7, 12}));
    EXPECT_EQ(picker.entryInfo(CellX(0), CellY(0)), QStringLiteral("0/$00=0,0,0 #000000"));
    EXPECT_EQ(picker.entryInfo(CellX(26), CellY(26)), QStringLiteral("26/$1A=26,40,229 #1A28E5"));
    // A position left of and below the grid is held at column 0 of row 15, which is entry 15 * 16
    // = 240.
    EXPECT_EQ(picker.entryInfo(-40, 900), picker.entryInfo(CellX(240), CellY(240))) << "clamped onto the grid";
    EXPECT_EQ(picker.cursorNumber(), 25);
}

TEST_F(ColorPalettePickerTest, MouseSelectsSinglesRangesAndBlocks)
{
    TColorPalettePicker picker(table());
    open(picker);
    // Single: a click picks one entry, Ctrl adds, the right button takes away.
    picker.mouseDown(Buttons({ssLeft}), CellX(5), CellY(5));
    // Without Ctrl the new click replaces entry 5, so only 9 is left for the Ctrl clicks to add
    // to.
    picker.mouseDown(Buttons({ssLeft}), CellX(9), CellY(9));
    picker.mouseDown(Buttons({ssLeft, ssCtrl}), CellX(20), CellY(20));
    picker.mouseDown(Buttons({ssLeft, ssCtrl}), CellX(40), CellY(40));
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{9, 20, 40}));
    picker.mouseDown(Buttons({ssRight}), CellX(20), CellY(20));
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{9, 40}));
    // Moving with the right button held takes entries away as well, without a new press on them.
    picker.mouseMove(Buttons({ssRight}), CellX(40), CellY(40));
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{9}));
    EXPECT_FALSE(picker.rampEnabled()) << "single mode";

    // Range: dragging backwards selects the entries between; the right button clears.
    picker.setSelectionMode(csmFloating);
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{9})) << "a new mode keeps the selection";
    // The press is the fixed end at 35 and the move sets the other end at 18, which makes 18
    // entries with both ends counted.
    picker.mouseDown(Buttons({ssLeft}), CellX(35), CellY(35));
    picker.mouseMove(Buttons({ssLeft}), CellX(18), CellY(18));
    EXPECT_EQ(picker.getSelectedColors().front(), 18);
    EXPECT_EQ(picker.getSelectedColors().size(), 18u);
    EXPECT_TRUE(picker.rampEnabled());
    // The click is on entry 2, outside the range: in this mode the right button clears everything,
    // not just the entry it hits.
    picker.mouseDown(Buttons({ssRight}), CellX(2), CellY(2));
    EXPECT_TRUE(picker.getSelectedColors().empty());
    EXPECT_FALSE(picker.rampEnabled()) << "nothing selected";

    // Rectangle: columns 1..2 of rows 0..1.
    picker.setSelectionMode(csmRectangle);
    picker.mouseDown(Buttons({ssLeft}), CellX(1), CellY(1));
    // Entry 1 is column 1 of row 0 and entry 18 is column 2 of row 1. Range mode would have taken
    // everything from 1 to 18.
    picker.mouseMove(Buttons({ssLeft}), CellX(18), CellY(18));
    EXPECT_EQ(picker.getSelectedColors(), (std::vector<int32_t>{1, 2, 17, 18}));
    EXPECT_FALSE(picker.rampEnabled()) << "rectangle mode";
}

TEST_F(ColorPalettePickerTest, ABareTableChangesNoProjectAndOffersNoEditing)
{
    TProject& shown = project(false);
    const int32_t steps = history().getCount();
    TColorPalettePicker picker(colors());
    open(picker);
    EXPECT_FALSE(picker.allowColorModification());
    picker.mouseDown(Buttons({ssLeft}), CellX(10), CellY(10));
    bool editorOpened = false;
    // The callback stands in for the colour editor. It must not even be asked, which editorOpened
    // records.
    EXPECT_FALSE(picker.editLatestColor([&](uint32_t) -> std::optional<uint32_t> {
        editorOpened = true;
        return 0xFF0000;
    }));
    EXPECT_FALSE(editorOpened);
    picker.setSelectionMode(csmFloating);
    // A range is selected so that the ramp call has entries to work on and is held back only by
    // the missing project.
    picker.mouseDown(Buttons({ssLeft}), CellX(10), CellY(10));
    picker.mouseMove(Buttons({ssLeft}), CellX(20), CellY(20));
    picker.rampHsl();
    picker.applyChanges([](TProject&) { FAIL() << "no tooling to stop"; });
    EXPECT_EQ(colors(), table());
    EXPECT_EQ(history().getCount(), steps);
    (void)shown;
}

TEST_F(ColorPalettePickerTest, AddWithoutChangesRecordsNothing)
{
    TProject& shown = project(false);
    const int32_t steps = history().getCount();
    TColorPalettePicker picker(shown);
    open(picker);
    picker.mouseDown(Buttons({ssLeft}), CellX(30), CellY(30));
    // An editor answering the same colour is no change either.
    EXPECT_FALSE(picker.editLatestColor([](uint32_t rgb) -> std::optional<uint32_t> { return rgb; }));
    int cancels = 0;
    picker.applyChanges([&](TProject&) { ++cancels; });
    EXPECT_EQ(history().getCount(), steps);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(colors(), table());
}

TEST_F(ColorPalettePickerTest, AnEditedEntryAndARampBecomeOneUndoStepWithTheOldColoursAsBackup)
{
    TProject& shown = project(false);
    const int32_t steps = history().getCount();
    TColorPalettePicker picker(shown);
    open(picker);
    picker.mouseDown(Buttons({ssLeft}), CellX(30), CellY(30));
    EXPECT_TRUE(picker.editLatestColor([](uint32_t rgb) -> std::optional<uint32_t> {
        // Entry 30 is 30, 40, 225, which is 1E, 28, E1 in hexadecimal.
        EXPECT_EQ(rgb, 0x1E28E1u) << "the entry's colour";
        return 0xFF8000;
    }));
    // A bent entry inside a range comes back onto the straight ramp between its ends.
    picker.mouseDown(Buttons({ssLeft}), CellX(102), CellY(102));
    // Black takes entry 102 off the line between its neighbours, so the ramp has something to
    // repair.
    EXPECT_TRUE(picker.editLatestColor([](uint32_t) -> std::optional<uint32_t> { return 0x000000; }));
    picker.setSelectionMode(csmFloating);
    picker.mouseDown(Buttons({ssLeft}), CellX(100), CellY(100));
    picker.mouseMove(Buttons({ssLeft}), CellX(104), CellY(104));
    picker.rampRgb();
    // The ends are 100, 40, 155 and 104, 40, 151, so the middle is 102, 40, 153, the colour entry
    // 102 started with. After the ramp only entry 30 differs from the project.
    EXPECT_EQ(picker.currentPalette().getColorEntry(102), (TRGBTableEntry{102, 40, 153, 0}));
    EXPECT_EQ(picker.grid().palette().getColorEntry(102), (TRGBTableEntry{102, 40, 153, 0})) << "shown";

    int cancels = 0;
    picker.applyChanges([&](TProject& project) {
        ++cancels;
        EXPECT_EQ(&project, &shown);
        // The callback runs before the history grows, so tools can finish while the project still
        // has its old palette step.
        EXPECT_EQ(history().getCount(), steps) << "the tooling stops before the step is recorded";
    });
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_EQ(colors()[30], (TRGBTableEntry{255, 128, 0, 0}));
    EXPECT_EQ(backupColors(), table()) << "the old colours stay for a remap";
    EXPECT_EQ(picker.currentPalette().rgbTable(), colors()) << "reloaded";

    history().undo();
    EXPECT_EQ(colors(), table());
}

TEST_F(ColorPalettePickerTest, EditsOnTheAlphaPlaneNeverReachTheColourPalette)
{
    TProject& shown = project(true);
    const TRGBTable8 alphaBefore = *shown.getFramePlane(2, fctAlpha)->getRgbTablePtr();
    const int32_t steps = history().getCount();
    // Each pass builds a new picker, so leaving by cancel and leaving by applyChanges are tried
    // from the same start.
    for (const bool viaCancel : {true, false}) {
        TColorPalettePicker picker(shown);
        picker.planeType = fctAlpha;
        open(picker);
        EXPECT_EQ(picker.currentPalette().rgbTable(), alphaBefore) << "the alpha plane's table is shown";
        picker.mouseDown(Buttons({ssLeft}), CellX(3), CellY(3));
        // The edit is accepted inside the picker, so the checks below show that it is the writing
        // back that leaves both planes alone.
        EXPECT_TRUE(picker.editLatestColor([](uint32_t) -> std::optional<uint32_t> { return 0x123456; }));
        if (viaCancel)
            picker.cancel();
        else
            picker.applyChanges([](TProject&) {});
        EXPECT_EQ(colors(), table()) << "cancel " << viaCancel;
        EXPECT_EQ(backupColors(), table());
        EXPECT_EQ(*shown.getFramePlane(2, fctAlpha)->getRgbTablePtr(), alphaBefore);
        EXPECT_EQ(history().getCount(), steps);
    }
}

} // namespace

namespace {

class ColorPalettePickerTileMapTest : public TileMapTestBase
{
};

TEST_F(ColorPalettePickerTileMapTest, AWrittenBackPaletteReachesTheConnectedProjects)
{
    TProject& a = makeProject(16, 16);
    TProject& b = makeProject(16, 16);
    engineOf(a).addConnectedProject(b);
    ASSERT_TRUE(engineOf(a).isAllConnectedProjectsLoaded(false));
    // Taken as a copy, because the table it comes from is overwritten by applyChanges.
    const TRGBTableEntry before = (*frameOf(b).getRgbTablePtr())[5];

    TColorPalettePicker picker(a);
    picker.show(QString());
    picker.resize(GridSize, GridSize);
    picker.mouseDown(Buttons({ssLeft}), CellX(5), CellY(5));
    ASSERT_TRUE(picker.editLatestColor([](uint32_t) -> std::optional<uint32_t> { return 0x0A0B0C; }));
    // No callback is given: a caller without tools to stop may pass nullptr.
    picker.applyChanges(nullptr);

    EXPECT_EQ((*frameOf(a).getRgbTablePtr())[5], (TRGBTableEntry{10, 11, 12, 0}));
    EXPECT_EQ((*frameOf(b).getRgbTablePtr())[5], (TRGBTableEntry{10, 11, 12, 0}));
    EXPECT_EQ((*frameOf(b).getBackupRgbTablePtr())[5], before) << "the old colours stay for a remap there too";
}

} // namespace
