// Frames and masks into each other: any non-zero pixel is a set bit, a set
// bit is pixel 1, and each side takes the other's size.

#include <gtest/gtest.h>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/image/frame_converter.h"

namespace {

TEST(FrameConverterTest, NonZeroPixelsAreSetBitsAndSetBitsArePixelOne)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(11, 3));
    frame.setPixel(0, 0, 1);
    frame.setPixel(9, 1, 200);
    frame.setPixel(10, 2, 255);

    TBooleanMap map; // 4 x 4 before
    ASSERT_TRUE(TFrameConverter::toBooleanMap(frame, map));
    ASSERT_EQ(map.getSize(), TRectangle::fromValues(0, 0, 11, 3));
    int32_t set = 0;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 11; ++x)
            set += map.getValue(x, y) ? 1 : 0;
    EXPECT_EQ(set, 3);
    EXPECT_TRUE(map.getValue(9, 1));
    EXPECT_TRUE(map.getValue(10, 2));

    TFrame back;
    ASSERT_TRUE(TFrameConverter::fromBooleanMap(back, map));
    ASSERT_EQ(back.width(), 11);
    ASSERT_EQ(back.height(), 3);
    EXPECT_EQ(back.getPixel(9, 1), 1);
    EXPECT_EQ(back.getPixel(10, 2), 1);
    EXPECT_EQ(back.getPixel(5, 1), 0);
}

} // namespace
