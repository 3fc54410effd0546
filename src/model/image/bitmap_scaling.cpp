/*
 * Draws a scaled area of one bitmap into another by nearest pixel, by a separable resampling
 * kernel, by fixed-point bilinear mixing or by a 4 x 4 cubic. Each entry point first clips the
 * target to the destination as two Spans and returns without drawing when nothing is left. It then
 * maps the remaining columns and rows to source positions, counted from the unclipped target or
 * from a given origin, so clipping does not shift the image. Finished pixels are collected in a
 * row buffer and written with one setPixels call per row. The filtering paths treat alpha like a
 * colour channel.
 */
#include "model/image/bitmap_scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "base/rounding.h"
#include "model/image/base_bitmap.h"
#include "model/image/scale_map.h"

namespace {

// Destination columns (or rows) that lie inside the destination bitmap.
struct Span {
    int64_t first = 0;
    int64_t count = 0;
};

// The sum is 64-bit, so a start and length near the int32_t limit do not overflow. Start -3,
// length 10 and limit 5 give first 0 and count 5; a range wholly outside gives count 0.
Span ClipSpan(int64_t start, int64_t length, int64_t limit)
{
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t end = std::min<int64_t>(start + length, limit);
    return {first, std::max<int64_t>(end - first, 0)};
}

// Columns firstColumn..lastColumn of one source row, each clamped into the
// source, so that neighbours beyond an edge repeat the edge pixel.
class ClampedRow
{
public:
    // The source must not be empty, or maxColumn would be -1 and the clamp bounds would be
    // reversed. Asking for columns -2..1 stores only 0..1, and at(-2) then reads column 0.
    ClampedRow(const TBaseBitmap& source, int64_t firstColumn, int64_t lastColumn) : m_source(source)
    {
        const int64_t maxColumn = int64_t(source.getWidth()) - 1;
        m_first = std::clamp<int64_t>(firstColumn, 0, maxColumn);
        m_last = std::clamp<int64_t>(lastColumn, m_first, maxColumn);
        m_pixels.resize(size_t(m_last - m_first + 1));
    }

    // Replaces the buffered row, so at() answers for the row loaded last and load has to come
    // first.
    void load(int64_t row)
    {
        const int64_t clampedRow = std::clamp<int64_t>(row, 0, int64_t(m_source.getHeight()) - 1);
        m_source.getPixels(int32_t(m_first), int32_t(clampedRow), int32_t(m_pixels.size()), m_pixels.data());
    }

    // Clamps to the stored columns, not to the whole source. The range given to the constructor
    // must therefore cover every column asked for, or a pixel inside the source would be replaced
    // by the edge of the range.
    TPixel at(int64_t column) const { return m_pixels[size_t(std::clamp(column, m_first, m_last) - m_first)]; }

private:
    // Held by reference, so the source has to outlive this object.
    const TBaseBitmap& m_source;
    int64_t m_first = 0;
    int64_t m_last = 0;
    std::vector<TPixel> m_pixels;
};

bool IsEmpty(const TBaseBitmap& bitmap)
{
    return bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0;
}

// Uses the same channel numbers as MakePixel, so loops over 0..3 can take a pixel apart and put it
// together again.
uint8_t Channel(const TPixel& pixel, int channel)
{
    switch (channel) {
    case 0: return pixel.blue;
    case 1: return pixel.green;
    case 2: return pixel.red;
    default: return pixel.alpha;
    }
}

// Narrows without clamping: the callers must bring each value into 0..255 first, or it wraps.
TPixel MakePixel(const std::array<int32_t, 4>& channels)
{
    TPixel pixel;
    pixel.blue = uint8_t(channels[0]);
    pixel.green = uint8_t(channels[1]);
    pixel.red = uint8_t(channels[2]);
    pixel.alpha = uint8_t(channels[3]);
    return pixel;
}

// A source position in 12-bit fixed point: whole pixel and fraction 0..4095.
struct FixedPosition {
    // May be negative or lie past the last source pixel; BilinearRows does the clamping.
    int64_t pixel = 0;
    int32_t fraction = 0;
};

// The 12-bit fixed-point bilinear mix shared by the two bilinear copies.
void BilinearRows(TBaseBitmap& dest, Span columns, Span rows, const TBaseBitmap& source,
                  const std::vector<FixedPosition>& columnPositions, const std::vector<FixedPosition>& rowPositions,
                  bool snapAlpha)
{
    // Takes the first and last positions as the range to load, so the positions must be non-empty
    // and must not decrease. The extra column is the right-hand neighbour of the last one.
    ClampedRow upper(source, columnPositions.front().pixel, columnPositions.back().pixel + 1);
    ClampedRow lower(source, columnPositions.front().pixel, columnPositions.back().pixel + 1);
    std::vector<TPixel> result(size_t(columns.count));
    const int64_t lastRow = int64_t(source.getHeight()) - 1;
    for (int64_t j = 0; j < rows.count; ++j) {
        const FixedPosition rowPosition = rowPositions[size_t(j)];
        // The row is clamped before its lower neighbour is chosen, so a position above the source
        // still mixes rows 0 and 1 by its fraction. Columns differ: there each of the two
        // neighbours is clamped separately in at().
        const int64_t row = std::clamp<int64_t>(rowPosition.pixel, 0, lastRow);
        upper.load(row);
        lower.load(row + 1 <= lastRow ? row + 1 : row);
        const int64_t fy = rowPosition.fraction;
        for (int64_t i = 0; i < columns.count; ++i) {
            const FixedPosition columnPosition = columnPositions[size_t(i)];
            const int64_t fx = columnPosition.fraction;
            const TPixel p00 = upper.at(columnPosition.pixel);
            const TPixel p01 = upper.at(columnPosition.pixel + 1);
            const TPixel p10 = lower.at(columnPosition.pixel);
            const TPixel p11 = lower.at(columnPosition.pixel + 1);
            // Each weight is cut down to 12 bits, so the four add up to at most 4096 and no
            // channel can exceed 255. With both fractions 2048, each weight is 1024.
            const int64_t w00 = ((4096 - fx) * (4096 - fy)) >> 12;
            const int64_t w10 = ((4096 - fx) * fy) >> 12;
            const int64_t w01 = (fx * (4096 - fy)) >> 12;
            const int64_t w11 = (fx * fy) >> 12;
            std::array<int32_t, 4> channels;
            for (int c = 0; c < 4; ++c)
                channels[size_t(c)] = int32_t((w00 * Channel(p00, c) + w10 * Channel(p10, c) + w01 * Channel(p01, c) +
                                               w11 * Channel(p11, c)) >> 12);
            // Cutting the weights can lose up to 3 units: with both fractions 1 they are 4093, 0,
            // 0 and 0, and alpha 255 comes out as 254. Snapping makes such pixels fully opaque
            // again and turns a remaining alpha of 1 into 0.
            if (snapAlpha) {
                if (channels[3] > 253)
                    channels[3] = 255;
                else if (channels[3] < 2)
                    channels[3] = 0;
            }
            result[size_t(i)] = MakePixel(channels);
        }
        dest.setPixels(int32_t(columns.first), int32_t(rows.first + j), int32_t(columns.count), result.data());
    }
}

// Offset 0 falls exactly on the source origin, with no half-pixel shift. Offset 5 at scale 2 with
// origin 3 gives 10240 + 12288 = 22528, which is pixel 5 and fraction 2048.
FixedPosition AlignedPosition(int64_t destOffset, double scale, int64_t sourceOrigin)
{
    const double exact = std::trunc(double(destOffset) / scale * 4096);
    // A tiny scale can make the quotient too large for int64_t, where the conversion would be
    // undefined. The limit of 2^60 also leaves room to add the origin.
    const int64_t value = static_cast<int64_t>(std::fmax(-0x1p60, std::fmin(0x1p60, exact))) + sourceOrigin * 4096;
    // The shift rounds down, so the fraction stays positive left of the origin: a value of -1
    // becomes pixel -1 and fraction 4095.
    return {value >> 12, int32_t(value & 4095)};
}

// --- Kernels ------------------------------------------------------------------------------

double KernelRadius(TResampleKernel kernel)
{
    switch (kernel) {
    case rkBox: return 0.5;
    case rkLinear: return 1;
    case rkCubic: return 2;
    case rkLanczos: return 3;
    }
    return 1;
}

double Sinc(double t)
{
    // The limit at 0, where the formula below would divide 0 by 0.
    if (t == 0)
        return 1;
    const double x = std::numbers::pi * t;
    return std::sin(x) / x;
}

double KernelWeight(TResampleKernel kernel, double t)
{
    const double d = std::fabs(t);
    switch (kernel) {
    case rkBox:
        // Both borders count, so a centre exactly between two pixels takes both and averages them.
        return d <= 0.5 ? 1 : 0;
    case rkLinear:
        return d < 1 ? 1 - d : 0;
    case rkCubic: // Keys' cubic convolution, a = -0.5
        // The two pieces meet at 0 for d = 1. Halfway between pixels the weights are 0.5625 for
        // the inner pair and -0.0625 for the outer pair, adding up to 1; the negative ones can
        // push a sum outside 0..255.
        if (d < 1)
            return (1.5 * d - 2.5) * d * d + 1;
        if (d < 2)
            return ((-0.5 * d + 2.5) * d - 4) * d + 2;
        return 0;
    case rkLanczos:
        return d < 3 ? Sinc(d) * Sinc(d / 3) : 0;
    }
    return 0;
}

// The source pixels that make one destination pixel, with normalised weights.
struct Contribution {
    // Weight k belongs to source pixel first + k. The index may lie outside the source area, so
    // users clamp it.
    int64_t first = 0;
    std::vector<double> weights;
};

std::vector<Contribution> Contributions(Span destSpan, int64_t destStart, int64_t destLength, int64_t sourceStart,
                                        int64_t sourceLength, TResampleKernel kernel)
{
    const double scale = double(destLength) / double(sourceLength);
    // When shrinking, the kernel is widened by 1 / scale so that it covers the source pixels
    // merged into one target pixel; when enlarging, it keeps its own width. Shrinking 4 pixels to
    // 2 with rkLinear gives radius 2, and target 0 has its centre at 0.5 and uses pixels -1..2
    // with weights 0.125, 0.375, 0.375 and 0.125.
    const double filterScale = std::min(scale, 1.0);
    const double radius = KernelRadius(kernel) / filterScale;
    std::vector<Contribution> contributions(size_t(destSpan.count));
    for (int64_t i = 0; i < destSpan.count; ++i) {
        // Maps pixel centres to pixel centres, hence the half added before and taken off after the
        // division. The offset counts from destStart, not from the clipped span.
        const double center = (double(destSpan.first + i - destStart) + 0.5) / scale - 0.5 + double(sourceStart);
        Contribution& contribution = contributions[size_t(i)];
        contribution.first = int64_t(std::ceil(center - radius));
        const int64_t last = int64_t(std::floor(center + radius));
        double sum = 0;
        for (int64_t s = contribution.first; s <= last; ++s) {
            const double weight = KernelWeight(kernel, (double(s) - center) * filterScale);
            contribution.weights.push_back(weight);
            sum += weight;
        }
        if (sum == 0) { // no sample under the kernel: take the nearest
            contribution.first = int64_t(std::floor(center + 0.5));
            contribution.weights.assign(1, 1.0);
            sum = 1;
        }
        // Dividing by the sum makes the weights add up to 1, so an evenly coloured area keeps its
        // value.
        for (double& weight : contribution.weights)
            weight /= sum;
    }
    return contributions;
}

// The length must be at least 1, or the upper bound would fall below the lower one.
int64_t ClampIndex(int64_t index, int64_t start, int64_t length)
{
    return std::clamp(index, start, start + length - 1);
}

// Source rectangle limited to the source bitmap; false when nothing is left.
bool ClipSourceRect(const TBaseBitmap& source, const TRectangle& sourceRect, TRectangle& clipped)
{
    if (IsEmpty(source) || sourceRect.width <= 0 || sourceRect.height <= 0)
        return false;
    clipped = sourceRect;
    clipped.clip(TRectangle::fromValues(0, 0, source.getWidth(), source.getHeight()));
    return !clipped.isEmpty();
}

} // namespace

void StretchNearest(TBaseBitmap& dest, const TRectangle& destRect, const TBaseBitmap& source,
                    const TRectangle& sourceRect)
{
    TRectangle sourceArea;
    // sourceArea only shows that the two areas overlap. The mapping below goes on using the full
    // sourceRect, so the scale is unchanged and positions outside the source repeat its edge
    // through ClampedRow.
    if (destRect.width <= 0 || destRect.height <= 0 || !ClipSourceRect(source, sourceRect, sourceArea))
        return;
    const Span columns = ClipSpan(destRect.left, destRect.width, dest.getWidth());
    const Span rows = ClipSpan(destRect.top, destRect.height, dest.getHeight());
    if (columns.count == 0 || rows.count == 0)
        return;
    // The source pixel under the centre of destination offset i.
    auto sourceIndex = [](int64_t i, int64_t destLength, int64_t sourceStart, int64_t sourceLength) {
        // Shrinking 4 pixels to 2 picks 1 and 3, from 0.5 * 2 and 1.5 * 2. The clamp keeps a
        // rounding error in the division from leaving the source area.
        const int64_t offset = int64_t(std::floor((double(i) + 0.5) * double(sourceLength) / double(destLength)));
        return sourceStart + std::clamp<int64_t>(offset, 0, sourceLength - 1);
    };
    std::vector<int64_t> sourceColumns(size_t(columns.count));
    for (int64_t i = 0; i < columns.count; ++i)
        sourceColumns[size_t(i)] = sourceIndex(columns.first + i - destRect.left, destRect.width, sourceRect.left,
                                               sourceRect.width);
    // The column indexes never decrease, so the first and the last one bound what each row has to
    // load.
    ClampedRow row(source, sourceColumns.front(), sourceColumns.back());
    std::vector<TPixel> result(size_t(columns.count));
    for (int64_t j = 0; j < rows.count; ++j) {
        row.load(sourceIndex(rows.first + j - destRect.top, destRect.height, sourceRect.top, sourceRect.height));
        for (int64_t i = 0; i < columns.count; ++i)
            result[size_t(i)] = row.at(sourceColumns[size_t(i)]);
        dest.setPixels(int32_t(columns.first), int32_t(rows.first + j), int32_t(columns.count), result.data());
    }
}

// Filters in two passes, first along the source rows and then down the columns, so the cost per
// pixel grows with the sum of the two window lengths and not with their product.
void StretchWithKernel(TBaseBitmap& dest, const TRectangle& destRect, const TBaseBitmap& source,
                       const TRectangle& sourceRect, TResampleKernel kernel)
{
    TRectangle sourceArea;
    if (destRect.width <= 0 || destRect.height <= 0 || !ClipSourceRect(source, sourceRect, sourceArea))
        return;
    const Span columns = ClipSpan(destRect.left, destRect.width, dest.getWidth());
    const Span rows = ClipSpan(destRect.top, destRect.height, dest.getHeight());
    if (columns.count == 0 || rows.count == 0)
        return;
    const std::vector<Contribution> horizontal =
        Contributions(columns, destRect.left, destRect.width, sourceRect.left, sourceRect.width, kernel);
    const std::vector<Contribution> vertical =
        Contributions(rows, destRect.top, destRect.height, sourceRect.top, sourceRect.height, kernel);

    // Taps are clamped to sourceRect, so pixels next to the requested area do not bleed into its
    // edge; ClampedRow then limits them to the source itself.
    const int64_t firstColumn = ClampIndex(horizontal.front().first, sourceRect.left, sourceRect.width);
    const int64_t lastColumn = ClampIndex(horizontal.back().first + int64_t(horizontal.back().weights.size()) - 1,
                                          sourceRect.left, sourceRect.width);
    ClampedRow sourceRow(source, firstColumn, lastColumn);

    // Horizontally filtered source rows (4 channels per destination column),
    // kept while the vertical window still needs them.
    std::map<int64_t, std::vector<double>> filteredRows;
    // Filters a row on first use and returns the kept copy afterwards. Inserting into a std::map
    // leaves references to other entries valid. The values stay unrounded, so rounding happens
    // once, after the vertical pass.
    auto filteredRow = [&](int64_t row) -> const std::vector<double>& {
        auto found = filteredRows.find(row);
        if (found != filteredRows.end())
            return found->second;
        sourceRow.load(row);
        std::vector<double> filtered(size_t(columns.count) * 4, 0.0);
        for (int64_t i = 0; i < columns.count; ++i) {
            const Contribution& contribution = horizontal[size_t(i)];
            for (size_t k = 0; k < contribution.weights.size(); ++k) {
                const TPixel pixel =
                    sourceRow.at(ClampIndex(contribution.first + int64_t(k), sourceRect.left, sourceRect.width));
                for (int c = 0; c < 4; ++c)
                    filtered[size_t(i) * 4 + size_t(c)] += contribution.weights[k] * Channel(pixel, c);
            }
        }
        return filteredRows.emplace(row, std::move(filtered)).first->second;
    };

    std::vector<TPixel> result(size_t(columns.count));
    std::vector<double> sums(size_t(columns.count) * 4);
    for (int64_t j = 0; j < rows.count; ++j) {
        const Contribution& contribution = vertical[size_t(j)];
        const int64_t firstNeeded = ClampIndex(contribution.first, sourceRect.top, sourceRect.height);
        // The vertical windows only move downwards, so rows above the current one are not needed
        // again. The erase comes before any reference is taken for this target row and keeps the
        // map to about one window of rows.
        filteredRows.erase(filteredRows.begin(), filteredRows.lower_bound(firstNeeded));
        std::fill(sums.begin(), sums.end(), 0.0);
        for (size_t k = 0; k < contribution.weights.size(); ++k) {
            const std::vector<double>& filtered =
                filteredRow(ClampIndex(contribution.first + int64_t(k), sourceRect.top, sourceRect.height));
            for (size_t n = 0; n < sums.size(); ++n)
                sums[n] += contribution.weights[k] * filtered[n];
        }
        for (int64_t i = 0; i < columns.count; ++i) {
            std::array<int32_t, 4> channels;
            // Negative kernel weights can carry a sum below 0 or above 255, so it is clamped
            // before MakePixel narrows it.
            for (int c = 0; c < 4; ++c)
                channels[size_t(c)] = int32_t(
                    RoundHalfAwayFromZero(std::clamp(sums[size_t(i) * 4 + size_t(c)], 0.0, 255.0)));
            result[size_t(i)] = MakePixel(channels);
        }
        dest.setPixels(int32_t(columns.first), int32_t(rows.first + j), int32_t(columns.count), result.data());
    }
}

void CopyAlignedBilinear(TBaseBitmap& dest, const TRectangle& destArea, const TPoint& destOrigin,
                         const TBaseBitmap& source, const TPoint& sourceOrigin, double scaleX, double scaleY)
{
    // Written as a negated comparison so that a NaN scale is refused too.
    if (IsEmpty(source) || !(scaleX > 0) || !(scaleY > 0) || destArea.width <= 0 || destArea.height <= 0)
        return;
    const Span columns = ClipSpan(destArea.left, destArea.width, dest.getWidth());
    const Span rows = ClipSpan(destArea.top, destArea.height, dest.getHeight());
    if (columns.count == 0 || rows.count == 0)
        return;
    // Positions count from destOrigin and not from destArea, so areas drawn in separate calls with
    // the same origins and scale sample the same grid and join up. At scale 2 with both origins 0,
    // column 4 reads source pixel 2 wherever destArea starts.
    std::vector<FixedPosition> columnPositions(size_t(columns.count));
    for (int64_t i = 0; i < columns.count; ++i)
        columnPositions[size_t(i)] = AlignedPosition(columns.first + i - destOrigin.x, scaleX, sourceOrigin.x);
    std::vector<FixedPosition> rowPositions(size_t(rows.count));
    for (int64_t j = 0; j < rows.count; ++j)
        rowPositions[size_t(j)] = AlignedPosition(rows.first + j - destOrigin.y, scaleY, sourceOrigin.y);
    BilinearRows(dest, columns, rows, source, columnPositions, rowPositions, true);
}

void CopyBilinearWithMaps(TBaseBitmap& dest, const TRectangle& destArea, const TPoint& destOrigin,
                          const TBaseBitmap& source, const TPoint& sourceOrigin, const TScaleMap& mapX,
                          const TScaleMap& mapY)
{
    if (IsEmpty(source) || destArea.width <= 0 || destArea.height <= 0)
        return;
    const Span columns = ClipSpan(destArea.left, destArea.width, dest.getWidth());
    const Span rows = ClipSpan(destArea.top, destArea.height, dest.getHeight());
    if (columns.count == 0 || rows.count == 0)
        return;
    // The map supplies whole pixel and fraction relative to the origin. BilinearRows relies on
    // fractions within 0..4095 and on positions that do not decrease.
    auto mapped = [](const TScaleMap& map, int64_t offset, int64_t origin) {
        FixedPosition position;
        map.position(offset, position.pixel, position.fraction);
        position.pixel += origin;
        return position;
    };
    std::vector<FixedPosition> columnPositions(size_t(columns.count));
    for (int64_t i = 0; i < columns.count; ++i)
        columnPositions[size_t(i)] = mapped(mapX, columns.first + i - destOrigin.x, sourceOrigin.x);
    std::vector<FixedPosition> rowPositions(size_t(rows.count));
    for (int64_t j = 0; j < rows.count; ++j)
        rowPositions[size_t(j)] = mapped(mapY, rows.first + j - destOrigin.y, sourceOrigin.y);
    // Without snapping, alpha stays as mixed, so an opaque area can come out as 254 where the
    // weights were cut.
    BilinearRows(dest, columns, rows, source, columnPositions, rowPositions, false);
}

namespace {

// Cubic convolution with a = -1; no support beyond two pixels, so that sources
// narrower than four pixels keep their colours.
float CubicWeight(float t)
{
    // The weight is 1 at distance 0 and 0 at distances 1 and 2, so a position exactly on a pixel
    // takes that pixel alone. At 0.5 it is 0.625 and at 1.5 it is -0.125.
    const float d = std::fabs(t);
    if (d < 1)
        return 1 - 2 * d * d + d * d * d;
    if (d < 2)
        return 4 - 8 * d + 5 * d * d - d * d * d;
    return 0;
}

// Source position of target offset i; a one-pixel target samples the middle.
float CubicPosition(int32_t i, int32_t targetLength, int32_t sourceStart, int32_t sourceLength)
{
    // Also avoids dividing by targetLength - 1 = 0. For longer targets the first and last pixels
    // fall on the first and last source pixels: from 4 pixels to 7, offset 3 lands at 3 / 6 * 3 =
    // 1.5.
    if (targetLength <= 1)
        return float(sourceStart) + float(sourceLength - 1) / 2;
    return float(sourceStart) + float(i) / float(targetLength - 1) * float(sourceLength - 1);
}

int64_t FirstTap(float position, int32_t sourceStart, int32_t sourceLength)
{
    // Starts one pixel before the position, so position 5.5 uses taps 4..7. Near the end the
    // window is moved back to finish on the last source pixel: with start 0 and length 8, position
    // 7 also gives 4..7. A source 2 pixels wide can yield -2, where the extra taps are at least
    // two pixels away and weigh 0.
    int64_t first = int64_t(std::trunc(position)) - 1;
    if (first < 0)
        first = 0;
    else
        first = std::min<int64_t>(first, int64_t(sourceStart) + sourceLength - 4);
    return first;
}

} // namespace

void CopyBicubic(TBaseBitmap& dest, int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& source,
                 int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight)
{
    if (IsEmpty(source) || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const Span columns = ClipSpan(x, width, dest.getWidth());
    const Span rows = ClipSpan(y, height, dest.getHeight());
    if (columns.count == 0 || rows.count == 0)
        return;
    const int64_t lastColumn = int64_t(source.getWidth()) - 1;
    const int64_t lastRow = int64_t(source.getHeight()) - 1;
    std::vector<TPixel> result(size_t(columns.count));
    for (int64_t j = 0; j < rows.count; ++j) {
        // Counted from y and not from the clipped span, so the visible part matches an unclipped
        // draw.
        const int32_t r = int32_t(rows.first + j - y);
        const float fy = CubicPosition(r, height, sourceY, sourceHeight);
        const int64_t yi = FirstTap(fy, sourceY, sourceHeight);
        for (int64_t i = 0; i < columns.count; ++i) {
            const int32_t c = int32_t(columns.first + i - x);
            const float fx = CubicPosition(c, width, sourceX, sourceWidth);
            const int64_t xi = FirstTap(fx, sourceX, sourceWidth);
            float weights[4][4];
            float sum = 0;
            for (int m = 0; m < 4; ++m)
                for (int n = 0; n < 4; ++n) {
                    weights[m][n] = CubicWeight(fy - float(yi + m)) * CubicWeight(fx - float(xi + n));
                    sum += std::fabs(weights[m][n]);
                }
            // Keeps the division below defined when all sixteen weights are 0.
            if (sum == 0)
                sum = 1;
            float channels[4] = {0, 0, 0, 0};
            for (int m = 0; m < 4; ++m)
                for (int n = 0; n < 4; ++n) {
                    TPixel tap;
                    // FirstTap can return a negative index for a source narrower than four pixels,
                    // so each tap is clamped into the bitmap before it is read.
                    source.getPixel(int32_t(std::clamp<int64_t>(xi + n, 0, lastColumn)),
                                    int32_t(std::clamp<int64_t>(yi + m, 0, lastRow)), tap);
                    const float weight = weights[m][n] / sum;
                    for (int ch = 0; ch < 4; ++ch)
                        channels[ch] += weight * float(Channel(tap, ch));
                }
            std::array<int32_t, 4> rounded;
            // Negative weights can take a channel below 0, which would wrap to a bright value in
            // MakePixel if it were not clamped first.
            for (int ch = 0; ch < 4; ++ch)
                rounded[size_t(ch)] = int32_t(RoundHalfToEven(std::clamp(channels[ch], 0.0f, 255.0f)));
            result[size_t(i)] = MakePixel(rounded);
        }
        dest.setPixels(int32_t(columns.first), int32_t(rows.first + j), int32_t(columns.count), result.data());
    }
}
