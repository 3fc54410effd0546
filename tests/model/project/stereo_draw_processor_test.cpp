/*
 * Checks stereo drawing, where a stroke in the left image is repeated in the right one a fixed
 * number of pixels further on, and the views that show both images together. The shift is the base
 * offset plus a delta. The drawing tests paint into the project's own frame, mark the pixels in
 * its modification map and then call the copy directly. The viewing tests render a small bitmap
 * onto a canvas prefilled with a marker colour, so untouched, erased and drawn pixels can be told
 * apart.
 */
#include "model/project/stereo_draw_processor.h"

#include <gtest/gtest.h>

#include "base/boolean_map.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "project_test_support.h"

namespace {

class StereoDrawTest : public ProjectTestBase
{
protected:
    // The width of 200 gives the base offset of 100 that later expectations build on. The raw
    // pointers belong to the project and end with it.
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(200, 20, 1));
        stereo = project->stereoDrawProcessor();
        color = project->getSelectedFramePlane(fctIndexedColor);
        map = project->modificationMap();
        ASSERT_NE(color, nullptr);
    }
    void TearDown() override
    {
        project.reset();
        ProjectTestBase::TearDown();
    }

    // Paints a dab of one pixel and marks it as drawn.
    void dab(int32_t x, int32_t y, uint8_t value)
    {
        color->setPixel(x, y, value);
        // Without this mark the copy passes over the pixel, whatever its colour.
        map->setValue(x, y);
    }

    std::unique_ptr<TProject> project;
    TStereoDrawProcessor* stereo = nullptr;
    TFrame* color = nullptr;
    TBooleanMap* map = nullptr;
};

TEST_F(StereoDrawTest, BaseOffsetIsHalfTheWidthOnceAndSwitchesFollowTheMode)
{
    EXPECT_EQ(stereo->settings().baseOffset, 100);
    ASSERT_TRUE(project->setSize(300, 20, 1));
    // The first size set the offset to 200 / 2 = 100. A later resize leaves it alone instead of
    // moving it to 150, so an offset in use does not jump.
    EXPECT_EQ(stereo->settings().baseOffset, 100);

    struct Case { TStereoDrawMode mode; bool enabled; bool smartCopy; };
    for (const Case c : {Case{tdmNone, false, false}, Case{tdmCopy, true, false}, Case{tdmSmartCopy, true, true},
                         Case{tdmClone, true, false}}) {
        stereo->settings().mode = c.mode;
        EXPECT_EQ(project->isStereoDrawingEnabled(), c.enabled) << c.mode;
        EXPECT_EQ(project->isStereoDrawingSmartCopyEnabled(), c.smartCopy) << c.mode;
    }
}

TEST_F(StereoDrawTest, DrawnPixelsOfTheLeftImageAreCopiedShifted)
{
    TFrame alpha;
    ASSERT_TRUE(alpha.resize(200, 20));
    stereo->settings().mode = tdmCopy;
    stereo->setOffsetDelta(4);
    EXPECT_EQ(stereo->getXShift(), 104);
    dab(10, 5, 7);
    alpha.setPixel(10, 5, 200);
    color->setPixel(11, 5, 9); // not marked as drawn
    const TRectangle area = TRectangle::fromValues(10, 5, 2, 1);
    // The area covers x 10..11 and its target x 114..115. The rectangle around both runs from 10
    // to 115, which is 106 pixels wide.
    EXPECT_EQ(stereo->recalculateRequiredSize(area), TRectangle::fromValues(10, 5, 106, 1));
    stereo->applyStereoDrawingAsCopy(color, &alpha, map, area);
    EXPECT_EQ(color->getPixel(114, 5), 7);
    EXPECT_EQ(alpha.getPixel(114, 5), 200);
    // Its source (11, 5) holds a 9 but was never marked, so the target stays empty.
    EXPECT_EQ(color->getPixel(115, 5), 0);

    // A change in the right image has no source: nothing is copied.
    dab(150, 6, 3);
    const TRectangle right = TRectangle::fromValues(150, 6, 1, 1);
    EXPECT_EQ(stereo->recalculateRequiredSize(right), right);
    stereo->applyStereoDrawingAsCopy(color, nullptr, map, right);
    EXPECT_EQ(color->getPixel(54, 6), 0);
    EXPECT_TRUE(stereo->recalculateRequiredSize(EmptyRectangle).isEmpty());
}

TEST_F(StereoDrawTest, OverlappingSourceAndTargetCopyTheDrawnPixels)
{
    // A shift of 2 puts the target inside the source: each pixel must be
    // copied from the stroke, not from a pixel written a moment before.
    stereo->settings().baseOffset = 10;
    stereo->setOffsetDelta(-8);
    for (int32_t x = 0; x < 6; ++x)
        dab(x, 0, static_cast<uint8_t>(x + 1));
    // Copying in place from left to right would read x 2 after a 1 had been written there, and the
    // stroke would come out as 1, 2, 1, 2 instead of 1 to 6.
    stereo->applyStereoDrawingAsCopy(color, nullptr, map, TRectangle::fromValues(0, 0, 6, 1));
    for (int32_t x = 2; x < 8; ++x)
        EXPECT_EQ(color->getPixel(x, 0), x - 1) << x;

    // A shift that reaches left of the canvas drops the columns it would put there.
    stereo->setOffsetDelta(-13);
    // The shift is now 10 - 13 = -3. This pixel would land at x -2 and is dropped, not pushed to
    // the edge, which is why (0, 1) stays empty. The next one lands on x 1 and replaces the 5.
    dab(1, 1, 5);
    dab(4, 1, 6);
    stereo->applyStereoDrawingAsCopy(color, nullptr, map, TRectangle::fromValues(1, 1, 4, 1));
    EXPECT_EQ(color->getPixel(1, 1), 6); // x 4 - 3
    EXPECT_EQ(color->getPixel(0, 1), 0);
}

TEST_F(StereoDrawTest, CloningKeepsTheLeftImageAndCopiesWhatWasUnderTheStroke)
{
    stereo->settings().mode = tdmClone;
    color->setPixel(20, 3, 42);
    // The backup must be taken before the stroke: cloning reads the left image from it, both to
    // undo the stroke there and to fill the right side. The 9s therefore vanish, and the 42
    // appears at 20 + 100 = 120.
    project->backupActiveFrameData();
    dab(20, 3, 9);
    dab(21, 3, 9);
    stereo->applyStereoDrawingAsCopy(color, nullptr, map, TRectangle::fromValues(20, 3, 2, 1));
    EXPECT_EQ(color->getPixel(20, 3), 42);
    EXPECT_EQ(color->getPixel(21, 3), 0);
    EXPECT_EQ(color->getPixel(120, 3), 42);
}

TEST_F(StereoDrawTest, SettingsBeyondTheCanvasCopyNothingAndNeverWriteOutside)
{
    dab(10, 2, 4);
    const TRectangle area = TRectangle::fromValues(10, 2, 1, 1);
    // The values are base offset, delta and mode. They give no shift at all, targets far to the
    // right or left of the canvas, and in the last case a sum of 4,000,000,000, which does not fit
    // into 32 signed bits.
    for (const TStereoDrawSettings settings :
         {TStereoDrawSettings{0, 0, tdmCopy}, TStereoDrawSettings{500, 0, tdmCopy},
          TStereoDrawSettings{100, 1'000'000, tdmCopy}, TStereoDrawSettings{100, -2'000'000'000, tdmCopy},
          TStereoDrawSettings{2'000'000'000, 2'000'000'000, tdmCopy}}) {
        stereo->setSettings(settings);
        stereo->applyStereoDrawingAsCopy(color, nullptr, map, area);
        EXPECT_TRUE(stereo->recalculateRequiredSize(area).isCovering(area));
    }
    // Frames smaller than the project limit the copy to their own size.
    TFrame small;
    ASSERT_TRUE(small.resize(50, 5));
    small.setPixel(10, 2, 8);
    // The mark at (10, 2) comes from the project's larger map, and 10 + 20 = 30 still fits into
    // the 50 columns of the small frame.
    stereo->setSettings(TStereoDrawSettings{20, 0, tdmCopy});
    stereo->applyStereoDrawingAsCopy(&small, nullptr, map, area);
    EXPECT_EQ(small.getPixel(30, 2), 8);
    // Its target lies beyond the small frame.
    stereo->setSettings(TStereoDrawSettings{100, 0, tdmCopy});
    stereo->applyStereoDrawingAsCopy(&small, nullptr, map, area);
}

TEST_F(StereoDrawTest, ViewPortTestLooksAtTheAreaAndItsPartner)
{
    const TRectangle viewPort = TRectangle::fromValues(120, 0, 40, 20);
    // The view port shows x 120..159. The first area lies in it, the second through its partner at
    // 30 + 100 = 130. The third misses it both ways, at 70 and at 170.
    EXPECT_TRUE(stereo->isAreaWithinCanvasViewPort(TRectangle::fromValues(130, 0, 5, 5), viewPort));
    EXPECT_TRUE(stereo->isAreaWithinCanvasViewPort(TRectangle::fromValues(30, 0, 5, 5), viewPort));
    EXPECT_FALSE(stereo->isAreaWithinCanvasViewPort(TRectangle::fromValues(70, 0, 5, 5), viewPort));
    const TRectangle leftViewPort = TRectangle::fromValues(0, 0, 40, 20);
    // Works from right to left too: 130 has its partner at 30, which is visible, while 170 has it
    // at 70, which is not.
    EXPECT_TRUE(stereo->isAreaWithinCanvasViewPort(TRectangle::fromValues(130, 0, 5, 5), leftViewPort));
    EXPECT_FALSE(stereo->isAreaWithinCanvasViewPort(TRectangle::fromValues(170, 0, 5, 5), leftViewPort));
    // The images meet at x 100, so the area 90..109 is split there into two halves of ten columns.
    EXPECT_EQ(stereo->getLeftImageArea(TRectangle::fromValues(90, 1, 20, 2)), TRectangle::fromValues(90, 1, 10, 2));
    EXPECT_EQ(stereo->getRightImageArea(TRectangle::fromValues(90, 1, 20, 2)),
              TRectangle::fromValues(100, 1, 10, 2));
}

// --- Viewing -----------------------------------------------------------------------------

TPixel Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // The channels are widened before shifting because a uint8_t would be promoted to a signed
    // int, and an alpha of 128 or more would then run into the sign bit.
    return TPixel::fromDword((uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
}

class StereoViewTest : public StereoDrawTest
{
protected:
    void SetUp() override
    {
        StereoDrawTest::SetUp();
        ASSERT_TRUE(project->setSize(8, 2, 1));
        // Has to be set by hand, since the offset keeps its 100 when the project is resized. Now x
        // 0..3 is the left image and x 4..7 the right one.
        stereo->settings().baseOffset = 4;
        ASSERT_TRUE(source.resize(8, 2, true));
        ASSERT_TRUE(canvas.resize(16, 8, true));
        canvas.fill(Argb(1, 1, 1, 1));
    }
    TPixel canvasPixel(int32_t x, int32_t y) const
    {
        TPixel pixel;
        canvas.getPixel(x, y, pixel);
        return pixel;
    }

    TBaseBitmap source;
    TBaseBitmap canvas;
};

TEST_F(StereoViewTest, AnaglyphPairsLeftAndRightPixels)
{
    struct Case { const char* name; TPixel left; TPixel right; TPixel expected; };
    // Red comes from the right pixel, green and blue from the left one, and a transparent pixel
    // adds nothing. Each alpha is halved before adding, so 255 and 255 give 127 + 127 = 254, and a
    // lone 201 gives 100. If both are transparent, the left pixel passes unchanged.
    const Case cases[] = {
        {"red and white", Argb(255, 255, 0, 0), Argb(255, 255, 255, 255), Argb(254, 255, 0, 0)},
        {"both transparent", Argb(0, 1, 2, 3), Argb(0, 4, 5, 6), Argb(0, 1, 2, 3)},
        {"only right", Argb(0, 1, 2, 3), Argb(200, 90, 80, 70), Argb(100, 90, 0, 0)},
        {"only left", Argb(201, 90, 80, 70), Argb(0, 1, 2, 3), Argb(100, 0, 80, 70)},
    };
    stereo->settings().displayMode = tddRedBlueAnaglyph;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.setPixel(1, 0, c.left);
        source.setPixel(5, 0, c.right);
        // The view starts at canvas (2, 3), so project pixel (1, 0) appears at (3, 3). The right
        // image falls on x 6..9, and x 10 is already outside.
        stereo->render3dImageToCanvas(source, TRectangle::fromValues(0, 0, 8, 2), canvas, TPoint{2, 3}, 1, 1,
                                      canvas.getSizeAsRectangle(), TPoint{});
        EXPECT_EQ(canvasPixel(3, 3).data, c.expected.data);
    }
    // The right half of the view is erased.
    EXPECT_EQ(canvasPixel(6, 3).data, 0u);
    EXPECT_EQ(canvasPixel(9, 4).data, 0u);
    EXPECT_EQ(canvasPixel(10, 3).data, Argb(1, 1, 1, 1).data);
}

TEST_F(StereoViewTest, InterlacedViewShowsTheRightImageOnOddRows)
{
    stereo->settings().displayMode = tdd3dDisplay;
    source.fill(TRectangle::fromValues(0, 0, 4, 2), Argb(255, 10, 10, 10));
    source.fill(TRectangle::fromValues(4, 0, 4, 2), Argb(255, 20, 20, 20));
    source.setPixel(1, 1, Argb(255, 30, 30, 30));
    // Two canvas pixels per project pixel, placed on an odd canvas row.
    stereo->render3dImageToCanvas(source, TRectangle::fromValues(0, 0, 8, 2), canvas, TPoint{0, 1}, 2, 2,
                                  canvas.getSizeAsRectangle(), TPoint{});
    // The canvas row decides, not the project row. Rows 1 and 2 both show project row 0, yet the
    // odd row 1 takes the right image and the even row 2 the left. Row 4 is even and shows the
    // single 30 of project row 1.
    EXPECT_EQ(canvasPixel(0, 1).red, 20);
    EXPECT_EQ(canvasPixel(7, 2).red, 10);
    EXPECT_EQ(canvasPixel(2, 4).red, 30);
    EXPECT_EQ(canvasPixel(3, 3).red, 20);
    EXPECT_EQ(canvasPixel(0, 0).data, Argb(1, 1, 1, 1).data);
    // Columns beyond the view port stay untouched.
    canvas.fill(Argb(1, 1, 1, 1));
    stereo->render3dImageToCanvas(source, TRectangle::fromValues(0, 0, 8, 2), canvas, TPoint{0, 0}, 2, 2,
                                  TRectangle::fromValues(0, 0, 4, 8), TPoint{});
    EXPECT_EQ(canvasPixel(3, 0).red, 10);
    EXPECT_EQ(canvasPixel(4, 0).data, Argb(1, 1, 1, 1).data);
}

TEST_F(StereoViewTest, CloneViewShowsTheLeftImageOnTheRight)
{
    stereo->settings().mode = tdmClone;
    source.setPixel(2, 1, Argb(255, 50, 60, 70));
    stereo->render3dImageToCanvas(source, TRectangle::fromValues(4, 0, 4, 2), canvas, TPoint{0, 0}, 2, 2,
                                  TRectangle::fromValues(0, 0, 5, 8), TPoint{});
    // Project pixel (6, 1) shows left pixel (2, 1) at canvas (4..5, 2..3), cut at the view port.
    EXPECT_EQ(canvasPixel(4, 2).data, Argb(255, 50, 60, 70).data);
    EXPECT_EQ(canvasPixel(4, 3).data, Argb(255, 50, 60, 70).data);
    EXPECT_EQ(canvasPixel(5, 2).data, Argb(1, 1, 1, 1).data);
    // This is project pixel (4, 0), which shows left pixel (0, 0). Nothing was painted there, so
    // the marker gives way to zero.
    EXPECT_EQ(canvasPixel(0, 0).data, 0u);
}

} // namespace
