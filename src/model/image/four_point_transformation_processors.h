#pragma once

// Four-point transformation processors: turn a quad into a transformation
// map by inverse mapping. Each target pixel covered by the quad asks where in
// the untransformed source it comes from, so the result has no holes.
//
// The map's coordinates are those of the quad's discrete bounding box (its
// floored corners; origin at the box's top-left). targetAreaLimit selects
// the part of that box the map covers: entry (x, y) describes box pixel
// (x + limit.left, y + limit.top). The caller sizes the map to the limit.
// Pixels outside the quad, and positions outside [0, W) x [0, H) of the
// source, are "no source".
//
// Two mappings: linear (by the ratio of the distances to opposite edges) and
// perspective (projective map of the unit square onto the quad).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/image/transformation_map.h"

class TFourPointTransformation;

class TFourPointTransformationProcessor
{
public:
    TFourPointTransformationProcessor() = default;
    virtual ~TFourPointTransformationProcessor() = default;
    TFourPointTransformationProcessor(const TFourPointTransformationProcessor&) = delete;
    TFourPointTransformationProcessor& operator=(const TFourPointTransformationProcessor&) = delete;

    // Nothing happens for an empty map, and the map keeps its content when the
    // source size has a zero dimension or the quad's bounding box is empty.
    // Otherwise every entry is written: a source position or "no source".
    void transform(const TFourPointTransformation& fourPointTransformation, TTransFormationMap& targetMap,
                   const TRectangle& targetAreaLimit);

    // Runs processRows(firstRow, endRow) over map rows 0 .. rows - 1, in
    // bands on other threads if it likes, and returns when all are done.
    using TRowBandRunner = std::function<void(int32_t rows, int32_t columns,
                                              const std::function<void(int32_t, int32_t)>& processRows)>;
    // A runner with threads that are kept (a live preview rebuilds the map
    // on every move). Without one, large maps get threads of their own.
    void setRowBandRunner(TRowBandRunner runner) { FRowBandRunner = std::move(runner); }

protected:
    // Set up for the quad and its box size once per transform.
    virtual void prepare(const TFourPointTransformation& fourPointTransformation, int32_t boxWidth,
                         int32_t boxHeight) = 0;
    // Writes the source positions of box row y, columns xFrom..xTo (inside
    // the limit and the quad), to mapEntries[0 .. xTo - xFrom]; positions
    // outside the source become "no source".
    virtual void mapSpan(int32_t y, int32_t xFrom, int32_t xTo, TTransformationMapEntry* mapEntries) const = 0;

    TRowBandRunner FRowBandRunner;
    // Source width and height of the current transform.
    int32_t FSourceWidth = 0;
    int32_t FSourceHeight = 0;

    double FBCLength = 0;
    double FDALength = 0;
    double FCDLength = 0;
    double FABLength = 0;
    double FTargetTopLeftX = 0;
    double FTargetTopLeftY = 0;
    double FTargetTopRightX = 0;
    double FTargetTopRightY = 0;
    double FTargetBottomRightX = 0;
    double FTargetBottomRightY = 0;
    double FTargetBottomLeftX = 0;
    double FTargetBottomLeftY = 0;
    double FVectorABNormalizedX = 0;
    double FVectorABNormalizedY = 0;
    double FVectorBCNormalizedX = 0;
    double FVectorBCNormalizedY = 0;
    double FVectorCDNormalizedX = 0;
    double FVectorCDNormalizedY = 0;
    double FVectorDANormalizedX = 0;
    double FVectorDANormalizedY = 0;
    // A, B, C, D: the corners in box coordinates.
    std::array<TFloatPoint, 4> FFloatTargetCornerPoints{};
};

// Bilinear-patch mapping: u and v are the ratios of the distances to the two
// opposite edges, so the left edge maps to column 0, the right one to W - 1.
class TFourPointTransformationLinearProcessor : public TFourPointTransformationProcessor
{
protected:
    void prepare(const TFourPointTransformation& fourPointTransformation, int32_t boxWidth,
                 int32_t boxHeight) override;
    void mapSpan(int32_t y, int32_t xFrom, int32_t xTo, TTransformationMapEntry* mapEntries) const override;

private:
    // Per-column and per-row halves of the edge distances; they only grow.
    std::vector<double> FxPrecalcDab, FxPrecalcDbc, FxPrecalcDcd, FxPrecalcCda;
    std::vector<double> FyPrecalcDab, FyPrecalcDbc, FyPrecalcDcd, FyPrecalcCda;
    TPoint FPrecalcSize;
};

// Projective mapping of the unit square onto the quad, inverted.
class TFourPointTransformationPerspectiveProcessor : public TFourPointTransformationProcessor
{
protected:
    void prepare(const TFourPointTransformation& fourPointTransformation, int32_t boxWidth,
                 int32_t boxHeight) override;
    void mapSpan(int32_t y, int32_t xFrom, int32_t xTo, TTransformationMapEntry* mapEntries) const override;

private:
    // The inverse (adjugate) of the unit-square-to-quad map.
    double FA = 0, FB = 0, FC = 0, FD = 0, FE = 0, FF = 0, FG = 0, FH = 0, FI = 0;
};
