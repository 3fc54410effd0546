/*
 * Checks how a pixel selection keeps a working mask and a backup mask in step with its stored
 * size. The fixture supplies an inactive selection of 10 x 4; the tests activate it, draw straight
 * into map(), commit with backup() and then inspect both masks after toggling, resizing, scaling,
 * cutting, cropping, turning or flipping. An inactive selection has no working mask, but a
 * committed backup can outlive deactivation and refill the mask later. CountSet gives the number
 * of set pixels, and single positions are checked where a count alone would not reveal a misplaced
 * pixel.
 */
#include "model/project/pixel_selection.h"

#include <gtest/gtest.h>

namespace {

int32_t CountSet(const TBooleanMap& map)
{
    int32_t count = 0;
    for (int32_t y = 0; y < map.getHeight(); ++y)
        for (int32_t x = 0; x < map.getWidth(); ++x)
            count += map.getValue(x, y) ? 1 : 0;
    return count;
}

// A null map ends this helper before it is dereferenced, but ASSERT_NE leaves only the current
// function: the calling test goes on after the failure.
void ExpectSize(const TBooleanMap* map, int32_t width, int32_t height)
{
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getWidth(), width);
    EXPECT_EQ(map->getHeight(), height);
}

class PixelSelectionTest : public ::testing::Test
{
protected:
    // Sizing happens while the selection is inactive, so the tests start without masks. The sides
    // differ, which makes swapped width and height visible.
    void SetUp() override { selection.resize(TPoint{10, 4}); }

    TPixelSelection selection;
};

TEST_F(PixelSelectionTest, StartsInactiveWithoutMasks)
{
    TPixelSelection fresh;
    EXPECT_FALSE(fresh.active());
    EXPECT_EQ(fresh.map(), nullptr);
    EXPECT_EQ(fresh.mapBackup(), nullptr);
    // The parentheses keep the preprocessor from splitting the braced value at its comma into an
    // extra macro argument.
    EXPECT_EQ(fresh.size(), (TPoint{0, 0}));
    EXPECT_TRUE(fresh.isEmpty());

    // Resizing an inactive selection only stores the size.
    EXPECT_EQ(selection.size(), (TPoint{10, 4}));
    EXPECT_EQ(selection.map(), nullptr);
}

TEST_F(PixelSelectionTest, ActivationCreatesClearMasksOfTheSize)
{
    selection.setActive(true);
    ExpectSize(selection.map(), 10, 4);
    ExpectSize(selection.mapBackup(), 10, 4);
    EXPECT_TRUE(selection.isEmpty());
    // The pixel is written directly through map(), so isEmpty() has to follow the mask's contents.
    selection.map()->setValue(3, 2);
    EXPECT_FALSE(selection.isEmpty());
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
}

TEST_F(PixelSelectionTest, ReactivationBringsBackTheCommittedSelection)
{
    selection.setActive(true);
    // The values are x, y, width and height: 3 x 2 pixels from (1, 1), the 6 counted after
    // reactivation.
    selection.map()->fill(TRectangle::fromValues(1, 1, 3, 2), true);
    selection.backup();
    selection.map()->setValue(9, 3); // not committed
    selection.setActive(false);
    EXPECT_EQ(selection.map(), nullptr);
    ASSERT_NE(selection.mapBackup(), nullptr);
    // An inactive selection counts as empty even though its backup still holds the 6 committed
    // pixels.
    EXPECT_TRUE(selection.isEmpty());

    // The new working mask is filled from the backup, so the 6 committed pixels return and (9, 3)
    // is lost.
    selection.setActive(true);
    EXPECT_EQ(CountSet(*selection.map()), 6);
    EXPECT_TRUE(selection.map()->getValue(1, 1));
    EXPECT_FALSE(selection.map()->getValue(9, 3));
}

TEST_F(PixelSelectionTest, EmptyDeactivationDropsTheBackup)
{
    selection.setActive(true);
    selection.map()->setValue(2, 2);
    selection.backup();
    // The backup still holds (2, 2) here. Deactivating with an empty working mask discards it,
    // otherwise the next activation would bring back a selection that was already cleared.
    selection.map()->clear();
    selection.setActive(false);
    EXPECT_EQ(selection.mapBackup(), nullptr);
    selection.setActive(true);
    EXPECT_TRUE(selection.map()->isEmpty());
    EXPECT_TRUE(selection.mapBackup()->isEmpty());

    // Unlike setActive(false) with pixels selected, reset() leaves neither mask behind.
    selection.reset();
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(selection.map(), nullptr);
    EXPECT_EQ(selection.mapBackup(), nullptr);
}

TEST_F(PixelSelectionTest, BackupAndRestoreWholeOrByArea)
{
    // selectAll() activates the selection by itself and fills both masks: 10 x 4 = 40 pixels.
    selection.selectAll();
    EXPECT_TRUE(selection.active());
    EXPECT_EQ(CountSet(*selection.map()), 40);
    EXPECT_EQ(CountSet(*selection.mapBackup()), 40);

    selection.map()->clear();
    // Copies back columns 2 to 4 of rows 1 and 2, so (4, 2) is the last pixel inside and (5, 2)
    // lies just outside.
    selection.restoreBackup(TRectangle::fromValues(2, 1, 3, 2));
    EXPECT_EQ(CountSet(*selection.map()), 6);
    EXPECT_TRUE(selection.map()->getValue(4, 2));
    EXPECT_FALSE(selection.map()->getValue(5, 2));

    // The working mask is clear in columns 0 and 1. Committing that 2 x 4 area overwrites instead
    // of merging, which takes 8 pixels out of the backup: 40 - 8 = 32.
    selection.backup(TRectangle::fromValues(0, 0, 2, 4));
    EXPECT_EQ(CountSet(*selection.mapBackup()), 32);
    EXPECT_FALSE(selection.mapBackup()->getValue(1, 3));
    selection.restoreBackup();
    EXPECT_EQ(CountSet(*selection.map()), 32);
}

TEST_F(PixelSelectionTest, ResizeKeepsBitsThatStillFit)
{
    selection.setActive(true);
    selection.map()->setValue(1, 1);
    // Column 8 lies outside the new width of 5, while (1, 1) fits, so one pixel remains in each
    // mask. The height grows from 4 to 5 in the same call.
    selection.map()->setValue(8, 3);
    selection.backup();
    selection.resize(TPoint{5, 5});
    ExpectSize(selection.map(), 5, 5);
    ExpectSize(selection.mapBackup(), 5, 5);
    EXPECT_EQ(CountSet(*selection.map()), 1);
    EXPECT_EQ(CountSet(*selection.mapBackup()), 1);
}

TEST_F(PixelSelectionTest, ScaleScalesTheMaskAndResizesTheBackup)
{
    selection.setActive(true);
    // Covers the left half. Doubling both sides turns 5 x 4 into 10 x 8, the 80 pixels expected
    // below. It is not committed, and scaling must not commit it either.
    selection.map()->fill(TRectangle::fromValues(0, 0, 5, 4), true);
    selection.scale(TPoint{20, 8});
    EXPECT_EQ(selection.size(), (TPoint{20, 8}));
    ExpectSize(selection.map(), 20, 8);
    ExpectSize(selection.mapBackup(), 20, 8);
    EXPECT_EQ(CountSet(*selection.map()), 80);
    EXPECT_TRUE(selection.mapBackup()->isEmpty());

    TPixelSelection inactive;
    inactive.scale(TPoint{3, 3});
    EXPECT_EQ(inactive.size(), (TPoint{3, 3}));
    EXPECT_EQ(inactive.map(), nullptr);
}

TEST_F(PixelSelectionTest, CutPlacesTheSourceAreaAtTheTarget)
{
    selection.resize(TPoint{4, 4});
    selection.selectAll();
    // The 4 x 4 source lands at (2, 2) of a new 8 x 8 mask. The count of 16 shows that nothing was
    // lost, the minimal area that nothing was shifted.
    selection.cut(TRectangle::fromValues(0, 0, 4, 4), TPoint{2, 2}, TPoint{8, 8});
    EXPECT_EQ(selection.size(), (TPoint{8, 8}));
    ExpectSize(selection.map(), 8, 8);
    ExpectSize(selection.mapBackup(), 8, 8);
    EXPECT_EQ(CountSet(*selection.map()), 16);
    EXPECT_EQ(selection.map()->getMinArea(), TRectangle::fromValues(2, 2, 4, 4));

    TPixelSelection inactive;
    inactive.cut(TRectangle::fromValues(0, 0, 4, 4), TPoint{2, 2}, TPoint{8, 8});
    EXPECT_EQ(inactive.size(), (TPoint{8, 8}));
    EXPECT_EQ(inactive.map(), nullptr);
}

TEST_F(PixelSelectionTest, CropKeepsTheAreaOfBothMasks)
{
    selection.setActive(true);
    selection.map()->setValue(3, 1);
    selection.map()->setValue(0, 0);
    selection.backup();
    // The area's corner (2, 1) becomes the new origin: (3, 1) moves to (1, 0), and (0, 0) is cut
    // away.
    selection.crop(TRectangle::fromValues(2, 1, 4, 3));
    EXPECT_EQ(selection.size(), (TPoint{4, 3}));
    ExpectSize(selection.map(), 4, 3);
    ExpectSize(selection.mapBackup(), 4, 3);
    EXPECT_EQ(CountSet(*selection.map()), 1);
    EXPECT_TRUE(selection.map()->getValue(1, 0));
    EXPECT_TRUE(selection.mapBackup()->getValue(1, 0));
}

TEST_F(PixelSelectionTest, RotateAndFlip)
{
    // Inactive: only the stored size turns.
    selection.rotate(rm90);
    EXPECT_EQ(selection.size(), (TPoint{4, 10}));
    EXPECT_EQ(selection.map(), nullptr);
    selection.rotate(rm180);
    EXPECT_EQ(selection.size(), (TPoint{4, 10}));

    // The inactive turns left 4 x 10 behind, so the size is set back before masks are created.
    selection.resize(TPoint{10, 4});
    selection.setActive(true);
    selection.map()->setValue(0, 0);
    // There is no backup() call before this, yet the backup is expected to hold the turned pixel
    // too: rotating leaves both masks equal.
    selection.rotate(rm270);
    EXPECT_EQ(selection.size(), (TPoint{4, 10}));
    ExpectSize(selection.map(), 4, 10);
    ExpectSize(selection.mapBackup(), 4, 10);
    EXPECT_EQ(CountSet(*selection.mapBackup()), 1);
    EXPECT_TRUE(selection.map()->equalsOther(*selection.mapBackup()));

    selection.flip(fmVertical);
    EXPECT_TRUE(selection.map()->equalsOther(*selection.mapBackup()));
    EXPECT_EQ(CountSet(*selection.map()), 1);
}

TEST_F(PixelSelectionTest, SetDataTakesOnlyAMapOfTheMaskSize)
{
    TBooleanMap data;
    ASSERT_TRUE(data.resize(10, 4, false));
    data.setValue(7, 3);

    selection.setData(data); // inactive: ignored
    EXPECT_EQ(selection.map(), nullptr);

    selection.setActive(true);
    TBooleanMap wrong;
    // Has the same 40 pixels as the mask but the sides exchanged, so comparing totals would not
    // reject it. It is filled so that wrongly taken data would show up.
    ASSERT_TRUE(wrong.resize(4, 10, false));
    wrong.fill();
    selection.setData(wrong);
    EXPECT_TRUE(selection.map()->isEmpty());

    // Accepted data goes into both masks, so no separate backup() is needed.
    selection.setData(data);
    EXPECT_TRUE(selection.map()->getValue(7, 3));
    EXPECT_TRUE(selection.mapBackup()->getValue(7, 3));
    EXPECT_EQ(CountSet(*selection.map()), 1);
}

} // namespace
