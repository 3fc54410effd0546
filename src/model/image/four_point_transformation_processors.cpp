#include "model/image/four_point_transformation_processors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "model/image/four_point_transformation.h"
#include "model/image/polygon2d.h"
#include "platform/processor_count.h"

namespace {

void FillNoSource(TTransformationMapEntry* entries, int32_t count)
{
    if (count > 0)
        std::fill_n(entries, count, TTransFormationMap::noSource());
}

// Rows of a large map are independent: they are computed in bands on a few
// threads of their own (the calling one included), so that a big quad is
// ready within a frame of the live preview. A thread that cannot be started
// leaves its band to the calling thread.
template <class F>
void RunInRowBands(int32_t rows, int32_t columns, const F& processRows)
{
    constexpr int64_t MinEntriesPerBand = 128 * 1024;
    constexpr int64_t MaxBands = 8;
    const int64_t entries = static_cast<int64_t>(rows) * std::max(columns, 0);
    const int64_t cores = UsableProcessorCount();
    const auto bands = static_cast<int32_t>(std::min({cores, MaxBands, entries / MinEntriesPerBand}));
    if (bands <= 1) {
        processRows(0, rows);
        return;
    }
    auto bandRows = [rows, bands](int32_t band) {
        return static_cast<int32_t>(static_cast<int64_t>(rows) * band / bands);
    };
    std::vector<std::thread> threads;
    for (int32_t band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(processRows, bandRows(band), bandRows(band + 1));
        } catch (const std::system_error&) {
            processRows(bandRows(band), bandRows(band + 1));
        }
    }
    processRows(0, bandRows(1));
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

// --- Common frame ---------------------------------------------------------------------------

void TFourPointTransformationProcessor::transform(const TFourPointTransformation& fourPointTransformation,
                                                  TTransFormationMap& targetMap, const TRectangle& targetAreaLimit)
{
    if (targetMap.isEmpty())
        return;
    std::unique_ptr<TPolygon2d> polygon = fourPointTransformation.getRectanglePolygon();
    polygon->makeDiscrete(false);
    const TRectangle box = polygon->getOverallArea();
    const TPoint sourceSize = fourPointTransformation.getSourceSize();
    if (sourceSize.x <= 0 || sourceSize.y <= 0 || box.isEmpty())
        return;
    polygon->shift(TPoint{-box.left, -box.top});
    FSourceWidth = sourceSize.x;
    FSourceHeight = sourceSize.y;
    for (size_t i = 0; i < FFloatTargetCornerPoints.size(); ++i)
        FFloatTargetCornerPoints[i] = polygon->getDot(static_cast<int32_t>(i));
    prepare(fourPointTransformation, box.width, box.height);

    // The map may be smaller than the limit; never write beyond it.
    const int32_t columns = std::min(targetAreaLimit.width, targetMap.width());
    const int32_t rows = std::min(targetAreaLimit.height, targetMap.height());
    const int32_t firstColumn = targetAreaLimit.left;
    const int32_t lastColumn = firstColumn + columns - 1;
    auto processRows = [&](int32_t firstRow, int32_t endRow) {
        std::vector<int32_t> crossings;
        for (int32_t mapY = firstRow; mapY < endRow; ++mapY) {
            TTransformationMapEntry* mapRow = targetMap.row(mapY);
            const int32_t y = mapY + targetAreaLimit.top;
            int32_t written = 0; // map entries of this row done so far
            if (mapY < rows && columns > 0 && y >= 0 && y < box.height) {
                polygon->generateScanLineCrossPositions(y, crossings);
                for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                    const int32_t from = std::max({crossings[i], firstColumn + written, 0});
                    const int32_t to = std::min({crossings[i + 1], lastColumn, box.width - 1});
                    if (from > to)
                        continue;
                    FillNoSource(mapRow + written, from - firstColumn - written);
                    mapSpan(y, from, to, mapRow + (from - firstColumn));
                    written = to - firstColumn + 1;
                }
            }
            FillNoSource(mapRow + written, targetMap.width() - written);
        }
    };
    if (FRowBandRunner)
        FRowBandRunner(targetMap.height(), targetMap.width(), processRows);
    else
        RunInRowBands(targetMap.height(), targetMap.width(), processRows);
}

// --- Linear ---------------------------------------------------------------------------------

namespace {

// Unit vector from a to b; (0, 0) for a zero-length edge.
void UnitVector(const TFloatPoint& a, const TFloatPoint& b, double& length, double& x, double& y)
{
    const double dx = b.Fx - a.Fx;
    const double dy = b.Fy - a.Fy;
    length = std::sqrt(dx * dx + dy * dy);
    x = length > 0 ? dx / length : 0;
    y = length > 0 ? dy / length : 0;
}

void Grow(std::vector<double>& values, int32_t size)
{
    if (static_cast<int32_t>(values.size()) < size)
        values.resize(static_cast<size_t>(size));
}

} // namespace

void TFourPointTransformationLinearProcessor::prepare(const TFourPointTransformation& /*fourPointTransformation*/,
                                                      int32_t boxWidth, int32_t boxHeight)
{
    const TFloatPoint& a = FFloatTargetCornerPoints[0];
    const TFloatPoint& b = FFloatTargetCornerPoints[1];
    const TFloatPoint& c = FFloatTargetCornerPoints[2];
    const TFloatPoint& d = FFloatTargetCornerPoints[3];
    FTargetTopLeftX = a.Fx;
    FTargetTopLeftY = a.Fy;
    FTargetTopRightX = b.Fx;
    FTargetTopRightY = b.Fy;
    FTargetBottomRightX = c.Fx;
    FTargetBottomRightY = c.Fy;
    FTargetBottomLeftX = d.Fx;
    FTargetBottomLeftY = d.Fy;
    UnitVector(a, b, FABLength, FVectorABNormalizedX, FVectorABNormalizedY);
    UnitVector(b, c, FBCLength, FVectorBCNormalizedX, FVectorBCNormalizedY);
    UnitVector(c, d, FCDLength, FVectorCDNormalizedX, FVectorCDNormalizedY);
    UnitVector(d, a, FDALength, FVectorDANormalizedX, FVectorDANormalizedY);

    for (auto* values : {&FxPrecalcDab, &FxPrecalcDbc, &FxPrecalcDcd, &FxPrecalcCda})
        Grow(*values, boxWidth);
    for (auto* values : {&FyPrecalcDab, &FyPrecalcDbc, &FyPrecalcDcd, &FyPrecalcCda})
        Grow(*values, boxHeight);
    FPrecalcSize = {std::max(FPrecalcSize.x, boxWidth), std::max(FPrecalcSize.y, boxHeight)};
    for (int32_t x = 0; x < boxWidth; ++x) {
        FxPrecalcDab[x] = (x - FTargetTopLeftX) * FVectorABNormalizedY;
        FxPrecalcDbc[x] = (x - FTargetTopRightX) * FVectorBCNormalizedY;
        FxPrecalcDcd[x] = (x - FTargetBottomRightX) * FVectorCDNormalizedY;
        FxPrecalcCda[x] = (x - FTargetBottomLeftX) * FVectorDANormalizedY;
    }
    for (int32_t y = 0; y < boxHeight; ++y) {
        FyPrecalcDab[y] = FVectorABNormalizedX * (y - FTargetTopLeftY);
        FyPrecalcDbc[y] = FVectorBCNormalizedX * (y - FTargetTopRightY);
        FyPrecalcDcd[y] = FVectorCDNormalizedX * (y - FTargetBottomRightY);
        FyPrecalcCda[y] = FVectorDANormalizedX * (y - FTargetBottomLeftY);
    }
}

// The division of the spans below vectorises only when the compiler may
// evaluate it for every pixel, which IEEE arithmetic allows (a zero gives an
// infinity or NaN that the select then drops); trapping maths would forbid it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif

void TFourPointTransformationLinearProcessor::mapSpan(int32_t y, int32_t xFrom, int32_t xTo,
                                                     TTransformationMapEntry* mapEntries) const
{
    const double width = FSourceWidth;
    const double height = FSourceHeight;
    const double lastColumn = FSourceWidth - 1;
    const double lastRow = FSourceHeight - 1;
    const double widthLimit = std::nextafter(static_cast<float>(FSourceWidth), 0.0F);
    const double heightLimit = std::nextafter(static_cast<float>(FSourceHeight), 0.0F);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double yAB = FyPrecalcDab[y];
    const double yBC = FyPrecalcDbc[y];
    const double yCD = FyPrecalcDcd[y];
    const double yDA = FyPrecalcCda[y];
    // Restricted: the compiler cannot tell that the map and the tables are
    // apart, and checking that at run time for each pair costs too much.
    const double* __restrict xAB = FxPrecalcDab.data() + xFrom;
    const double* __restrict xBC = FxPrecalcDbc.data() + xFrom;
    const double* __restrict xCD = FxPrecalcDcd.data() + xFrom;
    const double* __restrict xDA = FxPrecalcCda.data() + xFrom;
    TTransformationMapEntry* __restrict entries = mapEntries;
    // Without branches, so that the compiler can vectorise it: both
    // quotients are computed for every pixel and the zero sums selected away.
    const int32_t count = xTo - xFrom + 1;
    for (int32_t i = 0; i < count; ++i) {
        const double dAB = std::fabs(xAB[i] - yAB);
        const double dBC = std::fabs(xBC[i] - yBC);
        const double dCD = std::fabs(xCD[i] - yCD);
        const double dDA = std::fabs(xDA[i] - yDA);
        const double horizontalSum = dDA + dBC;
        const double verticalSum = dAB + dCD;
        const double uQuotient = lastColumn * dDA / horizontalSum;
        const double vQuotient = lastRow * dAB / verticalSum;
        const double u = horizontalSum != 0 ? uQuotient : 0;
        const double v = verticalSum != 0 ? vQuotient : 0;
        // Never negative: the distances are absolute.
        const bool inside = (u < width) & (v < height);
        // Checked in double, kept below the size in single precision (a
        // value just below the size may round up to it). Selected in double:
        // a mask of doubles cannot choose between floats.
        entries[i].x = static_cast<float>(inside ? (widthLimit < u ? widthLimit : u) : nan);
        entries[i].y = static_cast<float>(inside ? (heightLimit < v ? heightLimit : v) : nan);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// --- Perspective ----------------------------------------------------------------------------

void TFourPointTransformationPerspectiveProcessor::prepare(
    const TFourPointTransformation& /*fourPointTransformation*/, int32_t /*boxWidth*/, int32_t /*boxHeight*/)
{
    // The shifted, floored corners share the origin of the quad's target area.
    const double x0 = FFloatTargetCornerPoints[0].Fx, y0 = FFloatTargetCornerPoints[0].Fy;
    const double x1 = FFloatTargetCornerPoints[1].Fx, y1 = FFloatTargetCornerPoints[1].Fy;
    const double x2 = FFloatTargetCornerPoints[2].Fx, y2 = FFloatTargetCornerPoints[2].Fy;
    const double x3 = FFloatTargetCornerPoints[3].Fx, y3 = FFloatTargetCornerPoints[3].Fy;

    // The unit square onto the quad.
    const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    double den = dx1 * dy2 - dy1 * dx2;
    if (std::fabs(den) <= 1e-20)
        den = 1e-20;
    const double g = (dx3 * dy2 - dx2 * dy3) / den;
    const double h = (dx1 * dy3 - dy1 * dx3) / den;
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
    const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;

    // Its inverse by the adjugate.
    FA = e - f * h;
    FB = c * h - b;
    FC = b * f - c * e;
    FD = f * g - d;
    FE = a - c * g;
    FF = c * d - a * f;
    FG = d * h - e * g;
    FH = b * g - a * h;
    FI = a * e - b * d;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif

void TFourPointTransformationPerspectiveProcessor::mapSpan(int32_t y, int32_t xFrom, int32_t xTo,
                                                          TTransformationMapEntry* mapEntries) const
{
    const double width = FSourceWidth;
    const double height = FSourceHeight;
    const double lastColumn = FSourceWidth - 1;
    const double lastRow = FSourceHeight - 1;
    const double widthLimit = std::nextafter(static_cast<float>(FSourceWidth), 0.0F);
    const double heightLimit = std::nextafter(static_cast<float>(FSourceHeight), 0.0F);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double uRow = FB * y + FC;
    const double vRow = FE * y + FF;
    const double qRow = FH * y + FI;
    // Without branches, so that the compiler can vectorise it. v is computed
    // even where u is already outside; it changes nothing there.
    const int32_t count = xTo - xFrom + 1;
    for (int32_t i = 0; i < count; ++i) {
        const double x = xFrom + i;
        const double q = FG * x + qRow;
        const double factor = std::fabs(q) <= 1e-6 ? q : 1 / q;
        const double u = lastColumn * (FA * x + uRow) * factor;
        const double v = lastRow * (FD * x + vRow) * factor;
        const bool inside = (u >= 0) & (u < width) & (v >= 0) & (v < height);
        // Kept below the size in single precision, as in the linear span.
        mapEntries[i].x = inside ? static_cast<float>(widthLimit < u ? widthLimit : u) : nan;
        mapEntries[i].y = inside ? static_cast<float>(heightLimit < v ? heightLimit : v) : nan;
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
