/*
 * Checks a table of 256 protection flags, one for each palette index: its text form, its cached
 * enabled state, its copy, and its effect on a selection mask and on palette colours. Each test
 * builds its own stencil, sets a few flags and reads them back through getStencil, toString or
 * ProtectedCount. The steps inside a test must keep their order, because later expectations build
 * on flags that earlier calls left behind.
 */
#include <gtest/gtest.h>

#include "base/boolean_map.h"
#include "model/paint/stencil.h"
#include "support/frame_test_support.h"

namespace
{

int32_t ProtectedCount(const TStencil& stencil)
{
    int32_t count = 0;
    // The counter is wider than uint8_t, which would wrap from 255 to 0 and never end the loop.
    for (int32_t i = 0; i < 256; ++i)
        count += stencil.getStencil(static_cast<uint8_t>(i)) ? 1 : 0;
    return count;
}

} // namespace

TEST(Stencil, TextFormRoundTripsAndShortTextsKeepTheRest)
{
    TStencil stencil;
    EXPECT_EQ(stencil.toString(), QString(256, QLatin1Char('0')));
    stencil.setStencil(0);
    stencil.setStencil(255);
    const QString text = stencil.toString();
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.front(), QLatin1Char('1'));
    EXPECT_EQ(text.back(), QLatin1Char('1'));
    EXPECT_EQ(text.count(QLatin1Char('1')), 2);

    stencil.setStencil(1);
    stencil.fromString(QStringLiteral("1x0"));
    EXPECT_TRUE(stencil.getStencil(0));
    EXPECT_TRUE(stencil.getStencil(1)); // any character but "0" protects
    EXPECT_FALSE(stencil.getStencil(2));
    // Three characters cover only indexes 0 to 2, so the flag set before the call survives.
    EXPECT_TRUE(stencil.getStencil(255));

    TStencil copy;
    // Of these 259 characters the last three have no index and are ignored.
    copy.fromString(text + QStringLiteral("111"));
    EXPECT_EQ(copy.toString(), text);
}

TEST(Stencil, EnabledFlagIsRefreshedOnlyOnRequest)
{
    TStencil stencil;
    stencil.setStencil(5);
    // With false the call answers from the cache, which setStencil(5) has not touched; with true
    // it recounts the flags and stores the answer.
    EXPECT_FALSE(stencil.isEnabled(false));
    EXPECT_TRUE(stencil.isEnabled(true));
    stencil.clearStencil(5);
    EXPECT_TRUE(stencil.isEnabled(false));
    EXPECT_FALSE(stencil.isEnabled(true));

    TBoolArray8 flags{};
    flags[9] = true;
    stencil.setStencil(flags);
    EXPECT_TRUE(stencil.isEnabled(false)); // set at once by the bulk write
    EXPECT_TRUE(stencil.getStencil()[9]);

    stencil.invert();
    EXPECT_EQ(ProtectedCount(stencil), 255);
    stencil.clear();
    EXPECT_TRUE(stencil.isEmpty());
}

TEST(Stencil, AssignCopiesFlagsCacheAndFrameIndex)
{
    TStencil source;
    source.setStencil(3);
    // The call is made for its side effect: it stores true in the cache that the copy is asked for
    // below.
    source.isEnabled(true);
    source.frameIndex = 7;
    TStencil copy;
    copy.assign(source);
    EXPECT_EQ(copy.frameIndex, 7);
    EXPECT_TRUE(copy.getStencil(3));
    EXPECT_TRUE(copy.isEnabled(false));
}

TEST(Stencil, ApplyToMaskSelectsFreeColoursInsideTheClippedArea)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {1, 2, 1, 2, 1, 2});
    TStencil stencil;
    stencil.setStencil(2);

    TBooleanMap mask;
    mask.resize(4, 3, false);
    mask.fill();
    stencil.applyToMask(mask, frame, TRectangle::fromValues(1, -1, 5, 2));
    // Only row 0, columns 1 and 2 lie in the area and the frame.
    EXPECT_FALSE(mask.getValue(1, 0)); // colour 2, protected
    EXPECT_TRUE(mask.getValue(2, 0));  // colour 1, free
    EXPECT_TRUE(mask.getValue(0, 0));
    EXPECT_TRUE(mask.getValue(1, 1));
    EXPECT_TRUE(mask.getValue(3, 0)); // beyond the frame: untouched

    // Without an area the whole 4 x 3 mask is worked on, so pixels past the 3 x 2 frame are
    // cleared too.
    stencil.applyToMask(mask, frame);
    EXPECT_TRUE(mask.getValue(0, 0));
    EXPECT_FALSE(mask.getValue(1, 0));
    EXPECT_FALSE(mask.getValue(0, 1));
    EXPECT_FALSE(mask.getValue(3, 2)); // cleared outside the frame

    stencil.setStencil(1);
    // The frame holds only colours 1 and 2, both protected now, so no pixel can stay selected.
    stencil.applyToMask(mask, frame);
    EXPECT_TRUE(mask.isEmpty());
}

TEST(Stencil, ApplyByToleranceMeasuresRgbDistance)
{
    TFrame frame;
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{255, 255, 255, 0};
    table[0] = TRGBTableEntry{100, 100, 100, 0};
    table[1] = TRGBTableEntry{101, 101, 101, 0}; // distance 1.73 -> 0.998
    table[2] = TRGBTableEntry{102, 101, 101, 0}; // distance 2.45 -> 1.41
    table[3] = TRGBTableEntry{0, 0, 0, 0};
    frame.setPalette(table, fpsOverrideBackup);

    TStencil stencil;
    stencil.applyByTolerance(true, 0, frame, 1);
    EXPECT_TRUE(stencil.getStencil(0));
    EXPECT_TRUE(stencil.getStencil(1));
    EXPECT_FALSE(stencil.getStencil(2));
    EXPECT_EQ(ProtectedCount(stencil), 2);

    // Black to white is the largest distance, 441.67, and the same scale turns it into 255.
    stencil.applyByTolerance(true, 3, frame, 255);
    EXPECT_EQ(ProtectedCount(stencil), 256);
    stencil.applyByTolerance(false, 0, frame, 2);
    EXPECT_FALSE(stencil.getStencil(2));
    EXPECT_TRUE(stencil.getStencil(3));

    // Tolerance 0 touches the start colour only.
    stencil.applyByTolerance(false, 3, frame, 0);
    EXPECT_FALSE(stencil.getStencil(3));
    EXPECT_TRUE(stencil.getStencil(4));
    // A start that names no palette index changes nothing.
    stencil.applyByTolerance(false, 260, frame, 0);
    stencil.applyByTolerance(false, -1, frame, 50);
    EXPECT_TRUE(stencil.getStencil(4));
    // Indexes 0 to 3 have been freed by now: 256 - 4 = 252.
    EXPECT_EQ(ProtectedCount(stencil), 252);
}
