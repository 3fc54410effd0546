// The palette grid: slot geometry, hit testing, selection clicks, the five
// movement previews with their reposition maps, the adjustment preview, and
// every marker drawn pixel-exact (golden images).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/preferences.h"
#include "model/color/color_table.h"
#include "model/paint/stencil.h"
#include "ui/controls/palette_edit_display.h"

namespace {

// Red equals the index, so no two entries share a colour and a shown colour tells which entry it
// came from. Blue wraps at 256: P(100) is (100, 155, 188), as 700 - 512 = 188.
TRGBTableEntry P(int i)
{
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
}

TRGBTable8 DistinctTable()
{
    TRGBTable8 table;
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = P(i);
    return table;
}

// Every test gets a new grid of 100 x 100 pixels, where a slot is 6.25 pixels wide. The uneven
// size brings out rounding that a multiple of 16 would hide.
class PaletteEditDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setPaletteColors(DistinctTable());
        grid.resize(100, 100);
    }

    // Replaces the whole selection: the flags start out false, so entries that aren't listed
    // become unselected.
    void select(std::initializer_list<int> entries)
    {
        TBoolArray8 flags{};
        for (int e : entries)
            flags[static_cast<size_t>(e)] = true;
        grid.setBooleanSelection(flags);
    }

    // Reads the preview palette, with pending movement or adjustment applied, and not the loaded
    // one that palette() returns.
    TRGBTableEntry shown(int slot) const { return grid.renderPalette().getColorEntry(static_cast<uint8_t>(slot)); }

    // The slots whose overall-move entry is set, as "slot<-entry".
    std::vector<std::pair<int, int>> moves() const
    {
        // -1 marks a slot that no entry moves to. An entry that lands on its own slot is still
        // listed, as {12, 12}. The pairs come in slot order, so expected lists must be sorted by
        // slot.
        std::vector<std::pair<int, int>> result;
        for (int j = 0; j < 256; ++j)
            if (grid.overallMoveMap()[static_cast<size_t>(j)] != -1)
                result.emplace_back(j, grid.overallMoveMap()[static_cast<size_t>(j)]);
        return result;
    }

    // Asks for slots as they are shown, so with a movement pending the result is the moved
    // selection: 3 and 5 moved by 1 give 4 and 6.
    std::vector<int> selectedSlots() const
    {
        std::vector<int> result;
        for (int j = 0; j < 256; ++j)
            if (grid.inSelection(j))
                result.push_back(j);
        return result;
    }

    TPaletteEditDisplay grid;
};

TEST_F(PaletteEditDisplayTest, SlotsTileTheImageAndPositionsFindTheirEntry)
{
    std::vector<int> edges;
    for (int column = 0; column <= 5; ++column)
        edges.push_back(grid.getColorSlotRect(column, 0).left);
    // Left edges are column * 100 / 16 rounded down, as 18.75 to 18 and 31.25 to 31, so slots are
    // 6 or 7 pixels wide.
    EXPECT_EQ(edges, (std::vector<int>{0, 6, 12, 18, 25, 31}));
    // The right edge is exclusive: the last slot ends at the image width, and each slot ends where
    // the next begins, without gap or overlap.
    EXPECT_EQ(grid.getColorSlotRect(15, 15).right, 100);
    EXPECT_EQ(grid.getColorSlotRect(3, 0).right, grid.getColorSlotRect(4, 0).left);

    // With true, positions outside the grid are clamped to the nearest slot, here the last and the
    // first.
    EXPECT_EQ(grid.getColorIndex(100, 100, true), 255);
    EXPECT_EQ(grid.getColorIndex(-10, -10, true), 0);
    // Pixel 25 is the first of column 4 and pixel 24 the last of column 3. Both are in row 0,
    // because y = 6 is still less than the exact row height of 6.25.
    EXPECT_EQ(grid.getColorIndex(25, 6, false), 4);
    EXPECT_EQ(grid.getColorIndex(24, 6, false), 3);
    // Right of the grid the row continues: a movement while dragging.
    EXPECT_EQ(grid.getColorIndex(106, 0, false), 16);
}

TEST_F(PaletteEditDisplayTest, ClicksFollowTheSelectionRulesWithoutAutoClear)
{
    // The calls build on each other: each expected list starts from the selection that the call
    // before it left behind.
    grid.selectSingle({}, true, 3);
    grid.selectSingle({ssCtrl}, true, 5);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{3, 5}));
    // A plain click on a selected entry keeps the selection for a drag.
    grid.selectSingle({}, true, 5);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{3, 5}));
    grid.selectSingle({}, true, 7);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{7}));
    // Shift selects the run from the entry clicked last, 7, up to the new one.
    grid.selectSingle({ssShift}, true, 9);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{7, 8, 9}));
    // Ctrl toggles a single entry, so 8 leaves the run and its neighbours stay.
    grid.selectSingle({ssCtrl}, true, 8);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{7, 9}));
    // With false as the second argument the entry is taken out of the selection, even without a
    // modifier.
    grid.selectSingle({}, false, 9);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{7}));

    grid.setSelectionMode(csmRectangle);
    // The two entries are opposite corners in either order: 35 is row 2, column 3, and 18 is row
    // 1, column 2. The range replaces the earlier selection.
    grid.selectRange(35, 18); // columns 2..3, rows 1..2
    EXPECT_EQ(selectedSlots(), (std::vector<int>{18, 19, 34, 35}));
    grid.setSelectionMode(csmFloating);
    // In this mode the range is the run of indexes between both ends, again in either order, and
    // it goes on across the ends of rows.
    grid.selectRange(20, 17);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{17, 18, 19, 20}));
    EXPECT_TRUE(grid.isConsecutiveRangeSelected());
}

TEST_F(PaletteEditDisplayTest, MovementPreviewsByTransportMode)
{
    // One movement of a selection and the preview expected from it. Slots missing from the map
    // must have -1 in the grid's map.
    struct Case
    {
        const char* name;
        TColorTransportMode mode;
        std::vector<int> selection;
        int movement;
        bool compact;
        std::vector<std::pair<int, int>> map; // slot <- old entry
        std::vector<int> selected;            // slots shown selected
    };
    // Targets are taken modulo 256, so 255 + 1 is slot 0 and 3 - 4 is slot 255. Compacting puts
    // the selection side by side from the first target on: 10, 12 and 255 go to 11, 12 and 13.
    // Swapping 3 and 4 by 1 works from the top: 4 changes with 5, then 3 with the new 4, which
    // leaves entry 5 in slot 3.
    const std::vector<Case> cases = {
        {"copy 3, 5 by +1", ctmCopy, {3, 5}, 1, false, {{4, 3}, {6, 5}}, {4, 6}},
        {"remove 3, 5 by +1", ctmRemove, {3, 5}, 1, false, {{4, 3}, {6, 5}}, {4, 6}},
        {"swap 3, 5 by +1", ctmSwap, {3, 5}, 1, false, {{3, 4}, {4, 3}, {5, 6}, {6, 5}}, {4, 6}},
        {"swap 3, 4 by +1 keeps every colour", ctmSwap, {3, 4}, 1, false, {{3, 5}, {4, 3}, {5, 4}}, {4, 5}},
        {"copy 255 by +1 wraps", ctmCopy, {255}, 1, false, {{0, 255}}, {0}},
        {"copy compacted 10, 12, 255 by +1", ctmCopy, {10, 12, 255}, 1, true, {{11, 10}, {12, 12}, {13, 255}},
         {11, 12, 13}},
        {"copy compacted 10, 255 by +1", ctmCopy, {10, 255}, 1, true, {{11, 10}, {12, 255}}, {11, 12}},
        {"copy 3 by -4 wraps", ctmCopy, {3}, -4, false, {{255, 3}}, {255}},
    };
    // One grid serves all cases, so each sets mode, compacting, selection and movement anew. The
    // movement comes last, as it acts on the other three.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        grid.setTransportMode(test.mode);
        grid.setCompactWhenMoving(test.compact);
        TBoolArray8 flags{};
        for (int e : test.selection)
            flags[static_cast<size_t>(e)] = true;
        grid.setBooleanSelection(flags);
        grid.setMovement(test.movement);
        EXPECT_EQ(moves(), test.map);
        EXPECT_EQ(selectedSlots(), test.selected);
        for (auto [slot, entry] : test.map)
            EXPECT_EQ(shown(slot), P(entry)) << slot;
        // Slots neither moved to nor blackened keep their own colour.
        for (int j = 0; j < 256; ++j) {
            const bool mapped = grid.overallMoveMap()[static_cast<size_t>(j)] != -1;
            const bool source = std::find(test.selection.begin(), test.selection.end(), j) != test.selection.end();
            if (!mapped) {
                // Removing leaves black where an entry moved away and none moved in: for 3 and 5
                // by 1, slots 3 and 5. The other modes leave the old colour there.
                const bool blackened = source && test.mode == ctmRemove;
                EXPECT_EQ(shown(j), blackened ? TRGBTableEntry{} : P(j)) << j;
            }
        }
        EXPECT_EQ(grid.palette().getColorEntry(3), P(3)) << "the loaded palette stays";
    }
}

TEST_F(PaletteEditDisplayTest, MoveInsertsTheSelectionAndClosesUpTheRest)
{
    grid.setTransportMode(ctmMove);
    select({0});
    grid.setMovement(2);
    // Entry 0 moves on to slot 2, entries 1 and 2 each go down by one to fill the gap, and from
    // slot 3 on nothing changes.
    const std::vector<int> start = {1, 2, 0, 3, 4};
    std::vector<bool> seen(256, false);
    for (int j = 0; j < 256; ++j) {
        const int entry = grid.overallMoveMap()[static_cast<size_t>(j)];
        if (j < 5) {
            EXPECT_EQ(entry, start[static_cast<size_t>(j)]) << j;
        }
        // Unlike the other modes, a move fills the map for every slot, and each entry may occur
        // only once, so no colour is lost or doubled. The check has to stop the test, since the
        // next line uses the entry as an index.
        ASSERT_TRUE(entry >= 0 && entry <= 255 && !seen[static_cast<size_t>(entry)]) << j;
        seen[static_cast<size_t>(entry)] = true;
        EXPECT_EQ(shown(j), P(entry));
    }
}

TEST_F(PaletteEditDisplayTest, MovementIsNormalisedAndDroppedBySelectionChanges)
{
    // The movement is kept as the remainder by 256 with its sign: 300 becomes 44 and -300 becomes
    // -44, while 255 and -255 are still within range.
    for (auto [given, stored] : std::vector<std::pair<int, int>>{{300, 44}, {-300, -44}, {-255, -255}, {255, 255}}) {
        grid.setMovement(given);
        EXPECT_EQ(grid.getMovement(), stored) << given;
    }
    grid.setTransportMode(ctmCopy);
    select({3});
    grid.setMovement(2);
    // A click while a movement is pending drops it and goes back to the original entry: 3 stays
    // selected and not 5, where it was shown, and slot 5 has its own colour again.
    grid.selectSingle({ssCtrl}, true, 9);
    EXPECT_EQ(grid.getMovement(), 0);
    EXPECT_EQ(selectedSlots(), (std::vector<int>{3, 9}));
    EXPECT_EQ(shown(5), P(5));

    grid.setMovement(1);
    // Applying makes the shown positions 4 and 10 the real selection. It has to come before the
    // reset, which by itself would bring back 3 and 9.
    grid.applyMovementToSelection();
    grid.resetMovement();
    EXPECT_EQ(selectedSlots(), (std::vector<int>{4, 10}));
    EXPECT_EQ(grid.firstSelected(), 4);
    EXPECT_TRUE(moves().empty());
}

TEST_F(PaletteEditDisplayTest, AdjustmentPreviewChangesOnlySelectedEntries)
{
    // Entry 10: hue 200; entry 11: green at half lightness; entry 12: grey 200.
    TRGBTable8 table = DistinctTable();
    // The hue of (0, 170, 255) is 240 - 60 * 170 / 255 = 200 degrees.
    table[10] = {0, 170, 255, 0};
    // Serves as a converter from HSL to RGB, so that expected colours are rounded by the same
    // class that the grid's palettes use.
    TColorTable reference;
    reference.setColorHSL(11, 120, 50, 50);
    table[11] = reference.getColorEntry(11);
    table[12] = {200, 200, 200, 0};
    grid.setPaletteColors(table);
    select({10, 11, 12});

    // Hue goes round the circle: 200 + 180 = 380 becomes 20.
    grid.hueDelta = 180;
    grid.applyHsbc();
    int h = 0, s = 0, l = 0;
    grid.renderPalette().getColorHSL(10, h, s, l);
    EXPECT_EQ(h, 20);
    // Entry 13 is not selected and must keep its colour.
    EXPECT_EQ(shown(13), table[13]);
    // The deltas stay set until they are cleared; without this the hue shift would also go into
    // the saturation check.
    grid.clearHSBC();

    // Saturation stops at 99, not 100.
    grid.saturationDelta = 100;
    grid.applyHsbc();
    reference.setColorHSL(0, 120, 99, 50);
    reference.setColorHSL(1, 120, 100, 50);
    EXPECT_EQ(shown(11), reference.getColorEntry(0));
    // Shows that 99 and 100 differ after rounding to bytes; if they were equal, the check above
    // couldn't tell the two limits apart.
    EXPECT_NE(shown(11), reference.getColorEntry(1));
    grid.clearHSBC();

    // Contrast pushes grey 200 away from the middle up to 255, or pulls it all the way in to 128.
    for (auto [contrast, channel] : std::vector<std::pair<int, int>>{{255, 255}, {-255, 128}}) {
        grid.contrastDelta = contrast;
        grid.applyHsbc();
        EXPECT_EQ(shown(12).red, channel) << contrast;
        grid.clearHSBC();
    }
    // After clearing, the loaded colour is back, so an adjustment never builds on the result of
    // the one before.
    EXPECT_EQ(shown(12), table[12]);
}

// --- Pictures ------------------------------------------------------------------------

struct Scene
{
    // The name is also part of the golden file's name, so renaming a scene means renaming its
    // pictures. The stencil belongs to the caller because the grid is given only a pointer to it.
    const char* name;
    std::function<void(TPaletteEditDisplay&, TStencil&)> setUp;
};

// Scenes with a marker mostly switch on just the option for that marker, so a wrong picture points
// to one drawing routine. The list is shared by the golden image test and the redraw test, and a
// new scene needs a picture for both sizes.
std::vector<Scene> Scenes()
{
    return {
        {"cells", [](TPaletteEditDisplay&, TStencil&) {}},
        {"marks",
         [](TPaletteEditDisplay& g, TStencil&) {
             TBoolArray8 marks{};
             marks[0] = marks[17] = marks[255] = true;
             g.setMarks(marks);
             g.setRenderOptions({roMarks});
         }},
        {"selection",
         [](TPaletteEditDisplay& g, TStencil&) {
             TBoolArray8 flags{};
             flags[3] = flags[20] = flags[21] = true;
             g.setBooleanSelection(flags);
             g.setRenderOptions({roSelection});
         }},
        {"floating",
         [](TPaletteEditDisplay& g, TStencil&) {
             TBoolArray8 flags{};
             flags[3] = flags[20] = true;
             g.setBooleanSelection(flags);
             g.setTransportMode(ctmFloating);
             // A movement is left pending, so the picture shows the selection in the middle of
             // being moved.
             g.setMovement(1);
             g.setRenderOptions({roSelection});
         }},
        {"stencil",
         [](TPaletteEditDisplay& g, TStencil& stencil) {
             stencil.setStencil(5);
             stencil.setStencil(100);
             g.setStencil(&stencil);
             g.setRenderOptions({roStencil});
         }},
        {"transparent",
         [](TPaletteEditDisplay& g, TStencil&) {
             g.setTransparentColor(34);
             g.setRenderOptions({roTransparentColor});
         }},
        {"single_colors",
         [](TPaletteEditDisplay& g, TStencil&) {
             g.setForegroundColor(18);
             g.setBackgroundColor(40);
             g.setRenderOptions({roSingleColor});
         }},
        {"all",
         [](TPaletteEditDisplay& g, TStencil& stencil) {
             // Slot 7 gets a mark, the selection, the transparent colour and both single colours,
             // which fixes the order in which they cover each other. Slot 8 does the same for
             // selection and stencil.
             TBoolArray8 marks{};
             marks[7] = true;
             g.setMarks(marks);
             TBoolArray8 flags{};
             flags[7] = flags[8] = true;
             g.setBooleanSelection(flags);
             stencil.setStencil(8);
             g.setStencil(&stencil);
             g.setTransparentColor(7);
             g.setForegroundColor(7);
             g.setBackgroundColor(7);
             g.setRenderOptions({roMarks, roSelection, roStencil, roTransparentColor, roSingleColor});
         }},
    };
}

TEST(PaletteEditDisplayPictureTest, EveryMarkerMatchesItsGoldenImage)
{
    const uint32_t savedColor1 = Preferences.transparencyPatternColor1;
    const uint32_t savedColor2 = Preferences.transparencyPatternColor2;
    // The pictures must not depend on the preferences in force, so both checkerboard colours are
    // fixed while they are drawn.
    Preferences.transparencyPatternColor1 = 0xFFC0C0C0;
    Preferences.transparencyPatternColor2 = 0xFF606060;
    const QDir folder(QStringLiteral(TESSARY_TEST_DATA_DIR "/palette_grid"));
    const bool update = qEnvironmentVariableIsSet("TESSARY_UPDATE_GOLDENS");
    for (const Scene& scene : Scenes())
        for (auto [width, height] : std::vector<std::pair<int, int>>{{100, 75}, {256, 160}}) {
            // Gives names such as marks_100.png. A size of 100 x 75 has slots of uneven width and
            // height, while 256 x 160 has slots of exactly 16 x 10.
            const QString name = QStringLiteral("%1_%2.png").arg(QLatin1String(scene.name)).arg(width);
            SCOPED_TRACE(name.toStdString());
            TPaletteEditDisplay grid;
            TStencil stencil;
            grid.setPaletteColors(DistinctTable());
            grid.resize(width, height);
            scene.setUp(grid, stencil);
            grid.render();
            ASSERT_EQ(grid.bitmap().format(), QImage::Format_RGB32);
            // With the variable set, the new picture is written first and then read back and
            // compared like any other, which also shows that the file can be loaded.
            if (update) {
                ASSERT_TRUE(grid.bitmap().save(folder.filePath(name)));
            }
            // A PNG may load in another format, and images of different formats don't compare
            // equal. A missing file gives a null image, which the next line reports.
            const QImage golden = QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(golden.isNull());
            EXPECT_TRUE(golden == grid.bitmap());
        }
    Preferences.transparencyPatternColor1 = savedColor1;
    Preferences.transparencyPatternColor2 = savedColor2;
}

// Drawing again only the changed rows gives the picture of a full drawing,
// for every marker; a changed marker makes it a full drawing.
TEST(PaletteEditDisplayPictureTest, RedrawingTheChangesGivesTheFullPicture)
{
    TRGBTable8 changedColors = DistinctTable();
    for (int e : {7, 8, 18, 255})
        changedColors[static_cast<size_t>(e)] = {1, 2, 3, 0};
    const std::pair<const char*, std::function<void(TPaletteEditDisplay&)>> changes[] = {
        {"colours", [](TPaletteEditDisplay&) {}},
        {"colours and markers",
         [](TPaletteEditDisplay& g) {
             g.setForegroundColor(100);
             g.setRenderOptions({roSingleColor, roMarks});
         }},
    };
    for (const Scene& scene : Scenes())
        for (const auto& [changeName, change] : changes) {
            SCOPED_TRACE(std::string(scene.name) + ", " + changeName);
            // Drawn, then changed: once redrawn in part, once in full.
            TRGBTable8 drawnColors{};
            // Leaves the grid with an old picture and new colours not yet drawn. The colours are
            // noted right after drawing, from the preview palette, since these are what the
            // picture holds. Both grids take the same steps, so the second run notes the same
            // values.
            const auto changedGrid = [&](TPaletteEditDisplay& grid, TStencil& stencil) {
                grid.setPaletteColors(DistinctTable());
                grid.resize(100, 75);
                scene.setUp(grid, stencil);
                grid.render();
                drawnColors = grid.renderPalette().rgbTable();
                grid.setPaletteColors(changedColors);
                change(grid);
            };
            TStencil stencil;
            TPaletteEditDisplay grid;
            changedGrid(grid, stencil);
            // Returns a flag for each entry that was drawn again, and brings the bitmap up to date
            // with the new state.
            const TBoolArray8 redrawn = grid.renderChanges();
            TStencil fullStencil;
            TPaletteEditDisplay full;
            changedGrid(full, fullStencil);
            full.render();
            EXPECT_TRUE(grid.bitmap() == full.bitmap());
            // Compares the text by way of std::string; two char pointers would compare addresses.
            const bool markersChanged = std::string(changeName) != "colours";
            // With new colours alone only entries that look different may be flagged, as 7, which
            // turns from P(7) to (1, 2, 3). With changed markers all 256 must be.
            for (size_t e = 0; e < 256; ++e)
                EXPECT_EQ(redrawn[e], markersChanged || !(drawnColors[e] == changedColors[e])) << e;
            EXPECT_EQ(grid.renderChanges(), TBoolArray8{}) << "nothing left to draw";
        }
}

// Pixel rules the golden images rely on, checked by hand.
TEST(PaletteEditDisplayPictureTest, MarkersFollowThePixelRules)
{
    TPaletteEditDisplay grid;
    grid.setPaletteColors(DistinctTable());
    grid.resize(160, 160); // slots of 10 x 10
    // Both markers go on slot 0, whose triangles lie in opposite corners and so can be checked in
    // one slot.
    grid.setForegroundColor(0);
    grid.setBackgroundColor(0);
    TBoolArray8 flags{};
    flags[17] = true;
    grid.setBooleanSelection(flags);
    grid.setRenderOptions({roSingleColor, roSelection});
    grid.render();
    const QImage& image = grid.bitmap();
    // Drops the alpha byte, so that plain RRGGBB values can be compared.
    const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    // Foreground triangle (0,0), (7,0), (0,7): black outline, white inside,
    // the line (7,0)->(0,7) leaves out its end but the next edge starts there.
    EXPECT_EQ(at(0, 0), 0x000000u);
    EXPECT_EQ(at(6, 0), 0x000000u);
    EXPECT_EQ(at(7, 0), 0x000000u);
    EXPECT_EQ(at(8, 0), 0x00FF00u) << "slot colour after the corner";
    EXPECT_EQ(at(2, 2), 0xFFFFFFu);
    // Background triangle (5,9), (9,5), (9,9): white outline, black inside.
    EXPECT_EQ(at(9, 9), 0xFFFFFFu);
    EXPECT_EQ(at(8, 8), 0x000000u);
    // Selection of slot 17 (10..19, 10..19): white frame, black frame inside, colour within.
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(at(19, 19), 0xFFFFFFu);
    EXPECT_EQ(at(11, 11), 0x000000u);
    // This is P(17): 17, 255 - 17 = 238 and 17 * 7 = 119. The next line is P(18) in the
    // neighbouring slot, which the frame must not touch.
    EXPECT_EQ(at(12, 12), (17u << 16) | (238u << 8) | 119u);
    EXPECT_EQ(at(20, 10), (18u << 16) | (237u << 8) | 126u);
}

} // namespace
