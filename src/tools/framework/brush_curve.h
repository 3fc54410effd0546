#pragma once

// Curves of the curve tool: TFourPointCurve turns a cubic Bezier curve of
// four control points into a connected pixel path (L-shaped corners taken
// out) and hands its dots out by the dotting settings; TBrushCurve stamps the
// brush along the path of a curve from start to end, pulled towards a
// curving point.

#include <cstdint>
#include <functional>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/line_settings.h"
#include "tools/framework/brush_line.h"
#include "tools/framework/pixel_perfect_filter.h"

class TFourPointCurve;

using TCurveProcessCallback = std::function<void(int32_t x, int32_t y, TFourPointCurve& curve, int32_t dotIndex)>;

class TFourPointCurve
{
public:
    // P0 = first, P1 = P2 = P3 = last; every dot handed out.
    TFourPointCurve(const TPoint& firstControlPoint, const TPoint& lastControlPoint);

    // Indexes 0 .. 3; others are ignored. The path is computed anew.
    void setControlPoint(int32_t dotIndex, const TPoint& dot);
    TPoint controlPoint(int32_t dotIndex) const { return FControlPoints[dotIndex & 3]; }
    // Hands the chosen dots of the path to the callback.
    void process(const TCurveProcessCallback& callback);
    // The rectangle spanning the four control points.
    TRectangle getArea() const;

    TDottingSettings dottingSettings;

    // The path (computed on demand by process).
    const TPointArray& dots() const { return FDots; }
    int32_t dotCount() const { return FDotCount; }

private:
    void calculatePath();
    void appendDot(const TPoint& dot);
    void revertDot(const TPoint& dot);

    TPoint FControlPoints[4];
    TPointArray FDots;
    int32_t FDotCount = 0;
    TPixelPerfectDrawProcessor FPixelPerfectDrawProcessor;
};

class TBrushCurve : public TAbstractBrushLine
{
public:
    void setPositions(const TPoint& startPosition, const TPoint& endPosition, const TPoint& curvingPosition);
    void draw() override;
    void draw(const TPoint& startPosition, const TPoint& endPosition, const TPoint& curvingPosition);

private:
    TPoint FStartPosition{0, 0};
    TPoint FEndPosition{0, 0};
    TPoint FCurvingPosition{0, 0};
};
