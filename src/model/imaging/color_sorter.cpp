/*
 * Turns palette orderings into swap maps. Each sort starts from the ascending list of selected
 * indexes, builds a full ordering of that list and hands it to swapMapFor, which writes the k-th
 * ordered index into the k-th selected slot. The nearest-colour chain and the order of appearance
 * build their lists step by step; the other sorts pass a comparison to the shared exchange sort.
 * The install function at the end gives TColorTable a callback that runs the nearest-colour chain
 * with every entry selected.
 */
#include "model/imaging/color_sorter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "model/imaging/bitmap_statistics.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

namespace {

// Larger than any perceived distance, so the first candidate always wins.
constexpr double NoDistance = 1000000;

struct THsl
{
    int32_t h = 0;
    int32_t s = 0;
    int32_t l = 0;
};

std::array<THsl, 256> HslOfEntries(const TColorTable& colorTable)
{
    std::array<THsl, 256> values;
    for (int32_t i = 0; i < 256; ++i)
        colorTable.getColorHSL(static_cast<uint8_t>(i), values[i].h, values[i].s, values[i].l);
    return values;
}

// Ordering with tolerances: a first key that differs by more than its
// tolerance decides, else a second key, else the lighter colour goes first.
bool GoesBeforeByTolerances(int32_t first2, int32_t first1, int32_t firstTolerance, int32_t second2,
                            int32_t second1, int32_t secondTolerance, int32_t l2, int32_t l1)
{
    // The arguments ending in 2 belong to the later list item, those ending in 1 to the earlier
    // one. With tolerance 4, first keys 10 and 14 count as equal and the second key decides, while
    // 10 and 15 are settled here. A full tie returns false, so nothing is exchanged.
    if (std::abs(first2 - first1) > firstTolerance)
        return first2 < first1;
    if (std::abs(second2 - second1) > secondTolerance)
        return second2 < second1;
    return l2 > l1;
}

} // namespace

TColorSorter::TColorSorter()
{
    FSelection.fill(true);
}

void TColorSorter::applySelection(const TBoolArray8& selection)
{
    FSelection = selection;
    if (std::count(FSelection.begin(), FSelection.end(), true) < 2)
        FSelection.fill(true);
}

TColorSorter::TIndexList TColorSorter::selectedIndexes() const
{
    // The list is ascending, and callers rely on that: it gives the slots to fill, the starting
    // order of the sorts and the positions getNearestColor returns.
    TIndexList indexes;
    for (int32_t i = 0; i < 256; ++i)
        if (FSelection[i])
            indexes.push_back(static_cast<uint8_t>(i));
    return indexes;
}

TIntArray8 TColorSorter::swapMapFor(const TIndexList& order) const
{
    TIntArray8 map;
    map.fill(-1);
    const TIndexList selectedSlots = selectedIndexes();
    // With entries 2, 5 and 9 selected and the order 9, 2, 5, the map gets 9 at slot 2, 2 at slot
    // 5 and 5 at slot 9. A selected entry that keeps its place maps to itself, not to -1.
    for (size_t k = 0; k < selectedSlots.size() && k < order.size(); ++k)
        map[selectedSlots[k]] = order[k];
    return map;
}

int32_t TColorSorter::getNearestColor(uint8_t r, uint8_t g, uint8_t b, const TColorTable& colorTable) const
{
    const TIndexList indexes = selectedIndexes();
    double bestDistance = NoDistance;
    int32_t bestPosition = 0;
    for (size_t k = 0; k < indexes.size(); ++k) {
        const TRGBTableEntry entry = colorTable.getColorEntry(indexes[k]);
        const double distance =
            TColorProcessing::getPerceivedDistance(r, g, b, entry.red, entry.green, entry.blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            // This is a position in the selected list, not a palette index: with 2, 5 and 9
            // selected, a match on entry 9 gives 2.
            bestPosition = static_cast<int32_t>(k);
        }
    }
    return bestPosition;
}

TIntArray8 TColorSorterByColor::sort(const TColorTable& colorTable)
{
    TIndexList remaining = selectedIndexes();
    TIndexList order;
    order.reserve(remaining.size());
    // White is only the starting reference and is not added to the order; from then on each colour
    // taken becomes the reference for the next search.
    TRGBTableEntry reference{255, 255, 255, 0};
    while (!remaining.empty()) {
        double bestDistance = NoDistance;
        size_t best = 0;
        for (size_t k = 0; k < remaining.size(); ++k) {
            const TRGBTableEntry entry = colorTable.getColorEntry(remaining[k]);
            const double distance = TColorProcessing::getPerceivedDistance(
                reference.red, reference.green, reference.blue, entry.red, entry.green, entry.blue);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        const TRGBTableEntry taken = colorTable.getColorEntry(remaining[best]);
        order.push_back(remaining[best]);
        // Erasing keeps the remaining indexes ascending, so with the strict comparison above the
        // lowest index wins a tie. It also shortens the list on each turn, which ends the loop.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
        // Black ends a chain: the next one starts again from white.
        const bool isBlack = taken.red == 0 && taken.green == 0 && taken.blue == 0;
        reference = isBlack ? TRGBTableEntry{255, 255, 255, 0} : taken;
    }
    return swapMapFor(order);
}

TIntArray8 TColorSorterByBrightness::sort(const TColorTable& colorTable)
{
    TIntArray8 brightness{};
    for (int32_t i = 0; i < 256; ++i) {
        const TRGBTableEntry entry = colorTable.getColorEntry(static_cast<uint8_t>(i));
        brightness[i] = TColorProcessing::getPerceivedBrightness(entry.red, entry.green, entry.blue);
    }
    TIndexList order = selectedIndexes();
    // The strict comparison leaves equally bright entries unexchanged, but exchanges with other
    // items can still change their relative order.
    exchangeSort(order, [&](uint8_t j, uint8_t i) { return brightness[j] > brightness[i]; });
    return swapMapFor(order);
}

TIntArray8 TColorSorterByHue::sort(const TColorTable& colorTable)
{
    const std::array<THsl, 256> hsl = HslOfEntries(colorTable);
    TIndexList order = selectedIndexes();
    exchangeSort(order, [&](uint8_t j, uint8_t i) {
        // Hues are compared as plain numbers without wrapping round, so the two ends of the hue
        // range end up at opposite ends of the order.
        return GoesBeforeByTolerances(hsl[j].h, hsl[i].h, 4, hsl[j].s, hsl[i].s, 4, hsl[j].l, hsl[i].l);
    });
    return swapMapFor(order);
}

TIntArray8 TColorSorterBySaturation::sort(const TColorTable& colorTable)
{
    const std::array<THsl, 256> hsl = HslOfEntries(colorTable);
    TIndexList order = selectedIndexes();
    exchangeSort(order, [&](uint8_t j, uint8_t i) {
        // Saturation gets the narrow tolerance here: values 50 and 51 fall through to hue, 50 and
        // 52 do not.
        return GoesBeforeByTolerances(hsl[j].s, hsl[i].s, 1, hsl[j].h, hsl[i].h, 4, hsl[j].l, hsl[i].l);
    });
    return swapMapFor(order);
}

TColorSorterByAppearance::TColorSorterByAppearance(const TFrame* colorFrame) : FColorFrame(colorFrame) {}

TIntArray8 TColorSorterByAppearance::sort(const TColorTable&)
{
    // A flag stays set until its index has been placed, so each selected index enters the order
    // exactly once, however often it occurs in the frame.
    TBoolArray8 pending{};
    for (uint8_t index : selectedIndexes())
        pending[index] = true;
    TIndexList order;
    if (FColorFrame) {
        std::vector<uint8_t> row(TFrame::MaxRunLength);
        // The width is capped at the row buffer's size, so pixels further right do not count as
        // appearances.
        const int32_t width = std::min(FColorFrame->width(), TFrame::MaxRunLength);
        for (int32_t y = 0; y < FColorFrame->height() && width > 0; ++y) {
            FColorFrame->getPixels(0, y, row.data(), width);
            for (int32_t x = 0; x < width; ++x)
                if (pending[row[x]]) {
                    order.push_back(row[x]);
                    pending[row[x]] = false;
                }
        }
    }
    // Selected entries the frame did not show follow in ascending order. Without a frame that is
    // all of them, so each one maps to itself.
    for (int32_t i = 0; i < 256; ++i)
        if (pending[i])
            order.push_back(static_cast<uint8_t>(i));
    return swapMapFor(order);
}

TColorSorterByPopularity::TColorSorterByPopularity(const TBitmapStatistics* bitmapStatistics)
    : FBitmapStatistics(bitmapStatistics)
{
}

TIntArray8 TColorSorterByPopularity::sort(const TColorTable&)
{
    // Without statistics all counts stay zero, no exchange happens and each selected entry maps to
    // itself.
    TIntArray8 counts{};
    if (FBitmapStatistics)
        counts = FBitmapStatistics->colorCounts();
    TIndexList order = selectedIndexes();
    exchangeSort(order, [&](uint8_t j, uint8_t i) { return counts[j] > counts[i]; });
    return swapMapFor(order);
}

void InitializeColorSorters()
{
    TColorTable::setPaletteSorter([](const TColorTable& colorTable) {
        TColorSorterByColor sorter;
        return sorter.sort(colorTable);
    });
}

void TearDownColorSorters()
{
    // An empty function replaces the callback installed by InitializeColorSorters.
    TColorTable::setPaletteSorter({});
}
