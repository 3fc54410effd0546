#include "model/image/frame_provider.h"
#include "model/imaging/scale3x_frame_processor.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/frame_test_support.h"

namespace {

// The standard frame provider with the Scale3x processor plugged in.

// Planes whose frame n is filled with colour index n and alpha index 10 * n,
// and whose colour table tells the frames apart.
std::unique_ptr<TFramePlanes> NumberedPlanes(int32_t width, int32_t height, int32_t frameCount, bool withAlpha = true)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (withAlpha)
        types.include(fctAlpha);
    EXPECT_TRUE(planes->setDimensions(types, width, height, frameCount));
    for (int32_t n = 1; n <= frameCount; ++n) {
        TFrame* color = planes->getFrame(fctIndexedColor, n);
        color->fill(static_cast<uint8_t>(n));
        color->setPalette(TableWithEntry(static_cast<uint8_t>(n), 200, static_cast<uint8_t>(n), 7), fpsOverrideBackup);
        if (withAlpha)
            planes->getFrame(fctAlpha, n)->fill(static_cast<uint8_t>(10 * n));
    }
    return planes;
}

class FrameProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = NumberedPlanes(3, 2, 5);
        provider = std::make_shared<TStandardFrameProvider>();
        provider->setSourceFramePlanes(source.get(), false);
    }

    std::unique_ptr<TFramePlanes> source;
    std::shared_ptr<TStandardFrameProvider> provider;
};

TEST_F(FrameProviderTest, Scale3xProcessorEnlargesTheActiveFrame)
{
    auto planes = NumberedPlanes(10, 8, 2);
    provider->setSourceFramePlanes(planes.get(), false);
    provider->setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
    provider->setActiveFrameIndex(2);
    provider->refresh();
    EXPECT_EQ(provider->getFrameWidth(), 30);
    EXPECT_EQ(provider->getFrameHeight(), 24);
    EXPECT_EQ(CountOf(*provider->getFrame(fctIndexedColor), 2), 30 * 24);
    EXPECT_EQ(CountOf(*provider->getFrame(fctAlpha), 20), 30 * 24);
    EXPECT_EQ(provider->getFrame(fctIndexedColor)->getRgbTableEntry(2).green, 2);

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
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(CountOf(*target->getFrame(fctIndexedColor, n), static_cast<uint8_t>(n)), 54);
}

} // namespace
