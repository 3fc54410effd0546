#include "tools/framework/structure_fill_handler.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <string>
#include <vector>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/rgba_processing.h"

namespace {

constexpr uint8_t Untouched = 200;
constexpr uint8_t Foreground = 150;
constexpr uint8_t Background = 160;

// A project whose frame starts all Untouched, a map to fill and a selected
// gradient whose slot i holds palette index i.
class StructureFillHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        TRgbaProcessing::initializeTables();
    }
    void TearDown() override
    {
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    void makeProject(int32_t width, int32_t height, uint8_t gradientLength = 11)
    {
        ASSERT_TRUE(project.setSize(width, height, 1));
        project.setActiveFrameIndex(1);
        frame().fill(Untouched);
        map.resize(width, height, false);
        TGradientCollection* gradients = project.gradients(fctIndexedColor);
        TGradient* gradient = gradients->addGradient();
        gradient->setRange(0, static_cast<uint8_t>(gradientLength - 1));
        gradients->setSelectedGradient(gradient);
    }
    TFrame& frame() const { return *project.getSelectedFramePlane(fctIndexedColor); }
    // Over the whole map unless an area is given (the brush patterns align to it).
    void apply(TShapeFillMode mode, TPoint start = {}, TPoint end = {}, bool inverse = false, bool updateMap = false,
               const TRectangle* area = nullptr)
    {
        TStructureFillHandler handler(nullptr);
        handler.setForegroundColor(Foreground);
        handler.setBackgroundColor(Background);
        handler.setOpacity255(255);
        handler.prepare(&project, &brush, mode, inverse, updateMap);
        handler.apply(frame(), project.getSelectedFramePlane(fctAlpha), map, start, end,
                      area != nullptr ? *area : map.getSize());
    }
    // Each pixel as its index, '.' for Untouched.
    std::vector<std::vector<int>> pixels() const
    {
        std::vector<std::vector<int>> rows;
        for (int32_t y = 0; y < frame().height(); ++y) {
            std::vector<int> row;
            for (int32_t x = 0; x < frame().width(); ++x) {
                const uint8_t p = frame().getPixel(x, y);
                row.push_back(p == Untouched ? -1 : p);
            }
            rows.push_back(row);
        }
        return rows;
    }

    TProject project;
    TBooleanMap map;
    TBitmapBrush brush;
};

TEST_F(StructureFillHandlerTest, OutlinePaintsTheEdgeOfTheMaskInTheDrawingColour)
{
    makeProject(5, 5);
    map.fill(TRectangle::fromValues(1, 1, 3, 3), true);
    apply(ftOutline);
    const int F = Foreground;
    const std::vector<std::vector<int>> expected = {
        {-1, -1, -1, -1, -1}, {-1, F, F, F, -1}, {-1, F, -1, F, -1}, {-1, F, F, F, -1}, {-1, -1, -1, -1, -1}};
    EXPECT_EQ(pixels(), expected);
    // The frame's own edges count as outline; the inverse fill takes the background colour.
    frame().fill(Untouched);
    map.fill();
    apply(ftOutline, {}, {}, true);
    EXPECT_EQ(frame().getPixel(0, 2), Background);
    EXPECT_EQ(frame().getPixel(2, 2), Untouched);
}

TEST_F(StructureFillHandlerTest, CircularGradientOfRadiusZeroPaintsOnlyTheStart)
{
    makeProject(5, 5);
    map.fill();
    apply(ftCircularGradient, {2, 2}, {2, 2}, false, true);
    EXPECT_EQ(frame().getPixel(2, 2), 0);
    EXPECT_EQ(frame().getPixel(2, 1), Untouched);
    // With the map updated only the start pixel is left in it.
    EXPECT_EQ(map.getMinArea(), TRectangle::fromValues(2, 2, 1, 1));

    // Radius 4: distance 2 is half way (slot 5), distance 4 the last slot.
    map.fill();
    frame().fill(Untouched);
    apply(ftCircularGradient, {0, 0}, {4, 0});
    EXPECT_EQ(frame().getPixel(2, 0), 5);
    EXPECT_EQ(frame().getPixel(4, 0), 10);
    EXPECT_EQ(frame().getPixel(4, 4), Untouched);
}

TEST_F(StructureFillHandlerTest, LinearGradientPaintsOnlyBetweenItsStartAndEndLines)
{
    makeProject(12, 3);
    map.fill();
    apply(ftLinearGradient, {1, 1}, {11, 1}, false, true);
    std::vector<int> row;
    for (int32_t x = 0; x < 12; ++x)
        row.push_back(frame().getPixel(x, 0) == Untouched ? -1 : frame().getPixel(x, 0));
    // The start line itself (dot product 0) and what lies behind it stay.
    EXPECT_EQ(row, (std::vector<int>{-1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(map.getValue(1, 2));
    EXPECT_TRUE(map.getValue(11, 2));

    // Beyond the end line nothing is painted, and with the map updated those pixels leave it.
    frame().fill(Untouched);
    map.fill();
    apply(ftLinearGradient, {0, 0}, {5, 0}, false, true);
    EXPECT_EQ(frame().getPixel(5, 1), 10);
    EXPECT_EQ(frame().getPixel(6, 1), Untouched);
    EXPECT_EQ(map.getMinArea(), TRectangle::fromValues(1, 0, 5, 3));
}

TEST_F(StructureFillHandlerTest, LineContourGradientsRestartAtEveryRun)
{
    makeProject(7, 2, 4);
    map.fill(TRectangle::fromValues(0, 0, 4, 1), true);
    map.setValue(6, 0);
    map.setValue(6, 1);
    apply(ftHorizLineContourGradient);
    // A run of 4 takes t = 0, 1/4, 2/4, 3/4; a run of one takes t = 0.
    EXPECT_EQ(pixels()[0], (std::vector<int>{0, 1, 2, 3, -1, -1, 0}));
    frame().fill(Untouched);
    apply(ftVertLineContourGradient);
    EXPECT_EQ(pixels()[0], (std::vector<int>{0, 0, 0, 0, -1, -1, 0}));
    EXPECT_EQ(frame().getPixel(6, 1), 2);
}

TEST_F(StructureFillHandlerTest, ContourGradientRunsFromTheHighlightToTheSilhouette)
{
    EXPECT_EQ(TStructureFillHandler::getContourSectorCount(TRectangle::fromValues(0, 0, 5000, 5000)), 8192);
    EXPECT_EQ(TStructureFillHandler::getContourSectorCount(TRectangle::fromValues(0, 0, 30, 20)), 100);

    makeProject(21, 21);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x)
            if ((x - 10) * (x - 10) + (y - 10) * (y - 10) <= 100)
                map.setValue(x, y);
    apply(ftContourGradient, {0, 0}, {10, 10});
    EXPECT_EQ(frame().getPixel(10, 10), 0);
    EXPECT_EQ(frame().getPixel(10, 0), 10);
    EXPECT_EQ(frame().getPixel(20, 10), 10);
    EXPECT_EQ(frame().getPixel(15, 10), 5);
    EXPECT_EQ(frame().getPixel(0, 0), Untouched);
}

TEST_F(StructureFillHandlerTest, ContourGradientWithoutSilhouetteDistanceTakesTheFirstSlot)
{
    // A single pixel highlighted on itself: every sector's distance is 0.
    makeProject(3, 3);
    map.setValue(1, 1);
    apply(ftContourGradient, {}, {1, 1});
    EXPECT_EQ(frame().getPixel(1, 1), 0);
}

TEST_F(StructureFillHandlerTest, OutlineGradientStepsOneSlotPerPixelOfDistance)
{
    makeProject(9, 9);
    map.fill(TRectangle::fromValues(1, 1, 7, 7), true);
    apply(ftOutlineGradient);
    EXPECT_EQ(pixels()[4], (std::vector<int>{-1, 10, 9, 8, 7, 8, 9, 10, -1}));

    // One slot: every pixel takes it (no division by a zero slot distance).
    makeProject(9, 9, 1);
    map.fill(TRectangle::fromValues(1, 1, 7, 7), true);
    frame().fill(Untouched);
    apply(ftOutlineGradient);
    EXPECT_EQ(pixels()[4], (std::vector<int>{-1, 0, 0, 0, 0, 0, 0, 0, -1}));
}

TEST(ContourGradientFillTest, HighlightOnTheNearestBorderPixelGivesTheFirstSlot)
{
    TBooleanMap map;
    map.resize(5, 5, false);
    map.fill(TRectangle::fromValues(1, 1, 3, 3), true);
    TFrame frame;
    ASSERT_TRUE(frame.resize(5, 5));
    frame.fill(Untouched);
    TGradient gradient(fctIndexedColor);
    gradient.setRange(0, 10);
    // The highlight sits on border pixel (2, 1): the pixel itself has no extent.
    TContourGradientFill(map.getSize(), map).fillContourGradient(frame, gradient, nullptr, {2, 1});
    EXPECT_EQ(frame.getPixel(2, 1), 0);
    // The centre's nearest border pixel (1, 2), found first, is sqrt(2) from the highlight.
    EXPECT_EQ(frame.getPixel(2, 2), gradient.getPaletteIndexHalftone(1 / std::sqrt(2.0), 2, 2, nullptr));

    // A 7 x 3 band: (3, 1) finds the highlighted border pixel (3, 2) below it
    // at distance 1 and takes t = 0, where a division by the zero extent
    // would give the last slot; its neighbour (2, 1) is one whole extent out.
    TBooleanMap band;
    band.resize(7, 3, false);
    band.fill();
    TFrame bandFrame;
    ASSERT_TRUE(bandFrame.resize(7, 3));
    bandFrame.fill(Untouched);
    TContourGradientFill(band.getSize(), band).fillContourGradient(bandFrame, gradient, nullptr, {3, 2});
    EXPECT_EQ(bandFrame.getPixel(3, 1), 0);
    EXPECT_EQ(bandFrame.getPixel(3, 2), 0);
    EXPECT_EQ(bandFrame.getPixel(2, 1), 10);
}

TEST_F(StructureFillHandlerTest, BrushPatternsAreTiledFromTheCanvasOrTheAreaCorner)
{
    makeProject(40, 30);
    // A 10 x 10 brush whose pixel (x, y) holds 10 y + x, nothing transparent.
    ASSERT_TRUE(brush.resize(10, 10, 1, {fctIndexedColor}));
    brush.setTransparentColor(255);
    TFrame* brushFrame = brush.getCurrentFrame(fctIndexedColor);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            brushFrame->setPixel(x, y, static_cast<uint8_t>(10 * y + x));
    const TRectangle area = TRectangle::fromValues(13, 7, 15, 12);
    map.fill(area, true);

    apply(ftAlignedBrushPattern, {}, {}, false, false, &area);
    EXPECT_EQ(frame().getPixel(13, 7), 0);
    EXPECT_EQ(frame().getPixel(24, 8), 11);
    frame().fill(Untouched);
    apply(ftBrushPattern, {}, {}, false, false, &area);
    EXPECT_EQ(frame().getPixel(13, 7), 73);
    EXPECT_EQ(frame().getPixel(20, 10), 0);
    EXPECT_EQ(frame().getPixel(12, 7), Untouched);

    // Transparent brush pixels are left out and, on the final fill, leave the map.
    brushFrame->setPixel(3, 7, 255);
    frame().fill(Untouched);
    apply(ftBrushPattern, {}, {}, false, true);
    EXPECT_EQ(frame().getPixel(13, 7), Untouched);
    EXPECT_FALSE(map.getValue(13, 7));
    EXPECT_TRUE(map.getValue(14, 7));
}

TEST_F(StructureFillHandlerTest, BrushWrapStretchesTheBrushOverEachRowAndColumn)
{
    makeProject(8, 4);
    ASSERT_TRUE(brush.resize(2, 2, 1, {fctIndexedColor}));
    brush.setTransparentColor(255);
    TFrame* brushFrame = brush.getCurrentFrame(fctIndexedColor);
    brushFrame->setPixel(0, 0, 1);
    brushFrame->setPixel(1, 0, 2);
    brushFrame->setPixel(0, 1, 3);
    brushFrame->setPixel(1, 1, 4);
    map.fill(TRectangle::fromValues(2, 0, 4, 4), true);
    apply(ftBrushWrap);
    EXPECT_EQ(pixels(), (std::vector<std::vector<int>>{{-1, -1, 1, 1, 2, 2, -1, -1},
                                                       {-1, -1, 1, 1, 2, 2, -1, -1},
                                                       {-1, -1, 3, 3, 4, 4, -1, -1},
                                                       {-1, -1, 3, 3, 4, 4, -1, -1}}));
}

TEST_F(StructureFillHandlerTest, GradientFillsGiveTheMaskFullAlpha)
{
    makeProject(4, 1);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
    TFrame* alpha = project.getSelectedFramePlane(fctAlpha);
    alpha->fill(0);
    map.setValue(1, 0);
    map.setValue(2, 0);
    apply(ftHorizLineContourGradient);
    EXPECT_EQ(alpha->getPixel(0, 0), 0);
    EXPECT_EQ(alpha->getPixel(1, 0), 255);
    EXPECT_EQ(alpha->getPixel(2, 0), 255);
    EXPECT_EQ(frame().getPixel(1, 0), 0);
    EXPECT_EQ(frame().getPixel(2, 0), 5);
}

} // namespace
