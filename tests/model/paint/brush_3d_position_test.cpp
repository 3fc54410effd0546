/*
 * Checks the geometry of a brush in space: building its quad, rotating and placing it, projecting
 * points to the screen and deciding visibility. The quad is centred on the origin with y pointing
 * up, the viewer is on the negative z side, and angles are in degrees. Frame positions have y
 * pointing down, which the last test covers.
 */
#include "model/paint/brush_3d_position.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance absorbs the tiny remainders that floating-point rotation can leave where an exact
// zero is expected.
void ExpectPoint(const TPoint3& actual, const TPoint3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

TEST(Brush3dPositionTest, QuadOfABrush)
{
    const TBrush3dPos quad = TBrush3dPos::from(4, 2);
    ExpectPoint(quad.topLeft, {-2, 1, 0}, "top left");
    ExpectPoint(quad.topRight, {2, 1, 0}, "top right");
    ExpectPoint(quad.bottomRight, {2, -1, 0}, "bottom right");
    ExpectPoint(quad.bottomLeft, {-2, -1, 0}, "bottom left");
    ExpectPoint(quad.center, {0, 0, 0}, "centre");
    // The length is the brush diagonal, sqrt(16 + 4), divided by 5.
    ExpectPoint(quad.centerFrontDirection, {0, 0, -std::sqrt(20.0) / 5}, "front towards the viewer");
    ExpectPoint(TBrush3dPos::from(3, 1).topRight, {1.5, 0.5, 0}, "halves in floating point");
}

TEST(Brush3dPositionTest, RotationsApplyXThenYThenZ)
{
    ExpectPoint(TPoint3{1, 0, 0}.rotate({0, 0, 90}), {0, 1, 0}, "about z");
    ExpectPoint(TPoint3{0, 1, 0}.rotate({90, 0, 0}), {0, 0, 1}, "about x");
    ExpectPoint(TPoint3{1, 0, 0}.rotate({0, 90, 0}), {0, 0, -1}, "about y");
    // x first: (0, 1, 0) -> (0, 0, 1), then y turns that to (1, 0, 0).
    ExpectPoint(TPoint3{0, 1, 0}.rotate({90, 90, 0}), {1, 0, 0}, "order");
}

TEST(Brush3dPositionTest, ProjectionAndVisibility)
{
    struct Case { TPoint3 point; double x, y; };
    // The factor is 500 / (500 + z), so z = 500 halves the point. From z = -500 on, the divisor is
    // held at 1: 100 becomes 50000 instead of dividing by zero or changing sign.
    for (const Case& c : {Case{{100, 50, 500}, 50, 25}, Case{{100, 50, -500}, 50000, 25000},
                          Case{{100, 50, -600}, 50000, 25000}, Case{{7, -3, 0}, 7, -3}}) {
        const TFloatPoint projected = c.point.to2d(500);
        EXPECT_DOUBLE_EQ(projected.Fx, c.x) << c.point.z;
        EXPECT_DOUBLE_EQ(projected.Fy, c.y) << c.point.z;
    }
    TBrush3dPos behind = TBrush3dPos::from(10, 10).translate({0, 0, -500});
    behind.center.z = 0;
    EXPECT_FALSE(behind.isVisible(500)) << "the centre does not count";
    // A corner counts when z plus the distance is above 0: -500 + 500 fails, -500 + 501 passes.
    // One such corner is enough, as the case below shows.
    EXPECT_TRUE(behind.isVisible(501));
    TBrush3dPos oneCorner = behind;
    oneCorner.bottomLeft.z = -499;
    EXPECT_TRUE(oneCorner.isVisible(500));
}

TEST(Brush3dPositionTest, PlacingTurnsAboutTheHandle)
{
    const TBrush3dPos base = TBrush3dPos::from(4, 2);
    // The top right corner lies (4, 0, 0) from the handle; the quarter turn makes that (0, 4, 0),
    // and adding the position gives (10, 24, 5). The centre offset (2, -1, 0) becomes (1, 2, 0).
    const TBrush3dPos placed = base.place({-2, 1, 0}, {0, 0, 90}, {10, 20, 5});
    ExpectPoint(placed.topLeft, {10, 20, 5}, "the handle lands on the position");
    ExpectPoint(placed.topRight, {10, 24, 5}, "and the quad turns about it");
    ExpectPoint(placed.center, {11, 22, 5}, "the centre turns along");
}

TEST(Brush3dPositionTest, FramePositions)
{
    // x is added, 50 + 3, while y is subtracted, 50 - 4.
    const TFloatPoint at = TBrush2dPos::toFramePosition(TFloatPoint::from(3, 4), TFloatPoint::from(50, 50));
    EXPECT_DOUBLE_EQ(at.Fx, 53);
    EXPECT_DOUBLE_EQ(at.Fy, 46);
    EXPECT_TRUE(TBrush2dPos::asEmpty().centerFrontDirection.isEmpty());
}

} // namespace
