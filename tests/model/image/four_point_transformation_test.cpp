/*
 * Checks the geometry of a four-cornered image placement: its corners, the handles midway along
 * its edges, and the reference point that rotations, flips and scalings turn about. A test places
 * a rectangle or sets corners by hand, applies one or more moves, then compares the resulting
 * coordinates with values worked out by hand. The y axis points down, and the corners run
 * clockwise on screen from the top-left. Corner coordinates are pixel centres and the size is
 * inclusive, so a width of n spans n - 1 units. The move tests are tables of cases that run
 * against a fresh rectangle.
 */
#include "model/image/four_point_transformation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/image/polygon2d.h"

namespace {

// Compares the two axes separately within 1e-9, because rotations and line intersections leave
// rounding noise that an exact comparison would reject. The label `what` is printed on failure, so
// that a mismatch inside ExpectCorners tells which corner is off.
void ExpectPoint(const TFloatPoint& actual, double x, double y, const char* what = "")
{
    EXPECT_NEAR(actual.Fx, x, 1e-9) << what;
    EXPECT_NEAR(actual.Fy, y, 1e-9) << what;
}

// A 4 x 3 placement at (10.5, 20.5): corners (10.5, 20.5) .. (13.5, 22.5).
void Initialize(TFourPointTransformation& quad)
{
    // The far corner is the start plus size minus one: 10.5 + 4 - 1 = 13.5 and 20.5 + 3 - 1 =
    // 22.5. Source size and target size are the same here, so the placement starts unscaled.
    quad.initialize(TFloatPoint::from(10.5, 20.5), TPoint{4, 3}, TPoint{4, 3});
}

void ExpectCorners(const TFourPointTransformation& quad, const TFloatPoint& topLeft, const TFloatPoint& topRight,
                   const TFloatPoint& bottomRight, const TFloatPoint& bottomLeft)
{
    ExpectPoint(quad.getPosition(hetTopLeft), topLeft.Fx, topLeft.Fy, "top-left");
    ExpectPoint(quad.getPosition(hetTopRight), topRight.Fx, topRight.Fy, "top-right");
    ExpectPoint(quad.getPosition(hetBottomRight), bottomRight.Fx, bottomRight.Fy, "bottom-right");
    ExpectPoint(quad.getPosition(hetBottomLeft), bottomLeft.Fx, bottomLeft.Fy, "bottom-left");
}

} // namespace

TEST(FourPointTransformation, InitializePlacesInclusiveCornersMidpointsAndACentredReferencePoint)
{
    TFourPointTransformation quad;
    Initialize(quad);
    ExpectCorners(quad, {10.5, 20.5}, {13.5, 20.5}, {13.5, 22.5}, {10.5, 22.5});
    ExpectPoint(quad.getPosition(hetTopCenter), 12, 20.5);
    ExpectPoint(quad.getPosition(hetRightCenter), 13.5, 21.5);
    ExpectPoint(quad.getPosition(hetBottomCenter), 12, 22.5);
    ExpectPoint(quad.getPosition(hetLeftCenter), 10.5, 21.5);
    ExpectPoint(quad.getPosition(hetReferencePoint), 12, 21.5);
    EXPECT_EQ(quad.getReferencePointDock(), rpdCenter);
    // The area counts whole pixels, including those under the far corners: x from 10.5 to 13.5
    // touches pixels 10 to 13, which makes a width of 4 although the corners are 3 apart.
    EXPECT_EQ(quad.getTargetArea(), TRectangle::fromValues(10, 20, 4, 3));
    EXPECT_TRUE(quad.isInitial());
    EXPECT_TRUE(quad.isRotationOnly());
    EXPECT_FALSE(quad.isFlipped());

    // A plain shift is enough to end the initial state. The reset that follows clears the
    // positions and the source size to zero; it does not bring back the placement given to
    // initialize.
    quad.moveCorners(TFloatPoint::from(1, 0));
    EXPECT_FALSE(quad.isInitial());
    quad.reset();
    ExpectPoint(quad.getPosition(hetBottomRight), 0, 0);
    ExpectPoint(quad.getPosition(hetReferencePoint), 0, 0);
    EXPECT_EQ(quad.getSourceSize(), (TPoint{0, 0}));
}

TEST(FourPointTransformation, NeighbourTablesWalkTheOutline)
{
    // The loop depends on the eight outline handles having consecutive values from hetTopLeft to
    // hetLeftCenter. Reordering that enumeration or putting another handle in between would change
    // what is checked here.
    for (int h = hetTopLeft; h <= hetLeftCenter; ++h) {
        const auto handle = static_cast<THandleType>(h);
        EXPECT_EQ(TFourPointTransformation::getOppositeHandle(TFourPointTransformation::getOppositeHandle(handle)),
                  handle);
        EXPECT_TRUE(TFourPointTransformation::isCornerHandle(TFourPointTransformation::getCwCornerHandle(handle)));
        EXPECT_TRUE(TFourPointTransformation::isEdgeHandle(TFourPointTransformation::getCcwEdgeCenterHandle(handle)));
    }
    // The outline is closed, so the walk has to wrap: clockwise from the bottom-left corner comes
    // the top-left again, and from the left centre the top centre.
    EXPECT_EQ(TFourPointTransformation::getCwCornerHandle(hetBottomLeft), hetTopLeft);
    EXPECT_EQ(TFourPointTransformation::getCcwCornerHandle(hetTopCenter), hetTopLeft);
    EXPECT_EQ(TFourPointTransformation::getCwEdgeCenterHandle(hetLeftCenter), hetTopCenter);
    EXPECT_EQ(TFourPointTransformation::getCcwEdgeCenterHandle(hetTopRight), hetTopCenter);
    EXPECT_EQ(TFourPointTransformation::getOppositeHandle(hetRightCenter), hetLeftCenter);
    // The reference point lies off the outline and has no partner, so it is its own opposite.
    EXPECT_EQ(TFourPointTransformation::getOppositeHandle(hetReferencePoint), hetReferencePoint);
}

TEST(FourPointTransformation, EdgesAsLinesAndTheirDirectionOnADegenerateQuad)
{
    TFourPointTransformation quad;
    Initialize(quad);
    // For an edge handle, the neighbouring edges are returned in clockwise direction too: the one
    // before the top edge ends where the top edge starts, and the one after it starts where the
    // top edge ends.
    const TLine2 ccw = quad.getCcwEdge(hetTopCenter); // bottom-left -> top-left
    ExpectPoint(ccw.getStart(), 10.5, 22.5);
    ExpectPoint(ccw.getEnd(), 10.5, 20.5);
    const TLine2 cw = quad.getCwEdge(hetTopCenter); // top-right -> bottom-right
    ExpectPoint(cw.getStart(), 13.5, 20.5);
    ExpectPoint(cw.getEnd(), 13.5, 22.5);
    ExpectPoint(quad.getEdge(hetBottomCenter).getEnd(), 10.5, 22.5);

    // Putting the top-right corner onto the top-left gives the top edge zero length. The returned
    // line then gets the tiny horizontal direction (0.001, 0), since a line with a zero direction
    // could not be intersected or projected onto. A corner handle and the edge centre after it
    // both name this edge.
    quad.setPosition(hetTopRight, quad.getPosition(hetTopLeft));
    for (THandleType handle : {hetTopLeft, hetTopCenter}) {
        const TLine2 edge = quad.getEdge(handle);
        ExpectPoint(edge.getStart(), 10.5, 20.5);
        EXPECT_DOUBLE_EQ(edge.FDirection.Fx, 0.001);
        EXPECT_DOUBLE_EQ(edge.FDirection.Fy, 0);
    }
}

TEST(FourPointTransformation, ReferencePointDocking)
{
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(0, 0), TPoint{41, 31}, TPoint{41, 31}); // corners 0..40 x 0..30

    // Setting the position directly leaves the dock alone, even when the point no longer lies
    // where the dock says. Docking is decided by setReferencePoint, where a negative snap distance
    // such as -1 rules out any dock, even exactly on a corner as in the next call.
    quad.setPosition(hetReferencePoint, TFloatPoint::from(3, 4));
    EXPECT_EQ(quad.getReferencePointDock(), rpdCenter); // never changes the dock
    quad.setReferencePoint(TFloatPoint::from(40, 0), -1);
    EXPECT_EQ(quad.getReferencePointDock(), rpdNone);

    // 5 from the top-right corner, far from the centre, top-left and top centre.
    quad.setReferencePoint(TFloatPoint::from(37, 4), 8);
    EXPECT_EQ(quad.getReferencePointDock(), rpdTopRight);
    ExpectPoint(quad.getPosition(hetReferencePoint), 40, 0);
    // The distance to the centre (20, 15) is about 1.4, well within 8, so the point is pulled onto
    // it and takes its dock.
    quad.setReferencePoint(TFloatPoint::from(21, 14), 8);
    EXPECT_EQ(quad.getReferencePointDock(), rpdCenter);
    ExpectPoint(quad.getPosition(hetReferencePoint), 20, 15);

    quad.setReferencePoint(rpdBottomLeft);
    ExpectPoint(quad.getPosition(hetReferencePoint), 0, 30);
    // A docked reference point is carried along by its corner. It follows again below when the
    // left edge moves: the edge centre goes from (-3.5, 16.5) to (0, 20), which shifts the
    // bottom-left corner by (3.5, 3.5).
    quad.moveCornerPointFreely(hetBottomLeft, TFloatPoint::from(-7, 33));
    ExpectPoint(quad.getPosition(hetReferencePoint), -7, 33);
    quad.moveEdgeCenterFreely(hetLeftCenter, TFloatPoint::from(0, 20), false);
    EXPECT_TRUE(quad.getPosition(hetReferencePoint).equals(quad.getPosition(hetBottomLeft)));
}

TEST(FourPointTransformation, MoveCornersTakesAnUndockedReferencePointOnlyWhenRelative)
{
    TFourPointTransformation quad;
    Initialize(quad);
    // The point must be undocked first, because a docked one would follow its corner whatever the
    // relative flag says.
    quad.setReferencePoint(TFloatPoint::from(0, 0), -1);
    quad.moveCorners(TFloatPoint::from(2, 3));
    ExpectPoint(quad.getPosition(hetReferencePoint), 0, 0);
    quad.setRelativeReferencePoint(true);
    quad.moveCorners(TFloatPoint::from(2, 3));
    ExpectPoint(quad.getPosition(hetReferencePoint), 2, 3);
    // The corners took both moves, 10.5 + 2 + 2 = 14.5 and 20.5 + 3 + 3 = 26.5, while the
    // reference point took just the second one. Realigning then shifts the whole shape back by
    // (-4, -6) without changing its size.
    ExpectPoint(quad.getPosition(hetTopLeft), 14.5, 26.5);
    quad.realign(TFloatPoint::from(10.5, 20.5));
    ExpectCorners(quad, {10.5, 20.5}, {13.5, 20.5}, {13.5, 22.5}, {10.5, 22.5});
}

TEST(FourPointTransformation, RotationAndFlipsTurnAboutTheReferencePoint)
{
    TFourPointTransformation quad;
    Initialize(quad);
    TFourPointTransformation before;
    before.assign(quad);

    // With y pointing down, a quarter turn counter-clockwise maps an offset (x, y) to (y, -x). The
    // top-left corner is (-1.5, -1) from the centre (12, 21.5), so it goes to (-1, 1.5) from it,
    // which is (11, 23).
    quad.rotate(90);
    // Counter-clockwise on screen: the top-left corner goes to the bottom-left.
    ExpectPoint(quad.getPosition(hetTopLeft), 11, 23);
    EXPECT_NEAR(quad.getRotationAngleToRightEdgeCenter(), 90, 1e-9);
    EXPECT_TRUE(quad.isRotationOnly());
    quad.rotate(-90);
    EXPECT_TRUE(quad.equals(before));

    quad.setReferencePoint(rpdTopLeft);
    // Mirroring about x = 10.5 leaves the left corners in place and sends 13.5 to 7.5. The corners
    // keep their names, so the "right" ones now lie on the left; that reversed winding is what
    // marks the shape as flipped.
    quad.flipHorizontal();
    ExpectCorners(quad, {10.5, 20.5}, {7.5, 20.5}, {7.5, 22.5}, {10.5, 22.5});
    EXPECT_TRUE(quad.isHorizontallyFlipped());
    EXPECT_TRUE(quad.isFlipped());
    quad.flipVertical();
    EXPECT_TRUE(quad.isVerticallyFlipped());
    EXPECT_FALSE(quad.isFlipped()); // both flips are a half turn
}

TEST(FourPointTransformation, ConstrainedCornerMovesOnARectangle)
{
    // The expected corners come from simple ratios. For the locked scaling, the target (15, 6) is
    // 10 right and 3 below the reference point, against 5 and 3 before, so the scales are 2 and 1
    // and the larger is used for both axes. For the neighbour edge, (12, 5) is 1 from the bottom
    // line and 2 from the right one, so it lands on the bottom line at (12, 6).
    struct Case
    {
        const char* name;
        void (*move)(TFourPointTransformation&);
        TFloatPoint topLeft, topRight, bottomRight, bottomLeft;
    };
    // 0..10 x 0..6, reference point (5, 3).
    const Case cases[] = {
        {"scaling keeps the opposite corner",
         [](TFourPointTransformation& q) { q.moveCornerPointScaling(hetBottomRight, {14, 8}); },
         {0, 0}, {14, 0}, {14, 8}, {0, 8}},
        {"proportional scaling projects onto the diagonal",
         [](TFourPointTransformation& q) { q.moveCornerPointProportionalScaling(hetBottomRight, {20, 12}); },
         {0, 0}, {20, 0}, {20, 12}, {0, 12}},
        {"centre scaling about the reference point",
         [](TFourPointTransformation& q) { q.moveCornerPointCenterScaled(hetBottomRight, {15, 9}, false); },
         {-5, -3}, {15, -3}, {15, 9}, {-5, 9}},
        {"centre scaling locked to the larger scale",
         [](TFourPointTransformation& q) { q.moveCornerPointCenterScaled(hetBottomRight, {15, 6}, true); },
         {-5, -3}, {15, -3}, {15, 9}, {-5, 9}},
        {"centre scaling mirrors across an axis",
         [](TFourPointTransformation& q) { q.moveCornerPointCenterScaled(hetBottomRight, {0, 6}, false); },
         {10, 0}, {0, 0}, {0, 6}, {10, 6}},
        {"onto the nearer neighbour edge",
         [](TFourPointTransformation& q) { q.moveCornerPointOnNearesNeibourEdge(hetBottomRight, {12, 5}); },
         {0, 0}, {10, 0}, {12, 6}, {0, 6}},
        {"diagonal inverted keeps the diagonal's midpoint",
         [](TFourPointTransformation& q) { q.moveCornerPointDiagonalInverted(hetBottomRight, {12, 7}); },
         {-2, -1}, {10, 0}, {12, 7}, {0, 6}},
        {"edge symmetric grows the edge on both ends",
         [](TFourPointTransformation& q) { q.moveCornerPointEdgeSymmetric(hetBottomRight, {12, 5}); },
         // the corner lands where the line from the far corner (10, 0) through
         // the target meets the bottom edge; the other end follows from the new centre
         {0, 0}, {10, 0}, {12.4, 6}, {6.2 - 1.48 * 6.2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFourPointTransformation quad;
        // Eleven by seven pixels give corner distances of 10 and 6, which keeps the expected
        // values round. A new quad per case stops one move from influencing the next.
        quad.initialize(TFloatPoint::from(0, 0), TPoint{11, 7}, TPoint{11, 7});
        c.move(quad);
        ExpectCorners(quad, c.topLeft, c.topRight, c.bottomRight, c.bottomLeft);
    }
}

TEST(FourPointTransformation, EdgeMovesOnARectangle)
{
    struct Case
    {
        const char* name;
        void (*move)(TFourPointTransformation&);
        TFloatPoint topLeft, topRight, bottomRight, bottomLeft;
    };
    // Constrained moves use part of the target and drop the rest. Sliding the top centre (5, 0)
    // towards (8, 5) takes the 3 along the edge and ignores the 5 across it; mirrored, the bottom
    // edge slides by -3. Moving it freely to (6, -2) shifts the top corners by (1, -2), and the
    // mirrored bottom corners by (-1, 2).
    const Case cases[] = {
        {"edge on diagonal keeps the side lines",
         [](TFourPointTransformation& q) { q.moveEdgeOnDiagonal(hetRightCenter, {14, 9}); },
         {0, 0}, {14, 0}, {14, 6}, {0, 6}},
        {"edges scaled about the reference point",
         [](TFourPointTransformation& q) { q.moveEdgesCenterPointScaled(hetRightCenter, {12, 1}); },
         {-2, 0}, {12, 0}, {12, 6}, {-2, 6}},
        {"edge moved freely",
         [](TFourPointTransformation& q) { q.moveEdgeCenterFreely(hetTopCenter, {6, -2}, false); },
         {1, -2}, {11, -2}, {10, 6}, {0, 6}},
        {"edge moved freely, opposite mirrored",
         [](TFourPointTransformation& q) { q.moveEdgeCenterFreely(hetTopCenter, {6, -2}, true); },
         {1, -2}, {11, -2}, {9, 8}, {-1, 8}},
        {"skew slides along the edge",
         [](TFourPointTransformation& q) { q.moveEdgeCenterOnEdge(hetTopCenter, {8, 5}, false); },
         {3, 0}, {13, 0}, {10, 6}, {0, 6}},
        {"skew with the opposite edge mirrored",
         [](TFourPointTransformation& q) { q.moveEdgeCenterOnEdge(hetTopCenter, {8, 5}, true); },
         {3, 0}, {13, 0}, {7, 6}, {-3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFourPointTransformation quad;
        quad.initialize(TFloatPoint::from(0, 0), TPoint{11, 7}, TPoint{11, 7});
        c.move(quad);
        ExpectCorners(quad, c.topLeft, c.topRight, c.bottomRight, c.bottomLeft);
    }
}

TEST(FourPointTransformation, MoveEdgeOnDiagonalFollowsTheVanishingPoint)
{
    // A trapezoid whose left and right edges meet at (5, 0).
    auto trapezoid = [](TFourPointTransformation& quad) {
        // The sides follow x = 5 - y / 2 and x = 5 + y / 2, so they keep meeting at (5, 0) as long
        // as corners slide along them.
        quad.setPosition(hetTopLeft, {0, 10});
        quad.setPosition(hetTopRight, {10, 10});
        quad.setPosition(hetBottomRight, {15, 20});
        quad.setPosition(hetBottomLeft, {-5, 20});
    };
    TFourPointTransformation quad;
    trapezoid(quad);
    // Top and bottom are parallel: the new top edge stays horizontal.
    quad.moveEdgeOnDiagonal(hetTopCenter, {5, 5});
    // At y = 5 the side lines give x = 2.5 and x = 7.5, so the top edge gets shorter as it nears
    // the meeting point.
    ExpectCorners(quad, {2.5, 5}, {7.5, 5}, {15, 20}, {-5, 20});

    // Left and right are not: the new right edge runs from (5, 0) through the target.
    trapezoid(quad);
    quad.moveEdgeOnDiagonal(hetRightCenter, {20, 20});
    // The line from (5, 0) to (20, 20) has x = 5 + 0.75 * y, which gives 12.5 on the top edge at y
    // = 10 and 20 on the bottom edge at y = 20.
    ExpectCorners(quad, {0, 10}, {12.5, 10}, {20, 20}, {-5, 20});
}

TEST(FourPointTransformation, SnapCornersToPixelCentres)
{
    TFourPointTransformation quad;
    Initialize(quad);
    quad.setPosition(hetTopLeft, {-2.3, 4.9});
    quad.setPosition(hetBottomRight, {-0.2, 7.0});
    // Each coordinate becomes its floor plus 0.5, also below zero: -2.3 has the floor -3 and gives
    // -2.5, where cutting off the fraction would give -1.5. A whole number moves up, 7.0 to 7.5.
    // The edge centres have to be worked out again from the snapped corners.
    quad.snapCornersToMiddles();
    ExpectPoint(quad.getPosition(hetTopLeft), -2.5, 4.5);
    ExpectPoint(quad.getPosition(hetBottomRight), -0.5, 7.5);
    ExpectPoint(quad.getPosition(hetTopCenter), (-2.5 + 13.5) / 2, (4.5 + 20.5) / 2);

    // Against a previous state: a coordinate within 0.5 keeps its old value.
    TFourPointTransformation previous;
    Initialize(previous);
    Initialize(quad);
    quad.moveCornerPointFreely(hetBottomRight, {13.9, 24.2});
    // The x of 13.9 is 0.4 from the earlier 13.5 and returns to it; the y of 24.2 is 1.7 from 22.5
    // and snaps to its own pixel centre, 24.5.
    quad.snapCornersToMiddles(previous);
    ExpectPoint(quad.getPosition(hetBottomRight), 13.5, 24.5);
    ExpectPoint(quad.getPosition(hetTopLeft), 10.5, 20.5);
}

TEST(FourPointTransformation, ComparisonsAndCopies)
{
    TFourPointTransformation quad;
    Initialize(quad);
    quad.setRelativeReferencePoint(true);
    TFourPointTransformation copy;
    // The relative flag stays behind when a placement is assigned, and equals ignores it, so the
    // copy counts as equal although its flag is off.
    copy.assign(quad);
    EXPECT_TRUE(copy.equals(quad));
    EXPECT_FALSE(copy.relativeReferencePoint());
    EXPECT_EQ(copy.getSourceSize(), (TPoint{4, 3}));
    EXPECT_TRUE(copy.isInitial());

    // Neither 3.2 nor -1.2 is whole, yet the result counts as a whole-pixel translation because
    // the corners all shift alike. Moving a single corner, as below, changes the shape and is no
    // translation.
    copy.moveCorners(TFloatPoint::from(3.2, -1.2));
    EXPECT_TRUE(quad.isIntTranslationOnly(copy));
    EXPECT_TRUE(quad.isCornersDifferent(copy, true));
    copy.assign(quad);
    copy.moveCornerPointFreely(hetTopRight, {14.5, 20.5});
    EXPECT_FALSE(quad.isIntTranslationOnly(copy));
    EXPECT_FALSE(copy.isRotationOnly());

    copy.assign(quad);
    // A shift of 0.4 leaves the corner inside pixel (10, 20). With true the comparison overlooks
    // such a difference; with false it reports it.
    copy.moveCornerPointFreely(hetTopLeft, {10.9, 20.9});
    EXPECT_FALSE(quad.isCornersDifferent(copy, true));
    EXPECT_TRUE(quad.isCornersDifferent(copy, false));

    copy.assign(quad);
    // The corners stay equal and the reference point alone differs. That is enough for equals to
    // fail, so callers can tell a moved centre from a changed shape.
    copy.setReferencePoint(TFloatPoint::from(0, 0), -1);
    EXPECT_TRUE(quad.isObjectCenterChangeOnly(copy));
    EXPECT_FALSE(quad.equals(copy));
}

TEST(FourPointTransformation, AreaQueries)
{
    TFourPointTransformation quad;
    quad.setPosition(hetTopLeft, {5, 0});
    quad.setPosition(hetTopRight, {10, 5});
    quad.setPosition(hetBottomRight, {5, 10});
    quad.setPosition(hetBottomLeft, {0, 5}); // a diamond
    EXPECT_EQ(quad.getTargetArea(), TRectangle::fromValues(0, 0, 11, 11));
    EXPECT_DOUBLE_EQ(quad.getMinX(), 0);
    EXPECT_DOUBLE_EQ(quad.getMaxX(), 10);
    EXPECT_TRUE(quad.isInArea({5, 5}));
    // The point (1, 1) is inside the bounding rectangle but outside the slanted top-left side,
    // where x + y = 5, so a test against the bounds alone would wrongly accept it.
    EXPECT_FALSE(quad.isInArea({1, 1}));
    EXPECT_EQ(quad.getRectanglePolygon()->getDotCount(), 4);
    ExpectPoint(quad.getEdgeCenterDiagonalsCrossPoint(), 5, 5);
    // The line from the centre (5, 5) through the edge centre (7.5, 2.5) runs at 45 degrees. The
    // offset (4, -3.8) projected onto it is (3.9, -3.9), which gives (8.9, 1.1).
    ExpectPoint(quad.getNearestPointOnLinesFromCenter({9, 1.2}), 8.9, 1.1);
    EXPECT_NEAR(quad.getBottomEdgeRotationAngle(), 315, 1e-9); // down-right on screen
    // The sides of the diamond are 5 * sqrt(2) long and meet at right angles, so opposite edges
    // are that same length apart.
    EXPECT_NEAR(quad.getHorizontalEdgeDistance(), 5 * std::sqrt(2.0), 1e-9);
}
