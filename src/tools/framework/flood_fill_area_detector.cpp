/*
 * Works out which pixels a fill reaches in 64-bit words of marks and writes the caller's map once
 * at the end. process checks the input and samples the start pixel, turns the layers into tables
 * of 256 verdicts, resets the marks and runs one of two row tests through the same template code.
 * Pixels outside the mask are entered as marks beforehand, so the search takes them for finished
 * ones, and the final copy removes them again with the mask. The isolated fill works off a stack
 * of spans, the global fill walks the whole clip area. Both leave their bounding rectangle in
 * FTouchedArea, which selects the rows and words to copy.
 */
#include "tools/framework/flood_fill_area_detector.h"

#include "base/memory.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project_layer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Row y of a frame's pixel block (width bytes, no padding between rows).
const uint8_t* FrameRow(const TFrame& frame, int32_t y)
{
    // The row number is widened before the multiplication, so the offset is computed in 64 bits
    // and cannot overflow int32_t on large frames.
    return frame.picture().getPointer(int64_t{y} * frame.width());
}

// Marks are kept as 64-bit words per row, the pixel at offset i of a word in
// bit 63 - i, so that the word's big-endian bytes are the map's bytes.
uint64_t ToMapOrder(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    else
        return word;
}

// Bits of the offsets from..63 / 0..to of one word.
constexpr uint64_t BitsFrom(int32_t from) { return ~uint64_t{0} >> from; }
// Both masks expect 0..63, since a shift by 64 would be undefined. BitsFrom(60) leaves the four
// lowest bits, offsets 60..63; BitsUpTo(2) leaves the three highest, offsets 0..2.
constexpr uint64_t BitsUpTo(int32_t to) { return ~uint64_t{0} << (63 - to); }

} // namespace

// ---------------------------------------------------------------------------
// Marks
// ---------------------------------------------------------------------------

// One packed bit per pixel of the clip area, the columns counted from a
// multiple of 64 so that rows copy straight into the map.
class TFloodFillAreaDetector::TMarks
{
public:
    // Must run before any other method, as it sets the origin and row length they all index with.
    // Answers false when the words cannot be allocated.
    bool reset(const TRectangle& clip)
    {
        // Example: a clip area with left 70 and width 100 gets origin 64 and (70 + 100 - 64 + 63)
        // / 64 = 2 words per row, covering columns 64..191 while the last one needed is 169.
        FOriginX = clip.left & ~63;
        FTop = clip.top;
        FWordsPerRow = (clip.left + clip.width - FOriginX + 63) / 64;
        try {
            // assign zeroes words kept from an earlier run as well, so no old mark survives.
            FWords.assign(static_cast<size_t>(FWordsPerRow) * static_cast<size_t>(clip.height), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Blocks every pixel whose mask bit is clear.
    void blockOutside(const TBooleanMap& mask, const TRectangle& clip)
    {
        // The buffer is zeroed for each row, so a column that getAsBits leaves unwritten counts as
        // outside the mask and ends up blocked.
        std::vector<uint64_t> bits(static_cast<size_t>(FWordsPerRow));
        for (int32_t y = clip.top; y < clip.top + clip.height; ++y) {
            std::fill(bits.begin(), bits.end(), 0);
            mask.getAsBits(FOriginX, y, FWordsPerRow * 64, reinterpret_cast<uint8_t*>(bits.data()));
            // The words are overwritten, not combined, so this has to happen before the first
            // pixel is marked.
            uint64_t* row = rowWords(y);
            for (int64_t k = 0; k < FWordsPerRow; ++k)
                row[k] = ~ToMapOrder(bits[static_cast<size_t>(k)]);
        }
    }

    bool isMarked(int32_t x, int32_t y) const
    {
        const int32_t offset = x - FOriginX;
        return ((rowWords(y)[offset >> 6] >> (63 - (offset & 63))) & 1) != 0;
    }
    // The first x in [from, to] whose mark is `state`; to + 1 when none.
    int32_t findNext(int32_t from, int32_t to, bool state, int32_t y) const
    {
        if (from > to)
            return to + 1;
        const uint64_t* row = rowWords(y);
        const int32_t first = from - FOriginX;
        const int32_t last = to - FOriginX;
        // Looking for a clear mark is turned into looking for a set bit by inverting each word, so
        // one loop serves both states.
        const uint64_t flip = state ? 0 : ~uint64_t{0};
        int32_t k = first >> 6;
        // Offsets before the start are cut off in the first word only. From offset 70 the search
        // begins in word 1 with BitsFrom(6), which drops offsets 64..69.
        uint64_t word = (row[k] ^ flip) & BitsFrom(first & 63);
        while (word == 0) {
            if (++k > (last >> 6))
                return to + 1;
            word = row[k] ^ flip;
        }
        // word is not zero here, so the count is 0..63. The last word is not trimmed at its end,
        // so a hit may lie beyond `to` and has to be compared with last.
        const int32_t found = (k << 6) + std::countl_zero(word);
        return found <= last ? found + FOriginX : to + 1;
    }
    // The last x in [to, from] (to <= from) whose mark is `state`; to - 1 when none.
    int32_t findPrevious(int32_t from, int32_t to, bool state, int32_t y) const
    {
        if (from < to)
            return to - 1;
        const uint64_t* row = rowWords(y);
        const int32_t first = from - FOriginX;
        const int32_t last = to - FOriginX;
        const uint64_t flip = state ? 0 : ~uint64_t{0};
        int32_t k = first >> 6;
        // Mirror image of findNext: the offsets after the start are cut off, the words are walked
        // downwards, and the lowest set bit is the rightmost pixel.
        uint64_t word = (row[k] ^ flip) & BitsUpTo(first & 63);
        while (word == 0) {
            if (--k < (last >> 6))
                return to - 1;
            word = row[k] ^ flip;
        }
        const int32_t found = (k << 6) + 63 - std::countr_zero(word);
        return found >= last ? found + FOriginX : to - 1;
    }
    void mark(int32_t x, int32_t y)
    {
        const int32_t offset = x - FOriginX;
        rowWords(y)[offset >> 6] |= uint64_t{1} << (63 - (offset & 63));
    }
    // Needs left <= right, both inside the clip area. Example with origin 0: the run 60..130 sets
    // offsets 60..63 of word 0, all of word 1 and offsets 0..2 of word 2.
    void markRun(int32_t left, int32_t right, int32_t y)
    {
        uint64_t* row = rowWords(y);
        const int32_t first = left - FOriginX;
        const int32_t last = right - FOriginX;
        const int32_t firstWord = first >> 6;
        const int32_t lastWord = last >> 6;
        // With both ends in one word the two masks must be intersected; setting them one after the
        // other would mark the entire word.
        if (firstWord == lastWord) {
            row[firstWord] |= BitsFrom(first & 63) & BitsUpTo(last & 63);
            return;
        }
        row[firstWord] |= BitsFrom(first & 63);
        for (int32_t k = firstWord + 1; k < lastWord; ++k)
            row[k] = ~uint64_t{0};
        row[lastWord] |= BitsUpTo(last & 63);
    }

    // Writes the marks of the columns left..right of row y into the map,
    // keeping only pixels whose mask bit is set.
    void copyRowToMap(TBooleanMap& map, const TBooleanMap* mask, int32_t left, int32_t right, int32_t y,
                      std::vector<uint64_t>& scratch, std::vector<uint64_t>& maskScratch) const
    {
        // Whole words are copied, so x below is a multiple of 64 and the bits need no shifting.
        // Columns of these words outside left..right are written too.
        const int32_t firstWord = (left - FOriginX) >> 6;
        const int32_t lastWord = (right - FOriginX) >> 6;
        const int32_t words = lastWord - firstWord + 1;
        scratch.resize(static_cast<size_t>(words));
        const uint64_t* row = rowWords(y);
        for (int32_t k = 0; k < words; ++k)
            scratch[static_cast<size_t>(k)] = ToMapOrder(row[firstWord + k]);
        const int32_t x = FOriginX + firstWord * 64;
        if (mask) {
            // The marks still contain the pixels set by blockOutside, and the AND with the mask
            // takes them out. Both buffers are in the map's byte order, so no conversion is needed
            // here.
            maskScratch.assign(static_cast<size_t>(words), 0);
            mask->getAsBits(x, y, words * 64, reinterpret_cast<uint8_t*>(maskScratch.data()));
            for (int32_t k = 0; k < words; ++k)
                scratch[static_cast<size_t>(k)] &= maskScratch[static_cast<size_t>(k)];
        }
        // Bits beyond `right` are clear: nothing is marked outside the clip area
        // that the mask does not clear again.
        map.setAsBits(x, y, std::min(words * 64, map.getWidth() - x),
                      reinterpret_cast<const uint8_t*>(scratch.data()));
    }

private:
    uint64_t* rowWords(int32_t y) { return FWords.data() + static_cast<size_t>(y - FTop) * FWordsPerRow; }
    const uint64_t* rowWords(int32_t y) const
    {
        return FWords.data() + static_cast<size_t>(y - FTop) * FWordsPerRow;
    }

    // Rows lie one after another, FWordsPerRow words each, the first being row FTop. rowWords does
    // no range check, so y has to be a row of the clip area.
    std::vector<uint64_t> FWords;
    int32_t FOriginX = 0;
    int32_t FTop = 0;
    int64_t FWordsPerRow = 0;
};

// ---------------------------------------------------------------------------
// Pixel tests of one row
// ---------------------------------------------------------------------------

// The usual case: one layer, colour only. An index passes or fails.
class TFloodFillAreaDetector::TSingleLayerTest
{
public:
    explicit TSingleLayerTest(const TLayerTest& test) : FFrame(test.frame)
    {
        // Passing over counts as failing: with no further layer to ask, nothing would have been
        // tested, and TLayeredTest rejects that case as well.
        for (int32_t i = 0; i < 256; ++i)
            FPasses[i] = test.verdicts[i] == ivPass;
    }
    // Has to be called before matches and again whenever the row changes; FRow is null until then.
    void setRow(int32_t y) { FRow = FrameRow(*FFrame, y); }
    bool matches(int32_t x) const { return FPasses[FRow[x]]; }

private:
    const TFrame* FFrame;
    const uint8_t* FRow = nullptr;
    bool FPasses[256];
};

// Several layers and planes: every layer that is not passed over must pass,
// and at least one of each plane's layers must be tested.
class TFloodFillAreaDetector::TLayeredTest
{
public:
    TLayeredTest(const std::vector<TLayerTest>& colorTests, const std::vector<TLayerTest>& alphaTests,
                 bool testAlpha)
        : FColorTests(colorTests), FAlphaTests(alphaTests), FTestAlpha(testAlpha),
          FColorRows(colorTests.size()), FAlphaRows(alphaTests.size())
    {
    }
    void setRow(int32_t y)
    {
        for (size_t i = 0; i < FColorTests.size(); ++i)
            FColorRows[i] = FrameRow(*FColorTests[i].frame, y);
        for (size_t i = 0; i < FAlphaTests.size(); ++i)
            FAlphaRows[i] = FrameRow(*FAlphaTests[i].frame, y);
    }
    // x is a frame column, not an offset from the clip area. The alpha layers are looked at only
    // when the colour layers have passed.
    bool matches(int32_t x) const
    {
        return passes(FColorTests, FColorRows, x) && (!FTestAlpha || passes(FAlphaTests, FAlphaRows, x));
    }

private:
    static bool passes(const std::vector<TLayerTest>& tests, const std::vector<const uint8_t*>& rows, int32_t x)
    {
        // Stays false when every layer is passed over or the list is empty, and the pixel then
        // does not match. Verdicts of pass over, pass give true; pass, fail give false.
        bool tested = false;
        for (size_t i = 0; i < tests.size(); ++i) {
            const uint8_t verdict = tests[i].verdicts[rows[i][x]];
            if (verdict == ivFail)
                return false;
            tested = tested || verdict == ivPass;
        }
        return tested;
    }

    // The lists are referenced, not copied, and the row vectors were sized from them, so they must
    // not change while a test is in use.
    const std::vector<TLayerTest>& FColorTests;
    const std::vector<TLayerTest>& FAlphaTests;
    bool FTestAlpha;
    std::vector<const uint8_t*> FColorRows;
    std::vector<const uint8_t*> FAlphaRows;
};

// ---------------------------------------------------------------------------
// Detector
// ---------------------------------------------------------------------------

TFloodFillAreaDetector::TFloodFillAreaDetector() : FMarks(std::make_unique<TMarks>()) {}

// Defined here because unique_ptr can only delete TMarks where the class is complete; the header
// merely declares it.
TFloodFillAreaDetector::~TFloodFillAreaDetector() = default;

TRectangle TFloodFillAreaDetector::process()
{
    if (!prepare())
        return TRectangle::emptyRectangle();
    buildTests();
    // The map is cleared only after the marks have been allocated, so running out of memory leaves
    // its contents as they were.
    if (!FMarks->reset(FArea))
        return TRectangle::emptyRectangle();
    FMap->clear();

    // A single colour layer without an alpha test can be judged by one table lookup per pixel.
    // Everything else, including an empty list of tests, goes through the layered test.
    const bool simple = FColorTests.size() == 1 && !FStartAlphaFrame;
    if (simple) {
        TSingleLayerTest test(FColorTests.front());
        run(test);
    } else {
        TLayeredTest test(FColorTests, FAlphaTests, FStartAlphaFrame != nullptr);
        run(test);
    }
    copyMarksToMap();
    // clear keeps the vectors' storage, so a further process can reuse it.
    FColorTests.clear();
    FAlphaTests.clear();
    FPiecesToProcess.clear();
    return FTouchedArea;
}

bool TFloodFillAreaDetector::prepare()
{
    FStartColorFrame = nullptr;
    FStartAlphaFrame = nullptr;
    if (!FStartLayer || !FStartLayer->framePlanes())
        return false;
    const TFramePlanes& planes = *FStartLayer->framePlanes();
    const TRectangle layerArea = TRectangle::fromValues(0, 0, planes.width(), planes.height());
    // The clip area never reaches outside the frames.
    // The clip area (the whole layer when empty) never reaches outside the frames.
    FArea = FClipRect.isEmpty() ? layerArea : FClipRect;
    FArea.clip(layerArea);
    // Order matters: FMap is checked before its size is read, and layerFrame, used below, relies
    // on a map being set. A start inside FArea also makes the pixel reads below valid.
    if (!FMap || FArea.isEmpty() || !FArea.isInArea(FStartPosition) || FFrameIndex < 1 ||
        FFrameIndex > planes.frameCount() || FMap->getWidth() != planes.width() ||
        FMap->getHeight() != planes.height())
        return false;

    FTouchedArea = TRectangle::emptyRectangle();
    if (FLayersToTest.empty())
        FLayersToTest.push_back(FStartLayer);

    // With alpha alone the alpha plane takes the place of the colour plane: FStartColorFrame then
    // holds the alpha frame and FStartAlphaFrame stays null. An empty set compares colour.
    const bool alphaOnly = FPlanesToProcess.contains(fctAlpha) && !FPlanesToProcess.contains(fctIndexedColor);
    FComparedPlane = alphaOnly ? fctAlpha : fctIndexedColor;
    FStartColorFrame = layerFrame(*FStartLayer, FComparedPlane);
    if (!FStartColorFrame)
        return false;
    if (FPlanesToProcess.contains(fctAlpha) && FPlanesToProcess.contains(fctIndexedColor)) {
        FStartAlphaFrame = layerFrame(*FStartLayer, fctAlpha);
        if (!FStartAlphaFrame)
            return false;
    }

    const int32_t x = FStartPosition.x;
    const int32_t y = FStartPosition.y;
    // Two indexes are kept, the start layer's own and the one seen through the list. Whether they
    // are equal decides later if the start layer's transparent index is tested or passed over.
    FStartLayerColorIndex = FStartColorFrame->getPixel(x, y);
    FStartColorIndex = indexSeenThroughLayers(FComparedPlane, x, y);
    FStartPixel = FStartColorFrame->getRgbTableEntry(FStartColorIndex);
    FReferenceAlpha = 0;
    if (FStartAlphaFrame) {
        FStartLayerAlphaIndex = FStartAlphaFrame->getPixel(x, y);
        FStartAlphaIndex = indexSeenThroughLayers(fctAlpha, x, y);
        FReferenceAlpha = FStartAlphaFrame->getRgbTableEntry(FStartAlphaIndex).red;
    }
    return true;
}

// Null means that the layer takes no part in this plane, and each caller checks for it. Equal
// sizes are required because one x and y address the map and all frames alike.
TFrame* TFloodFillAreaDetector::layerFrame(const TProjectLayer& layer, TFrameContainerType plane) const
{
    const TFramePlanes* planes = layer.framePlanes();
    if (!planes || !planes->contains(plane) || FFrameIndex < 1 || FFrameIndex > planes->frameCount())
        return nullptr;
    TFrame* frame = planes->getFrame(plane, FFrameIndex);
    // A layer of another size cannot take part (its rows would not line up).
    if (!frame || frame->width() != FMap->getWidth() || frame->height() != FMap->getHeight())
        return nullptr;
    return frame;
}

// An alpha frame decides alone, whatever the colour index is. The layer's transparent colour
// counts only without one, and a layer with neither frame is not transparent.
bool TFloodFillAreaDetector::isTransparentAt(const TProjectLayer& layer, int32_t x, int32_t y) const
{
    if (const TFrame* alpha = layerFrame(layer, fctAlpha))
        return alpha->getPixel(x, y) == 0;
    const TFrame* color = layerFrame(layer, fctIndexedColor);
    return color && color->getPixel(x, y) == layer.transparentColor();
}

// The first listed layer that is opaque at the pixel supplies the index. If the first layer is
// transparent there and the second has index 5, the answer is 5; if all are transparent, it is the
// start layer's own index.
int32_t TFloodFillAreaDetector::indexSeenThroughLayers(TFrameContainerType plane, int32_t x, int32_t y) const
{
    for (const TProjectLayer* layer : FLayersToTest) {
        const TFrame* frame = layer ? layerFrame(*layer, plane) : nullptr;
        if (!frame || isTransparentAt(*layer, x, y))
            continue;
        return frame->getPixel(x, y);
    }
    const TFrame* own = layerFrame(*FStartLayer, plane);
    return own ? own->getPixel(x, y) : 0;
}

// Evaluates each layer's 256 indexes once, so that testing a pixel needs only table lookups. Null
// layers and layers without a usable frame get no test, and alpha tests are built only when both
// planes are compared.
void TFloodFillAreaDetector::buildTests()
{
    FColorTests.clear();
    FAlphaTests.clear();
    for (TProjectLayer* layer : FLayersToTest) {
        if (!layer)
            continue;
        if (TFrame* frame = layerFrame(*layer, FComparedPlane)) {
            TLayerTest test;
            test.frame = frame;
            fillColorVerdicts(*layer, *frame, test.verdicts);
            FColorTests.push_back(test);
        }
        if (!FStartAlphaFrame)
            continue;
        if (TFrame* frame = layerFrame(*layer, fctAlpha)) {
            TLayerTest test;
            test.frame = frame;
            fillAlphaVerdicts(*layer, *frame, test.verdicts);
            FAlphaTests.push_back(test);
        }
    }
}

void TFloodFillAreaDetector::fillColorVerdicts(const TProjectLayer& layer, const TFrame& frame,
                                               uint8_t* verdicts) const
{
    // On the alpha plane an index of 0 is the transparent one.
    const int32_t transparent = FComparedPlane == fctAlpha ? 0 : layer.transparentColor();
    // True when the start layer's own index is the one sought. If every layer is transparent at
    // the start, the fallback in indexSeenThroughLayers makes both equal, and the fill can spread
    // over the transparent pixels. If index 5 shows through from another layer, they differ and
    // the transparent index is passed over.
    const bool keepTransparent = &layer == FStartLayer && FStartLayerColorIndex == FStartColorIndex;
    for (int32_t index = 0; index < 256; ++index) {
        uint8_t verdict = ivFail;
        if (index == transparent && !keepTransparent) {
            verdict = ivPassOver;
        } else if (FStopColor >= 0) {
            // A stop colour replaces the comparison with the start pixel, so tolerance plays no
            // part here.
            verdict = index != FStopColor ? ivPass : ivFail;
        } else if (index == FStartColorIndex) {
            verdict = ivPass;
        } else if (FTolerance >= 1 && index != transparent) {
            // The division rounds down: channel differences of 10, 4 and 3 give 17 / 3 = 5, which
            // still passes at a tolerance of 5. The transparent index never gets here, however
            // close its table colour is.
            const TRGBTableEntry color = frame.getRgbTableEntry(index);
            const int32_t difference = (std::abs(color.red - FStartPixel.red) +
                                        std::abs(color.green - FStartPixel.green) +
                                        std::abs(color.blue - FStartPixel.blue)) / 3;
            verdict = difference <= FTolerance ? ivPass : ivFail;
        }
        verdicts[index] = verdict;
    }
}

void TFloodFillAreaDetector::fillAlphaVerdicts(const TProjectLayer& layer, const TFrame& frame,
                                               uint8_t* verdicts) const
{
    // Same rule as for colour, with index 0 as the transparent one. The stop colour is not
    // consulted for alpha.
    const bool keepTransparent = &layer == FStartLayer && FStartLayerAlphaIndex == FStartAlphaIndex;
    for (int32_t index = 0; index < 256; ++index) {
        uint8_t verdict;
        // With a tolerance the levels are compared, read from the red channel of the frame's
        // table: reference 200 and tolerance 10 accept 190..210. Without one the indexes
        // themselves must be equal.
        if (index == 0 && !keepTransparent)
            verdict = ivPassOver;
        else if (FTolerance != 0)
            verdict = std::abs(frame.getRgbTableEntry(index).red - FReferenceAlpha) <= FTolerance ? ivPass : ivFail;
        else
            verdict = index == FStartAlphaIndex ? ivPass : ivFail;
        verdicts[index] = verdict;
    }
}

template <typename RowTest>
void TFloodFillAreaDetector::run(RowTest& test)
{
    // Has to precede the fill, since it overwrites the words of every row in the clip area.
    if (FMask)
        FMarks->blockOutside(*FMask, FArea);
    if (FIsolate)
        floodIsolated(test);
    else
        fillGlobal(test);
}

template <typename RowTest>
void TFloodFillAreaDetector::fillGlobal(RowTest& test)
{
    // The bounds begin at the start pixel, so the rectangle contains it even if no pixel matches.
    int32_t left = FStartPosition.x;
    int32_t right = FStartPosition.x;
    int32_t top = FStartPosition.y;
    int32_t bottom = FStartPosition.y;
    const int32_t clipRight = FArea.left + FArea.width - 1;
    for (int32_t y = FArea.top; y < FArea.top + FArea.height; ++y) {
        test.setRow(y);
        for (int32_t x = FArea.left; x <= clipRight; ++x) {
            if (FMarks->isMarked(x, y) || !test.matches(x))
                continue;
            FMarks->mark(x, y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    FTouchedArea = TRectangle::fromDots(left, top, right, bottom);
}

template <typename RowTest>
void TFloodFillAreaDetector::floodIsolated(RowTest& test)
{
    // The start pixel is marked without a test, so a start outside the mask has to be refused
    // here. The map is already cleared and FTouchedArea is still empty, so the result is an empty
    // fill.
    if (FMask && !FMask->getValue(FStartPosition.x, FStartPosition.y))
        return;
    const int32_t clipTop = FArea.top;
    const int32_t clipBottom = FArea.top + FArea.height - 1;
    int32_t left = FStartPosition.x;
    int32_t right = FStartPosition.x;
    int32_t top = FStartPosition.y;
    int32_t bottom = FStartPosition.y;

    // The start pixel is taken without a test.
    test.setRow(FStartPosition.y);
    pushSpan(test, FStartPosition.x, FStartPosition.y);
    while (!FPiecesToProcess.empty()) {
        // The span is copied before the pop, because scanRow pushes new spans and may move the
        // vector's storage. Spans are marked when queued, so no pixel is queued twice and the loop
        // ends.
        const TSpan span = FPiecesToProcess.back();
        FPiecesToProcess.pop_back();
        left = std::min(left, span.left);
        right = std::max(right, span.right);
        top = std::min(top, span.y);
        bottom = std::max(bottom, span.y);
        // Both neighbouring rows are scanned, including the one the span was reached from, because
        // a span can be wider than its parent and touch new pixels there.
        if (span.y > clipTop)
            scanRow(test, span, span.y - 1);
        if (span.y < clipBottom)
            scanRow(test, span, span.y + 1);
    }
    FTouchedArea = TRectangle::fromDots(left, top, right, bottom);
}

// Widens a span from a pixel known to belong to the area, marks and queues it;
// answers its right end. The test must be set to row y.
template <typename RowTest>
int32_t TFloodFillAreaDetector::pushSpan(RowTest& test, int32_t x, int32_t y)
{
    const int32_t clipLeft = FArea.left;
    const int32_t clipRight = FArea.left + FArea.width - 1;
    // Unmarked pixels reach up to the next mark; only they need the pixel test.
    const int32_t rightLimit = FMarks->findNext(x + 1, clipRight, true, y) - 1;
    int32_t right = x;
    while (right < rightLimit && test.matches(right + 1))
        ++right;
    const int32_t leftLimit = FMarks->findPrevious(x - 1, clipLeft, true, y) + 1;
    int32_t left = x;
    while (left > leftLimit && test.matches(left - 1))
        --left;
    // Marking before queueing keeps later scans from finding these pixels again.
    FMarks->markRun(left, right, y);
    FPiecesToProcess.push_back(TSpan{left, right, y});
    return right;
}

template <typename RowTest>
void TFloodFillAreaDetector::scanRow(RowTest& test, const TSpan& span, int32_t y)
{
    test.setRow(y);
    int32_t x = span.left;
    while (x <= span.right) {
        // Skips marked pixels a word at a time. Example: with span 10..20 and unmarked matches at
        // 8..12 and 15..30, pixel 10 queues 8..12, 13 and 14 fail, 15 queues 15..30, and x = 31
        // ends the scan.
        x = FMarks->findNext(x, span.right, false, y);
        if (x > span.right)
            break;
        if (test.matches(x))
            x = pushSpan(test, x, y) + 1;
        else
            ++x;
    }
}

void TFloodFillAreaDetector::copyMarksToMap()
{
    // Empty when the start pixel was outside the mask; the map then stays cleared.
    if (FTouchedArea.isEmpty())
        return;
    // Shared by all rows, so the buffers are not allocated anew for each one.
    std::vector<uint64_t> scratch;
    std::vector<uint64_t> maskScratch;
    const int32_t right = FTouchedArea.left + FTouchedArea.width - 1;
    for (int32_t y = FTouchedArea.top; y < FTouchedArea.top + FTouchedArea.height; ++y)
        FMarks->copyRowToMap(*FMap, FMask, FTouchedArea.left, right, y, scratch, maskScratch);
}
