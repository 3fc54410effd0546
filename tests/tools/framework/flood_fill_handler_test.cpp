// The fill engine's own parts: the fill-mode sets, flood and polygon
// detection into a map, and the paint-mode, structure and selection fills
// over the map inside the affected area.

#include "fill_test_support.h"

#include "../../support/frame_test_support.h"
#include "model/image/polygon2d.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/tool_utils.h"

namespace {

class FloodFillHandlerTest : public FillTestBase
{
protected:
    // Paint-mode fill of the map in frame 1, set up as the tools do.
    void paintFill(const TRectangle& area, TPaintMode mode = PMPaint, bool inverse = false)
    {
        TFloodFillHandler handler;
        TToolUtils::prepareFillHandler(handler, *project, inverse, mode, ftPaintMode, false);
        handler.prepareFillArea(map(), area);
        handler.applyFilling(frame(1), project->getSelectedFramePlane(fctAlpha), pemColorOnly, true);
    }

    static TPolygon2d polygon(std::initializer_list<TPoint> points)
    {
        TPolygon2d result;
        for (const TPoint& point : points)
            result.addDot(point);
        result.close(); // as the polygon tools hand them over
        return result;
    }
};

TEST_F(FloodFillHandlerTest, TheFillModeSets)
{
    for (int32_t i = 0; i < ShapeFillModeCount; ++i) {
        const auto mode = static_cast<TShapeFillMode>(i);
        const bool direction = mode == ftCircularGradient || mode == ftHorizontalGradient ||
                               mode == ftVerticalGradient || mode == ftLinearGradient ||
                               mode == ftRadialGradient || mode == ftContourGradient;
        EXPECT_EQ(TFloodFillHandler::isDirectionFillMode(mode), direction) << i;
        EXPECT_EQ(TFloodFillHandler::isGradientFillMode(mode), i >= 2 && i <= 10) << i;
        EXPECT_EQ(TFloodFillHandler::isBrushFillMode(mode), i >= 11) << i;
    }
}

// A frame with a 6 x 4 block of 5 at (2, 2) on 0; frame 2 has 5 everywhere.
TEST_F(FloodFillHandlerTest, FloodDetectionFollowsTheFrameAndHonoursClipAndMask)
{
    frame(1).fill(TRectangle::fromValues(2, 2, 6, 4), 5);
    frame(2).fill(5);
    TProjectLayerStack& layers = *project->layerStack();

    EXPECT_EQ(TFloodFillHandler::detectAreaToFill(map(), nullptr, {}, {3, 3}, layers, 1, 0, true, false),
              TRectangle::fromValues(2, 2, 6, 4));
    EXPECT_EQ(map().getMinArea(), TRectangle::fromValues(2, 2, 6, 4));
    EXPECT_EQ(TFloodFillHandler::detectAreaToFill(map(), nullptr, {}, {3, 3}, layers, 2, 0, true, false),
              project->getSizeAsRectangle());

    // The clip rectangle cuts the area; the map is cleared first.
    EXPECT_EQ(TFloodFillHandler::detectAreaToFill(map(), nullptr, TRectangle::fromValues(0, 0, 5, 5), {3, 3},
                                                  layers, 1, 0, true, false),
              TRectangle::fromValues(2, 2, 3, 3));
    EXPECT_EQ(map().getMinArea(), TRectangle::fromValues(2, 2, 3, 3));

    // The mask keeps only its own pixels; a clip without the start finds nothing.
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(40, 30, false));
    mask.fill(TRectangle::fromValues(0, 0, 4, 30), true);
    EXPECT_EQ(TFloodFillHandler::detectAreaToFill(map(), &mask, {}, {3, 3}, layers, 1, 0, true, false),
              TRectangle::fromValues(2, 2, 2, 4));
    EXPECT_TRUE(TFloodFillHandler::detectAreaToFill(map(), nullptr, TRectangle::fromValues(20, 20, 5, 5), {3, 3},
                                                    layers, 1, 0, true, false)
                    .isEmpty());
}

TEST_F(FloodFillHandlerTest, PolygonDetectionAddsTheMaskedInsideAndKeepsWhatIsSet)
{
    map().setValue(30, 25);
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(40, 30, false));
    mask.fill(TRectangle::fromValues(0, 0, 40, 4), true);

    const TRectangle area = TFloodFillHandler::detectAreaToFill(map(), &mask, polygon({{1, 1}, {8, 1}, {8, 6}, {1, 6}}));
    EXPECT_EQ(area, TRectangle::fromValues(1, 1, 8, 6));
    EXPECT_TRUE(map().getValue(30, 25));
    EXPECT_TRUE(map().getValue(4, 3));
    EXPECT_FALSE(map().getValue(4, 4)) << "outside the mask";
    EXPECT_FALSE(map().getValue(0, 0));

    // Without a mask the whole inside; clipped to the map.
    const TRectangle clipped =
        TFloodFillHandler::detectAreaToFill(map(), nullptr, polygon({{35, 25}, {50, 25}, {50, 40}, {35, 40}}));
    EXPECT_EQ(clipped, TRectangle::fromValues(35, 25, 5, 5));
    EXPECT_TRUE(map().getValue(39, 29));

    EXPECT_TRUE(TFloodFillHandler::detectAreaToFill(map(), nullptr, TPolygon2d()).isEmpty());
    EXPECT_TRUE(
        TFloodFillHandler::detectAreaToFill(map(), nullptr, polygon({{50, 50}, {60, 50}, {60, 60}})).isEmpty());
}

// Only the map's pixels inside the affected area change, clipped to the
// map; an empty area changes nothing.
TEST_F(FloodFillHandlerTest, PaintModeFillStaysInTheMapAndTheArea)
{
    map().fill(TRectangle::fromValues(0, 0, 10, 10), true);
    paintFill(TRectangle::fromValues(2, 2, 3, 3));
    EXPECT_EQ(CountOf(frame(1), Foreground), 9);
    EXPECT_EQ(frame(1).getPixel(1, 1), 0);

    paintFill(TRectangle::fromValues(35, 25, 20, 20)); // no map pixel there, and beyond the map
    EXPECT_EQ(CountOf(frame(1), Foreground), 9);
    paintFill(TRectangle::emptyRectangle());
    EXPECT_EQ(CountOf(frame(1), Foreground), 9);

    paintFill(TRectangle::fromValues(0, 0, 10, 10), PMPaint, true);
    EXPECT_EQ(CountOf(frame(1), Background), 100);
}

TEST_F(FloodFillHandlerTest, PaintModeFillWritesTheAlphaPlane)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    project->backupActiveFrameData();
    TFrame& alpha = frame(1, fctAlpha);
    alpha.fill(0);
    map().fill(TRectangle::fromValues(4, 4, 2, 2), true);
    TFloodFillHandler handler;
    TToolUtils::prepareFillHandler(handler, *project, false, PMPaint, ftPaintMode, false);
    handler.prepareFillArea(map(), TRectangle::fromValues(4, 4, 2, 2));
    handler.applyFilling(frame(1), &alpha, project->layerStack()->planeEditMode(), true);
    EXPECT_EQ(CountOf(frame(1), Foreground), 4);
    EXPECT_EQ(alpha.getPixel(4, 4), 255);
    EXPECT_EQ(alpha.getPixel(3, 4), 0);
}

TEST_F(FloodFillHandlerTest, SelectionFillSetsOrClearsOnlyUnderTheMap)
{
    TBooleanMap selection;
    ASSERT_TRUE(selection.resize(40, 30, false));
    selection.setValue(0, 0);
    selection.setValue(3, 3);
    map().fill(TRectangle::fromValues(2, 2, 4, 4), true);

    TFloodFillHandler handler;
    handler.prepareFillArea(map(), TRectangle::fromValues(2, 2, 4, 4));
    handler.applySelectionFill(selection);
    EXPECT_EQ(selection.getMinArea(), TRectangle::fromValues(0, 0, 6, 6));
    EXPECT_TRUE(selection.getValue(0, 0));

    handler.setInverseOperation(true);
    handler.applySelectionFill(selection);
    EXPECT_TRUE(selection.getValue(0, 0));
    EXPECT_TRUE(selection.isEmpty(TRectangle::fromValues(1, 1, 39, 29)));
}

} // namespace
