/*
 * Builds, queries, combines and clips integer rectangles stored as left, top, width and height.
 * The internal edge helpers return exclusive right and bottom edges, while several queries
 * subtract 1 to report the last pixel inside. Overlap and covering tests all go through
 * getOverlay, which clips a copy, so the clipping rules decide their answers too. Modifiers change
 * the object itself and return it by value: in a chain, the second call works on a temporary copy
 * and the named rectangle keeps just the first change.
 */
#include "base/rectangle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/float_point.h"

// Every sum and difference of fields goes through WrapAdd32 / WrapSub32 (types.h): the
// original computes them in 32-bit integers with wrap-around, which the out-of-bounds test
// relies on; unsigned arithmetic gives the same answers without signed overflow.

namespace {

// asRect puts this value in all four fields to mark an empty rectangle.
constexpr int32_t MaxInt32 = std::numeric_limits<int32_t>::max();

// Exclusive right / bottom edges (left + width, top + height), wrapping.
int32_t RightEdge(const TRectangle& r)
{
    return WrapAdd32(r.left, r.width);
}

int32_t BottomEdge(const TRectangle& r)
{
    return WrapAdd32(r.top, r.height);
}

// For include(floating point): truncated toward zero and moved one further away from zero
// when the fractional part is at least 1e-6 in magnitude.
int32_t CeilAwayFromZero(double value)
{
    // 2.3 gives 3 and -2.3 gives -3, but 2.0000001 stays 2, so tiny rounding errors do not add a
    // pixel.
    double whole = std::trunc(value);
    if (std::fabs(value - whole) >= 1e-6)
        whole += value < 0 ? -1 : 1;
    // Keep the low 32 bits of the 64-bit integer, without an undefined conversion for
    // values beyond the 64-bit range.
    if (whole >= 9223372036854775807.0)
        return static_cast<int32_t>(std::numeric_limits<int64_t>::max());
    if (whole <= -9223372036854775808.0)
        return static_cast<int32_t>(std::numeric_limits<int64_t>::min());
    // Values outside the 32-bit range wrap here instead of saturating.
    return static_cast<int32_t>(static_cast<int64_t>(whole));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Constructors
// ---------------------------------------------------------------------------------------

TRectangle TRectangle::fromPoints(const TPoint& a, const TPoint& b)
{
    return fromDots(a.x, a.y, b.x, b.y);
}

TRectangle TRectangle::fromPoints(const TFloatPoint& a, const TFloatPoint& b)
{
    // One empty point is enough to make the result empty.
    if (a.isEmpty() || b.isEmpty())
        return emptyRectangle();
    return fromPoints(a.intPoint(false), b.intPoint(false));
}

TRectangle TRectangle::fromPoints(const TFloatPoint& point)
{
    // An empty point is not tested: it gives the 1 x 1 rectangle at UndefinedPoint.
    return fromValues(point.intPoint(false), 1, 1);
}

TRectangle TRectangle::fromRect(const TRect& rect)
{
    int32_t left = rect.left;
    int32_t right = rect.right;
    int32_t top = rect.top;
    int32_t bottom = rect.bottom;
    // Corners may come in either order; without the swaps a reversed pair would give a negative
    // extent.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Both edges count as inside, hence the + 1: left 10 and right 19 give width 10. This matches
    // asRect(true); feeding in the result of asRect(false) gives one column and one row more.
    return {left, top, WrapAdd32(WrapSub32(right, left), 1), WrapAdd32(WrapSub32(bottom, top), 1)};
}

// ---------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------

bool TRectangle::isOutOfBounds() const
{
    // A positive start whose edge is not positive signals wrap-around: left 2147483000 plus width
    // 1000 becomes -2147483296. A negative start needs no test, since adding a positive size to it
    // cannot overflow.
    return (left > 0 && RightEdge(*this) <= 0) || (top > 0 && BottomEdge(*this) <= 0);
}

int32_t TRectangle::getSize() const
{
    if (isEmpty())
        return 0;
    // Keeps the low 32 bits of the area, so 65536 x 65536 gives 0.
    return WrapMul32(width, height);
}

TRect TRectangle::asRect(bool innerBounds) const
{
    if (isEmpty())
        return {MaxInt32, MaxInt32, MaxInt32, MaxInt32};
    // With innerBounds the right and bottom fields name the last pixel inside; without it they lie
    // one past it.
    const int32_t inner = innerBounds ? 1 : 0;
    return {left, top, WrapSub32(RightEdge(*this), inner), WrapSub32(BottomEdge(*this), inner)};
}

void TRectangle::getPositions(int32_t& outLeft, int32_t& outTop, int32_t& outRight,
                              int32_t& outBottom) const
{
    outLeft = left;
    outTop = top;
    // There is no test for emptiness: with width 0 the right position is left - 1.
    outRight = WrapSub32(RightEdge(*this), 1);
    outBottom = WrapSub32(BottomEdge(*this), 1);
}

void TRectangle::getPositions(TPoint& topLeft, TPoint& bottomRight) const
{
    getPositions(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

TFloatPoint TRectangle::getCenter() const
{
    if (isEmpty())
        return TFloatPoint::asEmpty();
    // Dividing by 2.0 keeps the half: left 10 and width 5 give 12.5.
    return TFloatPoint::from(left + width / 2.0, top + height / 2.0);
}

TFloatPoint TRectangle::getRightCenter() const
{
    if (isEmpty())
        return TFloatPoint::asEmpty();
    return TFloatPoint::from(getRight(), top + height / 2.0);
}

bool TRectangle::isInArea(const TFloatPoint& point) const
{
    return isInArea(point.intPoint(false));
}

TPoint TRectangle::getMatchingInArea(const TPoint& point) const
{
    // A point already inside is returned as it is. The empty test has to precede the clamping,
    // because an empty rectangle has no pixel to clamp to.
    if (isInArea(point))
        return point;
    if (isEmpty())
        return UndefinedPoint;
    return {std::min(std::max(point.x, left), getRight()),
            std::min(std::max(point.y, top), getBottom())};
}

bool TRectangle::isCovering(const TRectangle& other) const
{
    const TRectangle overlay = getOverlay(other);
    // Covered means that clipping took nothing away from other. A 4 x 4 rectangle at (8, 8)
    // against a 10 x 10 one at (0, 0) leaves 2 x 2, so the answer is false. An empty other counts
    // as covered, as clip returns it unchanged.
    return overlay.width >= other.width && overlay.height >= other.height;
}

bool TRectangle::overlapsWith(const TRectangle& other) const
{
    return !getOverlay(other).isEmpty();
}

TRectangle TRectangle::getOverlay(const TRectangle& other) const
{
    // Clipping a copy leaves both operands as they were.
    TRectangle result = other;
    result.clip(*this);
    return result;
}

bool TRectangle::intersectsWith(const TRectangle& other) const
{
    // The corners tested are pixels inside other, so the exclusive edges go back by one. The
    // answer depends on these four corners alone; overlapsWith compares the whole areas.
    const int32_t otherRight = WrapSub32(RightEdge(other), 1);
    const int32_t otherBottom = WrapSub32(BottomEdge(other), 1);
    return isInArea(other.left, other.top) || isInArea(otherRight, other.top)
        || isInArea(other.left, otherBottom) || isInArea(otherRight, otherBottom);
}

bool TRectangle::canAttach(const TRectangle& other) const
{
    // Side by side: same rows and one exclusive edge equal to the other's start, so the two join
    // into one rectangle without gap or overlap. Left 0 with width 10 attaches to left 10, not to
    // left 11.
    if (top == other.top && height == other.height
        && (other.left == RightEdge(*this) || RightEdge(other) == left))
        return true;
    if (left == other.left && width == other.width
        && (other.top == BottomEdge(*this) || BottomEdge(other) == top))
        return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Modifiers
// ---------------------------------------------------------------------------------------

TRectangle TRectangle::setTopLeft(const TPoint& point)
{
    // Moves the rectangle; width and height stay, so the bottom right corner moves along.
    left = point.x;
    top = point.y;
    return *this;
}

TRectangle TRectangle::setBottomRight(const TPoint& point)
{
    // The point is the last pixel inside, measured from the current corner: left 2 and x 5 give
    // width 4. To set both corners, call setTopLeft first, since calling it afterwards would shift
    // the corner set here.
    width = WrapAdd32(WrapSub32(point.x, left), 1);
    height = WrapAdd32(WrapSub32(point.y, top), 1);
    return *this;
}

TRectangle TRectangle::setEmpty()
{
    *this = emptyRectangle();
    return *this;
}

TRectangle TRectangle::increase()
{
    // This overload alone among the increase methods leaves an empty rectangle empty; increase(1)
    // turns a 0 x 0 one into 2 x 2.
    if (isEmpty())
        return *this;
    return increase(1);
}

TRectangle TRectangle::increase(int32_t borderSize)
{
    return increase(borderSize, borderSize);
}

TRectangle TRectangle::increase(int32_t leftRight, int32_t topBottom)
{
    // The size grows by twice the border because both sides move outwards. Negative amounts move
    // the sides inwards, without a floor at 0.
    left = WrapSub32(left, leftRight);
    width = WrapAdd32(width, WrapMul32(2, leftRight));
    top = WrapSub32(top, topBottom);
    height = WrapAdd32(height, WrapMul32(2, topBottom));
    return *this;
}

TRectangle TRectangle::shrink(int32_t borderSize)
{
    // Doubled in 64 bits, so that a very large border cannot wrap and pass the comparisons below.
    const int64_t twice = 2 * static_cast<int64_t>(borderSize);
    // Each axis is handled by itself. Width 5 with border 3 collapses to 0 and keeps left; width 6
    // also ends at 0, but left moves by 3.
    if (width < twice) {
        width = 0;
    } else {
        left = WrapAdd32(left, borderSize);
        width = WrapSub32(width, WrapMul32(2, borderSize));
    }
    if (height < twice) {
        height = 0;
    } else {
        top = WrapAdd32(top, borderSize);
        height = WrapSub32(height, WrapMul32(2, borderSize));
    }
    return *this;
}

TRectangle TRectangle::enlarge(int32_t enlargeWidth, int32_t enlargeHeight)
{
    if (isEmpty())
        return *this;
    // The sign is ignored, so (-2, 3) adds 2 on the left and right and 3 at the top and bottom.
    return increase(WrapAbs32(enlargeWidth), WrapAbs32(enlargeHeight));
}

TRectangle TRectangle::addWidth(int32_t size)
{
    // Stops at 0 and has no test for emptiness, so a zero width can grow again. addWidthHeight
    // differs on both points.
    width = std::max(WrapAdd32(width, size), 0);
    return *this;
}

TRectangle TRectangle::addHeight(int32_t size)
{
    height = std::max(WrapAdd32(height, size), 0);
    return *this;
}

TRectangle TRectangle::addWidthHeight(int32_t addedWidth, int32_t addedHeight)
{
    if (isEmpty())
        return *this;
    width = WrapAdd32(width, addedWidth);
    height = WrapAdd32(height, addedHeight);
    return *this;
}

TRectangle TRectangle::include(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return include(fromDots(x1, y1, x2, y2));
}

TRectangle TRectangle::include(const TFloatPoint& point)
{
    if (point.isEmpty())
        return *this; // an empty point has no pixel to include
    // Rounding away from zero takes in the outer pixel of a fractional position: (2.3, -0.5)
    // includes (3, -1).
    return include(TPoint{CeilAwayFromZero(point.Fx), CeilAwayFromZero(point.Fy)});
}

TRectangle TRectangle::clip(const TRectangle& clipRect)
{
    if (isEmpty())
        return *this;
    // Must come before the edge comparisons: a wrapped right edge is negative and would pass as
    // lying inside the clip area.
    if (isOutOfBounds()) {
        setEmpty();
        return *this;
    }
    const int32_t clipRight = RightEdge(clipRect);
    const int32_t clipBottom = BottomEdge(clipRect);
    if (left >= clipRect.left && top >= clipRect.top && RightEdge(*this) <= clipRight
        && BottomEdge(*this) <= clipBottom)
        return *this;
    // Left and top go first and take from the size what they add to the position, so the far edges
    // stay put for the tests below. Left 2, width 10 clipped to left 5, width 4: width becomes 7,
    // then edge 12 exceeds 9 by 3 and width ends at 4.
    if (clipRect.left > left) {
        width = WrapSub32(width, WrapSub32(clipRect.left, left));
        left = clipRect.left;
    }
    if (clipRect.top > top) {
        height = WrapSub32(height, WrapSub32(clipRect.top, top));
        top = clipRect.top;
    }
    if (RightEdge(*this) > clipRight)
        width = WrapSub32(width, WrapSub32(RightEdge(*this), clipRight));
    if (BottomEdge(*this) > clipBottom)
        height = WrapSub32(height, WrapSub32(BottomEdge(*this), clipBottom));
    // Rectangles that do not meet reach this point with a negative size, which becomes 0.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    return *this;
}

TRectangle TRectangle::clipAndDelta(TRectangle& toDelta, const TRectangle& clipRect)
{
    // An empty clip area empties both rectangles here, whereas clip has no such test.
    if (isEmpty() || clipRect.isEmpty()) {
        setEmpty();
        toDelta.setEmpty();
        return *this;
    }
    const int32_t clipRight = RightEdge(clipRect);
    const int32_t clipBottom = BottomEdge(clipRect);
    if (left >= clipRect.left && top >= clipRect.top && RightEdge(*this) <= clipRight
        && BottomEdge(*this) <= clipBottom)
        return *this;
    if (clipRect.left > left) {
        // toDelta gets the same shift and size change, so the two stay aligned, as when one
        // describes a source and the other its destination. With left 0, width 10, clip left 3 and
        // toDelta left 100, d is 3: the lefts become 3 and 103, and both widths lose 3.
        const int32_t d = WrapSub32(clipRect.left, left);
        left = WrapAdd32(left, d);
        toDelta.left = WrapAdd32(toDelta.left, d);
        width = WrapSub32(width, d);
        toDelta.width = WrapSub32(toDelta.width, d);
    }
    if (clipRect.top > top) {
        const int32_t d = WrapSub32(clipRect.top, top);
        top = WrapAdd32(top, d);
        toDelta.top = WrapAdd32(toDelta.top, d);
        height = WrapSub32(height, d);
        toDelta.height = WrapSub32(toDelta.height, d);
    }
    if (RightEdge(*this) > clipRight) {
        const int32_t d = WrapSub32(RightEdge(*this), clipRight);
        width = WrapSub32(width, d);
        toDelta.width = WrapSub32(toDelta.width, d);
    }
    if (BottomEdge(*this) > clipBottom) {
        const int32_t d = WrapSub32(BottomEdge(*this), clipBottom);
        height = WrapSub32(height, d);
        toDelta.height = WrapSub32(toDelta.height, d);
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // toDelta may have had a different size from this rectangle, so it needs its own floor at 0.
    toDelta.width = std::max(toDelta.width, 0);
    toDelta.height = std::max(toDelta.height, 0);
    return *this;
}

// ---------------------------------------------------------------------------------------
// Free operation
// ---------------------------------------------------------------------------------------

TRect IncludePointInRect(const TRect& rect, int32_t x, int32_t y)
{
    // The point's own coordinates become the right and bottom edges, with no + 1, so these edges
    // are inclusive: right 5 and x 9 give right 9.
    return {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x),
            std::max(rect.bottom, y)};
}
