/*
 * Exercises a container of equally sized, indexed-colour frames that works in two modes: one frame
 * object per index, or a single object shared by all indices. Frames are numbered from 1 and slot
 * 0 stays null. Most tests build a small animation whose frames are filled with their own number,
 * change it, and read the order back from the first pixels. Two rules recur: operations that run
 * out of memory return false and leave the old content in place, while bad arguments raise
 * exceptions. Ownership of frames, palette equality and the selection of frames by index are
 * checked along the way.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/item_movement.h"
#include "model/image/frame_container.h"
#include "support/frame_test_support.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// An animation of `count` frames of 3 x 2 pixels; frame n is filled with n.
std::unique_ptr<TFrameContainer> NumberedAnimation(int32_t count)
{
    // The false argument selects a separate frame object per index. Sharing one object would let
    // the fills below overwrite each other, and every frame would end up holding `count`.
    auto container = std::make_unique<TFrameContainer>(false);
    container->setDimensions(3, 2, count);
    for (int32_t n = 1; n <= count; ++n)
        container->getFrame(n)->fill(static_cast<uint8_t>(n));
    return container;
}

// Reads one pixel per frame, which is enough to identify a frame because the numbered ones are
// filled uniformly. The result shows order and count at once: {1, 2, 0} is two numbered frames
// followed by a blank one.
Bytes FirstPixels(const TFrameContainer& container)
{
    Bytes pixels;
    for (int32_t n = 1; n <= container.frameCount(); ++n)
        pixels.push_back(container.getFrame(n)->getPixel(0, 0));
    return pixels;
}

void ExpectMessage(const std::function<void()>& action, const std::string& message)
{
    try {
        action();
        // Reached when the action returns normally; without it a missing exception would pass
        // unnoticed. Exceptions not derived from std::exception are not caught here and go on to
        // the test framework.
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}
} // namespace

TEST(FrameContainerTest, NewContainerIsEmpty)
{
    TFrameContainer container(false);
    EXPECT_EQ(container.frameCount(), 0);
    EXPECT_EQ(container.width(), 0);
    EXPECT_EQ(container.height(), 0);
    // Index 0 is a valid slot that holds null, so it does not throw, whereas index 1 lies past the
    // end of an empty container and does.
    EXPECT_EQ(container.getFrame(0), nullptr);
    EXPECT_THROW(container.getFrame(1), std::out_of_range);
    EXPECT_EQ(container.containerType(), fctIndexedColor);
    EXPECT_TRUE(container.isPalettesEqual());
    EXPECT_EQ(container.getMostUsedColorIndex(), 0);
    EXPECT_EQ(container.getMostUsedTopLeftColorIndex(), 0);
}

TEST(FrameContainerTest, SingleImageModeSharesOneFrame)
{
    TFrameContainer container(true);
    ASSERT_TRUE(container.setDimensions(10, 10, 3));
    EXPECT_EQ(container.getFrame(1), container.getFrame(2));
    EXPECT_EQ(container.getFrame(2), container.getFrame(3));
    container.getFrame(2)->setPixel(4, 4, 9);
    EXPECT_EQ(container.getFrame(3)->getPixel(4, 4), 9);
    // Three frames give four entries, since the array includes the null slot 0. Code that walks it
    // has to start at 1.
    EXPECT_EQ(container.getAsArray().size(), 4u);

    container.swapFrames(1, 3); // nothing to exchange
    // In shared mode inserting and removing change just the count, here 3 to 4 and back to 3. The
    // pixel set earlier must survive the removal, as the one object still serves the remaining
    // indices.
    EXPECT_TRUE(container.insertFrame(2));
    EXPECT_EQ(container.getFrame(2), container.getFrame(1));
    container.removeFrame(1);
    EXPECT_EQ(container.frameCount(), 3);
    EXPECT_EQ(container.getFrame(1)->getPixel(4, 4), 9);

    EXPECT_TRUE(container.setDimensions(10, 10, 0)); // frees the shared frame
    EXPECT_EQ(container.frameCount(), 0);
    ExpectMessage([&] { container.setFrame(1, nullptr, false); },
                  "TFrameContainer.setFrame not allowed in single frame instance mode!");
}

TEST(FrameContainerTest, SetDimensionsChecksArguments)
{
    auto container = NumberedAnimation(2);
    // Arguments are checked before anything is touched, so the count and the width are still the
    // old ones after both exceptions.
    ExpectMessage([&] { container->setDimensions(-1, 10, 1); }, "Invalid argument");
    ExpectMessage([&] { container->setDimensions(1, 1, -1); }, "Invalid argument");
    EXPECT_EQ(container->frameCount(), 2);
    EXPECT_EQ(container->width(), 3);
}

TEST(FrameContainerTest, GrowingKeepsFramesAndNewFramesStartBlank)
{
    auto container = NumberedAnimation(2);
    TFrame* first = container->getFrame(1);
    ASSERT_TRUE(container->setDimensions(3, 2, 4));
    // Existing frames must keep their addresses when the container grows, because callers may hold
    // pointers to them.
    EXPECT_EQ(container->getFrame(1), first);
    EXPECT_EQ(FirstPixels(*container), (Bytes{1, 2, 0, 0}));
    EXPECT_EQ(PixelsOf(*container->getFrame(4)), Bytes(6, 0));
    EXPECT_NE(container->getFrame(3), container->getFrame(4));

    // A new size keeps the frame objects and their tables, not their pixels.
    first->setPalette(DistinctTable(), fpsOverrideBackup);
    // Size and count change in one call, from four frames of 3 x 2 to three of 5 x 1. The pixels
    // come out as zeros, since the old ones do not fit the new layout.
    ASSERT_TRUE(container->setDimensions(5, 1, 3));
    EXPECT_EQ(container->getFrame(1), first);
    EXPECT_EQ(first->width(), 5);
    EXPECT_EQ(PixelsOf(*first), Bytes(5, 0));
    EXPECT_EQ(*first->getRgbTablePtr(), DistinctTable());
}

TEST(FrameContainerTest, FailedSizingKeepsEverything)
{
    auto container = NumberedAnimation(3);
    TFrame* second = container->getFrame(2);
    {
        // Enough for some of the new blocks, never for all.
        TAllocationFailure failure(3);
        // Two different ways to run out: the first call needs new pixel blocks for the existing
        // frames, the second needs six additional frames. Either one has to get all its memory
        // before it replaces anything, or a failure halfway would leave frames of mixed sizes.
        EXPECT_FALSE(container->setDimensions(8, 8, 3));
        EXPECT_FALSE(container->setDimensions(3, 2, 9));
    }
    EXPECT_EQ(container->frameCount(), 3);
    EXPECT_EQ(container->width(), 3);
    EXPECT_EQ(container->getFrame(2), second);
    EXPECT_EQ(PixelsOf(*second), Bytes(6, 2));

    TFrameContainer single(true);
    single.setDimensions(2, 2, 2);
    single.getFrame(1)->fill(5);
    {
        // Zero makes the very first allocation fail. The shared frame must still have its old 2 x
        // 2 pixels afterwards.
        TAllocationFailure failure(0);
        EXPECT_FALSE(single.setDimensions(4, 4, 2));
    }
    EXPECT_EQ(PixelsOf(*single.getFrame(2)), Bytes(4, 5));
}

TEST(FrameContainerTest, InsertAndRemoveFrames)
{
    auto container = NumberedAnimation(2);
    // Positions from 1 to the count plus one are accepted, the last one meaning append. With four
    // frames, 5 would still be valid and 6 is the first to be refused.
    EXPECT_TRUE(container->insertFrame(3)); // appends
    EXPECT_EQ(FirstPixels(*container), (Bytes{1, 2, 0}));
    EXPECT_TRUE(container->insertFrame(1));
    EXPECT_EQ(FirstPixels(*container), (Bytes{0, 1, 2, 0}));
    EXPECT_EQ(container->getFrame(1)->width(), 3);
    ExpectMessage([&] { container->insertFrame(6); }, "Invalid argument");
    ExpectMessage([&] { container->insertFrame(0); }, "Invalid argument");

    {
        TAllocationFailure failure(0);
        EXPECT_FALSE(container->insertFrame(2));
    }
    EXPECT_EQ(container->frameCount(), 4);

    container->removeFrame(2);
    EXPECT_EQ(FirstPixels(*container), (Bytes{0, 2, 0}));
    ExpectMessage([&] { container->removeFrame(0); }, "Invalid argument");
    // Removal has no append position: with three frames left, 4 is already out of range.
    ExpectMessage([&] { container->removeFrame(4); }, "Invalid argument");
}

TEST(FrameContainerTest, SetFrameFreesOrHandsBackTheReplacedFrame)
{
    auto container = NumberedAnimation(2);
    auto replacement = std::make_unique<TFrame>();
    // The pointer has to be fetched before the replacement, since afterwards the container no
    // longer refers to this frame. Passing true hands the old frame to the caller instead of
    // freeing it, and the new frame belongs to the container from then on.
    TFrame* kept = container->getFrame(1);
    container->setFrame(1, replacement.release(), true);
    EXPECT_EQ(kept->getPixel(0, 0), 1);
    delete kept; // the caller's now

    container->setFrame(2, new TFrame(), false); // the old frame 2 is freed
    EXPECT_THROW(container->setFrame(3, nullptr, false), std::out_of_range);
}

TEST(FrameContainerTest, SwapAndMoveFrames)
{
    auto container = NumberedAnimation(4);
    container->swapFrames(1, 4);
    EXPECT_EQ(FirstPixels(*container), (Bytes{4, 2, 3, 1}));
    EXPECT_THROW(container->swapFrames(1, 5), std::out_of_range);

    TItemMovement movement;
    // The numbers are positions, not fill values. After the swap, positions 3 and 4 hold the
    // frames filled with 3 and 1, so {4, 2, 3, 1} becomes {3, 1, 4, 2}. Passing true to moveFrames
    // runs the same movement backwards and restores the order.
    movement.prepare({3, 4}, 1, false); // frames 3 and 4 to the front
    container->moveFrames(movement, false);
    EXPECT_EQ(FirstPixels(*container), (Bytes{3, 1, 4, 2}));
    container->moveFrames(movement, true);
    EXPECT_EQ(FirstPixels(*container), (Bytes{4, 2, 3, 1}));
    EXPECT_EQ(container->getFrame(0), nullptr);
}

TEST(FrameContainerTest, RotateFramesSwapsTheSize)
{
    TFrameContainer container(false);
    container.setDimensions(10, 4, 2);
    container.getFrame(2)->setPixel(9, 0, 7); // top right
    // A quarter turn exchanges width and height for the container and its frames alike. The marker
    // sits at x = 9, y = 0, a corner that a clockwise turn would send to the bottom right instead.
    ASSERT_TRUE(container.rotateFrames(rm90));
    EXPECT_EQ(container.width(), 4);
    EXPECT_EQ(container.height(), 10);
    EXPECT_EQ(container.getFrame(1)->width(), 4);
    EXPECT_EQ(container.getFrame(2)->getPixel(0, 0), 7); // counter-clockwise: to the top left

    {
        // One allocation succeeds and the next fails, so the failure comes partway through the
        // work. The size and pixels must still be those from before the call.
        TAllocationFailure failure(1);
        EXPECT_FALSE(container.rotateFrames(rm270));
    }
    EXPECT_EQ(container.width(), 4);
    EXPECT_EQ(container.getFrame(2)->getPixel(0, 0), 7);
}

TEST(FrameContainerTest, CropAllFrames)
{
    auto container = NumberedAnimation(2);
    container->getFrame(2)->setPixel(2, 1, 9);
    // The rectangle is given as x, y, width and height: columns 1 and 2 of row 1. In frame 2 these
    // hold the fill value 2 and the 9 set above.
    EXPECT_TRUE(container->crop(TRectangle::fromValues(1, 1, 2, 1)));
    EXPECT_EQ(container->width(), 2);
    EXPECT_EQ(container->height(), 1);
    EXPECT_EQ(PixelsOf(*container->getFrame(2)), (Bytes{2, 9}));

    // A rectangle without width has nothing to cut out. It counts as success and leaves the frames
    // as they were.
    EXPECT_TRUE(container->crop(TRectangle::fromValues(0, 0, 0, 5)));
    EXPECT_EQ(container->width(), 2);
    {
        TAllocationFailure failure(1);
        EXPECT_FALSE(container->crop(TRectangle::fromValues(0, 0, 1, 1)));
    }
    EXPECT_EQ(PixelsOf(*container->getFrame(2)), (Bytes{2, 9}));
}

TEST(FrameContainerTest, SwitchingBetweenSingleImageAndAnimation)
{
    auto container = NumberedAnimation(3);
    container->getFrame(2)->setPalette(DistinctTable(), fpsOverrideBackup);
    // Frame 2 supplies both the pixels and the colour table for the shared image. The count stays
    // at 3, so indices 1 and 3 remain valid and return the same object.
    container->turnIntoSingleImage(2);
    EXPECT_TRUE(container->singleFrameInstance());
    EXPECT_EQ(container->getFrame(1), container->getFrame(3));
    EXPECT_EQ(PixelsOf(*container->getFrame(1)), Bytes(6, 2));
    EXPECT_EQ(*container->getFrame(1)->getRgbTablePtr(), DistinctTable());

    {
        TAllocationFailure failure(1);
        EXPECT_FALSE(container->turnIntoAnimation());
    }
    EXPECT_TRUE(container->singleFrameInstance());

    EXPECT_TRUE(container->turnIntoAnimation());
    EXPECT_FALSE(container->singleFrameInstance());
    EXPECT_NE(container->getFrame(1), container->getFrame(3));
    EXPECT_TRUE(container->getFrame(3)->equals(*container->getFrame(1)));
    // Equal content is not enough after the switch back: painting frame 3 must leave frame 1 at 2,
    // which proves that the frames no longer share pixels.
    container->getFrame(3)->fill(8);
    EXPECT_EQ(container->getFrame(1)->getPixel(0, 0), 2);
}

TEST(FrameContainerTest, AssignAndClone)
{
    auto source = NumberedAnimation(2);
    source->setContainerType(fctAlpha);
    TFrameContainer copy(false);
    // Cleared beforehand so that it differs from the source, otherwise the check below could not
    // tell whether assigning copies the flag.
    copy.setPalettesEqual(false);
    ASSERT_TRUE(copy.assign(*source));
    EXPECT_EQ(copy.containerType(), fctAlpha);
    EXPECT_EQ(FirstPixels(copy), (Bytes{1, 2}));
    EXPECT_NE(copy.getFrame(1), source->getFrame(1));
    EXPECT_FALSE(copy.isPalettesEqual()); // the flag is not copied

    auto target = NumberedAnimation(1);
    {
        // The copy breaks off after some allocations, and the target must keep its own single
        // frame instead of a partly copied pair.
        TAllocationFailure failure(3);
        EXPECT_FALSE(target->assign(*source));
    }
    EXPECT_EQ(FirstPixels(*target), (Bytes{1}));

    TFrameContainer single(true);
    single.setDimensions(2, 2, 3);
    std::unique_ptr<TFrameContainer> clone = single.clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->singleFrameInstance());
    EXPECT_EQ(clone->frameCount(), 3);
    EXPECT_EQ(clone->getFrame(1), clone->getFrame(3));
}

TEST(FrameContainerTest, ContainerAroundAnExistingFrameNeverFreesIt)
{
    // This frame lives on the stack, so a container that deleted it would corrupt memory. The
    // block below also switches mode and removes the frame, two steps that could free it, before
    // the container itself is destroyed. Reading the last pixel of the 5 x 6 image afterwards
    // shows that it outlived them.
    TFrame existing;
    existing.resize(5, 6);
    {
        TFrameContainer wrap(&existing);
        EXPECT_EQ(wrap.frameCount(), 1);
        EXPECT_EQ(wrap.width(), 5);
        EXPECT_EQ(wrap.getFrame(1), &existing);
        wrap.fillFrames(4);
        wrap.turnIntoSingleImage(1);
        wrap.removeFrame(1);
    }
    EXPECT_EQ(existing.getPixel(4, 5), 4);
}

TEST(FrameContainerTest, PalettesOfAlphaContainersAreGray)
{
    TFrameContainer alpha(false);
    alpha.setContainerType(fctAlpha);
    alpha.setDimensions(1, 1, 2);
    // The frame number -1 addresses all frames. In an alpha container the table is turned into
    // gray first: pure red, 255, becomes 76 in all three channels, about 0.3 of 255.
    alpha.setPalette(-1, TableWithEntry(5, 255, 0, 0), fpsOverrideBackup);
    EXPECT_EQ(alpha.getFrame(2)->getRgbTableEntry(5), (TRGBTableEntry{76, 76, 76, 0}));
    // The flag of an alpha container stays as it is.
    alpha.setPalettesEqual(false);
    EXPECT_TRUE(alpha.isPalettesEqual());
}

TEST(FrameContainerTest, PalettesToOneOrAllFrames)
{
    auto container = NumberedAnimation(3);
    const TRGBTable8 red = TableWithEntry(1, 200, 0, 0);
    // While the palettes count as equal, the frame number does not restrict the change; giving it
    // to frame 2 alone would break that equality.
    container->setPalette(2, red, fpsOverrideBackup); // equal palettes: all frames
    EXPECT_EQ(*container->getFrame(3)->getRgbTablePtr(), red);
    EXPECT_TRUE(container->scanIfPalettesEqual());

    container->setPalettesEqual(false);
    // With the flag off, the table goes to frame 2 alone. This mode first saves the current red
    // table as the backup, which the next checks read back.
    container->setPalette(2, DistinctTable(), fpsBackupCurrent);
    EXPECT_EQ(*container->getFrame(2)->getRgbTablePtr(), DistinctTable());
    EXPECT_EQ(*container->getFrame(2)->getBackupRgbTablePtr(), red);
    EXPECT_EQ(*container->getFrame(1)->getRgbTablePtr(), red);
    EXPECT_FALSE(container->scanIfPalettesEqual());
    EXPECT_TRUE(container->scanIfPalettesEqual(3, 3));
    // An end beyond the last frame is accepted, and the scan covers the frames that exist. Here
    // that is frame 3 alone, which has nothing to differ from.
    EXPECT_TRUE(container->scanIfPalettesEqual(3, 9));
    EXPECT_FALSE(container->scanIfPalettesEqual(1, 2));
    container->updateEqualPalettesFlagByScan();
    EXPECT_FALSE(container->isPalettesEqual());

    // Remapping brings the backup in line with the current table, so frame 2 no longer has red as
    // its backup.
    container->remapColors(-1);
    EXPECT_EQ(*container->getFrame(2)->getBackupRgbTablePtr(), DistinctTable());
}

TEST(FrameContainerTest, MostUsedColours)
{
    auto container = NumberedAnimation(3);
    container->getFrame(3)->fill(2);
    container->getFrame(1)->setPixel(0, 0, 7);
    // Counted over all frames, 2 fills twelve pixels, 1 fills five and 7 fills one.
    EXPECT_EQ(container->getMostUsedColorIndex(), 2);
    // Top-left votes 7, 2, 2.
    EXPECT_EQ(container->getMostUsedTopLeftColorIndex(), 2);
    container->getFrame(2)->setPixel(0, 0, 9);
    EXPECT_EQ(container->getMostUsedTopLeftColorIndex(), 2); // 7, 9, 2: tie to the lowest
    // Frames 2 and 3 together still hold eleven pixels of 2 after the 9 was set, so 3 takes over
    // as the most used colour.
    container->replace(2, 3);
    EXPECT_EQ(container->getMostUsedColorIndex(), 3);
}

TEST(FrameContainerTest, FillAndScrollSelectedFrames)
{
    auto container = NumberedAnimation(4);
    // The second argument is a number of frames, not a last index: two frames starting at 2 are
    // frames 2 and 3. Starting at 4, the same number would reach the missing frame 5 and throws.
    container->fillFrames(2, 2, 9);
    EXPECT_EQ(FirstPixels(*container), (Bytes{1, 9, 9, 4}));
    EXPECT_THROW(container->fillFrames(4, 2, 9), std::out_of_range);
    container->fillFrames(0);
    EXPECT_EQ(FirstPixels(*container), (Bytes{0, 0, 0, 0}));

    container->getFrame(2)->setPixel(0, 0, 5);
    container->getFrame(3)->setPixel(0, 0, 6);
    // Scrolling wraps inside the rectangle. One step left takes the marker from x = 0 to x = 2 in
    // frame 2 alone; the scroll right with -1 then applies to all frames, bringing it back to 0
    // and moving the marker of frame 3 to 1.
    container->scrollLeft(TRectangle::fromValues(0, 0, 3, 2), 2);
    EXPECT_EQ(container->getFrame(2)->getPixel(2, 0), 5);
    EXPECT_EQ(container->getFrame(3)->getPixel(0, 0), 6);
    container->scrollRight(TRectangle::fromValues(0, 0, 3, 2), -1);
    EXPECT_EQ(container->getFrame(2)->getPixel(0, 0), 5);
    EXPECT_EQ(container->getFrame(3)->getPixel(1, 0), 6);
    // Down and up by one row cancel out, so the marker of frame 3 must be back in row 0.
    container->scrollDown(TRectangle::fromValues(0, 0, 3, 2), 3);
    container->scrollUp(TRectangle::fromValues(0, 0, 3, 2), 3);
    EXPECT_EQ(container->getFrame(3)->getPixel(1, 0), 6);

    TFrameContainer single(true);
    single.setDimensions(1, 1, 3);
    // Five frames from index 2 would run past the third one, but in shared mode the range is not
    // applied and nothing is thrown.
    single.fillFrames(2, 5, 4); // the shared image only
    EXPECT_EQ(single.getFrame(1)->getPixel(0, 0), 4);
}
