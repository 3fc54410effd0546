// The brush resize tool: picture brushes rescaled by nearest neighbour,
// rectangle and oval brushes redrawn, and a cancelled drag that gives a
// redrawn brush its size back.

#include "brush_transformation_tool_test_support.h"
#include "tools/set/brush_resize_tool.h"

namespace {

// Drags the corner of the current brush with the resize tool and compares the resulting size and
// pixels with worked-out or freshly drawn ones. A recording drawing tool is active first, and a
// completed resize returns to it, whereas a cancelled one stays in the resize tool. The brush is
// global, so each test builds its own before it activates the tool.
constexpr uint16_t EscapeKey = 0x1B;

class BrushResizeToolTest : public BrushTransformationToolTest
{
protected:
    void SetUp() override
    {
        // The base SetUp creates the project and shortcuts that the tools are then started with.
        BrushTransformationToolTest::SetUp();
        startTools([](TToolCreationTable& table) {
            table.add(tlResizeBrush, [](TDrawingFramework& drawingFramework) {
                return std::make_unique<TBrushResizeTool>(drawingFramework);
            });
        });
    }

    TBrushResizeTool& tool() { return *static_cast<TBrushResizeTool*>(manager().findTool(tlResizeBrush)); }
};

TEST_F(BrushResizeToolTest, APictureBrushIsRescaledPixelByPixel)
{
    makePictureBrush(4, 4);
    manager().setActiveTool(tlResizeBrush);
    // From the brush's top-left pixel to (1, 1): 2 x 2.
    drag(tool(), TFloatPoint::from(3.5, 3.5), TFloatPoint::from(4.5, 4.5));
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{2, 2}));
    // Source pixel (x, y) holds 1 + x + 4 * y, so (0, 0), (2, 0), (0, 2) and (2, 2) give 1, 3, 9
    // and 11.
    EXPECT_EQ(PixelsOf(brushFrame()), (std::vector<uint8_t>{1, 3, 9, 11})) << "source columns and rows 0 and 2";
    EXPECT_EQ(CurrentBitmapBrush->handle.handleType, bhtCenter);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous);
}

TEST_F(BrushResizeToolTest, AnOvalBrushIsRedrawnAtTheNewSize)
{
    ASSERT_TRUE(CurrentBitmapBrush->createCircle(3, 3));
    CurrentBitmapBrush->handle = TBrushHandle{{0, 0}, bhtTopLeft};
    const uint8_t color = CurrentBitmapBrush->color();
    manager().setActiveTool(tlResizeBrush);
    // Columns 10 to 14 and rows 10 to 12, both ends included, make 5 x 3.
    drag(tool(), TFloatPoint::from(10.5, 10.5), TFloatPoint::from(14.5, 12.5));
    TBitmapBrush expected;
    expected.setColors(color, CurrentBitmapBrush->transparentColor());
    // The expected pixels come from createCircle with the same colours, so the tool has to draw
    // the oval anew instead of stretching the 3 x 3 one.
    ASSERT_TRUE(expected.createCircle(5, 3));
    EXPECT_EQ(CurrentBitmapBrush->brushType(), BtOval);
    EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{5, 3}));
    EXPECT_EQ(PixelsOf(brushFrame()), PixelsOf(*expected.getFrame(fctIndexedColor, 1)));
}

TEST_F(BrushResizeToolTest, CancellingADragKeepsTheToolAndTheBrushSize)
{
    for (const bool rectangle : {true, false}) {
        if (rectangle) {
            ASSERT_TRUE(CurrentBitmapBrush->createRectangle(4, 4));
            CurrentBitmapBrush->handle = TBrushHandle{{0, 0}, bhtTopLeft};
        } else {
            makePictureBrush(4, 4);
        }
        const std::vector<uint8_t> before = PixelsOf(brushFrame());
        // After a cancel the resize tool is still active, so switching away and back makes the
        // second pass start it afresh.
        manager().setActiveTool(tlPaintContinuous);
        manager().setActiveTool(tlResizeBrush);
        // The button stays down, which lets Escape arrive in the middle of the drag.
        drag(tool(), TFloatPoint::from(3.5, 3.5), TFloatPoint::from(8.5, 8.5), false);
        if (rectangle) {
            // From pixel 3 to pixel 8 is six pixels each way.
            ASSERT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{6, 6})) << "redrawn while dragging";
        }
        tool().processKeyToggle(EscapeKey, {}, false);
        // The button is released after the cancel, as a user would do; this late release must not
        // apply the size after all.
        tool().cursorEndDraw(TFloatPoint::from(8.5, 8.5));
        EXPECT_EQ(manager().getActiveTool(false)->getId(), tlResizeBrush) << rectangle;
        EXPECT_EQ(CurrentBitmapBrush->getSizeAsPoint(), (TPoint{4, 4})) << rectangle;
        EXPECT_EQ(PixelsOf(brushFrame()), before) << rectangle;
    }
}

} // namespace
