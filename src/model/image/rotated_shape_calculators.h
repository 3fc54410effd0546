#pragma once

// The calculators of the brush-outlined and filled shapes beside the plain
// oval: a rotated oval, an axis-aligned rectangle, a rotated rectangle and a
// polygon. Each gives one span per row (top row at y = 0) and, where an
// outline is wanted, the outline dots in walking order.

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "model/image/polygon2d.h"
#include "model/image/primitive_shape_calculator.h"

// An oval of width x height turned by an angle (degrees, counter-clockwise).
// The spans are computed once until the next setDimensions.
class TRotatedOvalCalculator : public TPrimitiveShapeCalculator
{
public:
    void setDimensions(int32_t width, int32_t height, float angle);
    // The spans first, then the outline traced from them.
    void calculateDots() override;
    void calculateScanlines() override;
    // The outline dots as a discrete polygon; the caller owns it.
    std::unique_ptr<TPolygon2d> getAsPolygon();

    // The centre of the oval in its own coordinates, measured after calculation.
    const TFloatPoint& measuredRotationCenter() const { return FMeasuredRotationCenter; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    float FAngle = 0;
    TFloatPoint FMeasuredRotationCenter;
};

// An axis-aligned rectangle. Its outline runs clockwise from the top-left
// pixel; a one-pixel-high rectangle lists its row twice (top and bottom).
class TRectangleCalculator : public TPrimitiveShapeCalculator
{
public:
    void setSize(int32_t width, int32_t height);
    void calculateDots() override;
    void calculateScanlines() override;

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// A rectangle of width x height turned about its centre by an angle (degrees).
class TRotatedRectangleCalculator : public TPrimitiveShapeCalculator
{
public:
    void setDimensions(int32_t width, int32_t height, float angle);
    void calculateDots() override;
    void calculateScanlines() override;
    // The four corner pixels' centres, turned and made discrete, closed; the caller owns it.
    std::unique_ptr<TPolygon2d> getAsPolygon() const;

    // The centre the rectangle turns about; after the spans, their area's centre.
    const TFloatPoint& rotationCenter() const { return FRotationCenter; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    float FAngle = 0;
    TFloatPoint FRotationCenter;
};

// The spans of a polygon (even-odd inside); a row with gaps spans from its
// first to its last inside pixel. A polygon has no outline dots here.
class TPolygonCalculator : public TPrimitiveShapeCalculator
{
public:
    // A discrete copy moved so that the given polygon's area starts at (0, 0).
    void setPolygon(const TPolygon2d& polygon);
    void calculateDots() override;
    void calculateScanlines() override;

    const TPolygon2d& polygon() const { return FPolygon; }

private:
    TPolygon2d FPolygon;
};
