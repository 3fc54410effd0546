// The brush bend tool: a pull bends the brush into a wider (taller) picture
// brush with its handle centred; a drag without pull changes nothing.

#include "brush_transformation_tool_test_support.h"
#include "tools/set/brush_bend_tool.h"

namespace {

class BrushBendToolTest : public BrushTransformationToolTest
{
protected:
    void SetUp() override
    {
        BrushTransformationToolTest::SetUp();
        startTools([](TToolCreationTable& table) {
            table.add(tlBendBrushHorizontal, [](TDrawingFramework& drawingFramework) {
                return std::make_unique<TBrushBendTool>(drawingFramework, TBrushBendTool::bmHorizontal);
            });
            table.add(tlBendBrushVertical, [](TDrawingFramework& drawingFramework) {
                return std::make_unique<TBrushBendTool>(drawingFramework, TBrushBendTool::bmVertical);
            });
        });
    }

    // Column where the brush's source column 0 of row y landed (value 1 + y * width).
    static int32_t rowShift(int32_t y, int32_t sourceWidth)
    {
        const TFrame& frame = brushFrame();
        for (int32_t x = 0; x < frame.width(); ++x)
            if (frame.getPixel(x, y) == 1 + y * sourceWidth)
                return x;
        return -1;
    }
};

TEST_F(BrushBendToolTest, PullingTheMiddleRowSidewaysBendsTheBrush)
{
    struct Case
    {
        double pull;
        std::vector<int32_t> shifts; // rows 0, 4 and 8
    };
    for (const Case& c : {Case{6, {0, 6, 0}}, Case{-6, {6, 0, 6}}}) {
        makePictureBrush(10, 9);
        manager().setActiveTool(tlBendBrushHorizontal);
        TCanvasTool& tool = *manager().findTool(tlBendBrushHorizontal);
        // The press puts the stroke start at the top edge's middle: the
        // middle row is 4.5 below it.
        drag(tool, TFloatPoint::from(5.5, 5.5), TFloatPoint::from(10 + c.pull + 0.5, 9.5));
        EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{16, 9})) << c.pull;
        EXPECT_EQ(CurrentBitmapBrush->brushType(), BtPicture);
        EXPECT_EQ(CurrentBitmapBrush->handle.handleType, bhtCenter);
        EXPECT_EQ((std::vector<int32_t>{rowShift(0, 10), rowShift(4, 10), rowShift(8, 10)}), c.shifts) << c.pull;
        EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous);
    }
}

TEST_F(BrushBendToolTest, PullingAColumnDownBendsVertically)
{
    makePictureBrush(9, 10);
    manager().setActiveTool(tlBendBrushVertical);
    TCanvasTool& tool = *manager().findTool(tlBendBrushVertical);
    EXPECT_EQ(tool.getId(), tlBendBrushVertical);
    drag(tool, TFloatPoint::from(5.5, 5.5), TFloatPoint::from(9.5, 10 + 3 + 0.5));
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{9, 13}));
    // Column 4 (the pivot) moved down by 3, the outer columns stayed.
    EXPECT_EQ(brushFrame().getPixel(4, 3), 1 + 4);
    EXPECT_EQ(brushFrame().getPixel(0, 0), 1);
    EXPECT_EQ(brushFrame().getPixel(8, 0), 1 + 8);
}

TEST_F(BrushBendToolTest, ADragWithoutPullLeavesTheBrushAlone)
{
    makePictureBrush(10, 9);
    CurrentBitmapBrush->setBrushType(BtText);
    manager().setActiveTool(tlBendBrushHorizontal);
    drag(*manager().findTool(tlBendBrushHorizontal), TFloatPoint::from(5.5, 5.5), TFloatPoint::from(10.5, 7.5));
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{10, 9}));
    EXPECT_EQ(CurrentBitmapBrush->brushType(), BtText);
    EXPECT_EQ(CurrentBitmapBrush->handle.handleType, bhtTopLeft);
}

} // namespace
