/*
 * Paints mirrored palette gradients through a bitmap mask and measures distances to the edge of
 * such a mask. The two fills stand alone: each clips its area once when built, then reads, changes
 * and writes back the frame one row at a time. The border code works as a chain. A scan collects
 * edge pixels into one list per row, sorted by x, and nearest pixel queries search those lists
 * outwards from the query row. The distance field is prepared from a finished scan, keeps its own
 * copy of what it needs and then answers whole rows at once.
 */
#include "tools/framework/gradient_fills.h"

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Works on a copy of the rectangle. Both constructors store the result as FArea, which keeps the
// later map reads inside the map.
TRectangle ClippedTo(TRectangle area, const TBooleanMap& map)
{
    area.clip(map.getSize());
    return area;
}

// t of a position in a mirrored gradient: 0 on the centre line, towards 1 at
// the far edge of the part the position lies in.
double MirroredPosition(int32_t position, int32_t center, int32_t lowPartSize, int32_t highPartSize)
{
    // With rows 0 to 9 and the centre at 4 the parts are 4 and 6 rows high. Row 0 gives 4 / 4 = 1,
    // row 4 gives 0 and row 9 gives 5 / 6, so only the low side reaches exactly 1. The size tests
    // keep an empty part from dividing by zero.
    if (position < center)
        return lowPartSize > 0 ? static_cast<double>(center - position) / lowPartSize : 0.0;
    return highPartSize > 0 ? static_cast<double>(position - center) / highPartSize : 0.0;
}

bool IsFixedPattern(const THalftonePattern* pattern)
{
    // A null pattern counts as not fixed, so it takes the halftone path and is passed on as null.
    return pattern && pattern->patternType() == ptFixed;
}

} // namespace

// ---------------------------------------------------------------------------
// Vertical and horizontal gradient fills
// ---------------------------------------------------------------------------

TVerticalGradientFill::TVerticalGradientFill(const TRectangle& area, const TBooleanMap& map, int32_t centerY)
    : FArea(ClippedTo(area, map)), FMap(map), FCenterY(centerY)
{
}

// A centre above the area gives height 0. A centre below it makes this part taller than the area:
// top 10, height 20 and centre 40 give 30 rows, and the last row, 29, then has t = 11 / 30.
TRectangle TVerticalGradientFill::upperPart() const
{
    return TRectangle::fromValues(FArea.left, FArea.top, FArea.width, std::max(0, FCenterY - FArea.top));
}

// The centre row belongs to this part, matching the y < FCenterY test in fill.
TRectangle TVerticalGradientFill::lowerPart() const
{
    return TRectangle::fromValues(FArea.left, FCenterY, FArea.width,
                                  std::max(0, FArea.top + FArea.height - FCenterY));
}

// Uses the same parts as fill, so the value agrees with the t painted there before any inversion.
// Rows outside the area are not rejected and can give more than 1.
double TVerticalGradientFill::getGradientPosition(int32_t y) const
{
    return MirroredPosition(y, FCenterY, upperPart().height, lowerPart().height);
}

void TVerticalGradientFill::fill(TFrame& frame, const TGradient& gradient, const THalftonePattern* halftonePattern,
                                 bool inverseOperation) const
{
    // Clipping to the frame narrows only the loops. The parts below still come from FArea, so a
    // frame that cuts off some of the area does not squeeze the gradient into the rest.
    TRectangle area = FArea;
    area.clip(frame.getRectangle());
    if (area.isEmpty())
        return;
    const TRectangle upper = upperPart();
    const TRectangle lower = lowerPart();
    const bool fixed = IsFixedPattern(halftonePattern);
    std::vector<uint8_t> pixels(static_cast<size_t>(area.width));
    std::vector<uint8_t> mask(static_cast<size_t>(area.width));
    // Row by row: the same pixels as column by column, in the frame's memory order.
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        FMap.getAsBytes(area.left, y, area.width, mask.data());
        // The old pixels are read first because the whole span is written back below; those with a
        // clear mask byte must return unchanged.
        frame.getPixels(area.left, y, pixels.data(), area.width);
        const double t = MirroredPosition(y, FCenterY, upper.height, lower.height);
        for (int32_t i = 0; i < area.width; ++i) {
            if (mask[static_cast<size_t>(i)] == 0)
                continue;
            const int32_t x = area.left + i;
            int32_t index;
            // A fixed pattern is given the rectangle of the part and a flag for its side instead
            // of t.
            if (fixed) {
                index = y < FCenterY
                            ? gradient.getPaletteIndexFixedPattern(upper, x, y, true, halftonePattern, pdVertical)
                            : gradient.getPaletteIndexFixedPattern(lower, x, y, false, halftonePattern, pdVertical);
            } else {
                // Inverting swaps the ends of the gradient: t = 0.25 is looked up as 0.75.
                index = gradient.getPaletteIndexHalftone(inverseOperation ? 1 - t : t, x, y, halftonePattern);
            }
            // A pixel is one byte, so the index has to lie in 0 to 255 to survive the cast.
            pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(index);
        }
        frame.setPixels(area.left, y, pixels.data(), area.width);
    }
}

THorizontalGradientFill::THorizontalGradientFill(const TRectangle& area, const TBooleanMap& map, int32_t centerX)
    : FArea(ClippedTo(area, map)), FMap(map), FCenterX(centerX)
{
}

TRectangle THorizontalGradientFill::leftPart() const
{
    return TRectangle::fromValues(FArea.left, FArea.top, std::max(0, FCenterX - FArea.left), FArea.height);
}

// Starts with the centre column, so the two parts never share a column and together cover the area
// when the centre lies inside it.
TRectangle THorizontalGradientFill::rightPart() const
{
    return TRectangle::fromValues(FCenterX, FArea.top, std::max(0, FArea.left + FArea.width - FCenterX),
                                  FArea.height);
}

double THorizontalGradientFill::getGradientPosition(int32_t x) const
{
    return MirroredPosition(x, FCenterX, leftPart().width, rightPart().width);
}

void THorizontalGradientFill::fill(TFrame& frame, const TGradient& gradient,
                                   const THalftonePattern* halftonePattern, bool inverseOperation) const
{
    TRectangle area = FArea;
    area.clip(frame.getRectangle());
    if (area.isEmpty())
        return;
    const TRectangle left = leftPart();
    const TRectangle right = rightPart();
    const bool fixed = IsFixedPattern(halftonePattern);
    // Here t depends on the column alone, so it is worked out once per column and reused for every
    // row.
    std::vector<double> positions(static_cast<size_t>(area.width));
    for (int32_t i = 0; i < area.width; ++i)
        positions[static_cast<size_t>(i)] = MirroredPosition(area.left + i, FCenterX, left.width, right.width);
    std::vector<uint8_t> pixels(static_cast<size_t>(area.width));
    std::vector<uint8_t> mask(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        FMap.getAsBytes(area.left, y, area.width, mask.data());
        frame.getPixels(area.left, y, pixels.data(), area.width);
        for (int32_t i = 0; i < area.width; ++i) {
            if (mask[static_cast<size_t>(i)] == 0)
                continue;
            const int32_t x = area.left + i;
            int32_t index;
            // The split has to agree with MirroredPosition: the centre column counts as right,
            // with t = 0.
            if (fixed) {
                index = x < FCenterX
                            ? gradient.getPaletteIndexFixedPattern(left, x, y, true, halftonePattern, pdHorizontal)
                            : gradient.getPaletteIndexFixedPattern(right, x, y, false, halftonePattern, pdHorizontal);
            } else {
                const double t = positions[static_cast<size_t>(i)];
                index = gradient.getPaletteIndexHalftone(inverseOperation ? 1 - t : t, x, y, halftonePattern);
            }
            pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(index);
        }
        frame.setPixels(area.left, y, pixels.data(), area.width);
    }
}

// ---------------------------------------------------------------------------
// Border pixels
// ---------------------------------------------------------------------------

int64_t TBorderPixel::getRelativeDistance(int32_t px, int32_t py) const
{
    // Widened to 64 bits before subtracting, so coordinates far apart do not overflow the
    // difference. From (0, 0) to a pixel at (3, 4) the result is 25, and getAbsoluteDistance gives
    // 5.
    const int64_t dx = int64_t{x} - px;
    const int64_t dy = int64_t{y} - py;
    return dx * dx + dy * dy;
}

double TBorderPixel::getAbsoluteDistance(int32_t px, int32_t py) const
{
    return std::sqrt(static_cast<double>(getRelativeDistance(px, py)));
}

TBorderPixelDetector::TBorderPixelDetector() = default;

TBorderPixelDetector::~TBorderPixelDetector() = default;

// Only the four direct neighbours count, not the diagonal ones. For a 3 x 3 block of set pixels
// well inside the map and the area, smArea collects the 8 outer pixels and smOutline the 12 clear
// ones along the sides, without the corners.
void TBorderPixelDetector::scan(const TBooleanMap& booleanMap, const TRectangle& area, TScanMode scanMode)
{
    // Cleared before any return, so a scan that finds nothing leaves no pixels of the previous one
    // behind. This also ends the life of pointers handed out by earlier queries.
    FPixelLines.clear();
    FScannedArea = TRectangle::emptyRectangle();
    if (area.isEmpty())
        return;
    TRectangle scanned = area;
    if (scanMode == smOutline)
        scanned.increase(1);
    // Outside the map every pixel reads clear, so clipping changes no answer.
    scanned.clip(booleanMap.getSize());
    // Reached when the area lies wholly outside the map. FScannedArea stays empty, which the
    // queries test before they index a row.
    if (scanned.isEmpty())
        return;
    FScannedArea = scanned;
    // One list per row, even if it stays empty, so that y - FScannedArea.top is a valid index for
    // each scanned row.
    FPixelLines.resize(static_cast<size_t>(scanned.height));

    const int32_t width = scanned.width;
    const int32_t left = scanned.left;
    const int32_t last = width - 1;
    // Rows of the scanned width with a clear column on either side.
    std::vector<uint8_t> above(static_cast<size_t>(width) + 2, 0);
    std::vector<uint8_t> current(static_cast<size_t>(width) + 2, 0);
    std::vector<uint8_t> below(static_cast<size_t>(width) + 2, 0);
    // Column i is stored at index i + 1. That leaves the padding at both ends, and c - 1 and c + 1
    // stay in range for the first and last column.
    booleanMap.getAsBytes(left, scanned.top, width, current.data() + 1);
    for (int32_t row = 0; row < scanned.height; ++row) {
        const int32_t y = scanned.top + row;
        // The buffer still holds an older row after the swaps. The last row loads nothing into it,
        // so without this it would compare against stale pixels.
        std::fill(below.begin(), below.end(), 0);
        if (row + 1 < scanned.height)
            booleanMap.getAsBytes(left, y + 1, width, below.data() + 1);
        std::vector<TBorderPixel>& line = FPixelLines[static_cast<size_t>(row)];
        const bool edgeRow = row == 0 || row == scanned.height - 1;
        for (int32_t i = 0; i < width; ++i) {
            const size_t c = static_cast<size_t>(i) + 1;
            bool found;
            if (scanMode == smArea) {
                // Set pixels on the rim of the scanned area count as border even if the mask goes
                // on beyond it.
                found = current[c] != 0 &&
                        (edgeRow || i == 0 || i == last || current[c - 1] == 0 || current[c + 1] == 0 ||
                         above[c] == 0 || below[c] == 0);
            } else {
                found = current[c] == 0 &&
                        (current[c - 1] != 0 || current[c + 1] != 0 || above[c] != 0 || below[c] != 0);
            }
            // Columns are visited from left to right, which gives the ascending x order that the
            // binary search in nearestInLine needs.
            if (found)
                line.emplace_back(left + i, y);
        }
        // Moves the window down one row by swapping buffers: current becomes above, below becomes
        // current, and the oldest buffer is reused as the next below.
        std::swap(above, current);
        std::swap(current, below);
    }
}

const std::vector<TBorderPixel>& TBorderPixelDetector::getPixelLine(int32_t y) const
{
    // Shared empty list, so that a row outside the scan can still be returned by reference.
    static const std::vector<TBorderPixel> None;
    const int64_t row = int64_t{y} - FScannedArea.top;
    if (FScannedArea.isEmpty() || row < 0 || row >= FScannedArea.height)
        return None;
    return FPixelLines[static_cast<size_t>(row)];
}

int64_t TBorderPixelDetector::getPixelCount() const
{
    int64_t count = 0;
    for (const auto& line : FPixelLines)
        count += static_cast<int64_t>(line.size());
    return count;
}

// Needs the line sorted by x. For pixels at 2, 5 and 9, an open range and x = 6, the search visits
// 5 at distance 1, then 9 at distance 3, and returns 5. An empty line starts with high = -1 and
// gives null.
TBorderPixel* TBorderPixelDetector::nearestInLine(std::vector<TBorderPixel>& line, int32_t x, int32_t left,
                                                  int32_t right) const
{
    // The binary search visits the pixels on both sides of x; of those inside
    // [left, right] the nearest wins, the first visited on a tie.
    TBorderPixel* best = nullptr;
    int64_t bestDistance = 0;
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(line.size()) - 1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        TBorderPixel& pixel = line[static_cast<size_t>(middle)];
        if (pixel.x >= left && pixel.x <= right) {
            const int64_t distance = std::abs(int64_t{pixel.x} - x);
            if (!best || distance < bestDistance) {
                best = &pixel;
                bestDistance = distance;
            }
        }
        if (pixel.x == x)
            break;
        if (pixel.x < x)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return best;
}

TBorderPixel* TBorderPixelDetector::getNearestPixel(int32_t x, int32_t y)
{
    return getNearestPixel(x, y, FScannedArea);
}

TBorderPixel* TBorderPixelDetector::getNearestPixel(int32_t x, int32_t y, const TRectangle& area)
{
    if (FScannedArea.isEmpty() || area.isEmpty())
        return nullptr;
    // Both bounds are inclusive and lie inside the scan as well as the area, so examine can index
    // FPixelLines without a test of its own.
    const int64_t firstRow = std::max<int64_t>(FScannedArea.top, area.top);
    const int64_t lastRow = std::min<int64_t>(int64_t{FScannedArea.top} + FScannedArea.height,
                                              int64_t{area.top} + area.height) - 1;
    // Must come before the clamp below, which requires its lower bound not to exceed the upper
    // one.
    if (firstRow > lastRow)
        return nullptr;
    const int32_t left = area.left;
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t{area.left} + area.width - 1,
                                                                 std::numeric_limits<int32_t>::max()));

    TBorderPixel* best = nullptr;
    double bestDistance = 0;
    auto examine = [&](int64_t row) {
        std::vector<TBorderPixel>& line = FPixelLines[static_cast<size_t>(row - FScannedArea.top)];
        TBorderPixel* candidate = nearestInLine(line, x, left, right);
        if (!candidate)
            return;
        // The distance is written to the candidate of each examined row, not only to the winner. A
        // query for another position can therefore change the distance in pixels returned earlier.
        candidate->distance = candidate->getAbsoluteDistance(x, y);
        // Strictly less, so on a tie the row examined first keeps its place.
        if (!best || candidate->distance < bestDistance) {
            best = candidate;
            bestDistance = candidate->distance;
        }
    };

    // Rows in pairs outwards from the query row (clamped into the rows), the
    // upper one first, until no nearer row can follow.
    const int64_t start = std::clamp<int64_t>(y, firstRow, lastRow);
    // Example with y = 10, rows on both sides and a best distance of 3 found in row 10: rows 7 to
    // 14 are examined, then the next ones, 6 and 15, are 4 and 5 rows away and the search stops.
    // No pixel can be nearer than its row.
    for (int64_t k = 0;; ++k) {
        const int64_t upper = start - k;
        const int64_t lower = start + 1 + k;
        const bool upperInside = upper >= firstRow;
        const bool lowerInside = lower <= lastRow;
        if (upperInside)
            examine(upper);
        if (lowerInside)
            examine(lower);
        const bool upperLeft = upper - 1 >= firstRow;
        const bool lowerLeft = lower + 1 <= lastRow;
        if (!upperLeft && !lowerLeft)
            break;
        if (best) {
            // A direction without rows left cannot hold a nearer pixel.
            const bool upperNearer = upperLeft && bestDistance >= static_cast<double>(std::abs(y - (upper - 1)));
            const bool lowerNearer = lowerLeft && bestDistance >= static_cast<double>(std::abs(y - (lower + 1)));
            if (!upperNearer && !lowerNearer)
                break;
        }
    }
    return best;
}

// Entries follow the order of the quadrants, but one without a result is skipped, so an index in
// the list does not tell the quadrant. All four queries use the same position, which keeps the
// stored distances comparable.
void TBorderPixelDetector::getNearestQuadrantPixels(int32_t x, int32_t y, std::vector<TBorderPixel*>& listToFill)
{
    listToFill.clear();
    const int32_t x1 = x + 1;
    const int32_t y1 = y + 1;
    // The query's own row and column belong to the upper and left sides. For (10, 20) the upper
    // left quadrant covers columns 0 to 10 and rows 0 to 20, and the lower right one starts at
    // (11, 21).
    const TRectangle quadrants[4] = {
        TRectangle::fromValues(0, 0, x1, y1),
        TRectangle::fromValues(x1, 0, 32000, y1),
        TRectangle::fromValues(x1, y1, 32000, 32000),
        TRectangle::fromValues(0, y1, x1, 32000),
    };
    for (const TRectangle& quadrant : quadrants) {
        if (TBorderPixel* pixel = getNearestPixel(x, y, quadrant))
            listToFill.push_back(pixel);
    }
}

void TBorderPixelDetector::getNearestRadialPixels(std::vector<TBorderPixel*>& /*listToFill*/) {}

// ---------------------------------------------------------------------------
// Distance field
// ---------------------------------------------------------------------------

namespace {
// Marks a pixel whose column holds no collected pixel, as far as the passes have seen. They test
// for it before adding 1, so the marker is not taken for a distance.
constexpr uint16_t FarAway = std::numeric_limits<uint16_t>::max();
}

TBorderDistanceField::TBorderDistanceField() = default;

TBorderDistanceField::~TBorderDistanceField() = default;

// Copies what it needs out of the detector, so the field stays usable after the detector scans
// again.
bool TBorderDistanceField::prepare(const TBorderPixelDetector& detector)
{
    // Emptied first and set only at the very end, so after a failure the area is empty and no row
    // is read from half-built distances.
    FArea = TRectangle::emptyRectangle();
    FColumnDistances.clear();
    const TRectangle area = detector.scannedArea();
    if (area.isEmpty() || detector.getPixelCount() == 0)
        return false;
    const auto width = static_cast<size_t>(area.width);
    const auto height = static_cast<size_t>(area.height);
    try {
        FColumnDistances.assign(width * height, FarAway);
        FEnvelopeSites.resize(width);
        FEnvelopeBounds.resize(width + 1);
    } catch (const std::bad_alloc&) {
        // Frees the large buffer if one of the smaller ones could not be had.
        FColumnDistances = {};
        return false;
    }
    for (size_t row = 0; row < height; ++row) {
        for (const TBorderPixel& pixel : detector.getPixelLine(area.top + static_cast<int32_t>(row)))
            FColumnDistances[row * width + static_cast<size_t>(pixel.x - area.left)] = 0;
    }
    // Vertical distances: downwards, then upwards.
    for (size_t row = 1; row < height; ++row) {
        // For a column of 5 rows with its pixel in row 2, this pass leaves FarAway, FarAway, 0, 1,
        // 2 and the upward pass turns that into 2, 1, 0, 1, 2.
        uint16_t* current = &FColumnDistances[row * width];
        const uint16_t* previous = current - width;
        for (size_t i = 0; i < width; ++i) {
            if (previous[i] != FarAway && previous[i] + 1 < current[i])
                current[i] = static_cast<uint16_t>(previous[i] + 1);
        }
    }
    // The test lowers row before the body runs, so the first row handled is height - 2. With a
    // single row the body is skipped.
    for (size_t row = height - 1; row-- > 0;) {
        uint16_t* current = &FColumnDistances[row * width];
        const uint16_t* next = current + width;
        for (size_t i = 0; i < width; ++i) {
            if (next[i] != FarAway && next[i] + 1 < current[i])
                current[i] = static_cast<uint16_t>(next[i] + 1);
        }
    }
    FArea = area;
    return true;
}

// The caller provides room for one value per column of the area. The envelope is built in member
// buffers, so calls on the same object must not overlap.
void TBorderDistanceField::getRowSquaredDistances(int32_t y, int64_t* squaredDistances)
{
    const int32_t width = FArea.width;
    const int64_t row = int64_t{y} - FArea.top;
    if (FArea.isEmpty() || row < 0 || row >= FArea.height) {
        std::fill(squaredDistances, squaredDistances + std::max(width, 0), NoDistance);
        return;
    }
    const uint16_t* g = &FColumnDistances[static_cast<size_t>(row) * static_cast<size_t>(width)];
    auto height = [&](int32_t i) { return int64_t{g[i]} * g[i]; };

    // Lower envelope of the parabolas (x - i)^2 + g(i)^2 of the columns that
    // have a border pixel.
    int32_t count = 0;
    for (int32_t i = 0; i < width; ++i) {
        // Such a column has no parabola and adds no site; its own distance still comes from the
        // other columns.
        if (g[i] == FarAway)
            continue;
        while (count > 0) {
            const int32_t v = FEnvelopeSites[static_cast<size_t>(count) - 1];
            // The x at which both parabolas are equally high. With v = 0, g = 0 and i = 4, g = 2
            // it is (4 + 16 - 0) / 8 = 2.5, so columns up to 2 are nearer to site 0 and those from
            // 3 on to site 4. Sites are added from left to right, so i - v is positive.
            const double crossing =
                static_cast<double>((height(i) + int64_t{i} * i) - (height(v) + int64_t{v} * v)) / (2.0 * (i - v));
            if (crossing > FEnvelopeBounds[static_cast<size_t>(count) - 1])
                break;
            // The new parabola undercuts the last one before that one would begin to be lowest, so
            // the last site can be dropped.
            --count;
        }
        if (count == 0) {
            // With minus infinity as its bound the first site is never dropped, since each
            // crossing is greater.
            FEnvelopeBounds[0] = -std::numeric_limits<double>::infinity();
        } else {
            const int32_t v = FEnvelopeSites[static_cast<size_t>(count) - 1];
            FEnvelopeBounds[static_cast<size_t>(count)] =
                static_cast<double>((height(i) + int64_t{i} * i) - (height(v) + int64_t{v} * v)) / (2.0 * (i - v));
        }
        FEnvelopeSites[static_cast<size_t>(count)] = i;
        ++count;
    }
    if (count == 0) {
        std::fill(squaredDistances, squaredDistances + width, NoDistance);
        return;
    }
    // Bounds rise from site to site, so k only moves forward and the whole row needs a single
    // sweep. On an exact crossing the left site is kept; both give the same distance.
    int32_t k = 0;
    for (int32_t x = 0; x < width; ++x) {
        while (k + 1 < count && FEnvelopeBounds[static_cast<size_t>(k) + 1] < x)
            ++k;
        const int32_t v = FEnvelopeSites[static_cast<size_t>(k)];
        const int64_t dx = int64_t{x} - v;
        squaredDistances[x] = dx * dx + height(v);
    }
}
