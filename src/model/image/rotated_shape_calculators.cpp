/*
 * Turns an oval or rectangle given by size and angle, or a polygon, into one pixel span per row,
 * and all but the polygon into outline dots as well. A setter stores the shape, then
 * calculateScanlines fills the spans and calculateDots the dots, and the base class derives the
 * areas from them. The rotated oval and rotated rectangle trace their dots from the spans, so
 * there the spans come first and are kept until reset empties them. The plain rectangle and the
 * polygon keep no such cache. Both rotated shapes also hold a centre that changes once the spans
 * are known.
 */
#include "model/image/rotated_shape_calculators.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/rounding.h"

namespace {

// Halves go away from zero before the cast: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

} // namespace

// --- Rotated oval ------------------------------------------------------------------------------

void TRotatedOvalCalculator::setDimensions(int32_t width, int32_t height, float angle)
{
    // Dropping the old spans is what lets calculateScanlines run again, since it returns at once
    // while any are present.
    reset();
    FWidth = width;
    FHeight = height;
    FAngle = angle;
    // Provisional centre from whole halves, so a width of 5 gives 2; calculateScanlines replaces
    // it with the measured one.
    FMeasuredRotationCenter = TFloatPoint::from(width / 2, height / 2);
}

void TRotatedOvalCalculator::calculateDots()
{
    calculateScanlines();
    if (!FScanlineAreas.empty() && FDotCount == 0)
        calculateOutlineDots();
}

// Solves the ellipse equation for x on the rows of the upper half and fills the lower half by
// point mirroring. A size of zero or less leaves no spans.
void TRotatedOvalCalculator::calculateScanlines()
{
    if (FWidth <= 0 || FHeight <= 0 || !FScanlineAreas.empty())
        return;
    // A half turn leaves an ellipse unchanged, so 180 - angle acts as -angle, which with y
    // pointing down is a counter-clockwise turn.
    const float theta = (180.0F - FAngle) / 180.0F * std::numbers::pi_v<float>;
    const double a = FWidth / 2.0;
    const double b = FHeight / 2.0;
    const double a2 = a * a;
    const double b2 = b * b;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The rotated ellipse A x^2 + B x y + C y^2 = 1.
    const double coefB = 2 * c * s * (1 / a2 - 1 / b2);
    const double coefC = s * s / a2 + c * c / b2;
    const double twoA = 2 * (c * c / a2 + s * s / b2);
    const double cos2 = std::cos(2 * static_cast<double>(theta));
    // Half the height and width of the turned ellipse's bounding box; at angle 0 they come to b
    // and a.
    const double halfH = std::sqrt(((a2 + b2) - (a2 - b2) * cos2) * 0.5);
    const double halfW = std::sqrt(((a2 + b2) + (a2 - b2) * cos2) * 0.5);
    // Two rows more than the rounded height, as room for rounding; rows that stay empty are
    // removed below.
    const int32_t rowCount = Round(2 * halfH) + 2;
    initScanlineAreas(rowCount);
    const int32_t hx = Round(halfW);
    const int32_t hy = Round(halfH);
    const auto setRow = [&](int32_t row, int32_t offset, int32_t width) {
        if (row >= 0 && row < rowCount)
            FScanlineAreas[static_cast<size_t>(row)] = TScanlineArea{offset, width};
    };
    for (int32_t i = 0; i <= rowCount / 2; ++i) {
        const double y = i - hy;
        const double bt = coefB * y;
        // Discriminant of the quadratic in x for this y; the usual 4A appears as 2 * twoA.
        const double disc = bt * bt - 2 * twoA * (y * y * coefC - 1);
        // The row misses the ellipse or barely touches it, so its span stays empty.
        if (std::abs(disc) <= 1e-6 || disc <= 0)
            continue;
        const double r = std::sqrt(disc);
        const int32_t left = Round(hx + (-bt - r) / twoA);
        // Both end pixels count, hence the + 1: a 4 x 4 oval at angle 0 has its roots at about
        // 0.27 and 3.73 on row 1, giving left 0 and width 4 + 1 = 5.
        const int32_t width = Round(hx + (-bt + r) / twoA - left) + 1;
        setRow(i, left, width);
        // The point-mirrored row; an odd height has no middle row to share.
        setRow(2 * hy - i + (FHeight % 2), 2 * hx - left - width + 1, width);
    }
    // Must come before the areas: the index of a span is its y, so removing empty rows at the top
    // moves the shape up to row 0.
    removeEmptyScanlines();
    updateAreas();
    FMeasuredRotationCenter = TFloatPoint::from(FContentArea.left + FContentArea.width / 2.0,
                                                FContentArea.top + FContentArea.height / 2.0);
}

std::unique_ptr<TPolygon2d> TRotatedOvalCalculator::getAsPolygon()
{
    // Fills the spans and dots of this calculator as a side effect; without a positive size the
    // polygon gets no dots.
    calculateDots();
    auto polygon = std::make_unique<TPolygon2d>(true);
    for (int32_t i = 0; i < FDotCount; ++i)
        polygon->addDot(FDots[static_cast<size_t>(i)]);
    polygon->makeDiscrete(true);
    return polygon;
}

// --- Rectangle ---------------------------------------------------------------------------------

void TRectangleCalculator::setSize(int32_t width, int32_t height)
{
    reset();
    FWidth = width;
    FHeight = height;
}

void TRectangleCalculator::calculateScanlines()
{
    // Without a width there are no rows at all, and initScanlineAreas turns a negative height into
    // none.
    initScanlineAreas(FWidth > 0 ? FHeight : 0);
    for (TScanlineArea& span : FScanlineAreas)
        span = TScanlineArea{0, FWidth};
    updateAreas();
}

// The two columns leave out the corners that the top and bottom rows already hold: 4 x 3 gives 4 +
// 1 + 4 + 1 = 10 dots. At width 1 both columns are the same pixels, which are then listed twice.
void TRectangleCalculator::calculateDots()
{
    FDots.clear();
    FDotCount = 0;
    const int32_t w = FWidth;
    const int32_t h = FHeight;
    if (w > 0 && h > 0) {
        FDots.reserve(static_cast<size_t>(2 * int64_t(w) + 2 * int64_t(h)));
        for (int32_t x = 0; x < w; ++x)
            FDots.push_back({x, 0});
        for (int32_t y = 1; y <= h - 2; ++y)
            FDots.push_back({w - 1, y});
        for (int32_t x = w - 1; x >= 0; --x)
            FDots.push_back({x, h - 1});
        for (int32_t y = h - 2; y >= 1; --y)
            FDots.push_back({0, y});
    }
    FDotCount = static_cast<int32_t>(FDots.size());
    updateAreas();
}

// --- Rotated rectangle -------------------------------------------------------------------------

void TRotatedRectangleCalculator::setDimensions(int32_t width, int32_t height, float angle)
{
    reset();
    FWidth = width;
    FHeight = height;
    FAngle = angle;
    FRotationCenter = TFloatPoint::from(width / 2.0, height / 2.0);
}

std::unique_ptr<TPolygon2d> TRotatedRectangleCalculator::getAsPolygon() const
{
    // calculateScanlines moves this centre, so a polygon requested after it lies about the new
    // one.
    const TFloatPoint c = FRotationCenter;
    // Half the distance between the outer pixel centres: width 4 about centre 2 gives 0.5 and 3.5,
    // the middles of pixels 0 and 3.
    const double halfW = (FWidth - 1) / 2.0;
    const double halfH = (FHeight - 1) / 2.0;
    auto polygon = std::make_unique<TPolygon2d>();
    polygon->addDot(TFloatPoint::from(c.Fx - halfW, c.Fy - halfH));
    polygon->addDot(TFloatPoint::from(c.Fx + halfW, c.Fy - halfH));
    polygon->addDot(TFloatPoint::from(c.Fx + halfW, c.Fy + halfH));
    polygon->addDot(TFloatPoint::from(c.Fx - halfW, c.Fy + halfH));
    polygon->close();
    polygon->rotate(c, FAngle);
    // The corners are pixel centres: each falls into its own pixel.
    polygon->makeDiscrete(false);
    return polygon;
}

void TRotatedRectangleCalculator::calculateDots()
{
    calculateScanlines();
    if (!FScanlineAreas.empty() && FDotCount == 0)
        calculateOutlineDots();
}

void TRotatedRectangleCalculator::calculateScanlines()
{
    if (FWidth <= 0 || FHeight <= 0 || !FScanlineAreas.empty())
        return;
    const std::unique_ptr<TPolygon2d> polygon = getAsPolygon();
    polygon->resetOrigin();
    const TRectangle area = polygon->getOverallArea();
    initScanlineAreas(area.height);
    std::vector<int32_t> crossings;
    for (int32_t row = 0; row < area.height; ++row) {
        crossings.clear();
        // Polygon rows start at area.top while spans start at 0; a row without crossings keeps its
        // empty span.
        polygon->generateScanLineCrossPositions(area.top + row, crossings);
        if (crossings.empty())
            continue;
        // The first and last entries are taken as the row's ends: crossings 3 and 7 with area.left
        // 1 give offset 2 and width 5.
        const int32_t width = crossings.size() == 1 ? 1 : crossings.back() - crossings.front() + 1;
        FScanlineAreas[static_cast<size_t>(row)] = TScanlineArea{crossings.front() - area.left, width};
    }
    updateAreas();
    // From here on the centre is in the coordinates of the spans, whose area starts at (0, 0).
    FRotationCenter = TFloatPoint::from(area.width / 2.0, area.height / 2.0);
}

// --- Polygon -----------------------------------------------------------------------------------

void TPolygonCalculator::setPolygon(const TPolygon2d& polygon)
{
    // Measured before the copy is made discrete, so the shift follows the area of the polygon as
    // given.
    const TRectangle area = polygon.getOverallArea();
    FPolygon.assign(polygon);
    FPolygon.makeDiscrete(true);
    if (!area.isEmpty())
        FPolygon.shift(TPoint{-area.left, -area.top});
}

void TPolygonCalculator::calculateDots()
{
    // Adds no dots; the areas come from the spans already there, so calculateScanlines has to run
    // first.
    updateAreas();
}

void TPolygonCalculator::calculateScanlines()
{
    if (FPolygon.isEmpty())
        return;
    const TRectangle area = FPolygon.getOverallArea();
    initScanlineAreas(area.height);
    // One byte per pixel of the row, however wide the polygon is.
    std::vector<uint8_t> mask(static_cast<size_t>(area.width));
    for (int32_t row = 0; row < area.height; ++row) {
        // The mask is shared by all rows, so marks of the previous row would otherwise count here.
        std::fill(mask.begin(), mask.end(), uint8_t{0});
        FPolygon.generateScanLine(area.top + row, area.left, area.left + area.width - 1, mask);
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = 0; x < area.width; ++x) {
            if (mask[static_cast<size_t>(x)] == 0)
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        // Gaps are covered: a mask of 0 1 1 0 1 gives offset 1 and width 4.
        if (first >= 0)
            FScanlineAreas[static_cast<size_t>(row)] = TScanlineArea{first, last - first + 1};
    }
    updateAreas();
}
