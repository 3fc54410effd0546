#pragma once

// TPolygon2d: the outline of the polygon tools, the polygon selection and the
// symmetric copies of polygons. An ordered list of sub-pixel points with the
// edges between consecutive points (the closing edge is stored only when the
// last point repeats the first), the bounding area of the points' pixels, an
// even-odd point-in-polygon test and the scan-line routines that turn the
// polygon into filled rows of pixels.
//
// The bounding area is kept as a cache: it grows with addDot, is dropped by
// every operation that moves or drops points and is recomputed on demand, so
// the scan-line routines always see the area of the current points.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "base/types.h"

class TPolygon2d;
using TPolygon2dList = std::vector<std::unique_ptr<TPolygon2d>>;

class TPolygon2d
{
public:
    // Point optimisation off.
    TPolygon2d() = default;
    explicit TPolygon2d(bool optimize) : FOptimize(optimize) {}

    // Empties points, edges and area; the optimisation flag stays.
    void reset();
    // Points, edges, area and the optimisation flag.
    void assign(const TPolygon2d& other);
    std::unique_ptr<TPolygon2d> clone() const { return std::make_unique<TPolygon2d>(*this); }

    // With optimisation on and force off: a repeat of the last point (within
    // 1e-6) is ignored, and a point that continues the last edge's straight
    // line beyond its end replaces that edge's end point.
    void addDot(const TFloatPoint& point, bool force = false);
    void addDot(const TPoint& point, bool force = false);

    // The empty point for an index outside 0 .. getDotCount() - 1.
    TFloatPoint getDot(int32_t index) const;
    // Empty points when there are no points.
    TFloatPoint getFirstDot() const;
    TFloatPoint getLastDot() const;
    int32_t getDotCount() const { return static_cast<int32_t>(FDots.size()); }
    int32_t getLineCount() const { return static_cast<int32_t>(FLines.size()); }
    // The empty line for an index outside 0 .. getLineCount() - 1.
    TLine2 getLine(int32_t index) const;
    const std::vector<TFloatPoint>& dots() const { return FDots; }
    bool isEmpty() const { return FDots.empty(); }

    bool optimize() const { return FOptimize; }
    void setOptimize(bool optimize) { FOptimize = optimize; }

    // The bounding rectangle of the points' pixels (coordinates floored); empty without points.
    TRectangle getOverallArea() const;

    // Even-odd rule over all points, the closing edge included; floating points are floored.
    bool isDotInPolygon(int32_t x, int32_t y) const;
    bool isDotInPolygon(const TPoint& point) const;
    bool isDotInPolygon(const TFloatPoint& point) const;
    // Points on the outline get no special treatment: always false.
    bool isDotOnLine(const TPoint& point) const;

    // At least 3 points and the first point lies within maxDotGap (Euclidean) of point.
    bool dotCloses(const TFloatPoint& point, double maxDotGap) const;
    bool lastDotCloses(double maxDotGap) const;
    // Appends the first point unless the polygon is closed already.
    void close();
    // At least 2 points and the last equals the first.
    bool isClosed() const;

    // The x positions where the outline crosses row y, rounded half away from
    // zero, sorted and paired (span start, span end). A vertex passed straight
    // through counts once, a top or bottom turn twice; shallow edges widen the
    // spans so that every pixel they pass in the row is covered.
    void generateScanLineCrossPositions(int32_t y, std::vector<int32_t>& crossPositions) const;
    // Sets to 1 the bytes of row y's pixels inside the polygon; scanLine[i] is
    // pixel limitXMin + i and holds limitXMax - limitXMin + 1 bytes. Nothing is cleared.
    void generateScanLine(int32_t y, int32_t limitXMin, int32_t limitXMax, std::span<uint8_t> scanLine) const;

    // Every point becomes integer: rounded half away from zero, or floored.
    void makeDiscrete(bool roundHalfUp);
    void shift(const TFloatPoint& delta);
    void shift(const TPoint& delta);
    // Moves the bounding area's top-left corner to (0, 0).
    void resetOrigin();
    // Degrees, counter-clockwise on the screen.
    void rotate(const TFloatPoint& center, double angle);
    // Keeps the points inside area; no points are made at its border.
    void clip(const TRectangle& area);
    // Same points within 1e-6, in the same order.
    bool equals(const TPolygon2d& other) const;

private:
    void rebuildLines();
    void invalidateArea() { FOverallArea = EmptyRectangle; }

    std::vector<TFloatPoint> FDots;
    std::vector<TLine2> FLines;
    mutable TRectangle FOverallArea;
    bool FOptimize = false;
};
