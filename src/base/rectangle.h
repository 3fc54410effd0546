#pragma once

// The integer rectangle: the one area type of the program.
//
// TRectangle is the one area type of the system: top-left pixel and size; right and bottom
// are inclusive; a width or height of zero or less is empty, wherever it lies.
// Arithmetic whose results depend on 32-bit wrap-around is computed with unsigned
// 32-bit arithmetic (same answers, no signed overflow).

#include <cstdint>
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

    friend constexpr bool operator==(const TRectangle&, const TRectangle&) = default;
};

using TRectangleArray = std::vector<TRectangle>;

// The canonical empty rectangle (all four fields 0), a program-wide constant.
inline constexpr TRectangle EmptyRectangle{};

// A copy of `rect` grown so that it holds (x, y).
TRect IncludePointInRect(const TRect& rect, int32_t x, int32_t y);
