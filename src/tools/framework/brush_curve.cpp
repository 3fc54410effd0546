/*
 * Samples a cubic Bezier curve, joins the samples with straight pixel lines and drops corner
 * pixels as the path grows, then hands chosen dots to a callback. The path is cached: process
 * builds it while FDotCount is 0, and setControlPoint empties it again. Each new dot goes through
 * appendDot into the pixel-perfect filter, whose callback lands in revertDot and can shorten the
 * path. TBrushCurve builds a fresh curve for each draw and passes its dots on to processDot.
 */
#include "tools/framework/brush_curve.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "model/image/line.h"

namespace {

int32_t Round(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

double Length(const TPoint& a, const TPoint& b)
{
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

} // namespace

TFourPointCurve::TFourPointCurve(const TPoint& firstControlPoint, const TPoint& lastControlPoint)
    : FControlPoints{firstControlPoint, lastControlPoint, lastControlPoint, lastControlPoint}
{
    // The callback captures this, so the curve must stay at one address while its filter can call
    // back.
    FPixelPerfectDrawProcessor.setOnPixelPerfectDrawRevertPixel([this](const TPoint& dot) { revertDot(dot); });
}

void TFourPointCurve::setControlPoint(int32_t dotIndex, const TPoint& dot)
{
    if (dotIndex < 0 || dotIndex > 3)
        return;
    FControlPoints[dotIndex] = dot;
    FDots.clear();
    FDotCount = 0;
}

TRectangle TFourPointCurve::getArea() const
{
    // A Bezier curve stays inside the hull of its control points, so this box bounds the path
    // without computing it.
    TRectangle area = TRectangle::emptyRectangle();
    for (const TPoint& point : FControlPoints)
        area.include(point);
    return area;
}

void TFourPointCurve::appendDot(const TPoint& dot)
{
    FDots.resize(static_cast<size_t>(FDotCount));
    FDots.push_back(dot);
    // Counted before the filter sees the dot, because revertDot looks for the corner at FDotCount
    // - 2.
    ++FDotCount;
    FPixelPerfectDrawProcessor.processPixel(dot);
}

void TFourPointCurve::revertDot(const TPoint& dot)
{
    // The corner is the dot before the last one.
    if (FDotCount >= 2 && FDots[static_cast<size_t>(FDotCount - 2)] == dot) {
        // The last dot moves into the corner's slot: (0,0), (1,0), (1,1) becomes (0,0), (1,1). The
        // end of the path stays the same, so calculatePath can go on from it.
        FDots[static_cast<size_t>(FDotCount - 2)] = FDots[static_cast<size_t>(FDotCount - 1)];
        --FDotCount;
        FDots.resize(static_cast<size_t>(FDotCount));
    }
}

void TFourPointCurve::calculatePath()
{
    const TPoint* p = FControlPoints;
    int64_t legs = 0;
    for (int32_t i = 0; i < 3; ++i)
        legs += static_cast<int64_t>(std::trunc(1.2 * Length(p[i], p[i + 1])));
    // At least 3, so the step is finite even when all four points coincide. From (0,0) with the
    // other points at (10,0) the legs are 12, 0 and 0 and n is 15; the last sample, at t = 14/15,
    // has x = 9.997 and rounds to 10.
    const int64_t n = 3 + legs;
    FDots.clear();
    FDots.reserve(static_cast<size_t>(2 * n));
    FDotCount = 0;
    FPixelPerfectDrawProcessor.reset();
    appendDot(p[0]);
    const double step = 1.0 / static_cast<double>(n);
    double t = 0;
    for (int64_t k = 1; k < n; ++k) {
        t += step;
        const double u = 1 - t;
        const double a = u * u * u;
        const double b = 3 * t * u * u;
        const double c = 3 * t * t * u;
        const double d = t * t * t;
        const TPoint sample{Round(p[0].x * a + p[1].x * b + p[2].x * c + p[3].x * d),
                            Round(p[0].y * a + p[1].y * b + p[2].y * c + p[3].y * d)};
        const TPoint last = FDots[static_cast<size_t>(FDotCount - 1)];
        if (sample == last)
            continue;
        TLine line(last, sample);
        line.process([this](int32_t x, int32_t y, TLine&, int32_t) {
            const TPoint dot{x, y};
            if (dot != FDots[static_cast<size_t>(FDotCount - 1)])
                appendDot(dot);
        });
    }
}

void TFourPointCurve::process(const TCurveProcessCallback& callback)
{
    if (FDotCount == 0)
        calculatePath();
    FPixelPerfectDrawProcessor.reset();
    const auto handOut = [&](int32_t index, int32_t dotIndex) {
        const TPoint dot = FDots[static_cast<size_t>(index)];
        callback(dot.x, dot.y, *this, dotIndex);
    };
    const int32_t n = dottingSettings.n;
    switch (dottingSettings.mode) {
    case DNDots:
        if (n == 1) {
            // One dot has no spacing: it is the first.
            handOut(0, 0);
            break;
        }
        // Spreads n dots evenly, both ends included: n = 3 over 11 dots picks indexes 0, 5 and 10.
        // The callback gets c as its dot index, not the place in the path.
        for (int32_t c = 0; c < n; ++c)
            handOut(Round(static_cast<double>(c) / (n - 1) * (FDotCount - 1)), c);
        break;
    case DNthPixel: {
        TPoint last = FDots[0];
        handOut(0, 0);
        for (int32_t i = 1; i < FDotCount; ++i) {
            const TPoint dot = FDots[static_cast<size_t>(i)];
            // Straight-line distance from the last dot handed out, not a count of path dots: with
            // n = 3 a diagonal from (0,0) skips (2,2) at 2.83 and hands out (3,3).
            if (Length(last, dot) >= n) {
                handOut(i, i);
                last = dot;
            }
        }
        break;
    }
    case DContinous:
        for (int32_t i = 0; i < FDotCount; ++i)
            handOut(i, i);
        break;
    }
}

void TBrushCurve::setPositions(const TPoint& startPosition, const TPoint& endPosition, const TPoint& curvingPosition)
{
    FStartPosition = startPosition;
    FEndPosition = endPosition;
    FCurvingPosition = curvingPosition;
}

void TBrushCurve::draw()
{
    TFourPointCurve curve(FStartPosition, FEndPosition);
    curve.dottingSettings = lineSettings.dottingSettings;
    // Points 2 and 3 keep the end position from the constructor, so this point alone bends the
    // curve.
    curve.setControlPoint(1, FCurvingPosition);
    curve.process([this](int32_t x, int32_t y, TFourPointCurve& owner, int32_t dotIndex) {
        processDot(TPoint{x, y}, dotIndex, owner.dotCount());
    });
}

void TBrushCurve::draw(const TPoint& startPosition, const TPoint& endPosition, const TPoint& curvingPosition)
{
    setPositions(startPosition, endPosition, curvingPosition);
    draw();
}
