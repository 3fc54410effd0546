/*
 * Tests how a line between two points is turned into dots, and the geometry helpers around it: hit
 * tests, degrees, ratios, end point locks and symmetric copies. The helpers build a line with
 * given settings and collect its dots in walking order, so expectations also pin the direction of
 * the walk. Many expected values count dots including both ends, so a line from 0 to 5 is 6 dots
 * wide.
 */
#include "model/image/line.h"

#include <gtest/gtest.h>

#include "model/image/line_symmetry.h"

namespace {

// Runs one of the two walks with a collecting callback. If numbers is given, the dot numbers are
// appended to it in step with the returned points. The precise walk is a separate call, process
// being the one the tests use to check dotting modes.
std::vector<TPoint> Dots(TLine& line, bool pixelPrecise = false, std::vector<int32_t>* numbers = nullptr)
{
    std::vector<TPoint> dots;
    auto collect = [&](int32_t x, int32_t y, TLine&, int32_t dotNumber) {
        dots.push_back({x, y});
        if (numbers)
            numbers->push_back(dotNumber);
    };
    if (pixelPrecise)
        line.processPixelPrecise(collect);
    else
        line.process(collect);
    return dots;
}

TLine MakeLine(TPoint first, TPoint last, TDotMode mode = DContinous, int32_t n = 0,
               TLineSnapType snap = stIsometric)
{
    TLine line(first, last);
    TLineSettings settings;
    // The meaning of n depends on the mode: the least distance between dots for DNthPixel, the
    // number of dots for DNDots.
    settings.dottingSettings = {n, mode};
    settings.snapType = snap;
    line.setLineSettings(settings);
    return line;
}

using Points = std::vector<TPoint>;

TEST(LineTest, ContinuousDotsRoundHalvesTowardTheLastDot)
{
    // The slope is 1/2, so x 1 and x 3 hit the halves 0.5 and 1.5, which go up to 1 and 2, toward
    // the last dot.
    TLine forward = MakeLine({0, 0}, {4, 2});
    std::vector<int32_t> numbers;
    EXPECT_EQ(Dots(forward, false, &numbers), (Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // The same halves now go down, toward (0, 0). Swapping the ends therefore changes the dots:
    // (3, 1) here against (3, 2) above.
    TLine backward = MakeLine({4, 2}, {0, 0});
    EXPECT_EQ(Dots(backward), (Points{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));

    // Here y is the longer extent and advances by one per dot, while x is rounded: -0.5 becomes -1
    // and -1.5 becomes -2.
    TLine steep = MakeLine({0, 0}, {-2, 4});
    EXPECT_EQ(Dots(steep), (Points{{0, 0}, {-1, 1}, {-1, 2}, {-2, 3}, {-2, 4}}));

    TLine diagonal = MakeLine({3, 3}, {0, 0});
    EXPECT_EQ(Dots(diagonal), (Points{{3, 3}, {2, 2}, {1, 1}, {0, 0}}));

    TLine single = MakeLine({5, 6}, {5, 6});
    EXPECT_EQ(Dots(single), (Points{{5, 6}}));
}

TEST(LineTest, EvenStepGivesEqualRunsWhenTheExtentsDivide)
{
    // Counted in dots the line is 6 wide and 2 high, which gives two runs of 3. The steep line
    // below is 8 high and 2 wide, giving two runs of 4.
    TLine even = MakeLine({0, 0}, {5, 1}, DContinous, 0, stEvenStep);
    EXPECT_EQ(Dots(even), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}));
    TLine isometric = MakeLine({0, 0}, {5, 1});
    EXPECT_EQ(Dots(isometric), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}));

    TLine evenSteep = MakeLine({0, 0}, {1, 7}, DContinous, 0, stEvenStep);
    EXPECT_EQ(Dots(evenSteep), (Points{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
}

TEST(LineTest, NthPixelEmitsDotsAtLeastNApartNumberedBySteps)
{
    // The next dot after 8 would be at 12, past the end, so the last point of the line gets no
    // dot.
    TLine line = MakeLine({0, 0}, {10, 0}, DNthPixel, 4);
    std::vector<int32_t> numbers;
    EXPECT_EQ(Dots(line, false, &numbers), (Points{{0, 0}, {4, 0}, {8, 0}}));
    // The numbers count steps along the line, not emitted dots; NDots below numbers its dots 0, 1,
    // 2 instead.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 4, 8}));

    // A single diagonal step is 1.41 long and rounds to 1, which is below 3, so a dot comes at
    // every second step.
    TLine diagonal = MakeLine({0, 0}, {6, 6}, DNthPixel, 3); // distance 2.83 rounds to 3
    EXPECT_EQ(Dots(diagonal), (Points{{0, 0}, {2, 2}, {4, 4}, {6, 6}}));
}

TEST(LineTest, NDotsSpreadsExactlyNDots)
{
    // Three dots leave two gaps of 5 / 2 = 2.5. The middle one at 2.5 is rounded toward the last
    // dot, hence 3; in the backward line the same half becomes 2.
    TLine line = MakeLine({0, 0}, {5, 0}, DNDots, 3);
    std::vector<int32_t> numbers;
    EXPECT_EQ(Dots(line, false, &numbers), (Points{{0, 0}, {3, 0}, {5, 0}}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2}));

    TLine backward = MakeLine({5, 5}, {0, 1}, DNDots, 3);
    EXPECT_EQ(Dots(backward), (Points{{5, 5}, {2, 3}, {0, 1}}));

    // One dot has no spacing to divide: only the first dot; no dots for zero.
    TLine one = MakeLine({2, 2}, {9, 9}, DNDots, 1);
    EXPECT_EQ(Dots(one), (Points{{2, 2}}));
    TLine none = MakeLine({2, 2}, {9, 9}, DNDots, 0);
    EXPECT_TRUE(Dots(none).empty());
}

TEST(LineTest, PixelPreciseWalk)
{
    // Differs from process at x 1, where 0.5 gives 0 rather than 1. The dots come out symmetric
    // about the middle one at (2, 1).
    TLine line({0, 0}, {4, 2});
    EXPECT_EQ(Dots(line, true), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}));
    TLine diagonal({0, 0}, {-2, 2});
    EXPECT_EQ(Dots(diagonal, true), (Points{{0, 0}, {-1, 1}, {-2, 2}}));
    TLine vertical({1, 3}, {1, 0});
    EXPECT_EQ(Dots(vertical, true), (Points{{1, 3}, {1, 2}, {1, 1}, {1, 0}}));
}

TEST(LineTest, OnLineTests)
{
    TLine line({0, 0}, {4, 2});
    EXPECT_TRUE(line.isOnLine({0, 0}));
    EXPECT_TRUE(line.isOnLine({4, 2}));
    EXPECT_FALSE(line.isOnLine({5, 3})) << "outside the x range";
    EXPECT_FALSE(line.isOnLine({2, 0}));

    TLine exact({0, 0}, {2, 4}); // height 5 over width 3
    EXPECT_TRUE(exact.isOnLinePixelPrecise({0, 0}));
    // At y 1 the line passes x 0.5, so (1, 1) is half a pixel off, and the precise test rejects
    // it.
    EXPECT_FALSE(exact.isOnLinePixelPrecise({1, 1}));
    TLine diagonal({0, 0}, {3, -3});
    EXPECT_TRUE(diagonal.isOnLinePixelPrecise({2, -2}));
    EXPECT_FALSE(diagonal.isOnLinePixelPrecise({2, -1}));
}

TEST(LineTest, AreaLengthAndEquality)
{
    TLine line({4, 5}, {1, 1});
    EXPECT_EQ(line.getArea(), TRectangle::fromValues(1, 1, 4, 5));
    EXPECT_EQ(line.getLength(), 5);
    // The line is steeper than wide, so it has one dot for each row from y 1 to y 5.
    EXPECT_EQ(line.getDotCount(), 5);
    EXPECT_TRUE(line.equals(TLine({4, 5}, {1, 1})));
    // Equality respects direction: the same two ends in reverse order are a different line, in
    // keeping with the direction-dependent rounding.
    EXPECT_FALSE(line.equals(TLine({1, 1}, {4, 5})));

    EXPECT_TRUE(line.coversArea(TRectangle::fromValues(0, 5, 10, 10))) << "touches the top row only";
    EXPECT_FALSE(line.coversArea(TRectangle::fromValues(0, 6, 10, 10)));
    EXPECT_FALSE(line.coversArea(TRectangle::fromValues(5, 0, 10, 10)));
    // Sharing one edge column is enough. The line reaches x 4, so a rectangle starting at x 4 is
    // covered and one starting at x 5 is not.
    EXPECT_TRUE(line.coversArea(TRectangle::fromValues(4, 0, 10, 10)));
}

TEST(LineTest, CloneCarriesNoSettings)
{
    TLine line = MakeLine({0, 0}, {10, 0}, DNthPixel, 4);
    TLine copy = line.clone();
    EXPECT_TRUE(copy.equals(line));
    // Without the copied settings the clone is continuous and yields x 0 to 10, 11 dots, where the
    // original yields 3.
    EXPECT_EQ(Dots(copy).size(), 11u);
}

TEST(LineTest, Degrees)
{
    // Angles run counterclockwise while y grows downward, so right and down is 315 and right and
    // up is 45. Two equal points give 90.
    EXPECT_DOUBLE_EQ(TLine::getDegree(0, 0, 1, 1), 315);
    EXPECT_DOUBLE_EQ(TLine::getDegree(0, 0, 0, 0), 90);
    EXPECT_DOUBLE_EQ(TLine::getDegree(0, 0, -1, 0), 180);
    EXPECT_DOUBLE_EQ(TLine::getDegree({0, 0}, {0, 3}), 270);
    EXPECT_DOUBLE_EQ(TLine::getDegree(0, 0, 1, -1), 45);

    // The result is a position in the list, not an angle: 350 is about 4 degrees away and stands
    // at index 1. An empty list gives -1.
    EXPECT_EQ(TLine::getNearestDegree(0, 0, 10, 1, {90, 350, 0}), 1); // 354 degrees
    EXPECT_EQ(TLine::getNearestDegree(0, 0, 10, 1, {}), -1);
    EXPECT_EQ(TLine::getNearestDegree(0, 0, 1, -1, {40, 50}), 0) << "first of equal distances";
}

TEST(LineTest, Ratios)
{
    // The results fit adding one to each signed difference and reducing: 5, 2 becomes 6, 3 and
    // then 2:1, while -4, 1 becomes -3, 2.
    EXPECT_EQ(TLine::getRatio(0, 0, 5, 2), (TPoint{2, 1}));
    EXPECT_EQ(TLine::getRatio(0, 0, -4, 1), (TPoint{-3, 2}));
    EXPECT_EQ(TLine::getNearestRatio(0, 0, 5, 2, {{1, 1}, {2, 1}, {3, 1}}), 1);
    EXPECT_EQ(TLine::getNearestRatio(0, 0, 5, 2, {}), -1);
    EXPECT_EQ(TLine::getNearestRatio(0, 0, 5, 2, {{1, 0}, {3, 1}}), 1) << "a y of 0 is skipped";
    EXPECT_EQ(TLine::getNearestRatio(0, 0, 5, -1, {{1, 1}}), -1) << "line ratio with y 0";
}

TEST(LineTest, IsometricLock)
{
    struct Case {
        TPoint end, expected;
    };
    // The locked ends give 2:1, 1:1 or 1:2 in dots, or stay on an axis. {9, 4} is 10 by 5 dots,
    // {6, -6} is 7 by 7 and {-3, -7} is 4 by 8.
    const Case cases[] = {
        {{10, 4}, {9, 4}}, {{0, 7}, {0, 7}}, {{10, 0}, {10, 0}}, {{6, -5}, {6, -6}},
        {{-3, -8}, {-3, -7}}, {{-9, 5}, {-9, 4}}, {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end.x << "," << c.end.y);
        EXPECT_EQ(TLine::applyIsomentricLock({0, 0}, c.end), c.expected);
    }
    // If either point is undefined, the end point comes back unchanged.
    EXPECT_EQ(TLine::applyIsomentricLock(UndefinedPoint, {10, 4}), (TPoint{10, 4}));
    EXPECT_EQ(TLine::applyIsomentricLock({0, 0}, UndefinedPoint), UndefinedPoint);
}

TEST(LineTest, EvenSteppingLock)
{
    // The longer extent is moved to a multiple of the shorter one, in dots: 11 by 4 becomes 12 by
    // 4, so x goes from 10 to 11. Below, 3 by 8 becomes 3 by 9, which moves y from -2 to -3.
    EXPECT_EQ(TLine::applyEvenSteppingLock({0, 0}, {10, 3}), (TPoint{11, 3}));
    EXPECT_EQ(TLine::applyEvenSteppingLock({0, 0}, {0, 9}), (TPoint{0, 9}));
    EXPECT_EQ(TLine::applyEvenSteppingLock({5, 5}, {3, -2}), (TPoint{3, -3}));
    EXPECT_EQ(TLine::applyEvenSteppingLock({0, 0}, {-7, 1}), (TPoint{-7, 1}));
}

// Mirrors points at x = 10 (two points: the reference and its mirror).
class MirrorSymmetry : public ILineSymmetry
{
public:
    explicit MirrorSymmetry(bool enabled) : m_enabled(enabled) {}
    bool isEnabled() const override { return m_enabled; }
    // Carries over the enabled flag but not the points, so a clone reports no points until its own
    // calculatePoints call.
    std::unique_ptr<ILineSymmetry> cloneSettings() const override
    {
        return std::make_unique<MirrorSymmetry>(m_enabled);
    }
    // Replaces the points of the previous reference, so getPoint must be used before the next
    // call. The fractions tell floor from rounding: (1, 2) mirrors to (19.5, 2.75), which floors
    // to (19, 2) but would round to (20, 3).
    void calculatePoints(const TPoint& reference) override
    {
        m_points = {TFloatPoint::from(reference), TFloatPoint::from(20.5 - reference.x, reference.y + 0.75)};
    }
    int32_t getResultPointCount() const override { return int32_t(m_points.size()); }
    TFloatPoint getPoint(int32_t index) const override { return m_points[size_t(index)]; }

private:
    bool m_enabled;
    std::vector<TFloatPoint> m_points;
};

TEST(LineTest, SymmetricLinesFloorTheMirroredDots)
{
    const TLine line({1, 2}, {4, 3});
    // A disabled symmetry still returns one line, equal to the input, so callers need no special
    // case.
    TLineList off = line.getSymmetricLines(MirrorSymmetry(false));
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off[0]->equals(line));

    TLineList on = line.getSymmetricLines(MirrorSymmetry(true));
    // ASSERT rather than EXPECT, because the lines below index into the list. The reference line
    // comes first and its mirror second.
    ASSERT_EQ(on.size(), 2u);
    EXPECT_TRUE(on[0]->equals(line));
    EXPECT_EQ(on[1]->firstDot(), (TPoint{19, 2}));
    EXPECT_EQ(on[1]->lastDot(), (TPoint{16, 3}));
}

} // namespace
