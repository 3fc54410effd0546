/*
 * Draws overlay renderers into a small screen bitmap and compares the outcome by bounding
 * rectangle, single pixels or pixel counts. The fixture puts a 40 x 40 view port inside a 60 x 60
 * screen, so a rim of 10 pixels shows whether anything is painted outside the port. Boxes, the
 * grid and a group of renderers all go through the same render call, and a recording renderer
 * reveals what the group hands on.
 */
#include "canvas/overlay_renderers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/grid_renderer.h"
#include "model/project/grid_settings.h"
#include "overlay_test_support.h"

namespace {

const TPixel PlainScreen = Grey(255);
const TPixel BorderRed = Rgb(255, 0, 0);
const TPixel ContentBlue = Rgb(0, 0, 255);

// A 20 x 20 bitmap view at scale 2, its screen view port at (10, 10).
class OverlayRendererTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // Replaces the port at the origin that the view's constructor derived. Bitmap x now lands
        // on screen 10 + 2 * x, and the port ends before x = 50.
        view.viewPortCanvas = TRectangle::fromValues(10, 10, 40, 40);
        view.canvasArea = TRectangle::fromValues(0, 0, 60, 60);
        // Takes the bitmap's size from canvasArea, so it has to follow the line that sets it.
        PrepareScreen(screen, view, PlainScreen);
    }
    void draw(TOverlayRenderer& renderer)
    {
        renderer.render(screen, view.viewPortCanvas, view.viewPortProject, view);
    }

    TTestCanvasView view{TRectangle::fromValues(0, 0, 20, 20), 2};
    TBaseBitmap screen;
};

TEST_F(OverlayRendererTest, ABoxLiesOnItsPixelsWithTheBorderInside)
{
    TPixelAlignedBoxRenderer box(TRectangle::fromValues(2, 3, 4, 2), BorderRed, 2, ContentBlue);
    draw(box);

    // Bitmap (2, 3) 4 x 2 at scale 2 is screen (14, 16) 8 x 4.
    EXPECT_EQ(ChangedArea(screen, PlainScreen), TRectangle::fromValues(14, 16, 8, 4));
    EXPECT_EQ(PixelAt(screen, 14, 16), BorderRed);
    // The last pixel of the box: 14 + 8 - 1 = 21 and 16 + 4 - 1 = 19.
    EXPECT_EQ(PixelAt(screen, 21, 19), BorderRed);
    // Only a 4 x 0 middle is left between the 2-pixel bars: everything is border.
    EXPECT_EQ(CountPixels(screen, BorderRed), 32);

    // A pixel size stretches the box; halves round to even.
    view.pixelSize = {3, 1};
    view.scale = 0.5;
    PrepareScreen(screen, view, PlainScreen);
    TPixelAlignedBoxRenderer wide(TRectangle::fromValues(1, 1, 3, 5), TPixel{}, 0, ContentBlue);
    draw(wide);
    // Left is 1 * 3 * 0.5 = 1.5, rounded to 2; top 0.5 goes to 0; width 4.5 goes to 4 and height
    // 2.5 to 2. With the port's offset that is (12, 10), 4 x 2.
    EXPECT_EQ(ChangedArea(screen, PlainScreen), TRectangle::fromValues(12, 10, 4, 2));
}

TEST_F(OverlayRendererTest, BoxesDrawNothingOutsideTheViewPortOrWithoutColour)
{
    struct TCase
    {
        const char* name;
        TRectangle area;
        TPixel border;
        TPixel content;
    };
    const TCase cases[] = {
        {"beyond the bitmap's visible part", TRectangle::fromValues(25, 0, 4, 4), BorderRed, ContentBlue},
        {"left of it", TRectangle::fromValues(-8, 2, 3, 3), BorderRed, ContentBlue},
        {"both colours transparent", TRectangle::fromValues(2, 2, 4, 4), Rgb(255, 0, 0, 0), Rgb(0, 0, 255, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each row keeps a stray pixel of one case from failing the next.
        PrepareScreen(screen, view, PlainScreen);
        TPixelAlignedBoxRenderer box(c.area, c.border, 1, c.content);
        draw(box);
        EXPECT_TRUE(ChangedArea(screen, PlainScreen).isEmpty());
    }

    // A box across the view port's edge is cut there.
    TPixelAlignedBoxRenderer across(TRectangle::fromValues(18, 0, 6, 2), TPixel{}, 0, ContentBlue);
    draw(across);
    // The box starts at 10 + 18 * 2 = 46 and would reach 58, still on the 60-pixel screen. The
    // port's end at 50 is what leaves 4 columns.
    EXPECT_EQ(ChangedArea(screen, PlainScreen), TRectangle::fromValues(46, 10, 4, 4));
}

TEST_F(OverlayRendererTest, AThickBorderOverlapsAtTheSidesAndLosesTopAndBottom)
{
    // 10 screen pixels wide with 6-pixel side bars: columns 4 and 5 are covered twice.
    const TPixel halfRed = Rgb(255, 0, 0, 128);
    TPixelAlignedBoxRenderer box(TRectangle::fromValues(0, 0, 5, 5), halfRed, 6, TPixel{});
    draw(box);

    const TPixel once = PixelAt(screen, 10, 15);
    const TPixel twice = PixelAt(screen, 14, 15);
    EXPECT_FALSE(once == PlainScreen);
    EXPECT_FALSE(twice == once);
    // Red over white lowers green with each covering, so the doubly covered column is the darker
    // one.
    EXPECT_LT(twice.green, once.green);
    // No top bar: the top row is blended like every other row.
    EXPECT_EQ(PixelAt(screen, 10, 10), once);
    EXPECT_EQ(PixelAt(screen, 14, 10), twice);
}

// Records its calls in one shared log.
class TRecordingRenderer final : public TOverlayRenderer
{
public:
    // The log is kept by reference and must outlive the renderer.
    TRecordingRenderer(std::vector<int32_t>& log, int32_t id) : FLog(log), FId(id) {}
    void render(TBaseBitmap&, const TRectangle& areaInScreen, const TRectangle& areaInBitmap,
                const ICanvasViewInformation&) override
    {
        FLog.push_back(FId);
        screenAreas.push_back(areaInScreen);
        bitmapAreas.push_back(areaInBitmap);
    }
    std::vector<TRectangle> screenAreas;
    std::vector<TRectangle> bitmapAreas;

private:
    std::vector<int32_t>& FLog;
    int32_t FId;
};

TEST_F(OverlayRendererTest, AGroupPassesItsArgumentsToEachRendererInOrder)
{
    std::vector<int32_t> log;
    TMultiOverlayRenderer group;
    // An empty group is valid and paints nothing.
    draw(group);
    EXPECT_TRUE(ChangedArea(screen, PlainScreen).isEmpty());

    auto first = std::make_unique<TRecordingRenderer>(log, 1);
    auto second = std::make_unique<TRecordingRenderer>(log, 2);
    // Taken before the pointer is moved into the group. The move hands over ownership but leaves
    // the object where it is, so the reference stays good while the group holds it.
    TRecordingRenderer& secondRef = *second;
    group.add(std::move(first));
    group.add(std::move(second));
    // Both areas differ from the view's own, so a group that asked the view instead of passing its
    // arguments on would be caught.
    const TRectangle screenArea = TRectangle::fromValues(12, 14, 6, 8);
    const TRectangle bitmapArea = TRectangle::fromValues(1, 2, 3, 4);
    group.render(screen, screenArea, bitmapArea, view);
    EXPECT_EQ(log, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(secondRef.screenAreas.size(), 1u);
    EXPECT_EQ(secondRef.screenAreas[0], screenArea);
    EXPECT_EQ(secondRef.bitmapAreas[0], bitmapArea);
}

TEST_F(OverlayRendererTest, TheGridDrawsItsBoxLines)
{
    TGridSettings settings;
    // Removes any default entries, so the lines found below can only come from the one added here.
    settings.grids.clear();
    settings.enabled = true;
    auto entry = std::make_unique<TGridEntry>();
    entry->enabled = true;
    entry->mode = grBox;
    entry->boxWidth = 5;
    entry->boxHeight = 5;
    entry->horizontalRule = true;
    entry->verticalRule = true;
    entry->color = 0x0000FF;
    settings.grids.push_back(std::move(entry));
    TOverlayGridRenderer grid(settings);
    draw(grid);

    // Box lines every 5 bitmap pixels, 10 screen pixels apart from the view port's corner.
    const TPixel line = GridLinePixel(0x0000FF);
    // Row 25 lies between the horizontal lines at 20 and 30, so these samples meet vertical lines
    // only. Columns 10 and 20 are on lines, 15 is between them and 5 is outside the port.
    EXPECT_EQ(PixelAt(screen, 10, 25), line);
    EXPECT_EQ(PixelAt(screen, 20, 25), line);
    EXPECT_EQ(PixelAt(screen, 15, 25), PlainScreen);
    EXPECT_EQ(PixelAt(screen, 5, 25), PlainScreen);
}

} // namespace
