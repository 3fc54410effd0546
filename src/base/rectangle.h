/*
 * Represents pixel areas as plain values, with the short operations defined inline below the
 * struct. Only the top-left corner and the size are stored; getRight and getBottom derive the far
 * edges on demand, and the corner getters on those sides and include build on them. Code that uses
 * a far edge has to rule out an empty rectangle first, because the edge it gets then is a marker
 * and not a position. move and include change the rectangle they are called on and hand back a
 * separate copy.
 */
#pragma once

// The integer rectangle: the one area type of the program.
//
// TRectangle is the one area type of the system: top-left pixel and size; right and bottom
// are inclusive; a width or height of zero or less is empty, wherever it lies.
// Arithmetic whose results depend on 32-bit wrap-around is computed with unsigned
// 32-bit arithmetic (same answers, no signed overflow).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/float_point.h"
#include "base/types.h"

// The platform's left/top/right/bottom rectangle.
struct TRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// Field order matters: the functions below and the rectangle list fill this struct with positional
// braces as left, top, width, height. Swapping two fields would still compile, since all four have
// the same type.
struct TRectangle
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    // --- Constructors -------------------------------------------------------------------
    static TRectangle fromValues(int32_t left, int32_t top, int32_t width, int32_t height);
    static TRectangle fromValues(int32_t width, int32_t height);
    static TRectangle fromValues(const TPoint& topLeft, int32_t width, int32_t height);
    static TRectangle fromDots(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static TRectangle fromPoints(const TPoint& a, const TPoint& b);
    static TRectangle fromPoints(const TFloatPoint& a, const TFloatPoint& b);
    static TRectangle fromPoints(const TFloatPoint& point);
    static TRectangle fromRect(const TRect& rect);
    static TRectangle emptyRectangle();
    TRectangle clone() const;

    // --- Queries ------------------------------------------------------------------------
    bool isEmpty() const;
    bool hasPositiveSize() const;
    bool isOutOfBounds() const;
    bool equals(const TRectangle& other) const;
    bool sizeEquals(const TRectangle& other) const;
    int32_t getSize() const;
    TPoint getSizeAsPoint() const;
    TRect asRect(bool innerBounds) const;
    void getPositions(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const;
    void getPositions(TPoint& topLeft, TPoint& bottomRight) const;
    TPoint getTopLeft() const;
    TPoint getTopRight() const;
    TPoint getBottomLeft() const;
    TPoint getBottomRight() const;
    int32_t getRight() const;
    int32_t getBottom() const;
    TFloatPoint getCenter() const;
    TFloatPoint getRightCenter() const;
    bool isInArea(int32_t x, int32_t y) const;
    bool isInArea(const TPoint& point) const;
    bool isInArea(const TFloatPoint& point) const;
    TPoint getMatchingInArea(const TPoint& point) const;
    bool isCovering(const TRectangle& other) const;
    bool overlapsWith(const TRectangle& other) const;
    TRectangle getOverlay(const TRectangle& other) const;
    bool intersectsWith(const TRectangle& other) const;
    bool canAttach(const TRectangle& other) const;

    // --- Modifiers (change this rectangle and return a copy of the result) ---------------
    TRectangle setTopLeft(const TPoint& point);
    TRectangle setBottomRight(const TPoint& point);
    TRectangle setEmpty();
    TRectangle move(int32_t x, int32_t y);
    TRectangle increase();
    TRectangle increase(int32_t borderSize);
    TRectangle increase(int32_t leftRight, int32_t topBottom);
    TRectangle shrink(int32_t borderSize);
    TRectangle enlarge(int32_t enlargeWidth, int32_t enlargeHeight);
    TRectangle addWidth(int32_t size);
    TRectangle addHeight(int32_t size);
    TRectangle addWidthHeight(int32_t addedWidth, int32_t addedHeight);
    TRectangle include(const TRectangle& other);
    TRectangle include(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    TRectangle include(const TPoint& point);
    TRectangle include(const TFloatPoint& point);
    TRectangle clip(const TRectangle& clipRect);
    TRectangle clipAndDelta(TRectangle& toDelta, const TRectangle& clipRect);

    // Compares all four fields, so two empty rectangles can differ: {5, 5, 0, 0} is not equal to
    // EmptyRectangle. Use isEmpty to test for emptiness.
    friend constexpr bool operator==(const TRectangle&, const TRectangle&) = default;
};

using TRectangleArray = std::vector<TRectangle>;

// The canonical empty rectangle (all four fields 0), a program-wide constant.
inline constexpr TRectangle EmptyRectangle{};

// A copy of `rect` grown so that it holds (x, y).
TRect IncludePointInRect(const TRect& rect, int32_t x, int32_t y);

// --- The small operations, defined here so that every caller can inline them ------------
// (they are called per pixel or per dab in drawing loops).

inline TRectangle TRectangle::fromValues(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // The size is stored as given. A negative width is not turned round into a rectangle on the
    // other side; it makes the result empty.
    return {left, top, width, height};
}

inline TRectangle TRectangle::fromValues(int32_t width, int32_t height)
{
    return {0, 0, width, height};
}

inline TRectangle TRectangle::fromValues(const TPoint& topLeft, int32_t width, int32_t height)
{
    return {topLeft.x, topLeft.y, width, height};
}

// Takes two opposite corners in either order, and both dots belong to the result. Dots (5, 2) and
// (3, 2) give left 3, top 2, width 5 - 3 + 1 = 3 and height 1. A span of 2^31 pixels or more does
// not fit the signed size and comes out as an empty rectangle.
inline TRectangle TRectangle::fromDots(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t minX = std::min(x1, x2);
    const int32_t maxX = std::max(x1, x2);
    const int32_t minY = std::min(y1, y2);
    const int32_t maxY = std::max(y1, y2);
    return {minX, minY, WrapAdd32(WrapSub32(maxX, minX), 1), WrapAdd32(WrapSub32(maxY, minY), 1)};
}

inline TRectangle TRectangle::emptyRectangle()
{
    return {0, 0, 0, 0};
}

inline TRectangle TRectangle::clone() const
{
    return *this;
}

inline bool TRectangle::isEmpty() const
{
    return width <= 0 || height <= 0;
}

inline bool TRectangle::hasPositiveSize() const
{
    return width > 0 && height > 0;
}

inline bool TRectangle::equals(const TRectangle& other) const
{
    return left == other.left && top == other.top && width == other.width && height == other.height;
}

inline bool TRectangle::sizeEquals(const TRectangle& other) const
{
    return width == other.width && height == other.height;
}

inline TPoint TRectangle::getSizeAsPoint() const
{
    return {width, height};
}

inline TPoint TRectangle::getTopLeft() const
{
    return {left, top};
}

inline int32_t TRectangle::getRight() const
{
    // An empty rectangle has no last column, so the largest 32-bit value stands in for it. Taking
    // the maximum of two right edges therefore goes wrong unless empty rectangles are sorted out
    // before, as include does.
    if (isEmpty())
        return std::numeric_limits<int32_t>::max();
    // With left 10 and width 5 the last column is 14. The sum may wrap while the answer still
    // fits: left 2147483647 with width 1 wraps to -2147483648, and subtracting 1 wraps back to
    // 2147483647.
    return WrapSub32(WrapAdd32(left, width), 1);
}

inline int32_t TRectangle::getBottom() const
{
    if (isEmpty())
        return std::numeric_limits<int32_t>::max();
    return WrapSub32(WrapAdd32(top, height), 1);
}

inline TPoint TRectangle::getTopRight() const
{
    return {getRight(), top};
}

inline TPoint TRectangle::getBottomLeft() const
{
    return {left, getBottom()};
}

inline TPoint TRectangle::getBottomRight() const
{
    // Both coordinates are 0 for an empty rectangle, unlike getRight and getBottom, which give the
    // largest 32-bit value. getTopRight and getBottomLeft have no such check and pass that large
    // value on.
    if (isEmpty())
        return {0, 0};
    return {getRight(), getBottom()};
}

inline bool TRectangle::isInArea(int32_t x, int32_t y) const
{
    // The far ends are tested as exclusive limits: left 10 with width 5 accepts x from 10 to 14. A
    // width or height of 0 accepts no point, so isEmpty is not needed here.
    return left <= x && x < WrapAdd32(left, width) && top <= y && y < WrapAdd32(top, height);
}

inline bool TRectangle::isInArea(const TPoint& point) const
{
    return isInArea(point.x, point.y);
}

// The size stays untouched, and an empty rectangle moves too. The result is a copy, so in a
// chained call the second step changes only that temporary and not the original rectangle.
inline TRectangle TRectangle::move(int32_t x, int32_t y)
{
    left = WrapAdd32(left, x);
    top = WrapAdd32(top, y);
    return *this;
}

inline TRectangle TRectangle::include(const TRectangle& other)
{
    // Both empty cases must be settled before the edges are compared, because getRight and
    // getBottom of an empty rectangle would win every maximum. An empty argument adds nothing,
    // whatever its position; an empty target takes over the argument, so its own old position does
    // not count.
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    const int32_t newLeft = std::min(left, other.left);
    const int32_t newTop = std::min(top, other.top);
    // Compared by their inclusive right and bottom edges.
    const int32_t newRight = std::max(getRight(), other.getRight());
    const int32_t newBottom = std::max(getBottom(), other.getBottom());
    // The fields are written only after both far edges are known, since getRight and getBottom
    // read them. The result is the bounding box, gaps included: {0, 0, 10, 10} with {20, 5, 5, 5}
    // has right edge 24 and bottom edge 9, giving {0, 0, 25, 10}.
    left = newLeft;
    top = newTop;
    width = WrapAdd32(WrapSub32(newRight, newLeft), 1);
    height = WrapAdd32(WrapSub32(newBottom, newTop), 1);
    return *this;
}

inline TRectangle TRectangle::include(const TPoint& point)
{
    // A point counts as one whole pixel. Including (3, 4) in an empty rectangle gives {3, 4, 1,
    // 1}.
    return include(fromValues(point, 1, 1));
}
