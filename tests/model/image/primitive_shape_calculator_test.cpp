#include "model/image/primitive_shape_calculator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace {

// A calculator that only knows its spans, as the rectangle and polygon
// calculators of the shape tools do: its dots come from the spans.
class TSpanShape : public TPrimitiveShapeCalculator
{
public:
    explicit TSpanShape(TScanlineAreaArray rows) : FRows(std::move(rows)) {}
    using TPrimitiveShapeCalculator::calculateOutlineDots;

    void calculateScanlines() override
    {
        FScanlineAreas = FRows;
        updateAreas();
    }
    void calculateDots() override
    {
        calculateScanlines();
        calculateOutlineDots();
    }

private:
    TScanlineAreaArray FRows;
};

bool IsShapePixel(const TScanlineAreaArray& rows, const TPoint& dot)
{
    if (dot.y < 0 || dot.y >= static_cast<int32_t>(rows.size()))
        return false;
    const TScanlineArea& row = rows[static_cast<size_t>(dot.y)];
    return dot.x >= row.offset && dot.x < row.offset + row.width;
}

TEST(PrimitiveShapeCalculator, ARectangleOutlineIsAClosedRingOfItsBorder)
{
    TSpanShape rectangle(TScanlineAreaArray(3, TScanlineArea{2, 4}));
    rectangle.calculateDots();
    ASSERT_EQ(rectangle.dotCount(), 2 * 4 + 2 * 3 - 4);
    std::set<std::pair<int32_t, int32_t>> distinct;
    for (int32_t i = 0; i < rectangle.dotCount(); ++i) {
        const TPoint a = rectangle.getDot(i);
        const TPoint b = rectangle.getDot((i + 1) % rectangle.dotCount());
        distinct.insert({a.x, a.y});
        EXPECT_TRUE(a.x == 2 || a.x == 5 || a.y == 0 || a.y == 2) << i;
        EXPECT_LE(std::abs(a.x - b.x), 1) << i;
        EXPECT_LE(std::abs(a.y - b.y), 1) << i;
    }
    EXPECT_EQ(static_cast<int32_t>(distinct.size()), rectangle.dotCount());
    EXPECT_EQ(rectangle.contentArea(), TRectangle::fromValues(2, 0, 4, 3));

    // Dots that exist are kept.
    rectangle.calculateOutlineDots();
    EXPECT_EQ(rectangle.dotCount(), 10);
}

// Every traced dot is a pixel of the shape, also where rows shrink or grow
// by more than one pixel; a shape whose rows swing in and out has far more
// outline than 2 w + 2 h + 8 dots.
TEST(PrimitiveShapeCalculator, OutlineDotsStayOnTheShapeAndGrowAsNeeded)
{
    TScanlineAreaArray comb;
    for (int32_t y = 0; y < 10; ++y)
        comb.push_back(y % 2 == 0 ? TScanlineArea{0, 20} : TScanlineArea{0, 1});
    const struct
    {
        const char* name;
        TScanlineAreaArray rows;
        int32_t minimumDots;
    } cases[] = {
        {"diamond", {{4, 1}, {2, 5}, {0, 9}, {2, 5}, {4, 1}}, 12},
        {"comb", comb, 2 * 20 + 2 * 10 + 8 + 1},
        {"one row", {{3, 5}}, 5},
        {"wedge", {{0, 12}, {0, 2}, {0, 9}, {5, 1}}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSpanShape shape(c.rows);
        shape.calculateDots();
        EXPECT_GE(shape.dotCount(), c.minimumDots);
        for (int32_t i = 0; i < shape.dotCount(); ++i)
            EXPECT_TRUE(IsShapePixel(c.rows, shape.getDot(i))) << shape.getDot(i).x << "," << shape.getDot(i).y;
    }
}

} // namespace
