/*
 * Checks the geometry behind tool windows: which edges a point grips, what a drag does to the
 * window's rectangle, and where a window goes when it grows taller. The functions work on values
 * alone, so the cases are tables of input and expected result.
 */
#include "ui/common/tool_window_geometry.h"

#include <gtest/gtest.h>

namespace {

struct EdgeCase
{
    const char* what;
    QSize window;
    QPoint point;
    Qt::Edges expected;
};

TEST(ToolWindowEdges, SixPixelsIsTheEdgeSevenIsInside)
{
    const QSize window(100, 80);
    // Distances on the right and bottom count from the width and height: in 100 pixels, x = 94 is
    // 6 away and grips, x = 93 is 7 away and does not. In a window 12 wide, x = 6 is 6 from both
    // sides. At a corner the right side wins then, but halfway down the left one does.
    const EdgeCase cases[] = {
        {"left reach", window, {6, 40}, Qt::LeftEdge},
        {"left inside", window, {7, 40}, {}},
        {"right reach", window, {94, 40}, Qt::RightEdge},
        {"right inside", window, {93, 40}, {}},
        {"top reach", window, {50, 6}, Qt::TopEdge},
        {"top inside", window, {50, 7}, {}},
        {"bottom reach", window, {50, 74}, Qt::BottomEdge},
        {"bottom inside", window, {50, 73}, {}},
        {"top-left", window, {0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {"top-right", window, {99, 3}, Qt::RightEdge | Qt::TopEdge},
        {"bottom-left", window, {2, 79}, Qt::LeftEdge | Qt::BottomEdge},
        {"bottom-right", window, {99, 79}, Qt::RightEdge | Qt::BottomEdge},
        // Narrower than 13 pixels: near both sides, the right-side corners win.
        {"narrow top", QSize(12, 80), {6, 3}, Qt::RightEdge | Qt::TopEdge},
        {"narrow bottom", QSize(12, 80), {6, 78}, Qt::RightEdge | Qt::BottomEdge},
        {"narrow side", QSize(12, 80), {6, 40}, Qt::LeftEdge},
        {"thirteen wide", QSize(13, 80), {6, 40}, Qt::LeftEdge},
        {"thirteen wide right", QSize(13, 80), {7, 40}, Qt::RightEdge},
    };
    for (const EdgeCase& c : cases)
        EXPECT_EQ(ToolWindowEdgesAt(c.point, c.window), c.expected) << c.what;
}

// The delta is applied to the rectangle the drag started from.
struct DragCase
{
    const char* what;
    Qt::Edges edges;
    QPoint delta;
    TRectangle expected;
};

TEST(ToolWindowEdges, DraggingMovesTheWholeWindowOrOnlyTheDraggedEdges)
{
    const TRectangle start = TRectangle::fromValues(100, 200, 150, 120);
    const QSize minimum(40, 30);
    // Only the gripped edges follow, so the left edge ignores a vertical 99. Stopping at the
    // minimum keeps the opposite edge in place: the right edge is at 100 + 150 = 250, so with a
    // width of 40 the left stops at 210.
    const DragCase cases[] = {
        {"move", {}, {30, -20}, TRectangle::fromValues(130, 180, 150, 120)},
        {"right and bottom", Qt::RightEdge | Qt::BottomEdge, {25, 10}, TRectangle::fromValues(100, 200, 175, 130)},
        {"left", Qt::LeftEdge, {-10, 99}, TRectangle::fromValues(90, 200, 160, 120)},
        {"top", Qt::TopEdge, {99, 20}, TRectangle::fromValues(100, 220, 150, 100)},
        // Past the minimum the opposite edges stay where they are.
        {"left past minimum", Qt::LeftEdge, {500, 0}, TRectangle::fromValues(210, 200, 40, 120)},
        {"top past minimum", Qt::TopEdge | Qt::LeftEdge, {0, 500}, TRectangle::fromValues(100, 290, 150, 30)},
        {"right past minimum", Qt::RightEdge, {-500, 0}, TRectangle::fromValues(100, 200, 40, 120)},
    };
    for (const DragCase& c : cases)
        EXPECT_EQ(DraggedWindowArea(start, c.edges, c.delta, minimum), c.expected) << c.what;
}

TEST(GrownToolWindow, GrowsWhereItCoversNoOtherWindowElseWhereItCoversTheLeast)
{
    // The right column of 800 x 500 at scale 2: the preview above the
    // palette, which grows from 163 to 250 rows for its edit area.
    const TRectangle area = TRectangle::fromValues(0, 0, 800, 500);
    // Its foot is at 260 + 163 = 423, so with 250 rows and the foot kept the top is 173.
    const TRectangle palette = TRectangle::fromValues(620, 260, 179, 163);
    const TRectangle preview = TRectangle::fromValues(620, 97, 179, 163);
    struct Case
    {
        const char* what;
        TRectangle area;
        std::vector<TRectangle> others;
        int32_t height;
        int32_t top;
    };
    // Below the preview, 260 + 250 = 510 fits an area of 550 but not one of 500. There the top
    // becomes 250, which covers 10 rows of the preview, where 173 would cover 87. The gap between
    // 60 and 420 lets 300 rows start from 60 to 120, and 120 is nearest the old foot. A window
    // that ends at 620 only touches the palette and does not count as covered.
    const Case cases[] = {
        {"room above: it keeps its foot", area, {}, 250, 173},
        {"a window above, room below: it grows downwards", TRectangle::fromValues(0, 0, 800, 550), {preview}, 250,
         260},
        {"no room: down to the area's foot, covering the least", area, {preview}, 250, 250},
        {"room between two windows: in it, nearest its foot", area,
         {TRectangle::fromValues(620, 0, 179, 60), TRectangle::fromValues(620, 420, 179, 80)}, 300, 120},
        {"a window beside the column is not covered", area, {TRectangle::fromValues(400, 0, 220, 500)}, 250, 173},
        {"taller than the area: at its top", area, {preview}, 600, 0},
        {"without an area it keeps its foot", TRectangle::fromValues(0, 0, 0, 0), {}, 250, 173},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrownWindowTop(palette, c.height, c.area, c.others), c.top) << c.what;
}

} // namespace
