/*
 * Runs the frame provider with a processor that triples width and height, and checks that the
 * shown frame, its alpha plane, its colour table and the frames written by store all go through
 * it.
 */
#include "model/image/frame_provider.h"
#include "model/imaging/scale3x_frame_processor.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/frame_provider_test_support.h"

namespace {

// The standard frame provider with the Scale3x processor plugged in.

TEST_F(FrameProviderTest, Scale3xProcessorEnlargesTheActiveFrame)
{
    auto planes = NumberedPlanes(10, 8, 2);
    provider->setSourceFramePlanes(planes.get(), false);
    provider->setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
    provider->setActiveFrameIndex(2);
    provider->refresh();
    EXPECT_EQ(provider->getFrameWidth(), 30);
    EXPECT_EQ(provider->getFrameHeight(), 24);
    // Plane 2 holds the index 2 in each pixel and 20 in its alpha, so a full count proves that
    // both planes were enlarged.
    EXPECT_EQ(CountOf(*provider->getFrame(fctIndexedColor), 2), 30 * 24);
    EXPECT_EQ(CountOf(*provider->getFrame(fctAlpha), 20), 30 * 24);
    EXPECT_EQ(provider->getFrame(fctIndexedColor)->getRgbTableEntry(2).green, 2);

    // With index 0 no source frame is shown: the result is filled with the transparent index 5,
    // still at the enlarged size.
    provider->setActiveFrameIndex(0);
    provider->setTransparentColorIndex(5);
    provider->refresh();
    EXPECT_EQ(provider->getFrameWidth(), 30);
    EXPECT_EQ(CountOf(*provider->getFrame(fctIndexedColor), 5), 30 * 24);

    // Without the processor the frame is copied at its own size again.
    provider->setFrameProcessor(nullptr);
    provider->setActiveFrameIndex(1);
    provider->refresh();
    EXPECT_EQ(provider->getFrameWidth(), 10);
}

TEST_F(FrameProviderTest, StoreWritesProcessedFrames)
{
    auto target = NumberedPlanes(9, 6, 5);
    provider->setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
    provider->store(*target, 1, 5);
    // Frames are numbered from 1, and 9 x 6 gives the 54 pixels expected of each.
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(CountOf(*target->getFrame(fctIndexedColor, n), static_cast<uint8_t>(n)), 54);
}

} // namespace
