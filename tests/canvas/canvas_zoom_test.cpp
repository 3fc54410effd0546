/*
 * Pins the scale on which an integer position stands for a zoom factor: n positions above the
 * middle give 1 + n, n below it give 1 / (1 + n). The stepping functions walk along these
 * positions, and the label turns a factor into text. The tests share no state.
 */
#include "canvas/canvas_zoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t M = ZoomPositionMiddle;

TEST(CanvasZoom, PositionsGiveFactorsAndBack)
{
    struct Case
    {
        int32_t position;
        double factor;
    };
    const Case cases[] = {{M, 1}, {M + 1, 2}, {ZoomPositionMaximum, 65}, {M - 1, 0.5}, {0, 1.0 / 64}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ZoomFactorOfPosition(c.position), c.factor) << c.position;
        EXPECT_EQ(ZoomPositionOfFactor(c.factor), c.position) << c.factor;
    }
    EXPECT_EQ(ZoomPositionOfFactor(0), M); // 0 counts as 1
    EXPECT_EQ(ZoomPositionOfFactor(2.9), M + 1); // truncated
}

TEST(CanvasZoom, StepsInSingleUpToSixThenByStopsAndBack)
{
    std::vector<double> up;
    for (int32_t position = M; position < ZoomPositionMaximum;) {
        position = NextZoomInPosition(position, 1);
        // The top position stands for 65, hence the cap at 64 before comparing. The loop ends only
        // when a step reaches that position.
        up.push_back(std::min(ZoomFactorOfPosition(position), MaximumZoomFactor));
    }
    EXPECT_EQ(up, (std::vector<double>{2, 3, 4, 5, 6, 8, 12, 16, 24, 32, 48, 64}));

    std::vector<double> down;
    // From 65 the first stop is 48, since 64 would look the same as the capped top.
    for (int32_t position = ZoomPositionMaximum; position > M;) {
        position = PreviousZoomOutPosition(position, 1);
        down.push_back(ZoomFactorOfPosition(position));
    }
    EXPECT_EQ(down, (std::vector<double>{48, 32, 24, 16, 12, 8, 6, 5, 4, 3, 2, 1}));
    // Below 1:1 the single steps go on.
    EXPECT_EQ(PreviousZoomOutPosition(M, 1), M - 1);
    // From 1/6 three single steps lead to 1/3.
    EXPECT_EQ(NextZoomInPosition(M - 5, 3), M - 2);
}

TEST(CanvasZoom, LabelText)
{
    EXPECT_EQ(ZoomFactorText(1), "1x");
    EXPECT_EQ(ZoomFactorText(12), "12x");
    EXPECT_EQ(ZoomFactorText(1.0 / 3), "33%");
    EXPECT_EQ(ZoomFactorText(0.1), "10%");
    EXPECT_EQ(ZoomFactorText(1.0 / 11), "9.1%");
    EXPECT_EQ(ZoomFactorText(1.0 / 64), "1.6%");
}

} // namespace
