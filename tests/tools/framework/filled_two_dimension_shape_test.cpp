// The filled oval, rectangle and polygon shapes on a plain 40 x 30 fill map:
// which path a geometry takes, where the area lands (rounding, clipping,
// the limiting mask), the turned oval's direction, and the copies for
// symmetry and stereo drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/boolean_map.h"
#include "model/image/symmetry.h"
#include "tools/framework/filled_two_dimension_shape.h"

// Named as well: the test files may share one unity translation unit.
namespace filled_two_dimension_shape_test {
namespace {

// The map size is shared by the fixture, the masks and the loops over all pixels, which have to
// agree on it.
constexpr int32_t MapWidth = 40;
constexpr int32_t MapHeight = 30;

// Notes which preparation ran.
template <typename TShape>
class TPathRecording : public TShape
{
public:
    // The path is noted before the base version runs, so the shape is still prepared as usual. The
    // TShape:: qualifier is needed, as a plain call would recurse into this override.
    void prepareRotated() override
    {
        path = "rotated";
        TShape::prepareRotated();
    }
    void prepareAxisAligned() override
    {
        path = "axis";
        TShape::prepareAxisAligned();
    }
    std::string path;
};

class FilledTwoDimensionShapeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(map.resize(MapWidth, MapHeight, false)); }

    // Clearing the map first makes the later counts belong to this shape alone. The mask is set on
    // every call, so the default null removes one left from an earlier preparation.
    void prepare(TFilledShape& shape, const TBooleanMap* mask = nullptr)
    {
        map.clear();
        shape.setFillMap(&map);
        shape.setMask(mask);
        shape.prepare();
    }
    int32_t countSet() const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < MapHeight; ++y)
            for (int32_t x = 0; x < MapWidth; ++x)
                count += map.getValue(x, y) ? 1 : 0;
        return count;
    }

    TBooleanMap map;
};

TFloatPoint At(double x, double y)
{
    return TFloatPoint::from(x, y);
}

// The target for an angle (degrees, counter-clockwise on the screen) from the centre.
TFloatPoint Towards(const TFloatPoint& center, double degrees, double distance = 10)
{
    const double radians = degrees * std::numbers::pi / 180;
    // The sine is subtracted because y grows downwards. From (20, 15), 30 degrees at distance 10
    // gives about (28.7, 10), which is up and to the right.
    return At(center.Fx + std::cos(radians) * distance, center.Fy - std::sin(radians) * distance);
}

TEST_F(FilledTwoDimensionShapeTest, TheAngleChoosesThePathAndQuarterTurnsSwapTheSides)
{
    struct TCase
    {
        const char* name;
        TFloatPoint target;
        const char* path;
        // The shapes that take the rotated path have -1 as width and height, which skips the size
        // checks below.
        int32_t width; // of the bounding rectangle of a 7 x 3 shape
        int32_t height;
    };
    // The centre also serves as a target, for the case without any direction. The last case is
    // only 0.0000001 degrees off zero: at a distance of 1000 the target lies less than 0.000002
    // below the centre, and it must still count as turned.
    const TFloatPoint center = At(20, 15);
    const TCase cases[] = {
        {"0", At(30, 15), "axis", 7, 3},
        {"90", At(20, 5), "axis", 3, 7},
        {"180", At(10, 15), "axis", 7, 3},
        {"270", At(20, 25), "axis", 3, 7},
        {"target on the centre: 90, not turned", center, "axis", 7, 3},
        {"30", Towards(center, 30), "rotated", -1, -1},
        {"359.9999999", At(1020, 15 + 1000 * std::tan(1e-7 * std::numbers::pi / 180)), "rotated", -1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPathRecording<TFilledRotatedRectangle> rectangle;
        rectangle.setDimensions(7, 3, center, c.target);
        prepare(rectangle);
        EXPECT_EQ(rectangle.path, c.path);
        if (c.width > 0) {
            EXPECT_EQ(rectangle.boundingRectangle().width, c.width);
            EXPECT_EQ(rectangle.boundingRectangle().height, c.height);
            // 7 x 3 and 3 x 7 both fill 21 pixels, so a quarter turn may not lose or add any.
            EXPECT_EQ(countSet(), 21);
        }
        TPathRecording<TFilledRotatedOval> oval;
        oval.setDimensions(7, 3, center, c.target);
        prepare(oval);
        EXPECT_EQ(oval.path, c.path);
        if (c.width > 0) {
            EXPECT_EQ(oval.boundingRectangle().width, c.width);
            // The pixels are not counted for the oval, since it does not fill its bounding
            // rectangle.
            EXPECT_EQ(oval.boundingRectangle().height, c.height);
        }
    }
}

TEST_F(FilledTwoDimensionShapeTest, TheAreaEdgeIsRoundedHalfAwayFromZeroAndClipped)
{
    struct TCase
    {
        double centerX;
        int32_t left;  // of the bounding rectangle inside the map
        int32_t width;
    };
    // Width 5: the left edge is rounded(centre - 2.5).
    const TCase cases[] = {
        {10.0, 8, 5},  // 7.5 -> 8
        {0.0, 0, 2},   // -2.5 -> -3: columns -3 .. 1, two inside
        {2.0, 0, 4},   // -0.5 -> -1: columns -1 .. 3
        {-3.0, 0, 0},  // -5.5 -> -6: columns -6 .. -2, none inside
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.centerX);
        TFilledRotatedRectangle rectangle;
        // The target lies at the same height to the right, so the angle is 0 and only the rounding
        // of the horizontal edge matters.
        rectangle.setDimensions(5, 1, At(c.centerX, 5), At(c.centerX + 10, 5));
        prepare(rectangle);
        if (c.width == 0) {
            EXPECT_TRUE(rectangle.boundingRectangle().isEmpty());
            EXPECT_EQ(countSet(), 0);
            // An empty rectangle has no meaningful left edge to compare.
            continue;
        }
        EXPECT_EQ(rectangle.boundingRectangle().left, c.left);
        EXPECT_EQ(rectangle.boundingRectangle().width, c.width);
        // The shape is one row high, so the pixel count equals the clipped width.
        EXPECT_EQ(countSet(), c.width);
    }
}

TEST_F(FilledTwoDimensionShapeTest, TheMaskLimitsTheMap)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(MapWidth, MapHeight, false));
    // The mask allows columns 0 to 19. With the oval centred at x = 20, its right half has to be
    // cut off.
    mask.fill(TRectangle::fromValues(0, 0, 20, MapHeight), true);
    TFilledRotatedOval oval;
    oval.setDimensions(11, 11, At(20, 15), Towards(At(20, 15), 40));
    prepare(oval, &mask);
    // An empty map would pass the loop below as well, so the oval must have left something in the
    // allowed half.
    ASSERT_GT(countSet(), 0);
    for (int32_t y = 0; y < MapHeight; ++y)
        for (int32_t x = 20; x < MapWidth; ++x)
            ASSERT_FALSE(map.getValue(x, y)) << x << "," << y;
}

TEST_F(FilledTwoDimensionShapeTest, ATurnedOvalLiesAlongItsDirection)
{
    const TFloatPoint center = At(20, 15);
    TFilledRotatedOval oval;
    oval.setDimensions(21, 9, center, Towards(center, 30));
    prepare(oval);
    // Turns coordinates along the oval's own axes into a map pixel. The two directions are (cos,
    // -sin) and (sin, cos), at right angles to each other on a map whose y grows downwards. For 9
    // along the axis this gives about (27.8, 10.5), which is pixel (27, 10).
    const auto set = [&](double along, double across) {
        // A point `along` the long axis (30 degrees up to the right) and `across` it.
        const double radians = 30 * std::numbers::pi / 180;
        const double x = center.Fx + along * std::cos(radians) + across * std::sin(radians);
        const double y = center.Fy - along * std::sin(radians) + across * std::cos(radians);
        return map.getValue(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)));
    };
    EXPECT_TRUE(set(0, 0));
    // The long half axis is 10.5, so 9 in either direction is inside.
    EXPECT_TRUE(set(9, 0));
    EXPECT_TRUE(set(-9, 0));
    EXPECT_FALSE(set(0, 6)) << "the short half axis is 4.5";
    // A point 9 to the right of the centre is about 7.8 along the turned axis and 4.5 across it.
    // The oval is much narrower than 4.5 that far from its centre.
    EXPECT_FALSE(map.getValue(29, 15)) << "unturned, (29, 15) would be inside";

}

TEST_F(FilledTwoDimensionShapeTest, SymmetricCopiesFollowTheMirroredDirection)
{
    TSymmetry symmetry;
    symmetry.setCenter(At(20, 15));
    symmetry.setSymmetryType(stXYMirror);
    symmetry.setEnabled(true);

    TFilledRotatedOval oval;
    oval.setDimensions(9, 5, At(10, 8), Towards(At(10, 8), 30));
    const TFilledShapeList ovals = oval.createSymmetricShapes(symmetry);
    ASSERT_EQ(ovals.size(), 4u);
    const auto* first = dynamic_cast<const TFilledRotatedOval*>(ovals[0].get());
    ASSERT_NE(first, nullptr);
    // The first copy is the unmirrored one, which callers may rely on when they skip index 0.
    EXPECT_TRUE(first->rotationCenter().equals(oval.rotationCenter()));
    EXPECT_NEAR(first->angle(), oval.angle(), 1e-4);
    int32_t mirroredAngles = 0;
    for (const auto& copy : ovals) {
        const auto* turned = dynamic_cast<const TFilledRotatedOval*>(copy.get());
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->width(), 9);
        // A mirror at the vertical axis turns 30 degrees into 150 and one at the horizontal axis
        // into 330. Doing both gives 210, which is not counted here. The comparison adds 1 or 0
        // for each copy.
        mirroredAngles += std::fabs(turned->angle() - 150) < 0.01 || std::fabs(turned->angle() - 330) < 0.01;
    }
    EXPECT_EQ(mirroredAngles, 2) << "the x mirror turns 30 degrees into 150";

    TFilledRotatedRectangle rectangle;
    rectangle.setDimensions(6, 4, At(10, 8), At(20, 8));
    const TFilledShapeList rectangles = rectangle.createSymmetricShapes(symmetry);
    ASSERT_EQ(rectangles.size(), 4u);
    for (const auto& copy : rectangles)
        EXPECT_NE(dynamic_cast<const TFilledPolygonShape*>(copy.get()), nullptr) << "copies are polygons";
    // The unmirrored copy covers the rectangle's own pixels.
    prepare(rectangle);
    // The next prepare() clears the shared map, so the rectangle's own pixels have to be kept
    // aside for the comparison.
    TBooleanMap own;
    ASSERT_TRUE(own.assign(map));
    prepare(*rectangles[0]);

    for (int32_t y = 0; y < MapHeight; ++y)
        for (int32_t x = 0; x < MapWidth; ++x)
            ASSERT_EQ(map.getValue(x, y), own.getValue(x, y)) << x << "," << y;
}

TEST_F(FilledTwoDimensionShapeTest, AShiftedCopyMovesEveryPixel)
{
    // The offset is chosen so that both shapes around (8, 8) stay inside the map after the move
    // and no pixel is clipped.
    const TPoint delta{12, 3};
    TFilledRotatedRectangle rectangle;
    rectangle.setDimensions(6, 4, At(8, 8), Towards(At(8, 8), 20));
    TFilledRotatedOval oval;
    oval.setDimensions(7, 5, At(8, 8), Towards(At(8, 8), 20));
    for (TFilledTwoDimensionShape* shape : {static_cast<TFilledTwoDimensionShape*>(&rectangle),
                                             static_cast<TFilledTwoDimensionShape*>(&oval)}) {
        prepare(*shape);
        // Both preparations write into the same map, so the first result is saved before the
        // shifted shape replaces it.
        TBooleanMap original;
        ASSERT_TRUE(original.assign(map));
        const int32_t count = countSet();
        const std::unique_ptr<TFilledShape> shifted = shape->createShiftedShape(delta);
        prepare(*shifted);
        // The loop below looks only at the part of the map that the offset can reach; the equal
        // count rules out extra pixels elsewhere.
        EXPECT_EQ(countSet(), count);
        // The bounds keep the shifted coordinates inside the map: x runs to 27 and y to 26.
        for (int32_t y = 0; y + delta.y < MapHeight; ++y)
            for (int32_t x = 0; x + delta.x < MapWidth; ++x)
                ASSERT_EQ(map.getValue(x + delta.x, y + delta.y), original.getValue(x, y)) << x << "," << y;
    }
}

TEST_F(FilledTwoDimensionShapeTest, APolygonShapeWithoutPolygonPreparesNothing)
{
    TFilledPolygonShape shape;
    // Every pixel is set beforehand, so a preparation that cleared or changed the map would lower
    // the count.
    map.fill();
    shape.setFillMap(&map);
    shape.prepare();
    EXPECT_TRUE(shape.boundingRectangle().isEmpty());
    EXPECT_EQ(countSet(), MapWidth * MapHeight) << "the map is not touched";

    TPolygon2d triangle;
    triangle.addDot(TPoint{2, 2});
    triangle.addDot(TPoint{12, 2});
    triangle.addDot(TPoint{2, 12});
    triangle.close();
    shape.setPolygon(triangle);
    prepare(shape);
    EXPECT_TRUE(map.getValue(3, 3));
    // The slanted side runs from (12, 2) to (2, 12), where x + y is 14; (11, 11) lies far beyond
    // it although it is inside the bounding rectangle.
    EXPECT_FALSE(map.getValue(11, 11));
    // The corner coordinates are included, so columns 2 to 12 give a width of 11.
    EXPECT_EQ(shape.boundingRectangle(), TRectangle::fromValues(2, 2, 11, 11));
}

} // namespace
} // namespace filled_two_dimension_shape_test
