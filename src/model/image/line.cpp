/*
 * Models a straight line between two dots of the pixel grid and hands its dots to a callback one
 * by one. setFirstLastDot derives the sizes, directions, slopes and bounds that the walks and hit
 * tests read, so the end dots have to be changed through it. process chooses a walk by the dotting
 * mode, while processPixelPrecise ignores that mode and steps with a running error. The static
 * helpers measure angles and ratios, and move a dragged end dot so that the line gets regular
 * steps. Since y grows downwards, an angle of 90 degrees points up.
 */
#include "model/image/line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/float_point.h"
#include "base/rounding.h"
#include "model/image/line_symmetry.h"

namespace {

// Tolerance for sums and products of slopes that would be whole numbers in exact arithmetic but
// may be off by a rounding error in a double.
constexpr double OnLinePrecision = 1e-12;

// Coordinates are computed in 64 bits and wrapped back, so that lines near the
// ends of the 32-bit range cannot overflow.
int32_t Offset(int32_t origin, int64_t delta)
{
    return static_cast<int32_t>(static_cast<int64_t>(origin) + delta);
}

int32_t Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Keeps the sign of the value: -1.25 gives -0.25. processPixelPrecise needs this, as its error
// runs negative when the minor axis runs backwards.
double Fraction(double value)
{
    return value - std::trunc(value);
}

} // namespace

TLine::TLine(const TPoint& firstDot, const TPoint& lastDot)
{
    setFirstLastDot(firstDot, lastDot);
    FLineSettings.dottingSettings.mode = DContinous;
}

// Built from the two dots alone, so the copy is in continuous mode whatever dotting this line
// uses.
TLine TLine::clone() const
{
    return TLine(FFirstDot, FLastDot);
}

bool TLine::equals(const TLine& other) const
{
    return FFirstDot == other.FFirstDot && FLastDot == other.FLastDot;
}

void TLine::setFirstLastDot(const TPoint& firstDot, const TPoint& lastDot)
{
    FFirstDot = firstDot;
    FLastDot = lastDot;
    FDiffX = WrapSub32(lastDot.x, firstDot.x);
    FDiffY = WrapSub32(lastDot.y, firstDot.y);
    // Sizes count dots, both ends included, so they are one more than the differences: (0,0) to
    // (8,2) is 9 wide and 3 high.
    FWidth = WrapAdd32(WrapAbs32(FDiffX), 1);
    FHeight = WrapAdd32(WrapAbs32(FDiffY), 1);
    FDirectionX = FDiffX < 0 ? -1 : 1;
    FDirectionY = FDiffY < 0 ? -1 : 1;
    const double absDiffX = std::fabs(double(FDiffX));
    const double absDiffY = std::fabs(double(FDiffY));
    // The plain slopes divide dot counts, the scaled ones divide differences. For (0,0) to (8,2),
    // FSlopeY is 3/9, which gives three dots to each row, while FSlopeYScaled is 2/8, which
    // reaches y = 2 exactly at step 8. The tests for 0 keep the scaled pair from dividing by zero.
    FSlopeX = FDiffY != 0 ? double(FWidth) / double(FHeight) * FDirectionX : 0;
    FSlopeY = FDiffX != 0 ? double(FHeight) / double(FWidth) * FDirectionY : 0;
    FSlopeXScaled = FDiffY != 0 ? double(FDiffX) / absDiffY : 0;
    FSlopeYScaled = FDiffX != 0 ? double(FDiffY) / absDiffX : 0;
    FMinX = std::min(firstDot.x, lastDot.x);
    FMaxX = std::max(firstDot.x, lastDot.x);
    FMinY = std::min(firstDot.y, lastDot.y);
    FMaxY = std::max(firstDot.y, lastDot.y);
}

bool TLine::isXinRange(int32_t x) const
{
    return x >= FMinX && x <= FMaxX;
}

bool TLine::isYinRange(int32_t y) const
{
    return y >= FMinY && y <= FMaxY;
}

bool TLine::isOnLine(const TPoint& dot) const
{
    // Widened before std::abs, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    if (std::abs(int64_t(FDiffY)) < std::abs(int64_t(FDiffX))) {
        const double distance = std::fabs(double(FFirstDot.x) - dot.x);
        return isXinRange(dot.x) && int64_t(FFirstDot.y) + RoundHalfAwayFromZero(distance * FSlopeY) == dot.y;
    }
    const double distance = std::fabs(double(FFirstDot.y) - dot.y);
    return isYinRange(dot.y) && int64_t(FFirstDot.x) + RoundHalfAwayFromZero(distance * FSlopeX) == dot.x;
}

// Accepts a dot only where the unrounded line meets it. On the line (0,0) to (8,2) the slope is
// 1/3, so (3,1) matches, but (4,1) does not, as y is 1.333 there.
bool TLine::isOnLinePixelPrecise(const TPoint& dot) const
{
    if (FHeight < FWidth) {
        const double y = FFirstDot.y + std::fabs(double(FFirstDot.x) - dot.x) * std::fabs(FSlopeY) * FDirectionY;
        return isXinRange(dot.x) && std::fabs(y - dot.y) <= OnLinePrecision;
    }
    if (FWidth < FHeight) {
        const double x = FFirstDot.x + std::fabs(double(FFirstDot.y) - dot.y) * std::fabs(FSlopeX) * FDirectionX;
        return isYinRange(dot.y) && std::fabs(x - dot.x) <= OnLinePrecision;
    }
    const double x = FFirstDot.x + std::fabs(double(FFirstDot.y) - dot.y) * FDirectionX;
    return isYinRange(dot.y) && std::fabs(x - dot.x) <= OnLinePrecision;
}

// The setting n has two meanings: the least distance between dots for DNthPixel, and the total
// number of dots for DNDots.
void TLine::process(const TLineProcessCallback& callback)
{
    switch (FLineSettings.dottingSettings.mode) {
    case DContinous:
        processContinuous(callback);
        break;
    case DNthPixel:
        processNthPixel(callback, FLineSettings.dottingSettings.n);
        break;
    case DNDots:
        processNDots(callback, FLineSettings.dottingSettings.n);
        break;
    }
}

void TLine::processContinuous(const TLineProcessCallback& callback)
{
    const bool evenStep = FLineSettings.snapType == stEvenStep;
    if (FWidth > FHeight) {
        // Equal runs are possible only when the longer side is a multiple of the shorter one. For
        // (0,0) to (8,2), 9 % 3 is 0 and truncating f/3 gives rows of 3, 3 and 3 dots; rounding
        // f/4 would give 2, 4 and 3.
        const bool equalRuns = evenStep && FWidth % FHeight == 0;
        const int32_t steps = WrapAbs32(FDiffX);
        // The counter has 64 bits because steps may be the largest 32-bit value, where a 32-bit f
        // could never pass it.
        for (int64_t f = 0; f <= steps; ++f) {
            // Truncation and rounding half away from zero both treat the two signs alike, so a
            // line going up is the mirror image of the one going down.
            const int64_t minor = equalRuns ? int64_t(std::trunc(f * FSlopeY)) : RoundHalfAwayFromZero(f * FSlopeYScaled);
            callback(Offset(FFirstDot.x, int64_t(f) * FDirectionX), Offset(FFirstDot.y, minor), *this, int32_t(f));
        }
    } else if (FHeight > FWidth) {
        const bool equalRuns = evenStep && FHeight % FWidth == 0;
        const int32_t steps = WrapAbs32(FDiffY);
        for (int64_t f = 0; f <= steps; ++f) {
            const int64_t minor = equalRuns ? int64_t(std::trunc(f * FSlopeX)) : RoundHalfAwayFromZero(f * FSlopeXScaled);
            callback(Offset(FFirstDot.x, minor), Offset(FFirstDot.y, int64_t(f) * FDirectionY), *this, int32_t(f));
        }
    } else {
        // With equal sides both axes move on every step. A single dot also comes here and gives
        // one callback with step 0.
        const int32_t steps = WrapAbs32(FDiffX);
        for (int64_t f = 0; f <= steps; ++f)
            callback(Offset(FFirstDot.x, int64_t(f) * FDirectionX), Offset(FFirstDot.y, int64_t(f) * FDirectionY),
                     *this, int32_t(f));
    }
}

// Uses the scaled slopes, so the step equal to the longer difference lands on the last dot. The
// snap type plays no part here.
TPoint TLine::getScaledStepDot(int64_t step) const
{
    if (FWidth > FHeight)
        return {Offset(FFirstDot.x, int64_t(step) * FDirectionX),
                Offset(FFirstDot.y, RoundHalfAwayFromZero(step * FSlopeYScaled))};
    if (FHeight > FWidth)
        return {Offset(FFirstDot.x, RoundHalfAwayFromZero(step * FSlopeXScaled)),
                Offset(FFirstDot.y, int64_t(step) * FDirectionY)};
    return {Offset(FFirstDot.x, int64_t(step) * FDirectionX), Offset(FFirstDot.y, int64_t(step) * FDirectionY)};
}

void TLine::processNthPixel(const TLineProcessCallback& callback, int32_t spacing)
{
    const int32_t steps = FWidth >= FHeight ? WrapAbs32(FDiffX) : WrapAbs32(FDiffY);
    TPoint lastEmitted = FFirstDot;
    for (int64_t f = 0; f <= steps; ++f) {
        const TPoint dot = getScaledStepDot(f);
        // The gap is measured from the last dot handed out, not counted in steps along the line.
        // The first dot is always emitted, but the last one only if it is far enough from its
        // predecessor. The callback receives the step number, so its values can have gaps.
        if (f == 0 || GetRoundedDistance(dot, lastEmitted) >= spacing) {
            lastEmitted = dot;
            callback(dot.x, dot.y, *this, int32_t(f));
        }
    }
}

void TLine::processNDots(const TLineProcessCallback& callback, int32_t dotCount)
{
    // A single dot has no spacing to divide by: it is the first dot.
    if (dotCount == 1) {
        callback(FFirstDot.x, FFirstDot.y, *this, 0);
        return;
    }
    const double spanX = std::fabs(double(FDiffX));
    const double spanY = std::fabs(double(FDiffY));
    // A count of 0 or less emits nothing. Three dots on (0,0) to (8,2) fall on (0,0), (4,1) and
    // (8,2); if the count exceeds the line's dots, some positions repeat.
    for (int32_t i = 0; i < dotCount; ++i) {
        const int64_t dx = RoundHalfAwayFromZero(double(i) * FDirectionX * spanX / (dotCount - 1));
        const int64_t dy = RoundHalfAwayFromZero(double(i) * FDirectionY * spanY / (dotCount - 1));
        callback(Offset(FFirstDot.x, dx), Offset(FFirstDot.y, dy), *this, i);
    }
}

void TLine::processPixelPrecise(const TLineProcessCallback& callback)
{
    const bool yMajor = FWidth < FHeight;
    const double slope = yMajor ? FSlopeX : FSlopeY;
    // Starting at half the fraction centres the steps. For (0,0) to (8,2) the slope is 1/3 and the
    // error starts at 1/6; it reaches 7/6 after three dots, y moves and 1/6 is left, so the rows
    // get 3, 3 and 3 dots. A diagonal has slope 1 and starts at 0.
    double error = Fraction(slope) / 2;
    int32_t x = FFirstDot.x;
    int32_t y = FFirstDot.y;
    // References to x and y let one loop serve both orientations, while the callback still gets
    // the coordinates in x, y order.
    int32_t& major = yMajor ? y : x;
    int32_t& minor = yMajor ? x : y;
    const int32_t majorDirection = yMajor ? FDirectionY : FDirectionX;
    const int32_t minorDirection = yMajor ? FDirectionX : FDirectionY;
    const int32_t count = getDotCount();
    for (int32_t i = 0; i < count; ++i) {
        callback(x, y, *this, i);
        // The position also advances after the last callback, so the addition has to wrap when the
        // line ends at the edge of the 32-bit range.
        major = WrapAdd32(major, majorDirection);
        error += slope;
        if (std::fabs(error) > 1) {
            error = Fraction(error);
            minor = WrapAdd32(minor, minorDirection);
        } else if (std::fabs(std::fabs(error) - 1) <= OnLinePrecision) {
            error = 0;
            minor = WrapAdd32(minor, minorDirection);
        }
    }
}

// Compares bounding boxes only, so a slanted line can be reported although none of its dots lies
// in the area. The right and bottom edges are exclusive: an area with left 0 and width 4 does not
// meet a line that starts at x = 4.
bool TLine::coversArea(const TRectangle& area) const
{
    if (FMaxY < area.top)
        return false;
    return int64_t(FMinY) < int64_t(area.top) + area.height && FMaxX >= area.left &&
           int64_t(FMinX) < int64_t(area.left) + area.width;
}

TRectangle TLine::getArea() const
{
    return TRectangle::fromValues(FMinX, FMinY, FWidth, FHeight);
}

// The distance between the end dots, rounded: a line of a single dot has length 0 but a dot count
// of 1.
int32_t TLine::getLength() const
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(getLength(FFirstDot, FLastDot)));
}

int32_t TLine::getDotCount() const
{
    return std::max(FWidth, FHeight);
}

TLineList TLine::getSymmetricLines(const ILineSymmetry& symmetry) const
{
    TLineList lines;
    lines.push_back(std::make_unique<TLine>(clone()));
    if (!symmetry.isEnabled())
        return lines;
    // Each end needs its own copy, since calculatePoints leaves its results in the object. Equal
    // settings let result i of one copy be paired with result i of the other.
    const std::unique_ptr<ILineSymmetry> firstPoints = symmetry.cloneSettings();
    const std::unique_ptr<ILineSymmetry> lastPoints = symmetry.cloneSettings();
    firstPoints->calculatePoints(FFirstDot);
    lastPoints->calculatePoints(FLastDot);
    // Starts at 1 because the line itself already fills the first place in the list.
    for (int32_t i = 1; i < firstPoints->getResultPointCount(); ++i)
        lines.push_back(std::make_unique<TLine>(firstPoints->getPoint(i).intPoint(false),
                                                lastPoints->getPoint(i).intPoint(false)));
    return lines;
}

double TLine::getDegree(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    // The arctangent covers one quadrant and the two corrections below spread it over the circle.
    // A step of (1,-1) gives 45, (-1,1) goes from 45 over 135 to 225, and (0,1) goes from 90 to
    // 270. Two equal dots give 90.
    double degree = dx == 0 ? 90 : std::atan(std::fabs(dy) / std::fabs(dx)) * 180 / std::numbers::pi;
    if (dx < 0)
        degree = 180 - degree;
    if (dy > 0)
        degree = 360 - degree;
    return degree;
}

double TLine::getDegree(const TPoint& dot1, const TPoint& dot2)
{
    return getDegree(dot1.x, dot1.y, dot2.x, dot2.y);
}

// Returns an index into targets, not an angle, and -1 when the list is empty. On a tie the earlier
// target wins.
int32_t TLine::getNearestDegree(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::vector<int32_t>& targets)
{
    const int64_t degree = static_cast<int64_t>(std::trunc(getDegree(x1, y1, x2, y2)));
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        // The second term measures across the full circle: a line at 350 degrees is 350 away from
        // target 0 by the first term but 10 by the second.
        const int64_t distance = std::min(std::abs(targets[i] - degree), std::abs(targets[i] - degree + 360));
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

double TLine::getLength(const TPoint& dot1, const TPoint& dot2)
{
    return std::hypot(double(dot2.x) - dot1.x, double(dot2.y) - dot1.y);
}

TPoint TLine::getRatio(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Works on dot counts, so (0,0) to (7,3) is 8 by 4, which the divisor 4 reduces to 2 by 1.
    TPoint ratio{WrapAdd32(WrapSub32(x2, x1), 1), WrapAdd32(WrapSub32(y2, y1), 1)};
    const int32_t divisor = GreatestCommonDivisor(WrapAbs32(ratio.x), WrapAbs32(ratio.y));
    // A divisor of -1 (from abs of the most negative value) would overflow the division.
    if (divisor != 0 && divisor != -1) {
        ratio.x /= divisor;
        ratio.y /= divisor;
    }
    return ratio;
}

int32_t TLine::getNearestRatio(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::vector<TPoint>& targets)
{
    const TPoint lineRatio = getRatio(x1, y1, x2, y2);
    // Ratios with a y of 0 have no value: such a line matches nothing, such a target is skipped.
    if (lineRatio.y == 0)
        return -1;
    // Only the quotient is compared, so 1:2 and -1:-2 count as the same ratio.
    const float value = float(lineRatio.x) / float(lineRatio.y);
    int32_t best = -1;
    float bestDifference = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].y == 0)
            continue;
        const float difference = std::fabs(float(targets[i].x) / float(targets[i].y) - value);
        if (best < 0 || difference < bestDifference) {
            best = static_cast<int32_t>(i);
            bestDifference = difference;
        }
    }
    return best;
}

void TLine::snapBestRatio(int32_t x1, int32_t y1, int32_t& x2, int32_t& y2, const std::vector<TPoint>& targetRatios)
{
    if ((x1 == x2 && y1 == y2) || targetRatios.empty())
        return;
    std::vector<int32_t> degrees;
    degrees.reserve(targetRatios.size());
    // Angles are truncated just as getNearestDegree truncates the line's own, so a line lying
    // exactly on a target has distance 0. The list keeps the order of targetRatios, so the index
    // found fits both, and it cannot be -1 because an empty list has already returned.
    for (const TPoint& ratio : targetRatios)
        degrees.push_back(static_cast<int32_t>(std::trunc(getDegree(0, 0, ratio.x, ratio.y))));
    const TPoint target = targetRatios[static_cast<size_t>(getNearestDegree(x1, y1, x2, y2, degrees))];
    const int64_t ax = std::abs(int64_t(target.x));
    const int64_t ay = std::abs(int64_t(target.y));
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    // Directions come from the dragged end, not from the target, and a difference of 0 gives sign
    // 0, which leaves that coordinate at the start.
    const int32_t sx = Sign(dx);
    const int32_t sy = Sign(dy);
    if (ax == 0) {
        x2 = x1;
    } else if (ay == 0) {
        y2 = y1;
    } else if (std::abs(dx) < std::abs(dy)) {
        const int64_t runs = (std::abs(dy) + 1) / ay;
        y2 = Offset(y1, sy * (runs * ay - 1));
        x2 = Offset(x1, sx * (runs - 1));
    } else {
        // Keeps only whole runs of ax dots, each one dot further on the other axis. Dragging from
        // (0,0) to (10,4) picks {2,1}: 11 / 2 gives 5 runs, so the end moves to (9,4), which is
        // five pairs of dots.
        const int64_t runs = (std::abs(dx) + 1) / ax;
        x2 = Offset(x1, sx * (runs * ax - 1));
        y2 = Offset(y1, sy * (runs - 1));
    }
}

void TLine::snapBestRatio(const TPoint& startPosition, TPoint& endPosition, const std::vector<TPoint>& targetRatios)
{
    snapBestRatio(startPosition.x, startPosition.y, endPosition.x, endPosition.y, targetRatios);
}

TPoint TLine::applyIsomentricLock(const TPoint& startPos, const TPoint& endPos)
{
    if (!IsValidPoint(startPos) || !IsValidPoint(endPos))
        return endPos;
    // Sixteen directions in order of rising angle, starting at 0. The order settles ties: a line
    // at 13 degrees is equally far from {1,0} at 0 and {2,-1} at 26, and takes {1,0}.
    static const std::vector<TPoint> isometricRatios = {
        {1, 0}, {2, -1}, {1, -1}, {1, -2}, {0, -1}, {-1, -2}, {-1, -1}, {-2, -1},
        {-1, 0}, {-2, 1}, {-1, 1}, {-1, 2}, {0, 1}, {1, 2}, {1, 1}, {2, 1},
    };
    TPoint end = endPos;
    snapBestRatio(startPos, end, isometricRatios);
    return end;
}

TPoint TLine::applyEvenSteppingLock(const TPoint& startPosition, const TPoint& endPosition)
{
    // A horizontal or vertical line, or a single dot, is one run already.
    if (startPosition.x == endPosition.x || startPosition.y == endPosition.y)
        return endPosition;
    const int64_t dx = int64_t(endPosition.x) - startPosition.x;
    const int64_t dy = int64_t(endPosition.y) - startPosition.y;
    const int64_t width = std::abs(dx) + 1;
    const int64_t height = std::abs(dy) + 1;
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    if (std::abs(dy) < std::abs(dx)) {
        // The shorter side stays and the longer one becomes a multiple of it. From (0,0) to (9,3)
        // the size is 10 by 4, 2.5 rounds to runs of 3, and the end moves to (11,3). The width of
        // 12 then divides evenly by 4, which is what processContinuous needs for equal runs.
        const int64_t run = RoundHalfAwayFromZero(double(width) / double(height));
        return {Offset(startPosition.x, sx * (height * run - 1)), Offset(startPosition.y, sy * (height - 1))};
    }
    // Equal differences also arrive here: the run is 1 and the end dot stays where it is.
    const int64_t run = RoundHalfAwayFromZero(double(height) / double(width));
    return {Offset(startPosition.x, sx * (width - 1)), Offset(startPosition.y, sy * (width * run - 1))};
}
