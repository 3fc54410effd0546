/*
 * Keeps a point list, its edges and its bounding area in step, and turns the outline into rows of
 * pixels. Appending goes through addDot, which adds the matching edge and grows the area, while
 * operations that move or drop points change FDots first and then call rebuildLines, which
 * recreates FLines and drops the cached area. Both scan-line routines use that area to reject rows
 * outside the polygon. generateScanLine marks the outline pixels of a row first and then fills the
 * gaps between marks, asking TRowParity whether a gap lies inside.
 */
#include "model/image/polygon2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rounding.h"

namespace {

constexpr double Tolerance = 1e-6;

bool NearlyEqual(double a, double b)
{
    return std::fabs(a - b) <= Tolerance;
}

// Compares each axis on its own, so the tolerance is a small square around the point and not a
// distance.
bool SamePoint(const TFloatPoint& a, const TFloatPoint& b)
{
    return NearlyEqual(a.Fx, b.Fx) && NearlyEqual(a.Fy, b.Fy);
}

int32_t RoundToPixel(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

// One edge in plain coordinates, for the scan-line routines.
struct TEdge
{
    double x1, y1, x2, y2;

    static TEdge from(const TFloatPoint& a, const TFloatPoint& b) { return {a.Fx, a.Fy, b.Fx, b.Fy}; }

    // Uses the tolerance instead of an exact comparison, so that an almost horizontal edge never
    // reaches the division in xAt.
    bool isHorizontal() const { return NearlyEqual(y1, y2); }
    bool isVertical() const { return NearlyEqual(x1, x2); }
    // Includes both ends, unlike the half-open rule of the parity test, so a vertex on the row is
    // reported by both edges that meet there.
    bool coversRow(double y) const { return y >= std::min(y1, y2) && y <= std::max(y1, y2); }
    // Shallower than 45 degrees; a horizontal edge counts.
    bool isFlat() const { return std::fabs(y2 - y1) < std::fabs(x2 - x1); }
    // Callers make sure the edge is not horizontal.
    double xAt(double y) const { return x1 + (y - y1) * (x2 - x1) / (y2 - y1); }
    // Callers make sure the edge is not vertical.
    double yAt(double x) const { return y1 + (x - x1) * (y2 - y1) / (x2 - x1); }
    double minX() const { return std::min(x1, x2); }
    double maxX() const { return std::max(x1, x2); }
};

// The even-odd test of one row: the x where each edge (closing edge
// included) crosses the row, by the same half-open rule and the same
// arithmetic as isDotInPolygon, so that a count of crossings right of x
// answers exactly as that test does.
class TRowParity
{
public:
    TRowParity(const std::vector<TFloatPoint>& dots, int32_t y)
    {
        const double row = y;
        const size_t n = dots.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const TFloatPoint& pi = dots[i];
            const TFloatPoint& pj = dots[j];
            // Counting an edge at its smaller y but not at its larger one makes a vertex passed
            // straight through count once. Horizontal edges never match, which also keeps the
            // divisor below from being 0.
            if ((pi.Fy <= row && row < pj.Fy) || (pj.Fy <= row && row < pi.Fy))
                FCrossings.push_back((pj.Fx - pi.Fx) * (row - pi.Fy) / (pj.Fy - pi.Fy) + pi.Fx);
        }
        std::sort(FCrossings.begin(), FCrossings.end());
    }

    bool isInside(int32_t x) const
    {
        // upper_bound skips crossings equal to x, matching the strict comparison in
        // isDotInPolygon. With crossings 0 and 4, x = 0 has one crossing to its right and is
        // inside, while x = 4 has none and is outside.
        const auto right = std::upper_bound(FCrossings.begin(), FCrossings.end(), static_cast<double>(x));
        return ((FCrossings.end() - right) & 1) != 0;
    }

private:
    std::vector<double> FCrossings;
};

// The index of the first non-zero byte from `from` on; `count` for none.
// Rows are mostly empty between a few marks: look at eight bytes at a time.
size_t NextMarked(const uint8_t* row, size_t from, size_t count)
{
    size_t i = from;
    // Reads a word only where all eight bytes lie within the row. A non-zero word merely ends the
    // fast skip, and the byte loop below then finds the exact position and also covers a tail
    // shorter than eight. With a mark at 13, bytes 0 to 7 are skipped at once and 8 to 12 singly.
    while (i + 8 <= count) {
        uint64_t word = 0;
        std::memcpy(&word, row + i, sizeof(word));
        if (word != 0)
            break;
        i += 8;
    }
    while (i < count && row[i] == 0)
        ++i;
    return i;
}

} // namespace

void TPolygon2d::reset()
{
    FDots.clear();
    FLines.clear();
    invalidateArea();
}

void TPolygon2d::assign(const TPolygon2d& other)
{
    if (this != &other)
        *this = other;
}

void TPolygon2d::addDot(const TFloatPoint& pointToAdd, bool force)
{
    const TFloatPoint point = pointToAdd; // may be one of the points, which the list moves
    if (FOptimize && !force && !FDots.empty()) {
        if (SamePoint(point, FDots.back()))
            return;
        if (!FLines.empty()) {
            // A point that carries the last edge on along its own line replaces the edge's end.
            const TFloatPoint start = FDots[FDots.size() - 2];
            const TFloatPoint end = FDots.back();
            const double dx = end.Fx - start.Fx;
            const double dy = end.Fy - start.Fy;
            const double lengthSquared = dx * dx + dy * dy;
            const double px = point.Fx - start.Fx;
            const double py = point.Fy - start.Fy;
            // Position of the point's projection along the last edge, 0 at its start and 1 at its
            // end. After (0, 0) and (4, 0), the point (6, 0) gives 24 / 16 = 1.5 at distance 0, so
            // (4, 0) is removed and the edge becomes (0, 0) to (6, 0).
            const double scale = lengthSquared > 0 ? (px * dx + py * dy) / lengthSquared : 0;
            const double distance = lengthSquared > 0 ? std::fabs(px * dy - py * dx) / std::sqrt(lengthSquared) : 0;
            const bool between = scale >= 0 && scale <= 1;
            if (lengthSquared > 0 && !between && distance <= Tolerance) {
                FDots.pop_back();
                FLines.pop_back();
                invalidateArea();
            }
        }
    }
    FDots.push_back(point);
    // When the cached area was dropped, it has to stay empty here: including just the new point
    // would make it look valid while it misses the earlier ones. getOverallArea then recomputes it
    // from all points.
    if (FDots.size() == 1)
        FOverallArea = TRectangle::fromValues(point.intPoint(false), 1, 1);
    else if (!FOverallArea.isEmpty())
        FOverallArea.include(point.intPoint(false));
    // Keeps the number of edges one below the number of points, which is why the merge above
    // removes a point and an edge together.
    if (FDots.size() >= 2)
        FLines.push_back(TLine2::from(FDots[FDots.size() - 2], point));
}

void TPolygon2d::addDot(const TPoint& point, bool force)
{
    addDot(TFloatPoint::from(point), force);
}

TFloatPoint TPolygon2d::getDot(int32_t index) const
{
    if (index < 0 || index >= getDotCount())
        return TFloatPoint::asEmpty();
    return FDots[static_cast<size_t>(index)];
}

TFloatPoint TPolygon2d::getFirstDot() const
{
    return FDots.empty() ? TFloatPoint::asEmpty() : FDots.front();
}

TFloatPoint TPolygon2d::getLastDot() const
{
    return FDots.empty() ? TFloatPoint::asEmpty() : FDots.back();
}

TLine2 TPolygon2d::getLine(int32_t index) const
{
    if (index < 0 || index >= getLineCount())
        return TLine2::asEmpty();
    return FLines[static_cast<size_t>(index)];
}

TRectangle TPolygon2d::getOverallArea() const
{
    if (FOverallArea.isEmpty() && !FDots.empty()) {
        TRectangle area = TRectangle::fromValues(FDots.front().intPoint(false), 1, 1);
        for (const TFloatPoint& dot : FDots)
            area.include(dot.intPoint(false));
        FOverallArea = area;
    }
    return FOverallArea;
}

// Toggles for each edge that crosses the row to the right of x. For a square from (0, 0) to (4,
// 4), pixels 0 to 3 are inside on both axes and 4 is outside. Whether the closing point is stored
// makes no difference, since an edge without height never matches.
bool TPolygon2d::isDotInPolygon(int32_t x, int32_t y) const
{
    bool inside = false;
    const double px = x;
    const double py = y;
    const size_t n = FDots.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TFloatPoint& pi = FDots[i];
        const TFloatPoint& pj = FDots[j];
        if (((pi.Fy <= py && py < pj.Fy) || (pj.Fy <= py && py < pi.Fy)) &&
            (pj.Fx - pi.Fx) * (py - pi.Fy) / (pj.Fy - pi.Fy) + pi.Fx > px)
            inside = !inside;
    }
    return inside;
}

bool TPolygon2d::isDotInPolygon(const TPoint& point) const
{
    return isDotInPolygon(point.x, point.y);
}

bool TPolygon2d::isDotInPolygon(const TFloatPoint& point) const
{
    if (point.isEmpty())
        return false;
    return isDotInPolygon(point.intPoint(false));
}

bool TPolygon2d::isDotOnLine(const TPoint& /*point*/) const
{
    return false;
}

bool TPolygon2d::dotCloses(const TFloatPoint& point, double maxDotGap) const
{
    return FDots.size() >= 3 && FDots.front().getDistance(point) <= maxDotGap;
}

bool TPolygon2d::lastDotCloses(double maxDotGap) const
{
    // The emptiness test must come first, because back() needs at least one point.
    return !FDots.empty() && dotCloses(FDots.back(), maxDotGap);
}

void TPolygon2d::close()
{
    if (FDots.empty() || isClosed())
        return;
    if (SamePoint(FDots.back(), FDots.front()) && !FLines.empty())
        return;
    // A single point has to be forced in, or the optimisation would drop it as a repeat. Otherwise
    // the usual rules apply, so a last point lying on the way back to the first is merged: with
    // the last edge from (0, 0) to (1, 0) and the first point (2, 0), the point (1, 0) is
    // replaced.
    addDot(FDots.front(), FLines.empty());
}

bool TPolygon2d::isClosed() const
{
    return FDots.size() >= 2 && SamePoint(FDots.front(), FDots.back());
}

void TPolygon2d::generateScanLineCrossPositions(int32_t y, std::vector<int32_t>& crossPositions) const
{
    crossPositions.clear();
    const size_t n = FDots.size();
    const TRectangle area = getOverallArea();
    if (n < 3 || y < area.top || y > area.getBottom())
        return;
    const double row = y;
    for (size_t i = 0; i < n; ++i) {
        // The modulo adds the closing edge of an open polygon. In a closed one this edge has no
        // length and is skipped as horizontal.
        const TEdge edge = TEdge::from(FDots[i], FDots[(i + 1) % n]);
        if (!edge.coversRow(row) || edge.isHorizontal())
            continue;
        const double x = edge.xAt(row);
        if (NearlyEqual(x, edge.x1) && NearlyEqual(row, edge.y1)) {
            // The crossing is this edge's start: the edge before ends there too.
            // Repeats of the start (the closing point of a closed polygon) are
            // no edge: the one before them decides, or the vertex would count twice.
            size_t before = (i + n - 1) % n;
            while (before != i && SamePoint(FDots[before], FDots[i]))
                before = (before + n - 1) % n;
            const TEdge previous = TEdge::from(FDots[before], FDots[i]);
            // With (0, 0), (4, 4), (0, 8), both edges at (4, 4) run downwards, so row 4 gets x = 4
            // once. With (0, 0), (4, 4), (8, 0) the direction turns, and 4 is recorded twice as a
            // span of one pixel.
            const bool sameDirection = (previous.y2 - previous.y1 > 0) == (edge.y2 - edge.y1 > 0);
            if (!previous.isHorizontal() && sameDirection)
                continue; // passed straight through: counted at the previous edge's end
        }
        crossPositions.push_back(RoundToPixel(x));
    }
    if (crossPositions.size() % 2 != 0)
        crossPositions.push_back(crossPositions.back());
    std::sort(crossPositions.begin(), crossPositions.end());

    // Shallow edges pass several pixels of the row: widen the spans over them.
    for (size_t i = 0; i < n; ++i) {
        TEdge edge = TEdge::from(FDots[i], FDots[(i + 1) % n]);
        if (!edge.coversRow(row) || edge.isHorizontal() || edge.isVertical() || !edge.isFlat())
            continue;
        // Orders the ends from left to right, because the loops below use x1 and x2 as the left
        // and right bounds.
        if (edge.x1 > edge.x2)
            edge = {edge.x2, edge.y2, edge.x1, edge.y1};
        for (size_t k = 0; k < crossPositions.size(); ++k) {
            int32_t& position = crossPositions[k];
            // Even entries start a span and move left, odd ones end it and move right. For an edge
            // from (0, 0) to (9, 3), row 1 is crossed at x = 3; a start there moves to 2, an end
            // to 4, as y at 1 and 5 rounds to other rows.
            if (k % 2 == 0) {
                while (position > edge.x1 && RoundToPixel(edge.yAt(position - 1)) == y)
                    --position;
            } else {
                while (position < edge.x2 && RoundToPixel(edge.yAt(position + 1)) == y)
                    ++position;
            }
        }
    }
}

void TPolygon2d::generateScanLine(int32_t y, int32_t limitXMin, int32_t limitXMax,
                                  std::span<uint8_t> scanLine) const
{
    const TRectangle area = getOverallArea();
    if (FLines.empty() || limitXMax < limitXMin || y < area.top || y > area.getBottom())
        return;
    const int64_t width = int64_t(limitXMax) - limitXMin + 1;
    if (static_cast<int64_t>(scanLine.size()) < width)
        return; // the caller's row does not hold the limits
    uint8_t* const row = scanLine.data();
    auto mark = [&](int32_t x) { row[x - limitXMin] = 1; };
    const TRowParity parity(FDots, y);
    const double rowY = y;

    // Only stored edges leave marks, whereas the parity also counts the closing edge of an open
    // polygon; close() stores that edge.
    for (const TLine2& line : FLines) {
        const TEdge edge = TEdge::from(line.getStart(), line.getEnd());
        if (!edge.coversRow(rowY))
            continue;
        int32_t x = 0;
        if (edge.isHorizontal()) {
            const int32_t x1 = RoundToPixel(edge.minX());
            const int32_t x2 = RoundToPixel(edge.maxX());
            if (x2 >= limitXMin) {
                const int32_t from = std::max(x1, limitXMin);
                const int32_t to = std::min(x2, limitXMax);
                if (from <= to)
                    std::memset(row + (from - limitXMin), 1, static_cast<size_t>(to - from + 1));
                continue;
            }
            // The edge lies wholly left of the limits. If the polygon's inside reaches the first
            // pixel, a mark there gives the gap filling a place to start.
            if (!parity.isInside(limitXMin))
                continue;
            x = limitXMin;
        } else {
            x = RoundToPixel(edge.xAt(rowY));
            if (x < limitXMin || x > limitXMax) {
                // A crossing outside the limits is moved to the nearer limit if that pixel is
                // inside. For limits 10 to 20 and a shape reaching from 0 to 30, this marks 10 and
                // 20, and the filling below closes the rest.
                const int32_t limit = x < limitXMin ? limitXMin : limitXMax;
                if (!parity.isInside(limit))
                    continue;
                x = limit;
            }
        }
        mark(x);
        if (!edge.isFlat())
            continue;
        // A shallow edge passes several pixels of this row.
        const auto onRow = [&](int32_t position) {
            return edge.isHorizontal() || RoundToPixel(edge.yAt(position)) == y;
        };
        for (int32_t position = x - 1; position >= limitXMin && position >= edge.minX() && onRow(position); --position)
            mark(position);
        for (int32_t position = x + 1; position <= limitXMax && position <= edge.maxX() && onRow(position); ++position)
            mark(position);
    }

    // Fill the gaps between marked pixels that lie inside.
    const auto count = static_cast<size_t>(width);
    // Bytes that were already set before the call count as marks here too.
    size_t i = NextMarked(row, 0, count);
    while (i < count) {
        const size_t j = NextMarked(row, i + 1, count);
        // One pixel decides for the whole gap, which relies on the outline having left marks where
        // it crosses the row. With i = 2, j = 7 and limitXMin = 10, pixel 14 is tested. After the
        // last mark, j equals count, so the rest of the row is treated as a gap as well.
        const int64_t middle = (int64_t(i) + limitXMin + int64_t(j) + limitXMin) / 2;
        if (j > i + 1 && parity.isInside(static_cast<int32_t>(middle)))
            std::memset(row + i, 1, j - i);
        i = j;
    }
}

void TPolygon2d::makeDiscrete(bool roundHalfUp)
{
    // Points that fall together after rounding all stay in the list, since the optimisation of
    // addDot is not applied here.
    for (TFloatPoint& dot : FDots)
        dot = TFloatPoint::from(dot.intPoint(roundHalfUp));
    rebuildLines();
}

void TPolygon2d::shift(const TFloatPoint& delta)
{
    for (TFloatPoint& dot : FDots)
        dot = dot.add(delta);
    rebuildLines();
}

void TPolygon2d::shift(const TPoint& delta)
{
    shift(TFloatPoint::from(delta));
}

void TPolygon2d::resetOrigin()
{
    const TRectangle area = getOverallArea();
    if (area.isEmpty())
        return;
    // The area holds floored coordinates, so the shift is a whole number and fractions survive: a
    // single point (3.5, 2.25) moves to (0.5, 0.25). Converting before negating avoids integer
    // overflow.
    shift(TFloatPoint::from(-double(area.left), -double(area.top)));
}

void TPolygon2d::rotate(const TFloatPoint& center, double angle)
{
    for (TFloatPoint& dot : FDots)
        dot = TFloatPointMath::rotate(center, dot, angle);
    rebuildLines();
}

void TPolygon2d::clip(const TRectangle& area)
{
    // The neighbours of a removed point become joined by a direct edge, and a closed polygon that
    // loses its first and last point is open afterwards.
    std::erase_if(FDots, [&](const TFloatPoint& dot) { return !area.isInArea(dot); });
    rebuildLines();
}

bool TPolygon2d::equals(const TPolygon2d& other) const
{
    // The size check comes first because std::equal reads as many points from other as this
    // polygon has. A closed polygon therefore differs from the same outline left open, and the
    // optimisation flag is not compared.
    return FDots.size() == other.FDots.size() &&
           std::equal(FDots.begin(), FDots.end(), other.FDots.begin(), SamePoint);
}

// Has to follow direct changes to FDots, because the edges hold coordinates of their own. Fewer
// than two points leave no edges.
void TPolygon2d::rebuildLines()
{
    FLines.clear();
    for (size_t i = 1; i < FDots.size(); ++i)
        FLines.push_back(TLine2::from(FDots[i - 1], FDots[i]));
    invalidateArea();
}
