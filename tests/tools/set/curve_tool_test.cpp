// The curve tool's two phases driven through the drawing framework.

#include "shape_tool_test_support.h"

#include "tools/set/curve_tool.h"

namespace {

using namespace shape_tool_test;

// Drives the curve tool through drags, moves and clicks, and checks the inked pixels and the
// history count after them. A drag fixes the line and ends line definition mode, a move then bends
// a preview, and the next click stores it as one step and switches the mode back on. The cast in
// curveTool() relies on tlCurve being registered as a TCurveTool.
class CurveToolTest : public ShapeToolTest
{
protected:
    void SetUp() override
    {
        ShapeToolTest::SetUp();
        manager().setActiveTool(tlCurve);
    }
    TCurveTool& curveTool() { return *static_cast<TCurveTool*>(manager().findTool(tlCurve)); }
};

TEST_F(CurveToolTest, TheLineBecomesACurveDrawnAsOneStepByTheNextClick)
{
    const int32_t steps = history().getCount();
    drag(5, 20, 25, 20);
    EXPECT_FALSE(curveTool().lineDefinitionMode());
    EXPECT_EQ(history().getCount(), steps) << "nothing is stored after the line";
    move(15, 8);
    // Taken before the click, so that the comparison after the release shows the stored curve to
    // be the previewed one, pixel for pixel.
    const TPixelSet bent = inked();
    EXPECT_TRUE(bent.count({5, 20}) == 1 && bent.count({25, 20}) == 1);
    EXPECT_TRUE(std::any_of(bent.begin(), bent.end(), [](const auto& p) { return p.second < 18; }))
        << "the preview bends towards the cursor";
    press(15, 8);
    release(15, 8);
    EXPECT_EQ(inked(), bent);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_TRUE(curveTool().lineDefinitionMode());
    history().undo();
    EXPECT_TRUE(inked().empty());
}

TEST_F(CurveToolTest, ReleasingWhereThePressWasStillEntersTheCurvePhase)
{
    drag(10, 10, 10, 10);
    EXPECT_FALSE(curveTool().lineDefinitionMode());
}

TEST_F(CurveToolTest, EscapeOrAnotherButtonInTheCurvePhaseStoresNothing)
{
    const int32_t steps = history().getCount();
    // Both passes share one fixture, so the second also shows that the first cancel left the tool
    // ready for a new line.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        drag(5, 20, 25, 20);
        move(15, 8);
        ASSERT_FALSE(inked().empty());
        if (escape) {
            tap(VirtualKeyEscape);
        } else {
            press(15, 8, embRight);
            release(15, 8, embRight);
        }
        EXPECT_TRUE(inked().empty());
        EXPECT_EQ(history().getCount(), steps);
        EXPECT_TRUE(curveTool().lineDefinitionMode());
    }
}

} // namespace
