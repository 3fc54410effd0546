/*
 * Checks the threefold enlargement of single frames and of whole plane sets, using frames filled
 * with one flat value that depends on the frame number, so that the value found in the destination
 * shows which source frame was read or that nothing was written.
 */
#include "model/imaging/scale3x_frame_processor.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/frame_test_support.h"

namespace {

std::unique_ptr<TFramePlanes> FlatPlanes(int32_t width, int32_t height, int32_t frameCount, bool withAlpha,
                                         uint8_t value)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (withAlpha)
        types.include(fctAlpha);
    EXPECT_TRUE(planes->setDimensions(types, width, height, frameCount));
    for (int32_t n = 1; n <= frameCount; ++n) {
        // Frame numbers count from 1. With value 10, frame 3 is all 13 and its alpha frame all
        // 103.
        planes->getFrame(fctIndexedColor, n)->fill(static_cast<uint8_t>(value + n));
        if (withAlpha)
            planes->getFrame(fctAlpha, n)->fill(static_cast<uint8_t>(100 + n));
    }
    return planes;
}

TEST(Scale3xFrameProcessorTest, OutputIsThreeTimesTheInput)
{
    const TScale3xFrameProcessor processor;
    EXPECT_EQ(processor.getOutWidth(5), 15);
    EXPECT_EQ(processor.getOutHeight(8), 24);
}

TEST(Scale3xFrameProcessorTest, EnlargesOneFrameOfEveryPlane)
{
    const TScale3xFrameProcessor processor;
    auto source = FlatPlanes(2, 3, 3, true, 10);
    auto dest = FlatPlanes(6, 9, 2, true, 0);
    // Source frame 3 goes into destination frame 1, which has 6 x 9 = 54 pixels. Destination frame
    // 2 has to keep its own value, 0 + 2.
    processor.process(*source, 3, *dest, 1);
    EXPECT_EQ(CountOf(*dest->getFrame(fctIndexedColor, 1), 13), 54);
    EXPECT_EQ(CountOf(*dest->getFrame(fctAlpha, 1), 103), 54);
    EXPECT_EQ(CountOf(*dest->getFrame(fctIndexedColor, 2), 2), 54);
}

TEST(Scale3xFrameProcessorTest, DoesNothingWhenThePlanesDisagree)
{
    const TScale3xFrameProcessor processor;
    auto source = FlatPlanes(2, 2, 2, true, 10);
    auto withoutAlpha = FlatPlanes(6, 6, 2, false, 0);
    processor.process(*source, 1, *withoutAlpha, 1);
    processor.process(*source, *withoutAlpha);
    EXPECT_EQ(CountOf(*withoutAlpha->getFrame(fctIndexedColor, 1), 1), 36);

    // Two source frames against one: even frame 1, which both sides have, must stay untouched.
    auto fewerFrames = FlatPlanes(6, 6, 1, true, 0);
    processor.process(*source, *fewerFrames);
    EXPECT_EQ(CountOf(*fewerFrames->getFrame(fctIndexedColor, 1), 1), 36);

    auto matching = FlatPlanes(6, 6, 2, true, 0);
    processor.process(*source, *matching);
    EXPECT_EQ(CountOf(*matching->getFrame(fctIndexedColor, 2), 12), 36);
    EXPECT_EQ(CountOf(*matching->getFrame(fctAlpha, 1), 101), 36);
}

} // namespace
