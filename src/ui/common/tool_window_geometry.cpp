/*
 * Pure arithmetic on points, sizes and rectangles for sizing, moving and growing a window by hand.
 * A pointer position is first turned into a set of edges; that set then steers how a drag offset
 * changes the starting rectangle, with an empty set meaning a move. Sizing ends in the
 * minimum-size rule, which can also be applied again by itself after a caller has altered the
 * result. Choosing a place for a growing window is separate: it scores a short list of candidate
 * tops by the pixels they would cover. No state is kept between calls.
 */
#include "ui/common/tool_window_geometry.h"

#include <algorithm>
#include <cstdlib>

Qt::Edges ToolWindowEdgesAt(QPoint pointInWindow, QSize windowSize)
{
    const int64_t dx = pointInWindow.x();
    const int64_t dy = pointInWindow.y();
    const bool nearLeft = dx <= ToolWindowEdgeReach;
    const bool nearTop = dy <= ToolWindowEdgeReach;
    // With a reach of 6 and a width of 100, x = 94 leaves 6 and counts as near the right, while x
    // = 93 does not. Points beyond an edge give a negative distance and count as near it too.
    const bool nearRight = windowSize.width() - dx <= ToolWindowEdgeReach;
    const bool nearBottom = windowSize.height() - dy <= ToolWindowEdgeReach;
    if (nearRight && nearBottom)
        return Qt::RightEdge | Qt::BottomEdge;
    if (nearRight && nearTop)
        return Qt::RightEdge | Qt::TopEdge;
    if (nearLeft && nearTop)
        return Qt::LeftEdge | Qt::TopEdge;
    if (nearLeft && nearBottom)
        return Qt::LeftEdge | Qt::BottomEdge;
    if (nearLeft)
        return Qt::LeftEdge;
    if (nearTop)
        return Qt::TopEdge;
    if (nearRight)
        return Qt::RightEdge;
    if (nearBottom)
        return Qt::BottomEdge;
    return {};
}

TBaseForm::TFormSides FormSidesOfEdges(Qt::Edges edges)
{
    TBaseForm::TFormSides sides = 0;
    if (edges.testFlag(Qt::TopEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsTop);
    if (edges.testFlag(Qt::LeftEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsLeft);
    if (edges.testFlag(Qt::BottomEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsBottom);
    if (edges.testFlag(Qt::RightEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsRight);
    return sides;
}

TRectangle DraggedWindowArea(const TRectangle& start, Qt::Edges edges, QPoint delta, QSize minimumSize)
{
    TRectangle area = start;
    if (!edges) {
        area.left += delta.x();
        area.top += delta.y();
        return area;
    }
    // Left and width change by opposite amounts so the right edge stays: left 100, width 200 and a
    // delta of 30 give left 130 and width 170, with the right edge still at 300.
    if (edges.testFlag(Qt::LeftEdge)) {
        area.left += delta.x();
        area.width -= delta.x();
    }
    if (edges.testFlag(Qt::RightEdge))
        area.width += delta.x();
    if (edges.testFlag(Qt::TopEdge)) {
        area.top += delta.y();
        area.height -= delta.y();
    }
    if (edges.testFlag(Qt::BottomEdge))
        area.height += delta.y();
    return KeepMinimumSize(area, edges, minimumSize);
}

TRectangle KeepMinimumSize(const TRectangle& area, Qt::Edges edges, QSize minimumSize)
{
    TRectangle kept = area;
    if (kept.width < minimumSize.width()) {
        // The fixed right edge is recomputed from the unclamped area: left 250 and width 50 end at
        // 300, so a minimum of 100 puts left at 200.
        if (edges.testFlag(Qt::LeftEdge))
            kept.left = area.left + area.width - minimumSize.width();
        kept.width = minimumSize.width();
    }
    if (kept.height < minimumSize.height()) {
        if (edges.testFlag(Qt::TopEdge))
            kept.top = area.top + area.height - minimumSize.height();
        kept.height = minimumSize.height();
    }
    return kept;
}

namespace {

// The pixels two rectangles share.
int64_t SharedPixels(const TRectangle& a, const TRectangle& b)
{
    // Sums are widened to 64 bits before adding. Rectangles that are apart or merely touch give a
    // width or height of zero or less, which counts as no overlap.
    const int64_t width = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width)
                          - std::max<int64_t>(a.left, b.left);
    const int64_t height = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height)
                           - std::max<int64_t>(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

int32_t GrownWindowTop(const TRectangle& before, int32_t height, const TRectangle& area,
                       const std::vector<TRectangle>& others)
{
    const int64_t footTop = int64_t{before.top} + before.height - height;
    // A window taller than the area would get a bottom limit above area.top; the max pins it to
    // area.top, which also keeps the clamp's bounds in order.
    const int64_t lowest = std::max<int64_t>(area.top, int64_t{area.top} + area.height - height);
    const auto inside = [&](int64_t top) { return area.isEmpty() ? top : std::clamp<int64_t>(top, area.top, lowest); };
    // A place free of the others, nearest to any wanted top, starts at one of these.
    std::vector<int64_t> tops{footTop, before.top, area.top, lowest};
    // Each other window offers two places: directly below it and directly above it.
    for (const TRectangle& other : others) {
        tops.push_back(int64_t{other.top} + other.height);
        tops.push_back(int64_t{other.top} - height);
    }
    const auto covered = [&](int64_t top) {
        const TRectangle grown = TRectangle::fromValues(before.left, static_cast<int32_t>(top), before.width, height);
        int64_t pixels = 0;
        for (const TRectangle& other : others)
            pixels += SharedPixels(grown, other);
        return pixels;
    };
    // Growing from top 500 and height 100 to height 160 gives a foot-keeping top of 440. It is the
    // first best, and a later candidate must cover less, or cover the same and lie nearer to 440.
    int64_t best = inside(footTop);
    int64_t bestCovered = covered(best);
    for (const int64_t wanted : tops) {
        const int64_t top = inside(wanted);
        const int64_t pixels = covered(top);
        if (pixels < bestCovered
            || (pixels == bestCovered && std::llabs(top - footTop) < std::llabs(best - footTop))) {
            best = top;
            bestCovered = pixels;
        }
    }
    return static_cast<int32_t>(best);
}
