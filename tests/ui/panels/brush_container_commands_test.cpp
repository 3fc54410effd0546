// The brush container's commands over a real container: entries are told
// apart by their brush width (E is the empty entry).

#include "ui/panels/brush_container_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text_table.h"
#include "model/image/frame_allocation.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/selection/frame_clipboard.h"
#include "projectio/brush_container.h"
#include "support/fake_ui_services.h"
#include "support/frame_test_support.h"

namespace {

std::unique_ptr<TBitmapBrush> BrushOfWidth(int32_t width)
{
    auto brush = std::make_unique<TBitmapBrush>();
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(brush->resize(width, 2, 1, TPlaneTypeSet{fctIndexedColor}));
    return brush;
}

class BrushContainerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTextResources(QString());
        InitializeBitmapBrush();
        InitializeFrameClipboard();
        // Four pixels wide, so the current brush appears as 'D' in every layout.
        CurrentBitmapBrush->resize(4, 4, 1, TPlaneTypeSet{fctIndexedColor});
        // Stands in for the confirmation dialog: it records which question was asked and replies
        // with the answer field, which a test can set to false to decline.
        commands.setConfirm([this](const QString& name, const QString&) {
            questions.push_back(name);
            return answer;
        });
    }
    void TearDown() override
    {
        // Takes the global state down in the reverse order of SetUp.
        FinalizeFrameClipboard();
        TearDownBitmapBrush();
        TearDownTextResources();
    }

    // Letters are brush widths: "E" empty, 'A' = 1, 'B' = 2 ...
    void fill(const std::string& layout)
    {
        container.clear();
        // Starts at 1 because clear() leaves the empty entry in place, which the first letter of
        // the layout stands for.
        for (size_t i = 1; i < layout.size(); ++i)
            container.addEntry(*BrushOfWidth(layout[i] - 'A' + 1));
        // Null means that no project owns the container; a test that needs an owner binds it
        // again.
        commands.setContainer(&container, nullptr);
    }
    std::string layout() const
    {
        std::string text;
        for (int32_t i = 0; i < container.getNumberOfEntries(); ++i) {
            const TBitmapBrush* brush = container.getEntry(i)->brush();
            // The inverse of the letters in fill(): a width of 4 gives 'D', and an entry without a
            // brush gives 'E'.
            text += brush == nullptr ? 'E' : static_cast<char>('A' + brush->width() - 1);
        }
        return text;
    }
    std::vector<int32_t> selected() const
    {
        std::vector<int32_t> indexes;
        for (const int32_t index : commands.selection().getSelectionIndexes(false))
            indexes.push_back(index);
        return indexes;
    }
    // Focus is set apart from the selection, so select({}, 1) focuses entry 1 with nothing
    // selected, as the paste tests need.
    void select(std::initializer_list<int32_t> indexes, int32_t focus)
    {
        commands.selection().clear();
        for (const int32_t index : indexes)
            commands.selection().select(index, true);
        commands.selection().setFocused(focus);
    }

    // Members are destroyed in reverse order, so the commands go before the container they point
    // to, and the fake services go last.
    TFakeUiServices services;
    TBrushContainer container;
    TBrushContainerCommands commands;
    std::vector<QString> questions;
    bool answer = true;
};

TEST_F(BrushContainerCommandsTest, StoreAndInsertTargets)
{
    fill("E");
    commands.selection().selectSingle(0);
    commands.selection().setFocused(0);
    // Entry 0 is the empty one and stays in front: the new brush goes to index 1 and becomes the
    // selection.
    EXPECT_TRUE(commands.insert(*CurrentBitmapBrush, false)) << "the '+' of a new container";
    EXPECT_EQ(layout(), "ED");
    EXPECT_EQ(selected(), std::vector<int32_t>{1});
    EXPECT_TRUE(container.hasUnsavedChanges()) << "the global container remembers the change";

    EXPECT_TRUE(commands.store(0, true)) << "storing on the empty entry inserts at 1";
    EXPECT_EQ(layout(), "EDD");

    fill("EAB");
    answer = false;
    EXPECT_FALSE(commands.store(1, true));
    EXPECT_EQ(layout(), "EAB") << "declined overwrite";
    answer = true;
    EXPECT_TRUE(commands.store(1, true));
    EXPECT_EQ(layout(), "EDB");
    // Two questions, one for the declined and one for the accepted overwrite; storing on the empty
    // entry asked nothing. This is checked before the deletion below, which asks a question of its
    // own.
    EXPECT_EQ(questions, std::vector<QString>(2, QStringLiteral("brushContainerOverwrite")));

    // With its empty entry deleted the container can run out of entries;
    // inserts then land at the end instead of beyond it.
    fill("EA");
    select({0, 1}, 1);
    ASSERT_TRUE(commands.deleteSelected());
    ASSERT_EQ(layout(), "");
    EXPECT_TRUE(commands.store(0, false));
    EXPECT_TRUE(commands.insert(*BrushOfWidth(2), true));
    EXPECT_EQ(layout(), "DB");
}

TEST_F(BrushContainerCommandsTest, StoreMarksTheProjectThatOwnsTheContainer)
{
    TProject project;
    // Cleared first, so that the flag seen at the end can only come from the store.
    project.setUnsavedChanges(false);
    fill("E");
    commands.setContainer(&container, &project);
    ASSERT_TRUE(commands.store(0, false));
    EXPECT_TRUE(project.unsavedChanges());
}

TEST_F(BrushContainerCommandsTest, SlotLimitStopsStoresAndPastes)
{
    fill("E");
    // The empty entry counts towards the limit as well.
    while (container.getNumberOfEntries() < GetBrushContainerSlotCount())
        container.addEntry(*BrushOfWidth(1));
    commands.setContainer(&container, nullptr);
    EXPECT_FALSE(commands.store(0, false));
    EXPECT_FALSE(commands.insert(*CurrentBitmapBrush, true));
    const TBitmapBrush* two[] = {CurrentBitmapBrush, CurrentBitmapBrush};
    // Gives paste two brushes to place, so its refusal below comes from the full container and not
    // from an empty clipboard.
    ASSERT_TRUE(FrameClipboard()->storeBrushes({two[0], two[1]}));
    EXPECT_FALSE(commands.paste(false));
    EXPECT_EQ(container.getNumberOfEntries(), GetBrushContainerSlotCount());
    EXPECT_TRUE(services.shownMessages.empty()) << "the limit is quiet";
}

TEST_F(BrushContainerCommandsTest, FailedCopyKeepsTheContainerAndSaysSo)
{
    fill("EA");
    {
        // The block ends the simulated allocation failure before the results are read.
        TAllocationFailure failure(0);
        // Entry 0 takes the inserting path and entry 1 the overwriting one; each must fail without
        // touching the container and show one message.
        EXPECT_FALSE(commands.store(0, false));
        EXPECT_FALSE(commands.store(1, false));
    }
    EXPECT_EQ(layout(), "EA");
    ASSERT_EQ(services.shownMessages.size(), 2u);
    EXPECT_EQ(services.shownMessages[0].text, GetText(QStringLiteral("STRING_CONST.0016")));
    EXPECT_EQ(services.shownMessages[0].type, mtError);
}

TEST_F(BrushContainerCommandsTest, DeleteWalksTheSelection)
{
    fill("EABCD");
    select({1, 3}, 3);
    answer = false;
    EXPECT_FALSE(commands.deleteSelected());
    EXPECT_EQ(layout(), "EABCD");
    answer = true;
    select({1, 3}, 3);
    EXPECT_TRUE(commands.deleteSelected());
    EXPECT_EQ(layout(), "EBD");
    // The focus was on C at index 3; with A and C gone, index 2 holds the entry that followed it.
    EXPECT_EQ(commands.selection().focused(), 2) << "D";

    EXPECT_TRUE(commands.deleteOne(1));
    EXPECT_EQ(layout(), "ED");
    // The selection tracks the number of entries, so it has to shrink along with the container.
    EXPECT_EQ(commands.selection().getSize(), 2);
}

TEST_F(BrushContainerCommandsTest, CopyCutAndPaste)
{
    fill("EXY");
    select({1, 2}, 1);
    // X and Y stay on the clipboard through the next three pastes, since fill() only changes the
    // container.
    ASSERT_TRUE(commands.copySelected());

    fill("EAB");
    select({}, 1);
    EXPECT_TRUE(commands.paste(false));
    EXPECT_EQ(layout(), "EXYAB");
    EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2}));

    fill("EAB");
    select({}, 1);
    // X replaces A at index 1 and gives EXB; index 2 is then the last entry, so Y is inserted
    // there and B survives.
    EXPECT_TRUE(commands.paste(true)) << "overwrites A, then inserts at the last entry";
    EXPECT_EQ(layout(), "EXYB");

    fill("EAB");
    select({}, 2);
    EXPECT_TRUE(commands.paste(true));
    EXPECT_EQ(layout(), "EAXYB") << "on the last entry overwrite inserts";

    fill("EABC");
    select({}, 1);
    EXPECT_FALSE(commands.cutSelected()) << "nothing selected";
    select({2}, 2);
    // The cut replaces X and Y on the clipboard, so the paste that follows yields B.
    EXPECT_TRUE(commands.cutSelected());
    EXPECT_EQ(layout(), "EAC");
    select({}, 0);
    EXPECT_TRUE(commands.paste(false));
    EXPECT_EQ(layout(), "BEAC") << "paste goes to the focused entry, which may be 0";
}

TEST_F(BrushContainerCommandsTest, DropMovesOrCopies)
{
    struct Case { const char* before; std::initializer_list<int32_t> dragged; int32_t target; bool copy;
                  const char* after; std::vector<int32_t> selection; };
    // A move takes the dragged entries out first: EABC without A is EBC, and inserting at 3 gives
    // EBCA. A target of 9 is beyond the end and ends up the same. A copy onto the last entry is
    // added behind it, whereas a copy onto an earlier one overwrites: C dropped on 1 replaces A.
    const Case cases[] = {
        {"EABC", {1}, 3, false, "EBCA", {3}},
        {"EABC", {1}, 9, false, "EBCA", {3}},
        {"EABCD", {3, 4}, 1, false, "ECDAB", {1, 2}},
        {"EABC", {1, 2}, 3, true, "EABCAB", {4, 5}},
        {"EABC", {3}, 1, true, "ECBC", {1}},
    };
    for (const Case& c : cases) {
        fill(c.before);
        select(c.dragged, *c.dragged.begin());
        EXPECT_TRUE(commands.drop(c.target, c.copy));
        EXPECT_EQ(layout(), c.after) << c.before << " -> " << c.target;
        EXPECT_EQ(selected(), c.selection) << c.before << " -> " << c.target;
    }
    // The list of questions runs on through all five cases, so a single entry also proves that the
    // moves and the appending copy asked nothing.
    EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("brushContainerOverwrite")})
        << "a copy over entries asks once";
}

TEST_F(BrushContainerCommandsTest, CyclingSkipsEmptyEntriesAndWraps)
{
    fill("EAEB");
    ASSERT_TRUE(commands.pick(3));
    // From 3 the step wraps to 0, which holds no brush, and goes on to 1; the brush found there
    // also becomes the current one.
    EXPECT_EQ(commands.cycle(1), 1) << "past the end to A";
    EXPECT_EQ(CurrentBitmapBrush->width(), 1);
    EXPECT_EQ(commands.cycle(-1), 3) << "back past the start to B";
    // A step of zero picks nothing and leaves the selection as it was.
    EXPECT_EQ(commands.cycle(0), -1);
    EXPECT_EQ(selected(), std::vector<int32_t>{3});

    fill("EA");
    ASSERT_TRUE(commands.pick(1));
    EXPECT_EQ(commands.cycle(1), -1) << "back at the starting entry";

    fill("E");
    EXPECT_EQ(commands.cycle(1), -1);
    EXPECT_FALSE(commands.pick(0)) << "the empty entry holds nothing to pick";
}

TEST(BrushContainerGeometryTest, CellsAndColumns)
{
    struct Case { TBrushContainerSizeMode mode; int32_t width, height, entries, thumbnail; };
    // The automatic sizes agree with the side of an equal share of the area, less 24 in width and
    // 4 in height, kept within 30 to 100: 160 * 160 / 4 = 6400 gives 80. The other modes have
    // fixed sizes, whatever the panel measures.
    for (const Case& c : {Case{bcsmAuto, 300, 200, 255, 30}, Case{bcsmAuto, 2000, 1500, 2, 100},
                          Case{bcsmAuto, 524, 504, 4, 100}, Case{bcsmAuto, 224, 204, 4, 100},
                          Case{bcsmAuto, 184, 164, 4, 80}, Case{bcsmAuto, 10, 2, 1, 30},
                          Case{bcsmSmall, 1, 1, 1, 40}, Case{bcsmMedium, 1, 1, 1, 70},
                          Case{bcsmLarge, 1, 1, 1, 100}})
        EXPECT_EQ(TBrushContainerCommands::thumbnailSizeFor(c.mode, c.width, c.height, c.entries), c.thumbnail)
            << c.width << " x " << c.height << ", " << c.entries;
    EXPECT_EQ(TBrushContainerCommands::slotSizeFor(30), 44);
    EXPECT_EQ(TBrushContainerCommands::columnsFor(44 + 24 - 1, 44), 1) << "narrower than a cell still has a column";
    // Columns are counted after taking 24 off the width: (156 - 24) / 44 = 3.
    EXPECT_EQ(TBrushContainerCommands::columnsFor(3 * 44 + 24, 44), 3);
    // Index 7 in three columns is column 1 of row 2, hence 1 * 44 and 2 * 44.
    EXPECT_EQ(TBrushContainerCommands::slotPosition(7, 44, 3), (TPoint{44, 88}));
}

} // namespace
