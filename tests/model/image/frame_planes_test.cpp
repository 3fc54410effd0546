/*
 * Checks that a set of colour and alpha planes stays in step while it is sized, copied, viewed,
 * reordered, cleared, flipped, rotated and cropped. NumberedPlanes marks each frame with its
 * number in the colour pixels, the alpha pixels and the table, and ColorNumbers, AlphaNumbers and
 * TableMark read these marks back, so the order of frames can be compared as a short list. The
 * failure tests hold a TAllocationFailure in an inner block and check after it that neither plane
 * has changed. Frames are numbered from 1.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/boolean_map.h"
#include "base/item_movement.h"
#include "model/image/frame_planes.h"
#include "model/color/gray_ramp.h"
#include "support/frame_test_support.h"

namespace
{
using Bytes = std::vector<uint8_t>;

const TPlaneTypeSet ColorOnly{fctIndexedColor};
const TPlaneTypeSet ColorAndAlpha{fctIndexedColor, fctAlpha};

// Colour and alpha planes of 4 x 3 pixels; colour frame n is filled with n,
// alpha frame n with 100 + n, and colour frame n has table entry 1 = (n, n, n).
std::unique_ptr<TFramePlanes> NumberedPlanes(int32_t count, bool single = false)
{
    auto planes = std::make_unique<TFramePlanes>(single);
    planes->setDimensions(ColorAndAlpha, 4, 3, count);
    // In single mode every frame number leads to the same image, so filling it for each number
    // would leave the last number in it instead of 1.
    for (int32_t n = 1; n <= (single ? 1 : count); ++n) {
        const auto value = static_cast<uint8_t>(n);
        planes->getFrame(fctIndexedColor, n)->fill(value);
        // The backup table is set as well; tests that later look at the backup expect the frame's
        // number there.
        planes->getFrame(fctIndexedColor, n)->setPalette(TableWithEntry(1, value, value, value), fpsOverrideBackup);
        planes->getFrame(fctAlpha, n)->fill(static_cast<uint8_t>(100 + n));
    }
    return planes;
}

// Reads only pixel (0, 0) of each frame, so it describes a whole frame only while that frame is
// evenly filled. The count is taken from the colour container, which must exist, and not from the
// planes object.
Bytes ColorNumbers(const TFramePlanes& planes)
{
    Bytes numbers;
    for (int32_t n = 1; n <= planes.getPlane(fctIndexedColor)->frameCount(); ++n)
        numbers.push_back(planes.getFrame(fctIndexedColor, n)->getPixel(0, 0));
    return numbers;
}

// The same for alpha, where frame n reads as 100 + n. Comparing both lists shows whether the two
// planes were reordered alike.
Bytes AlphaNumbers(const TFramePlanes& planes)
{
    Bytes numbers;
    for (int32_t n = 1; n <= planes.getPlane(fctAlpha)->frameCount(); ++n)
        numbers.push_back(planes.getFrame(fctAlpha, n)->getPixel(0, 0));
    return numbers;
}

// Tells which frame's table a frame has, independently of its pixels: a new frame can have pixels
// 0 and still carry mark 2.
uint8_t TableMark(const TFramePlanes& planes, int32_t frame)
{
    return planes.getFrame(fctIndexedColor, frame)->getRgbTableEntry(1).red;
}
} // namespace

// --- Structure and size -------------------------------------------------------------

TEST(FramePlanesTest, SetDimensionsCreatesPlanesAndRepeatsAsANoOp)
{
    TFramePlanes planes(false);
    ASSERT_TRUE(planes.setDimensions(ColorAndAlpha, 16, 16, 3));
    EXPECT_EQ(planes.getPlane(fctAlpha)->frameCount(), 3);
    EXPECT_EQ(planes.getPlane(fctAlpha)->containerType(), fctAlpha);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 3)->width(), 16);
    EXPECT_EQ(PixelsOf(*planes.getFrame(fctAlpha, 2)), Bytes(256, 0));
    EXPECT_EQ(planes.getSizeAsRectangle(), TRectangle::fromValues(0, 0, 16, 16));

    // Repeating the same dimensions must keep the frame objects and their pixels, since callers
    // may hold pointers to them. The pointer and the pixel are both compared below.
    TFrame* frame = planes.getFrame(fctIndexedColor, 2);
    frame->setPixel(1, 1, 7);
    EXPECT_TRUE(planes.setDimensions(ColorAndAlpha, 16, 16, 3));
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 2), frame);
    EXPECT_EQ(frame->getPixel(1, 1), 7);

    // A negative size is an error of the caller and throws; the result false is what a failed
    // allocation gives.
    EXPECT_THROW(planes.setDimensions(ColorAndAlpha, 16, -1, 3), std::invalid_argument);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 0), nullptr);
}

// Frames added at the end take the table of the last existing frame, here 2, as current and as
// backup table. Their pixels are 0 and aren't copied.
TEST(FramePlanesTest, NewFramesContinueTheLastPalette)
{
    auto planes = NumberedPlanes(2);
    ASSERT_TRUE(planes->setFrameCount(4));
    EXPECT_EQ(TableMark(*planes, 3), 2);
    EXPECT_EQ(TableMark(*planes, 4), 2);
    EXPECT_EQ(*planes->getFrame(fctIndexedColor, 4)->getBackupRgbTablePtr(), TableWithEntry(1, 2, 2, 2));
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2, 0, 0}));
    // The root table is the very table of frame 1, compared by address, so a change to that
    // frame's table is seen through it.
    EXPECT_EQ(planes->getRootRGBTablePtr(), planes->getFrame(fctIndexedColor, 1)->getRgbTablePtr());
}

// Frames added with a transparent colour hold it with alpha 0; -1 clears to
// index 0; frames kept, and a shorter count, change no pixel.
TEST(FramePlanesTest, AddedFramesTakeTheTransparentColor)
{
    struct TCase
    {
        int32_t transparent;
        uint8_t expected;
    };
    for (const TCase& c : {TCase{9, 9}, TCase{0, 0}, TCase{-1, 0}}) {
        SCOPED_TRACE(c.transparent);
        auto planes = NumberedPlanes(2);
        ASSERT_TRUE(planes->setFrameCount(4, c.transparent));
        EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2, c.expected, c.expected}));
        EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 102, 0, 0}));
        // Going from 4 frames to 3 drops only the last; the added frame that stays keeps its
        // colour.
        ASSERT_TRUE(planes->setFrameCount(3, c.transparent));
        EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2, c.expected}));
    }
}

// setDimensions takes the full set of wanted plane types: alpha isn't listed, so its container
// goes. Both getPlane and getFrame give null for it from then on.
TEST(FramePlanesTest, DroppingAPlaneTypeRemovesItsContainer)
{
    auto planes = NumberedPlanes(2);
    ASSERT_TRUE(planes->setDimensions(ColorOnly, 4, 3, 2));
    EXPECT_FALSE(planes->contains(fctAlpha));
    EXPECT_EQ(planes->getPlane(fctAlpha), nullptr);
    EXPECT_EQ(planes->getFrame(fctAlpha, 1), nullptr);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2}));

    planes->removePlane(fctIndexedColor);
    EXPECT_TRUE(planes->getFramePlanes().isEmpty());
}

// The allowance of 4 lets part of the work succeed, so this tests that the first plane is put back
// and not just an early refusal. If sizing comes to need a different number of allocations, the
// allowance must follow, or the case is no longer reached.
TEST(FramePlanesTest, FailedSizingLeavesEveryPlaneAsItWas)
{
    auto planes = NumberedPlanes(2);
    {
        // The colour plane could be sized, the alpha plane not.
        TAllocationFailure failure(4);
        EXPECT_FALSE(planes->setDimensions(ColorAndAlpha, 8, 8, 2));
        EXPECT_FALSE(planes->setFrameCount(5));
    }
    EXPECT_EQ(planes->width(), 4);
    EXPECT_EQ(planes->frameCount(), 2);
    // The size held by the planes and the size of the frames themselves are checked separately,
    // since either could be changed alone by a half finished call.
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->width(), 4);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 102}));

    // A plane to be removed stays when the others cannot be sized.
    {
        // With nothing allowed, the colour plane can't grow to 9 x 9. The alpha plane may only be
        // removed once that has succeeded.
        TAllocationFailure failure(0);
        EXPECT_FALSE(planes->setDimensions(ColorOnly, 9, 9, 2));
    }
    EXPECT_TRUE(planes->contains(fctAlpha));
}

TEST(FramePlanesTest, AssignCloneAndClear)
{
    auto source = NumberedPlanes(3);
    TFramePlanes copy(false);
    ASSERT_TRUE(copy.assign(*source));
    EXPECT_EQ(copy.frameCount(), 3);
    EXPECT_EQ(ColorNumbers(copy), (Bytes{1, 2, 3}));
    EXPECT_EQ(AlphaNumbers(copy), (Bytes{101, 102, 103}));
    // The copy has frames of its own; shared ones would let a change in one object show in the
    // other.
    EXPECT_NE(copy.getFrame(fctAlpha, 1), source->getFrame(fctAlpha, 1));

    auto target = NumberedPlanes(1);
    {
        // The source has three frames in two planes, more than the allowance covers. The target
        // must keep its single frame and not end up with a part of the source.
        TAllocationFailure failure(8);
        EXPECT_FALSE(target->assign(*source));
    }
    EXPECT_EQ(target->frameCount(), 1);
    EXPECT_EQ(ColorNumbers(*target), (Bytes{1}));

    std::unique_ptr<TFramePlanes> clone = source->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->getFrame(fctIndexedColor, 2)->equals(*source->getFrame(fctIndexedColor, 2)));

    clone->clear();
    EXPECT_EQ(clone->frameCount(), 0);
    EXPECT_EQ(clone->width(), 0);
    EXPECT_FALSE(clone->contains(fctIndexedColor));
}

// A view made from a pointer uses the same containers but notes the frame count when it is
// created. After an insertion in the viewed planes it still reports 5, while the shared container
// already has 6.
TEST(FramePlanesTest, ViewSharesContainersButKeepsItsOwnCounts)
{
    auto planes = NumberedPlanes(5);
    {
        TFramePlanes view(planes.get());
        EXPECT_EQ(view.getPlane(fctAlpha), planes->getPlane(fctAlpha));
        ASSERT_TRUE(planes->insertFrame(2));
        EXPECT_EQ(view.frameCount(), 5);
        EXPECT_EQ(view.getPlane(fctIndexedColor)->frameCount(), 6);
        // Clearing through the view changes the shared frames: -1 stands for colour index 0, and
        // alpha becomes 0 as well.
        view.clearFrame(1, -1);
    }
    // The view is gone; the viewed planes keep their containers.
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 0);
    EXPECT_EQ(planes->getFrame(fctAlpha, 1)->getPixel(0, 0), 0);
    EXPECT_EQ(planes->frameCount(), 6);
}

// The frames belong to the caller and live on the stack, so the wrapper mustn't delete them. They
// are used again after it is gone.
TEST(FramePlanesTest, WrapAroundExistingFrames)
{
    TFrame colors;
    colors.resize(3, 3);
    TFrame alpha;
    alpha.resize(5, 2);
    {
        TFramePlanes wrap(&colors, &alpha);
        EXPECT_EQ(wrap.frameCount(), 1);
        // One frame alone doesn't make it a single image: that is a mode of its own, in which one
        // image stands for all frame numbers.
        EXPECT_FALSE(wrap.singleFrameInstance());
        EXPECT_EQ(wrap.width(), 5); // the alpha frame's size wins
        EXPECT_EQ(wrap.getFrame(fctIndexedColor, 1), &colors);
        EXPECT_EQ(wrap.getPlane(fctAlpha)->containerType(), fctAlpha);
        wrap.clearFrame(1, 4);
    }
    EXPECT_EQ(colors.getPixel(2, 2), 4);

    // A null colour frame leaves that plane out, and only alpha is reported as enabled.
    TFramePlanes alphaOnly(nullptr, &alpha);
    EXPECT_EQ(alphaOnly.enabledPlaneTypes(), TPlaneTypeSet{fctAlpha});
}

TEST(FramePlanesTest, SwitchingModes)
{
    auto planes = NumberedPlanes(3);
    // Frame 2 becomes the one image. The frame count stays 3, and each number now leads to that
    // image, so the lists repeat its marks.
    planes->turnIntoSingleImage(2);
    EXPECT_TRUE(planes->singleFrameInstance());
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{2, 2, 2}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{102, 102, 102}));

    {
        // The colour plane gets its copies, the alpha plane does not.
        TAllocationFailure failure(4);
        EXPECT_FALSE(planes->turnIntoAnimation());
    }
    // If only the colour plane had switched, the planes would disagree on whether frames are
    // separate, so the mode of the object and of the colour container must both be unchanged.
    EXPECT_TRUE(planes->singleFrameInstance());
    EXPECT_TRUE(planes->getPlane(fctIndexedColor)->singleFrameInstance());

    ASSERT_TRUE(planes->turnIntoAnimation());
    // Every frame now has an image of its own, though all begin as equal copies of the single one.
    EXPECT_NE(planes->getFrame(fctAlpha, 1), planes->getFrame(fctAlpha, 2));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{102, 102, 102}));
}

// The table goes to all frames of the plane, but as current table only: the backup of frame 2
// still has its old mark 2.
TEST(FramePlanesTest, SetPaletteOfOnePlane)
{
    auto planes = NumberedPlanes(2);
    planes->setPalette(fctIndexedColor, DistinctTable());
    EXPECT_EQ(*planes->getFrame(fctIndexedColor, 2)->getRgbTablePtr(), DistinctTable());
    EXPECT_EQ(*planes->getFrame(fctIndexedColor, 1)->getRgbTablePtr(), DistinctTable());
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 2)->getBackupRgbTablePtr()->at(1).red, 2);
}

// --- Frames -------------------------------------------------------------------------

TEST(FramePlanesTest, InsertedFramesTakeANeighboursTable)
{
    auto planes = NumberedPlanes(3);
    // There is no frame before position 1, so the table comes from the frame that was first until
    // now, with mark 1.
    ASSERT_TRUE(planes->insertFrame(1));
    EXPECT_EQ(TableMark(*planes, 1), 1);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{0, 101, 102, 103}));

    // The colours are now 0, 1, 2, 3. The new frame goes between 2 and 3 and takes the table of
    // the frame before it, mark 2 and not 3.
    ASSERT_TRUE(planes->insertFrame(4));
    EXPECT_EQ(TableMark(*planes, 4), 2);
    EXPECT_EQ(planes->frameCount(), 5);
    // With five frames, 6 would append and is the last valid position; 7 throws before any
    // container has been changed.
    EXPECT_THROW(planes->insertFrame(7), std::invalid_argument);
    EXPECT_EQ(planes->getPlane(fctIndexedColor)->frameCount(), 5);
}

// The planes must always have equal frame counts, so a colour frame that was already inserted
// can't stay when its alpha frame fails.
TEST(FramePlanesTest, FailedInsertionLeavesNoPlaneChanged)
{
    auto planes = NumberedPlanes(2);
    {
        // Enough for the colour frame, not for the alpha frame.
        TAllocationFailure failure(2);
        EXPECT_FALSE(planes->insertFrame(2));
    }
    EXPECT_EQ(planes->frameCount(), 2);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 102}));
}

// With no neighbour to take a table from, the new alpha frame gets the linear gray ramp.
TEST(FramePlanesTest, InsertingIntoEmptyPlanes)
{
    TFramePlanes planes(false);
    planes.setDimensions(ColorAndAlpha, 2, 2, 0);
    ASSERT_TRUE(planes.insertFrame(1));
    EXPECT_EQ(planes.frameCount(), 1);
    EXPECT_EQ(*planes.getFrame(fctAlpha, 1)->getRgbTablePtr(), CreateLinearGrayRampTable());
}

TEST(FramePlanesTest, RemoveSwapRevertAndMove)
{
    auto planes = NumberedPlanes(5);
    // The numbers 0 and 6 lie just outside 1 to 5 and are ignored, unlike an insertion at an
    // invalid position, which throws.
    planes->removeFrame(0);
    planes->removeFrame(6);
    EXPECT_EQ(planes->frameCount(), 5);

    planes->revertFrames(2, 5);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 5, 4, 3, 2}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 105, 104, 103, 102}));

    planes->swapFrames(1, 2);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{5, 1, 4, 3, 2}));

    TItemMovement movement;
    // Frame 5 moves to position 1 and the others shift back by one: 5, 1, 4, 3, 2 becomes 2, 5, 1,
    // 4, 3. With true, the same movement is undone.
    movement.addMovement(5, 1);
    planes->moveFrames(movement, false);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{2, 5, 1, 4, 3}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{102, 105, 101, 104, 103}));
    planes->moveFrames(movement, true);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{5, 1, 4, 3, 2}));

    planes->removeFrame(2);
    EXPECT_EQ(planes->frameCount(), 4);
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{105, 104, 103, 102}));
}

// Swapping exchanges the frame objects between the two sets, so the pointer taken from one side is
// found in the other. Nothing is copied, and the alpha frames move along.
TEST(FramePlanesTest, SwapFramesWithOtherPlanes)
{
    auto mine = NumberedPlanes(2);
    auto theirs = NumberedPlanes(3);
    theirs->getFrame(fctIndexedColor, 3)->fill(33);
    TFrame* myFrame = mine->getFrame(fctIndexedColor, 1);
    mine->swapFrames(1, *theirs, 3);
    EXPECT_EQ(mine->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 33);
    EXPECT_EQ(theirs->getFrame(fctIndexedColor, 3), myFrame);
    EXPECT_EQ(AlphaNumbers(*mine), (Bytes{103, 102}));

    mine->swapFrames(1, *theirs, 9); // no such frame there
    EXPECT_EQ(mine->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 33);

    // Planes in single mode take no part in such a swap: their one image stands for all their
    // frames, so both sides stay as they are.
    auto single = NumberedPlanes(2, true);
    mine->swapFrames(2, *single, 1);
    EXPECT_EQ(ColorNumbers(*mine), (Bytes{33, 2}));
}

TEST(FramePlanesTest, SingleImagePlanesTreatFrameRangesAsTheOneImage)
{
    auto planes = NumberedPlanes(6, true);
    // A clear of frames 2 to 4 must leave the shared image alone, since it also stands for frames
    // outside that range.
    planes->clearFrames(2, 4, 9);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 1);

    planes->getFrame(fctIndexedColor, 1)->setPixel(0, 0, 7);
    // Scrolling, in contrast, does act on the shared image for a range without frame 1. The 7
    // leaves at the left edge and comes back in at the right, x = 3.
    planes->scroll(TFramePlanes::smLeft, planes->getSizeAsRectangle(), 2, 6);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(3, 0), 7);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(2, 0), 1);

    // Swapping, reversing and copying frames mean nothing when all numbers share one image, so it
    // must remain unchanged.
    planes->swapFrames(1, 2);
    planes->revertFrames(1, 6);
    planes->copyFrame(1, 2);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(3, 0), 7);

    // Two frames are listed but the image may move only once: from x = 3 one step right wraps to
    // 0, while two steps would end at 1.
    planes->scroll(TFramePlanes::smRight, planes->getSizeAsRectangle(), std::vector<int32_t>{4, 5});
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 7);
}

TEST(FramePlanesTest, ClearingFramesAndSelections)
{
    auto planes = NumberedPlanes(3);
    // The end, 9, is cut to the last frame, 3.
    planes->clearFrames(2, 9, -1);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 0, 0}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 0, 0}));
    planes->clearFrames(5);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{5, 5, 5}));

    TBooleanMap selection;
    selection.resize(2, 2, false);
    selection.setValue(1, 1);
    // The point is where the selection's (0, 0) goes, so its only set bit, (1, 1), clears pixel
    // (3, 2) and no other.
    planes->clearFrame(1, selection, TPoint{2, 1}, 9);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->getPixel(3, 2), 9);
    EXPECT_EQ(CountOf(*planes->getFrame(fctIndexedColor, 1), 9), 1);

    planes->getFrame(fctAlpha, 2)->fill(50);
    // Without a point the selection applies from (0, 0), in every frame. Alpha is cleared at the
    // same single pixel, so 11 of the 12 pixels keep 50.
    planes->clearFrames(selection, 8);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 2)->getPixel(1, 1), 8);
    EXPECT_EQ(planes->getFrame(fctAlpha, 2)->getPixel(1, 1), 0);
    EXPECT_EQ(CountOf(*planes->getFrame(fctAlpha, 2), 50), 11);

    // The area covers x 2 to 6, of which only 2 and 3 exist. Two pixels get colour 4 and alpha
    // 200.
    planes->fillArea(3, TRectangle::fromValues(2, 0, 5, 1), 4, 200);
    EXPECT_EQ(PixelsOf(*planes->getFrame(fctIndexedColor, 3))[3], 4);
    EXPECT_EQ(CountOf(*planes->getFrame(fctAlpha, 3), 200), 2);
}

TEST(FramePlanesTest, ClearFramesFromOtherPlanesTakesTheirTables)
{
    auto planes = NumberedPlanes(2);
    auto other = NumberedPlanes(2);
    other->getFrame(fctIndexedColor, 2)->setPalette(DistinctTable(), fpsBackupCurrent);
    other->getFrame(fctAlpha, 1)->setGrayPalette(4);
    // Each frame takes the tables of the frame with the same number in the other planes, and the
    // current colour table there becomes the backup here too.
    planes->clearFrames(*other, 3);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{3, 3}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{0, 0}));
    EXPECT_EQ(*planes->getFrame(fctIndexedColor, 2)->getBackupRgbTablePtr(), DistinctTable());
    EXPECT_EQ(*planes->getFrame(fctAlpha, 1)->getRgbTablePtr(), *other->getFrame(fctAlpha, 1)->getRgbTablePtr());

    // The other planes have one frame for two here. Nothing at all is cleared then, not even frame
    // 1, for which a partner exists.
    auto shorter = NumberedPlanes(1);
    planes->clearFrames(*shorter, 7);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{3, 3}));
}

TEST(FramePlanesTest, FlipRotateAndCropMoveBothPlanes)
{
    auto planes = NumberedPlanes(2);
    // One marked pixel in the top right corner, in both planes of frame 2, shows where each
    // operation moves it.
    planes->getFrame(fctIndexedColor, 2)->setPixel(3, 0, 9);
    planes->getFrame(fctAlpha, 2)->setPixel(3, 0, 99);
    planes->flipFrames(std::vector<int32_t>{2}, fmHorizontal);
    EXPECT_EQ(planes->getFrame(fctAlpha, 2)->getPixel(0, 0), 99);
    // The second flip is applied to all frames, so the mark in frame 2 returns to x = 3.
    planes->flipFrames(fmHorizontal);
    EXPECT_EQ(planes->getFrame(fctAlpha, 2)->getPixel(3, 0), 99);

    // A 4 x 3 image becomes 3 x 4, and the top right pixel ends up top left: rm90 turns
    // counterclockwise.
    ASSERT_TRUE(planes->rotateFrames(rm90));
    EXPECT_EQ(planes->width(), 3);
    EXPECT_EQ(planes->height(), 4);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 2)->getPixel(0, 0), 9);
    EXPECT_EQ(planes->getFrame(fctAlpha, 2)->getPixel(0, 0), 99);

    {
        // The colour frames can be turned, the alpha frames not.
        TAllocationFailure failure(4);
        EXPECT_FALSE(planes->rotateFrames(rm270));
        EXPECT_FALSE(planes->crop(TRectangle::fromValues(0, 0, 2, 2)));
    }
    EXPECT_EQ(planes->width(), 3);
    EXPECT_EQ(planes->getFrame(fctAlpha, 1)->width(), 3);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 1)->width(), 3);

    ASSERT_TRUE(planes->crop(TRectangle::fromValues(0, 0, 1, 2)));
    EXPECT_EQ(planes->width(), 1);
    EXPECT_EQ(planes->height(), 2);
    // The mark at (0, 0) and the pixel below it remain, so the crop worked on the rotated frames.
    EXPECT_EQ(PixelsOf(*planes->getFrame(fctAlpha, 2)), (Bytes{99, 102}));
    // An area of negative width counts as success and changes nothing.
    EXPECT_TRUE(planes->crop(TRectangle::fromValues(0, 0, -1, 2)));
    EXPECT_EQ(planes->width(), 1);
}

// --- Copies ---------------------------------------------------------------------------

TEST(FramePlanesFrameCopyTest, CopiesWithinOnePlanesObject)
{
    auto planes = NumberedPlanes(3);
    // Copying a whole frame takes colours, alpha and the table, so frame 3 also gets mark 2.
    planes->copyFrame(2, 3);
    EXPECT_EQ(ColorNumbers(*planes), (Bytes{1, 2, 2}));
    EXPECT_EQ(AlphaNumbers(*planes), (Bytes{101, 102, 102}));
    EXPECT_EQ(TableMark(*planes, 3), 2);

    // Only pixel (3, 2) may change here; its neighbour (2, 2) keeps the 2 from the copy before.
    planes->copyFrame(1, 3, 3, 2, 3, 2);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 3)->getPixel(3, 2), 1);
    EXPECT_EQ(planes->getFrame(fctIndexedColor, 3)->getPixel(2, 2), 2);
}

TEST(FramePlanesFrameCopyTest, CopiesIntoOtherPlanes)
{
    auto source = NumberedPlanes(2);
    TFramePlanes dest(false);
    dest.setDimensions(ColorAndAlpha, 6, 6, 3);

    // At (4, 5) in a 6 x 6 destination only two columns and one row of the 4 x 3 frame fit, so two
    // pixels are written. The table is still copied in full.
    source->copyFrame(2, dest, 3, 4, 5);
    TFrame* destColors = dest.getFrame(fctIndexedColor, 3);
    EXPECT_EQ(destColors->getPixel(4, 5), 2);
    EXPECT_EQ(destColors->getPixel(5, 5), 2);
    EXPECT_EQ(CountOf(*destColors, 2), 2);
    EXPECT_EQ(dest.getFrame(fctAlpha, 3)->getPixel(5, 5), 102);
    EXPECT_EQ(destColors->getRgbTableEntry(1).red, 2);

    // The area is clipped to the source first.
    source->copyFrame(1, dest, 2, TRectangle::fromValues(-2, -2, 4, 4), TPoint{1, 1});
    // The area shrinks to (0, 0) - (1, 1) but still lands at (1, 1): what was cut off doesn't
    // shift the target point, or the pixels would begin at (3, 3).
    EXPECT_EQ(dest.getFrame(fctIndexedColor, 2)->getPixel(1, 1), 1);
    EXPECT_EQ(dest.getFrame(fctIndexedColor, 2)->getPixel(2, 2), 1);
    EXPECT_EQ(CountOf(*dest.getFrame(fctIndexedColor, 2), 1), 4);

    // Without a target point the area lands at its own position, (3, 2).
    source->copyFrame(2, dest, 1, TRectangle::fromValues(3, 2, 1, 1));
    EXPECT_EQ(dest.getFrame(fctIndexedColor, 1)->getPixel(3, 2), 2);
    EXPECT_EQ(CountOf(*dest.getFrame(fctIndexedColor, 1), 2), 1);

    // A destination without the alpha plane takes the colours alone.
    TFramePlanes colorOnly(false);
    colorOnly.setDimensions(ColorOnly, 4, 3, 1);
    source->copyFrame(2, colorOnly, 1);
    EXPECT_EQ(PixelsOf(*colorOnly.getFrame(fctIndexedColor, 1)), Bytes(12, 2));
}

TEST(FramePlanesFrameCopyTest, CopyFramesStopsAtTheLastFrame)
{
    auto source = NumberedPlanes(4);
    auto dest = NumberedPlanes(3);
    for (int32_t n = 1; n <= 3; ++n)
        dest->clearFrame(n, -1);
    // Source frames 2 and 3 go to frames 2 and 3. Frame 4 has no place in the destination and
    // frame 5 isn't in the source, so the copy ends there and no frame is added.
    source->copyFrames(2, 5, *dest, 2);
    EXPECT_EQ(ColorNumbers(*dest), (Bytes{0, 2, 3}));
    EXPECT_EQ(AlphaNumbers(*dest), (Bytes{0, 102, 103}));

    // Placed at (3, 2), only the top left pixel of the 4 x 3 frame fits.
    source->copyFrames(1, 1, *dest, 1, TPoint{3, 2});
    EXPECT_EQ(dest->getFrame(fctIndexedColor, 1)->getPixel(3, 2), 1);
    EXPECT_EQ(CountOf(*dest->getFrame(fctIndexedColor, 1), 1), 1);
}
