#pragma once

// The numbered planes and the provider fixture shared by the frame-provider tests.

#include <gtest/gtest.h>

#include <memory>

#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "support/frame_test_support.h"

// Planes whose frame n is filled with colour index n and alpha index 10 * n,
// and whose colour table tells the frames apart.
inline std::unique_ptr<TFramePlanes> NumberedPlanes(int32_t width, int32_t height, int32_t frameCount, bool withAlpha = true)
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
