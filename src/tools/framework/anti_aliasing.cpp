/*
 * Softens the stair steps along freshly drawn pixels by blending palette colours, and alpha when
 * present, between a backup of the picture and the drawn state. A pass over rows is followed by a
 * pass over columns, which reads what the first one wrote; both find their edges in the same
 * modification map, which is handed on for updating only after them. Each pass slides three mask
 * rows along, splits the middle one into runs and treats both ends of a run with one routine. The
 * remaining functions put the background back under erased pixels and turn scanline spans into
 * mask bits.
 */
#include "tools/framework/anti_aliasing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/boolean_map.h"
#include "base/rounding.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/tilemap/frame_utils.h"

namespace {

// Rows of one pass: three mask rows (the row before, the row processed and
// the row after) and the pixels of the row processed. One row of the
// horizontal pass is a row of the area, one row of the vertical pass a column.
struct TRowSet
{
    // All buffers start at zero, so the row before the first one counts as unmodified and the
    // first round finds no runs.
    explicit TRowSet(int32_t length)
    {
        for (std::vector<uint8_t>* row : {&previousMask, &currentMask, &nextMask, &color, &backupColor, &alpha,
                                          &backupAlpha, &nextColor, &nextBackupColor, &nextAlpha, &nextBackupAlpha})
            row->assign(static_cast<size_t>(length), 0);
    }

    // Moves the loaded next row into the place of the processed one.
    void advance()
    {
        // Rotates the buffers instead of copying them. Afterwards the next buffers hold old rows,
        // so the caller has to refill them before the following round.
        previousMask.swap(currentMask);
        currentMask.swap(nextMask);
        color.swap(nextColor);
        backupColor.swap(nextBackupColor);
        alpha.swap(nextAlpha);
        backupAlpha.swap(nextBackupAlpha);
    }

    std::vector<uint8_t> previousMask, currentMask, nextMask;
    std::vector<uint8_t> color, backupColor, alpha, backupAlpha;
    std::vector<uint8_t> nextColor, nextBackupColor, nextAlpha, nextBackupAlpha;
};

// The processed row seen from its left end or, mirrored, from its right end,
// so that one routine handles both ends of a run.
class TOrientedRow
{
public:
    TOrientedRow(TRowSet& rows, int32_t length, bool mirrored) : FRows(rows), FLength(length), FMirrored(mirrored) {}

    int32_t length() const { return FLength; }
    bool mirrored() const { return FMirrored; }
    // The row position of an oriented position.
    int32_t at(int32_t x) const { return FMirrored ? FLength - 1 - x : x; }
    bool previous(int32_t x) const { return FRows.previousMask[static_cast<size_t>(at(x))] != 0; }
    bool current(int32_t x) const { return FRows.currentMask[static_cast<size_t>(at(x))] != 0; }
    bool next(int32_t x) const { return FRows.nextMask[static_cast<size_t>(at(x))] != 0; }

private:
    TRowSet& FRows;
    int32_t FLength;
    bool FMirrored;
};

// Both ends belong to the span: a single pixel at 5 is {5, 5}.
struct TSpan
{
    int32_t start = 0;
    int32_t end = 0;
};

// Where the runs of a mask row lie, so that finding the next run of a
// neighbour row costs the same for every run of a row, however many there are.
class TRunIndex
{
public:
    // One sweep from the right fills the run starts and run ends to look up forwards, one from the
    // left fills their mirror images. For the mask 0 1 1 0 1 the tables are: FStartAtOrAfter 1 1 4
    // 4 4 5, FRunEnd -1 2 2 -1 4, FEndAtOrBefore -1 -1 2 2 4, FRunStart -1 1 1 -1 4.
    void build(const std::vector<uint8_t>& mask)
    {
        const auto n = static_cast<int32_t>(mask.size());
        const auto set = [&mask](int32_t x) { return mask[static_cast<size_t>(x)] != 0; };
        // One element longer than the row: the last one holds n for "no further run" and lets the
        // sweep read x + 1 at the right end.
        FStartAtOrAfter.assign(static_cast<size_t>(n) + 1, n);
        FEndAtOrBefore.assign(static_cast<size_t>(n), -1);
        FRunEnd.assign(static_cast<size_t>(n), -1);
        FRunStart.assign(static_cast<size_t>(n), -1);
        for (int32_t x = n - 1; x >= 0; --x) {
            const bool starts = set(x) && (x == 0 || !set(x - 1));
            FStartAtOrAfter[static_cast<size_t>(x)] = starts ? x : FStartAtOrAfter[static_cast<size_t>(x) + 1];
            if (set(x))
                FRunEnd[static_cast<size_t>(x)] = x + 1 < n && set(x + 1) ? FRunEnd[static_cast<size_t>(x) + 1] : x;
        }
        for (int32_t x = 0; x < n; ++x) {
            const bool ends = set(x) && (x == n - 1 || !set(x + 1));
            FEndAtOrBefore[static_cast<size_t>(x)] = ends ? x : (x > 0 ? FEndAtOrBefore[static_cast<size_t>(x) - 1] : -1);
            if (set(x))
                FRunStart[static_cast<size_t>(x)] = x > 0 && set(x - 1) ? FRunStart[static_cast<size_t>(x) - 1] : x;
        }
    }

    // The first run that starts at or after `from`, in the orientation of a
    // row of length n that is mirrored or not.
    std::optional<TSpan> firstRunFrom(int32_t from, int32_t n, bool mirrored) const
    {
        if (from < 0 || from >= n)
            return std::nullopt;
        if (!mirrored) {
            // Only a start counts, so a run that covers `from` but began earlier is passed over:
            // with the mask 0 1 1 0 1, from = 2 finds the run at 4.
            const int32_t start = FStartAtOrAfter[static_cast<size_t>(from)];
            if (start >= n)
                return std::nullopt;
            return TSpan{start, FRunEnd[static_cast<size_t>(start)]};
        }
        // Mirrored, the run starting first after `from` is the run ending last
        // before its row position.
        const int32_t end = FEndAtOrBefore[static_cast<size_t>(n - 1 - from)];
        if (end < 0)
            return std::nullopt;
        // In the same mask, mirrored from = 1 is row position 3. The last run to end there is
        // 1..2, which reads as 2..3 from the right.
        return TSpan{n - 1 - end, n - 1 - FRunStart[static_cast<size_t>(end)]};
    }

private:
    std::vector<int32_t> FStartAtOrAfter, FEndAtOrBefore, FRunEnd, FRunStart;
};

// The colours and alpha levels a pass blends between, and the palette the
// blends are mapped to.
class TBlender
{
public:
    TBlender(const TFrame& colorFrame, const TFrame& backupColorFrame, const TFrame* alphaFrame,
             const TFrame* backupAlphaFrame)
        : FColorPalette(*colorFrame.getRgbTablePtr()), FBackupPalette(*backupColorFrame.getRgbTablePtr())
    {
        FNearest.setPalette(FColorPalette);
        if (alphaFrame != nullptr && backupAlphaFrame != nullptr) {
            FHasAlpha = true;
            for (int32_t i = 0; i < 256; ++i) {
                // Only red is read, so an entry of an alpha palette is taken as a gray level.
                FAlphaLevels[static_cast<size_t>(i)] = alphaFrame->getRgbTableEntry(i).red;
                FBackupAlphaLevels[static_cast<size_t>(i)] = backupAlphaFrame->getRgbTableEntry(i).red;
            }
            buildLevelIndexes();
        }
    }

    bool hasAlpha() const { return FHasAlpha; }

    // Blends position x of the rows from the backup pixel at x towards the
    // pixel at newSource with weight l (0 = backup, 1 = new).
    void blend(TRowSet& rows, size_t x, size_t newSource, double l)
    {
        // Each index is looked up in its own frame's palette, because the two palettes may differ.
        const TRGBTableEntry& oldColor = FBackupPalette[rows.backupColor[x]];
        const TRGBTableEntry& newColor = FColorPalette[rows.color[newSource]];
        rows.color[x] = FNearest.getNearestColor(mix(oldColor.red, newColor.red, l),
                                                 mix(oldColor.green, newColor.green, l),
                                                 mix(oldColor.blue, newColor.blue, l), -1);
        if (FHasAlpha) {
            // Levels are blended, not indexes; the table then turns the blended level back into an
            // index of the alpha frame.
            const uint8_t level = mix(FBackupAlphaLevels[rows.backupAlpha[x]], FAlphaLevels[rows.alpha[newSource]], l);
            rows.alpha[x] = FIndexOfLevel[level];
        }
    }

private:
    static uint8_t mix(uint8_t oldValue, uint8_t newValue, double l)
    {
        // A weight of 0.25 between 100 and 200 gives 0.75 * 100 + 0.25 * 200 = 125.
        const int64_t value = RoundHalfToEven((1.0 - l) * oldValue + l * newValue);
        return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }

    // For every level the alpha index whose gray level is nearest (lowest index on a tie).
    void buildLevelIndexes()
    {
        for (int32_t level = 0; level < 256; ++level) {
            int32_t best = 0;
            int32_t bestDistance = 256;
            for (int32_t i = 0; i < 256; ++i) {
                const int32_t distance = std::abs(FAlphaLevels[static_cast<size_t>(i)] - level);
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            FIndexOfLevel[static_cast<size_t>(level)] = static_cast<uint8_t>(best);
        }
    }

    const TRGBTable8& FColorPalette;
    const TRGBTable8& FBackupPalette;
    TColorTable FNearest;
    bool FHasAlpha = false;
    std::array<uint8_t, 256> FAlphaLevels{};
    std::array<uint8_t, 256> FBackupAlphaLevels{};
    std::array<uint8_t, 256> FIndexOfLevel{};
};

// One pass (rows or columns) of the anti-aliasing.
class TAntiAliasPass
{
public:
    TAntiAliasPass(TBlender& blender, int32_t length, bool vertical)
        : FBlender(blender), FRows(length), FLength(length), FVertical(vertical)
    {
    }

    TRowSet& rows() { return FRows; }

    // Handles every run of the current mask row, each at its left end first.
    void processCurrentRow()
    {
        const std::vector<uint8_t>& mask = FRows.currentMask;
        // Built once per row. Blending changes pixels but leaves the masks alone, so the indexes
        // and the run scan stay valid throughout the row.
        FPreviousRuns.build(FRows.previousMask);
        FNextRuns.build(FRows.nextMask);
        int32_t x = 0;
        while (x < FLength) {
            if (mask[static_cast<size_t>(x)] == 0) {
                ++x;
                continue;
            }
            TSpan run{x, x};
            while (run.end + 1 < FLength && mask[static_cast<size_t>(run.end + 1)] != 0)
                ++run.end;
            processRunEnd(TOrientedRow(FRows, FLength, false), run);
            // The ends change places as well as sides: in a row of 10 the run 2..4 becomes 5..7.
            processRunEnd(TOrientedRow(FRows, FLength, true),
                          TSpan{FLength - 1 - run.end, FLength - 1 - run.start});
            x = run.end + 1;
        }
    }

private:
    // The stretch of a neighbour row that reaches left from the run's start,
    // not passing under other modified pixels of the processed row: at least
    // two positions ending at the run's start, or else any stretch ending
    // just before it.
    template <typename TNeighbour>
    static std::optional<TSpan> findStretch(const TOrientedRow& row, TNeighbour isSet, int32_t runStart)
    {
        const auto walk = [&](int32_t from, int32_t minimumLength) -> std::optional<TSpan> {
            if (!isSet(from))
                return std::nullopt;
            int32_t low = from;
            while (low > 0 && isSet(low - 1) && !row.current(low - 1))
                --low;
            if (from - low + 1 < minimumLength)
                return std::nullopt;
            return TSpan{low, from};
        };
        // The first try wants an overlap, with the neighbour row set at the run's start and at
        // least one position further left. The second can only match a diagonal contact, where the
        // neighbour's pixels end one position before the run.
        std::optional<TSpan> stretch = walk(runStart, 2);
        if (!stretch && runStart > 0)
            stretch = walk(runStart - 1, 1);
        return stretch;
    }

    void processRunEnd(const TOrientedRow& row, const TSpan& run)
    {
        const auto previous = [&row](int32_t x) { return row.previous(x); };
        const auto next = [&row](int32_t x) { return row.next(x); };
        const std::optional<TSpan> abovePart = findStretch(row, previous, run.start);
        const std::optional<TSpan> belowPart = findStretch(row, next, run.start);
        // With a stretch on both sides or on neither there is no single step to smooth, so this
        // end stays as drawn.
        if (abovePart.has_value() == belowPart.has_value())
            return;
        // The row opposite the stretch may carry the next step of the staircase, and where it
        // begins decides how far the blend reaches into this run.
        const TRunIndex& otherRuns = abovePart ? FNextRuns : FPreviousRuns;
        const std::optional<TSpan> other = otherRuns.firstRunFrom(run.start, row.length(), row.mirrored());
        blendSpan(row, abovePart ? *abovePart : *belowPart, run, other);
    }

    // Blends the positions between `from` and `to` (both excluded), oriented
    // so that the stretch lies left of the run.
    void blendSpan(const TOrientedRow& row, const TSpan& stretch, const TSpan& run, const std::optional<TSpan>& other)
    {
        const int32_t sLo = stretch.start;
        const int32_t rStart = run.start;
        const int32_t rEnd = run.end;
        int32_t from = 0;
        int32_t to = 0;
        // When the opposite row begins a run at the same position, only a step of one position is
        // still smoothed; longer ones stay sharp.
        if (other && other->start == rStart && rStart - sLo > 1)
            return;
        // `from` and `to` lie two apart here, so just the position sLo is blended, at weight 1/2.
        if (rStart - sLo == 1) {
            from = sLo - 1;
            to = rStart;
        } else {
            // Starts halfway along the stretch. A step of two is widened by one, and by one more
            // for a run of two pixels: sLo 4 and rStart 6 give 5, then 4, and with rEnd 7 finally
            // 3.
            from = FloorHalf(sLo + rStart);
            if (rStart - sLo < 3)
                --from;
            if (rEnd - rStart == 1 && rStart - sLo == 2)
                --from;
            // Reaches almost as far past rStart as `from` lies before it, but not beyond the
            // middle of the run, whose other half is left to the opposite end. This value lasts
            // only if the opposite run begins at rEnd - 1 or later. With sLo 2, rStart 6, rEnd 13
            // and that run at 14, from is 4 and to is min(7, 9) = 7, so positions 5 and 6 get the
            // weights 1/3 and 2/3.
            to = std::min(2 * rStart - from - 1, FloorHalf(rStart + rEnd));
            if (other) {
                // The opposite run begins well inside this one, so the blend ends before it: with
                // the same numbers but other->start 9, to becomes min(11, 8) = 8.
                if (rEnd - other->start > 1)
                    to = std::min(2 * rStart - sLo + 1, other->start - 1);
                to = std::max(to, rStart);
            } else {
                // Without an opposite run the blend may use the full length of the step: the same
                // numbers give min(10, 9) = 9, and positions 5 to 8 get the weights 0.2, 0.4, 0.6
                // and 0.8.
                to = std::min(2 * rStart - sLo, FloorHalf(rStart + rEnd));
            }
        }
        // The vertical pass skips spans with fewer than two positions to blend. A step of one
        // position is therefore softened by the horizontal pass alone.
        if (FVertical && to - from < 3)
            return;
        // The rising order matters: positions left of the run take the colour of the pixel at
        // rStart, which must still be unblended when they read it.
        for (int32_t x = std::max(from + 1, 0); x < to && x < row.length(); ++x) {
            // The weight grows from the backup at `from` to the drawn colour at `to`. Since `from`
            // is below rStart and `to` is not, the divisor is at least 1.
            const double l = static_cast<double>(x - from) / (to - from);
            // Inside the run each pixel blends towards its own drawn colour; outside it nothing
            // was drawn in this row, so the run's first pixel lends its colour.
            const int32_t source = x >= rStart ? x : rStart;
            FBlender.blend(FRows, static_cast<size_t>(row.at(x)), static_cast<size_t>(row.at(source)), l);
        }
    }

    // Integer halving that takes the lower integer.
    static int32_t FloorHalf(int32_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

    TBlender& FBlender;
    TRowSet FRows;
    TRunIndex FPreviousRuns;
    TRunIndex FNextRuns;
    int32_t FLength;
    bool FVertical;
};

void HorizontalPass(TBlender& blender, TFrame& colorFrame, TFrame* alphaFrame, const TFrame& backupColorFrame,
                    const TFrame* backupAlphaFrame, const TBooleanMap& modificationMap,
                    const TBooleanMap* selectionMap, const TRectangle& area)
{
    TAntiAliasPass pass(blender, area.width, false);
    TRowSet& rows = pass.rows();
    std::vector<uint8_t> selected(static_cast<size_t>(area.width));
    const int32_t n = area.width;
    // One round more than there are rows, because a row can be processed only when the mask of the
    // row after it is loaded. Row i is handled in round i + 1, and round 0 merely loads.
    for (int32_t i = 0; i <= area.height; ++i) {
        const int32_t y = area.top + i;
        std::fill(rows.nextMask.begin(), rows.nextMask.end(), uint8_t{0});
        // The last round reads the mask row just below the area, so an edge that continues there
        // is seen. The row above the area is not read.
        if (y < modificationMap.getHeight()) {
            modificationMap.getAsBytes(area.left, y, n, rows.nextMask.data());
            // Unselected pixels count as unmodified in this pass, so they neither form runs nor
            // serve as a stretch.
            if (selectionMap != nullptr) {
                std::fill(selected.begin(), selected.end(), uint8_t{0});
                selectionMap->getAsBytes(area.left, y, n, selected.data());
                for (size_t k = 0; k < selected.size(); ++k)
                    rows.nextMask[k] = rows.nextMask[k] != 0 && selected[k] != 0 ? 1 : 0;
            }
        }
        // The row below the area supplies only its mask; its pixels are not blended, and it may
        // lie outside the frame.
        if (i < area.height) {
            colorFrame.getPixels(area.left, y, rows.nextColor.data(), n);
            backupColorFrame.getPixels(area.left, y, rows.nextBackupColor.data(), n);
            if (blender.hasAlpha()) {
                alphaFrame->getPixels(area.left, y, rows.nextAlpha.data(), n);
                backupAlphaFrame->getPixels(area.left, y, rows.nextBackupAlpha.data(), n);
            }
        }
        pass.processCurrentRow();
        if (i > 0) {
            colorFrame.setPixels(area.left, y - 1, rows.color.data(), n, selectionMap);
            if (blender.hasAlpha())
                alphaFrame->setPixels(area.left, y - 1, rows.alpha.data(), n, selectionMap);
        }
        rows.advance();
    }
}

void VerticalPass(TBlender& blender, TFrame& colorFrame, TFrame* alphaFrame, const TFrame& backupColorFrame,
                  const TFrame* backupAlphaFrame, const TBooleanMap& modificationMap, const TRectangle& area)
{
    TAntiAliasPass pass(blender, area.height, true);
    TRowSet& rows = pass.rows();
    const int32_t n = area.height;
    // The same scheme turned by 90 degrees: the previous row is the column to the left, the next
    // row the column to the right.
    for (int32_t i = 0; i <= area.width; ++i) {
        const int32_t x = area.left + i;
        std::fill(rows.nextMask.begin(), rows.nextMask.end(), uint8_t{0});
        if (x < modificationMap.getWidth())
            modificationMap.getAsBytesVertical(x, area.top, n, rows.nextMask.data());
        if (i < area.width) {
            // These are the colours as the horizontal pass left them, while the backup column
            // holds the picture before drawing. A pixel blended in both passes thus starts from
            // the backup each time.
            colorFrame.getPixelsVertical(x, area.top, rows.nextColor.data(), n);
            backupColorFrame.getPixelsVertical(x, area.top, rows.nextBackupColor.data(), n);
            if (blender.hasAlpha()) {
                alphaFrame->getPixelsVertical(x, area.top, rows.nextAlpha.data(), n);
                backupAlphaFrame->getPixelsVertical(x, area.top, rows.nextBackupAlpha.data(), n);
            }
        }
        pass.processCurrentRow();
        if (i > 0) {
            colorFrame.setPixelsVertical(x - 1, area.top, rows.color.data(), n);
            if (blender.hasAlpha())
                alphaFrame->setPixelsVertical(x - 1, area.top, rows.alpha.data(), n);
        }
        rows.advance();
    }
}

bool SameSize(const TFrame& a, const TFrame& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

} // namespace

void AntiAliasModifiedPixels(TFrame* colorFrame, TFrame* alphaFrame, const TFrame* backupColorFrame,
                             const TFrame* backupAlphaFrame, TBooleanMap* modificationMap,
                             const TBooleanMap* selectionMap, const TRectangle& area)
{
    if (colorFrame == nullptr || backupColorFrame == nullptr || modificationMap == nullptr ||
        !SameSize(*colorFrame, *backupColorFrame))
        return;
    // Alpha takes part only when both alpha frames match the colour frame.
    if (alphaFrame == nullptr || backupAlphaFrame == nullptr || !SameSize(*alphaFrame, *colorFrame) ||
        !SameSize(*backupAlphaFrame, *colorFrame)) {
        // Both are dropped together, so inside the passes hasAlpha() means that both pointers are
        // set.
        alphaFrame = nullptr;
        backupAlphaFrame = nullptr;
    }
    TRectangle clipped = area;
    clipped.clip(colorFrame->getRectangle());
    if (clipped.isEmpty() || clipped.width <= 0 || clipped.height <= 0)
        return;

    TBlender blender(*colorFrame, *backupColorFrame, alphaFrame, backupAlphaFrame);
    HorizontalPass(blender, *colorFrame, alphaFrame, *backupColorFrame, backupAlphaFrame, *modificationMap,
                   selectionMap, clipped);
    VerticalPass(blender, *colorFrame, alphaFrame, *backupColorFrame, backupAlphaFrame, *modificationMap, clipped);

    // This has to follow both passes: they take the map as the shape that was drawn, and blended
    // pixels entered earlier would be treated as further runs.
    TFrameUtils::recordDifferences(*colorFrame, *backupColorFrame, *modificationMap, clipped);
    if (alphaFrame != nullptr)
        TFrameUtils::recordDifferences(*alphaFrame, *backupAlphaFrame, *modificationMap, clipped);
}

void RestoreBackgroundWhereErased(const TProject& project, uint8_t* colorRow, uint8_t* alphaRow,
                                  const uint8_t* maskRow, int32_t width, int32_t x, int32_t y)
{
    if (colorRow == nullptr || alphaRow == nullptr || maskRow == nullptr || width <= 0)
        return;
    // Brush rows fit the buffer on the stack: a dab row calls this for every
    // row that erases a pixel.
    constexpr int32_t StackRow = 512;
    std::array<uint8_t, StackRow> stackRow;
    std::vector<uint8_t> heapRow;
    uint8_t* erased = stackRow.data();
    if (width > StackRow) {
        heapRow.resize(static_cast<size_t>(width));
        erased = heapRow.data();
    }
    uint8_t any = 0;
    for (int32_t i = 0; i < width; ++i) {
        // A pixel counts as erased when the mask covers it and its alpha index is 0. Both tests
        // are made for every pixel and joined by a plain &, which keeps the loop free of branches.
        erased[i] = static_cast<uint8_t>(static_cast<int>(maskRow[i] != 0) & static_cast<int>(alphaRow[i] == 0));
        any |= erased[i];
    }
    if (any == 0)
        return;
    if (project.isBackgroundFixed()) {
        // restoreBackground writes where the byte differs from 0.
        project.restoreBackground(x, y, width, erased, 0, colorRow, alphaRow);
        return;
    }
    const int32_t transparent = project.transparentColorIndex();
    // An index outside 0..255 does not fit the byte rows, so the colours stay as they are.
    if (transparent < 0 || transparent > 255)
        return;
    const auto transparentIndex = static_cast<uint8_t>(transparent);
    // The alpha row needs no change here, since erased pixels already have index 0.
    for (int32_t i = 0; i < width; ++i)
        colorRow[i] = erased[i] != 0 ? transparentIndex : colorRow[i];
}

void RestoreBackgroundInArea(const TProject& project, TFrame& colorFrame, TFrame* alphaFrame, const TBooleanMap& mask,
                             const TRectangle& area)
{
    if (alphaFrame == nullptr || !SameSize(colorFrame, *alphaFrame))
        return;
    TRectangle clipped = area;
    clipped.clip(colorFrame.getRectangle());
    if (clipped.isEmpty() || clipped.width <= 0 || clipped.height <= 0)
        return;
    const auto n = static_cast<size_t>(clipped.width);
    std::vector<uint8_t> colors(n), alphas(n), maskBytes(n);
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        colorFrame.getPixels(clipped.left, y, colors.data(), clipped.width);
        alphaFrame->getPixels(clipped.left, y, alphas.data(), clipped.width);
        std::fill(maskBytes.begin(), maskBytes.end(), uint8_t{0});
        mask.getAsBytes(clipped.left, y, clipped.width, maskBytes.data());
        RestoreBackgroundWhereErased(project, colors.data(), alphas.data(), maskBytes.data(), clipped.width,
                                     clipped.left, y);
        colorFrame.setPixels(clipped.left, y, colors.data(), clipped.width);
        // A fixed background brings its alpha back with its colour.
        alphaFrame->setPixels(clipped.left, y, alphas.data(), clipped.width);
    }
}

// Sets the spans in the target, scanline i belonging to row area.top + i. The returned rectangle
// is `area` clipped to the map: it does not shrink to the bits set, nor does it grow for a span
// that reaches past the area's width and is still filled.
TRectangle FillBooleanMapFromScanlines(const TRectangle& area, const TScanlineAreaArray& scanlines,
                                       TBooleanMap& targetMask, const TBooleanMap* limitMask)
{
    TRectangle result = area;
    result.clip(targetMask.getSize());
    const int32_t maskWidth = targetMask.getWidth();
    // The shorter of the list and the area's height counts; a negative height gives no rows.
    const auto rows = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(scanlines.size()), 0, std::max(area.height, 0)));
    std::vector<uint8_t> limitRow;
    for (int32_t i = 0; i < rows; ++i) {
        const int64_t y = int64_t{area.top} + i;
        // Rows above the map are skipped together with their scanlines, so the later ones keep
        // their places.
        if (y < 0)
            continue;
        if (y >= targetMask.getHeight())
            break;
        const TScanlineArea& span = scanlines[static_cast<size_t>(i)];
        // Computed in 64 bits, as left plus offset may leave the 32-bit range. With left -3,
        // offset 1, width 10 and a map 6 wide, the span runs from -2 up to but not including 8 and
        // is cut to 0 and 6, which makes 6 bits.
        const int64_t spanStart = int64_t{area.left} + span.offset;
        const int64_t start = std::max<int64_t>(spanStart, 0);
        const int64_t end = std::min<int64_t>(spanStart + span.width, maskWidth);
        if (end <= start)
            continue;
        // Whole spans at a time: a large filled shape sets millions of bits.
        const auto px = static_cast<int32_t>(start);
        const auto py = static_cast<int32_t>(y);
        const auto count = static_cast<int32_t>(end - start);
        targetMask.fill(px, py, count, true);
        // The span is filled whole and then cut back by the limit, so within it a bit set before
        // the call is cleared too where the limit has none.
        if (limitMask != nullptr) {
            limitRow.assign(static_cast<size_t>(count), 0);
            limitMask->getAsBytes(px, py, count, limitRow.data());
            targetMask.logicAnd(px, py, count, limitRow.data());
        }
    }
    return result;
}
