/*
 * Reduces three-component pixels to a small palette in two passes and then turns each pixel row
 * into palette indexes. The first pass counts pixels in a coarse histogram, and selectColors
 * splits the occupied space into boxes and averages each box into one palette entry; placePalette
 * supplies ready-made colours instead. startMapping must come between the palette and the first
 * mapRow, because the same histogram array then serves as a lazily filled cache from colour cell
 * to palette index. With dithering on, rows also share an error buffer and a direction flag, so
 * they must be mapped in picture order.
 */
#include "model/imaging/color_quantizer.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t CellCount = 32 * 64 * 32;
// Histogram bits dropped per component, and the weight of each component.
constexpr int32_t Shift[3] = {3, 2, 3};
// The distances used for splitting boxes and for matching colours are multiplied by these weights,
// so a difference of 10 counts as 20, 30 or 10 depending on the component.
constexpr int32_t Scale[3] = {2, 3, 1};
// Inverse-map blocks span 4 x 8 x 4 cells.
constexpr int32_t BlockCells[3] = {4, 8, 4};

// Middle of a cell in component units, used as the colour of every pixel in it. Cell 5 gives 40 +
// 4 = 44 on axis 0 and 20 + 2 = 22 on axis 1.
int32_t cellCentre(int32_t axis, int32_t cell) { return (cell << Shift[axis]) + ((1 << Shift[axis]) >> 1); }

int32_t clampComponent(int32_t value) { return std::clamp(value, 0, 255); }

} // namespace

EJPEG::EJPEG(int32_t messageNumber)
    : std::runtime_error("JPEG ERROR -- #" + std::to_string(messageNumber)),
      FMessageNumber(messageNumber)
{
}

// Colour limits are checked first and leave as EJPEG, while a bad row width leaves as
// std::invalid_argument. The histogram starts at zero, so counting can begin without
// startCounting.
TColorQuantizer::TColorQuantizer(int32_t rowWidth, int32_t colorCount, bool dither)
    : FRowWidth(rowWidth), FWantedColors(colorCount), FDither(dither)
{
    if (colorCount < 1)
        throw EJPEG(EJPEG::TooFewColors);
    if (colorCount > MaxColors)
        throw EJPEG(EJPEG::TooManyColors);
    if (rowWidth < 0 || rowWidth > MaxRowWidth)
        throw std::invalid_argument("Invalid argument");
    FHistogram.assign(CellCount, 0);
    // One spare slot at each end of the row takes the error that falls outside the picture, so the
    // dithering loop needs no edge tests.
    if (dither)
        FErrors.assign(static_cast<size_t>(rowWidth + 2) * 3, 0);
}

// Gives a pixel count only until startMapping; after that the cell holds a palette index plus one,
// or 0 when not yet worked out.
uint16_t TColorQuantizer::histogramCell(uint8_t c0, uint8_t c1, uint8_t c2) const
{
    return FHistogram[cellIndex(c0 >> 3, c1 >> 2, c2 >> 3)];
}

// --- Counting pass -------------------------------------------------------------

void TColorQuantizer::startCounting()
{
    std::fill(FHistogram.begin(), FHistogram.end(), 0);
}

void TColorQuantizer::countRow(const uint8_t* pixels)
{
    countPixels(pixels, FRowWidth);
}

void TColorQuantizer::countPixels(const uint8_t* pixels, int32_t count)
{
    // A longer run is cut to the row width, and a zero or negative count adds nothing.
    count = std::min(count, FRowWidth);
    for (int32_t x = 0; x < count; ++x, pixels += 3) {
        uint16_t& cell = FHistogram[cellIndex(pixels[0] >> 3, pixels[1] >> 2, pixels[2] >> 3)];
        // Counts stop at 65535. Wrapping to 0 would make a heavily used cell look empty and drop
        // its colour from the boxes.
        if (cell < 65535)
            ++cell;
    }
}

// Tests one slice of the box by pinning the given axis to a single value; the other two axes keep
// the box's current bounds.
bool TColorQuantizer::planeHasPixels(const TBox& box, int32_t axis, int32_t value) const
{
    int32_t lo[3] = {box.min[0], box.min[1], box.min[2]};
    int32_t hi[3] = {box.max[0], box.max[1], box.max[2]};
    lo[axis] = hi[axis] = value;
    for (int32_t i0 = lo[0]; i0 <= hi[0]; ++i0)
        for (int32_t i1 = lo[1]; i1 <= hi[1]; ++i1)
            for (int32_t i2 = lo[2]; i2 <= hi[2]; ++i2)
                if (FHistogram[cellIndex(i0, i1, i2)] != 0)
                    return true;
    return false;
}

// Pulls the bounds in to the outermost occupied planes and then recomputes volume and colorCount,
// so it must run after every change of bounds. A box without pixels keeps its bounds and gets
// colorCount 0.
void TColorQuantizer::shrinkBox(TBox& box) const
{
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (box.max[axis] > box.min[axis]) {
            for (int32_t v = box.min[axis]; v <= box.max[axis]; ++v)
                if (planeHasPixels(box, axis, v)) {
                    box.min[axis] = v;
                    break;
                }
        }
        // Tested again because the first scan may have raised min up to max, leaving nothing to
        // trim.
        if (box.max[axis] > box.min[axis]) {
            for (int32_t v = box.max[axis]; v >= box.min[axis]; --v)
                if (planeHasPixels(box, axis, v)) {
                    box.max[axis] = v;
                    break;
                }
        }
    }
    // Despite the name this is the squared weighted diagonal. A box spanning 10 cell steps on axis
    // 1 alone has side 40 * 3 = 120 and volume 14400; a single cell has 0, which marks it as
    // unsplittable.
    box.volume = 0;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const int64_t side = int64_t{(box.max[axis] - box.min[axis]) << Shift[axis]} * Scale[axis];
        box.volume += side * side;
    }
    box.colorCount = 0;
    for (int32_t i0 = box.min[0]; i0 <= box.max[0]; ++i0)
        for (int32_t i1 = box.min[1]; i1 <= box.max[1]; ++i1)
            for (int32_t i2 = box.min[2]; i2 <= box.max[2]; ++i2)
                if (FHistogram[cellIndex(i0, i1, i2)] != 0)
                    ++box.colorCount;
}

// Averages the cell centres weighted by their pixel counts and rounds to nearest. On axis 0, two
// pixels in cell 5 and one in cell 6 give (44 + 44 + 52 + 1) / 3 = 47.
void TColorQuantizer::computeColor(const TBox& box, int32_t paletteIndex)
{
    int64_t total = 0;
    int64_t sums[3] = {0, 0, 0};
    for (int32_t i0 = box.min[0]; i0 <= box.max[0]; ++i0)
        for (int32_t i1 = box.min[1]; i1 <= box.max[1]; ++i1)
            for (int32_t i2 = box.min[2]; i2 <= box.max[2]; ++i2) {
                const int64_t count = FHistogram[cellIndex(i0, i1, i2)];
                if (count == 0)
                    continue;
                total += count;
                sums[0] += count * cellCentre(0, i0);
                sums[1] += count * cellCentre(1, i1);
                sums[2] += count * cellCentre(2, i2);
            }
    for (int32_t c = 0; c < 3; ++c) {
        // A box without pixels (nothing was counted) gives black instead of
        // dividing by zero.
        FPalette[c][paletteIndex] = total == 0 ? 0 : static_cast<uint8_t>((sums[c] + total / 2) / total);
    }
}

// Starts from one box around the whole colour space and splits until the wanted number is reached
// or no box can be divided. The result may therefore be smaller than requested, and is 1 when
// nothing was counted.
int32_t TColorQuantizer::selectColors()
{
    std::vector<TBox> boxes;
    boxes.reserve(static_cast<size_t>(FWantedColors));
    boxes.push_back(TBox{{0, 0, 0}, {31, 63, 31}, 0, 0});
    shrinkBox(boxes[0]);

    while (static_cast<int32_t>(boxes.size()) < FWantedColors) {
        // Split by population first, by size once half the colours exist.
        const bool byPopulation = static_cast<int32_t>(boxes.size()) * 2 <= FWantedColors;
        int32_t picked = -1;
        int64_t best = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(boxes.size()); ++i) {
            const TBox& box = boxes[i];
            // colorCount is the number of occupied cells, not of pixels, so a large flat area does
            // not attract splits. For 256 wanted colours this measure holds up to 128 boxes, and
            // volume decides from 129 on.
            const int64_t measure = byPopulation ? box.colorCount : box.volume;
            if (box.volume > 0 && measure > best) {
                best = measure;
                picked = i;
            }
        }
        if (picked < 0)
            break;

        TBox& box = boxes[picked];
        // The factors are cell width times component weight: 8 * 2, 4 * 3 and 8 * 1. Ties go to
        // axis 1, then to axis 0. As volume is above 0, the chosen axis spans at least two cells.
        const int32_t length[3] = {(box.max[0] - box.min[0]) * 16, (box.max[1] - box.min[1]) * 12,
                                   (box.max[2] - box.min[2]) * 8};
        int32_t axis = 1;
        if (length[2] > length[0] && length[2] > length[1])
            axis = 2;
        else if (length[0] > length[1])
            axis = 0;
        // The middle is rounded down and stays below max, so the lower half keeps the occupied min
        // plane and the upper half the occupied max plane. Neither half can be empty.
        const int32_t splitAt = (box.min[axis] + box.max[axis]) / 2;
        TBox upper = box;
        upper.min[axis] = splitAt + 1;
        box.max[axis] = splitAt;
        shrinkBox(box);
        shrinkBox(upper);
        boxes.push_back(upper);
    }

    for (int32_t i = 0; i < static_cast<int32_t>(boxes.size()); ++i)
        computeColor(boxes[i], i);
    FPaletteCount = static_cast<int32_t>(boxes.size());
    return FPaletteCount;
}

// --- Palette -----------------------------------------------------------------------

uint8_t TColorQuantizer::paletteComponent(int32_t index, int32_t component) const
{
    // The bound is the table size, not the number of colours in use, so entries beyond the palette
    // count can be read too.
    if (index < 0 || index >= MaxColors || component < 0 || component > 2)
        return 0;
    return FPalette[component][index];
}

void TColorQuantizer::setPaletteEntry(int32_t index, uint8_t c0, uint8_t c1, uint8_t c2)
{
    if (index < 0 || index >= MaxColors)
        return;
    FPalette[0][index] = c0;
    FPalette[1][index] = c1;
    FPalette[2][index] = c2;
}

void TColorQuantizer::placePalette(const uint8_t* colors, int32_t count)
{
    const int32_t stored = std::clamp(count, 0, MaxColors);
    for (int32_t i = 0; i < stored; ++i)
        setPaletteEntry(i, colors[i * 3], colors[i * 3 + 1], colors[i * 3 + 2]);
    // The count is kept unclamped although only entries that fit are stored; startMapping relies
    // on this to reject an oversized or empty palette.
    FPaletteCount = count;
}

// --- Mapping pass ------------------------------------------------------------------

void TColorQuantizer::startMapping()
{
    if (FPaletteCount < 1)
        throw EJPEG(EJPEG::TooFewColors);
    if (FPaletteCount > MaxColors)
        throw EJPEG(EJPEG::TooManyColors);
    // Wipes the pixel counts, which lookup would otherwise read as palette indexes. For the same
    // reason mapping must be restarted after a palette change, or cells already filled keep
    // answers for the old colours.
    std::fill(FHistogram.begin(), FHistogram.end(), 0);
    if (FDither) {
        std::fill(FErrors.begin(), FErrors.end(), 0);
        FRightToLeft = false;
    }
}

// Fills a whole block of 4 x 8 x 4 cells at once, so the search that discards distant colours is
// shared by 128 cells.
void TColorQuantizer::fillInverseMapBlock(int32_t i0, int32_t i1, int32_t i2)
{
    // Clearing the low bits finds the block's first cell: i1 = 13 gives 8, so the block covers
    // cells 8 to 15 with centres from 34 to 62.
    const int32_t first[3] = {i0 & ~(BlockCells[0] - 1), i1 & ~(BlockCells[1] - 1), i2 & ~(BlockCells[2] - 1)};
    int32_t low[3];
    int32_t high[3];
    int32_t centre[3];
    for (int32_t c = 0; c < 3; ++c) {
        low[c] = cellCentre(c, first[c]);
        high[c] = cellCentre(c, first[c] + BlockCells[c] - 1);
        centre[c] = (low[c] + high[c]) >> 1;
    }

    // Colours that may be nearest to some cell of the block: no colour can be
    // closer than the smallest of the farthest distances.
    std::array<int64_t, MaxColors> minDistance{};
    int64_t smallestMax = INT64_MAX;
    for (int32_t i = 0; i < FPaletteCount; ++i) {
        int64_t minSum = 0;
        int64_t maxSum = 0;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t v = FPalette[c][i];
            int64_t near = 0;
            int64_t far;
            if (v < low[c]) {
                near = int64_t{v - low[c]} * Scale[c];
                far = int64_t{v - high[c]} * Scale[c];
            } else if (v > high[c]) {
                near = int64_t{v - high[c]} * Scale[c];
                far = int64_t{v - low[c]} * Scale[c];
            } else {
                // Within the range the nearest distance stays 0 and the farthest is to the
                // opposite end. With centres 34 to 62 on axis 1, v = 40 lies below the middle 48
                // and gives (40 - 62) * 3 = -66; the sign vanishes on squaring.
                far = int64_t{v - (v <= centre[c] ? high[c] : low[c])} * Scale[c];
            }
            minSum += near * near;
            maxSum += far * far;
        }
        minDistance[i] = minSum;
        smallestMax = std::min(smallestMax, maxSum);
    }
    std::array<uint8_t, MaxColors> candidates{};
    int32_t candidateCount = 0;
    // The colour that set smallestMax passes this test itself, so at least one candidate remains.
    for (int32_t i = 0; i < FPaletteCount; ++i)
        if (minDistance[i] <= smallestMax)
            candidates[candidateCount++] = static_cast<uint8_t>(i);

    for (int32_t a = first[0]; a < first[0] + BlockCells[0]; ++a)
        for (int32_t b = first[1]; b < first[1] + BlockCells[1]; ++b)
            for (int32_t d = first[2]; d < first[2] + BlockCells[2]; ++d) {
                const int32_t cell[3] = {cellCentre(0, a), cellCentre(1, b), cellCentre(2, d)};
                int64_t bestDistance = INT64_MAX;
                int32_t best = 0;
                for (int32_t k = 0; k < candidateCount; ++k) {
                    const int32_t i = candidates[k];
                    int64_t distance = 0;
                    for (int32_t c = 0; c < 3; ++c) {
                        const int64_t delta = int64_t{cell[c] - FPalette[c][i]} * Scale[c];
                        distance += delta * delta;
                    }
                    // The strict comparison gives equal distances to the lowest palette index.
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                // Stored plus one because 0 means not filled yet; lookup takes the one off again.
                FHistogram[cellIndex(a, b, d)] = static_cast<uint16_t>(best + 1);
            }
}

// Components must lie within 0 to 255, as they index the histogram directly. The answer is the
// colour nearest to the cell's centre, so pixels sharing a cell get the same index even if another
// entry is slightly closer to one of them.
uint8_t TColorQuantizer::lookup(int32_t c0, int32_t c1, int32_t c2)
{
    const int32_t i0 = c0 >> 3;
    const int32_t i1 = c1 >> 2;
    const int32_t i2 = c2 >> 3;
    uint16_t cell = FHistogram[cellIndex(i0, i1, i2)];
    if (cell == 0) {
        fillInverseMapBlock(i0, i1, i2);
        cell = FHistogram[cellIndex(i0, i1, i2)];
    }
    return static_cast<uint8_t>(cell - 1);
}

void TColorQuantizer::mapRow(const uint8_t* pixels, uint8_t* indexes)
{
    if (FDither)
        mapRowDithered(pixels, indexes);
    else
        mapRowDirect(pixels, indexes);
}

void TColorQuantizer::mapRowDirect(const uint8_t* pixels, uint8_t* indexes)
{
    for (int32_t x = 0; x < FRowWidth; ++x, pixels += 3)
        indexes[x] = lookup(pixels[0], pixels[1], pixels[2]);
}

// Passes errors up to 15 unchanged, lets larger ones grow at half rate and holds them at 32 from
// 47 on, which keeps a big mismatch from smearing across its neighbours. An error of 31 becomes 16
// + 8 = 24, and -31 becomes -24.
int32_t TColorQuantizer::limitError(int32_t error)
{
    const int32_t size = error < 0 ? -error : error;
    int32_t limited;
    if (size <= 15)
        limited = size;
    else if (size <= 47)
        limited = 16 + (size - 15) / 2;
    else
        limited = 32;
    return error < 0 ? -limited : limited;
}

// Serpentine Floyd-Steinberg: 7/16 of a pixel's error goes to the next pixel
// of the row, 3/16, 5/16 and 1/16 to the row below behind, at and ahead of
// it. The buffer entry of a column is completed as soon as the pixel after it
// is done, so one buffer holds the errors for the next row.
void TColorQuantizer::mapRowDithered(const uint8_t* pixels, uint8_t* indexes)
{
    const int32_t width = FRowWidth;
    const int32_t step = FRightToLeft ? -1 : 1;
    int32_t x = FRightToLeft ? width - 1 : 0;
    // Flipped at once for the next row; startMapping sets the first row to run left to right.
    FRightToLeft = !FRightToLeft;

    int32_t carried[3] = {0, 0, 0};        // 7 x error of the previous pixel
    int32_t behindPart[3] = {0, 0, 0};     // pending sum of the column behind
    int32_t previousError[3] = {0, 0, 0};  // 1 part of the pixel before
    for (int32_t n = 0; n < width; ++n, x += step) {
        const int32_t position = x + 1;
        const uint8_t* pixel = pixels + int64_t{x} * 3;
        int32_t corrected[3];
        for (int32_t c = 0; c < 3; ++c) {
            // Both parts are in sixteenths: the share from the pixel just done in this row and
            // what the row above left for this column.
            const int32_t sum = carried[c] + FErrors[static_cast<size_t>(position) * 3 + c];
            // Clamping keeps the value valid for lookup, which has no range check.
            corrected[c] = clampComponent(pixel[c] + limitError((sum + 8) / 16));
        }
        const uint8_t index = lookup(corrected[0], corrected[1], corrected[2]);
        indexes[x] = index;
        const int32_t behind = position - step;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t error = corrected[c] - FPalette[c][index];
            // The column behind has already been read for this row, so it can be overwritten with
            // its sum for the next one. An error of 10 adds 30 here, 50 to the pixel's own column,
            // 10 to the column ahead and carries 70 to the next pixel.
            FErrors[static_cast<size_t>(behind) * 3 + c] = behindPart[c] + error * 3;
            behindPart[c] = previousError[c] + error * 5;
            previousError[c] = error;
            carried[c] = error * 7;
        }
    }
    if (width > 0) {
        // x has moved one step past the row, so stepping back finds the last pixel. No later pixel
        // completes its column, and without this write the next row would start from a stale
        // error.
        const int32_t lastPosition = x - step + 1;
        for (int32_t c = 0; c < 3; ++c)
            FErrors[static_cast<size_t>(lastPosition) * 3 + c] = behindPart[c];
    }
}
