#pragma once

// The colour sorters: each reorders the selected entries of a palette and
// answers with a swap map (entry i names the old index whose colour moves to
// i, -1 for unchanged), which the caller applies to the palette, the pixel
// indexes and the usage statistics as needed. A sorter is made for one sort.

#include <cstdint>
#include <utility>
#include <vector>

#include "base/types.h"

class TBitmapStatistics;
class TColorTable;
class TFrame;

class TColorSorter
{
public:
    // All 256 entries selected.
    TColorSorter();
    virtual ~TColorSorter() = default;
    TColorSorter(const TColorSorter&) = delete;
    TColorSorter& operator=(const TColorSorter&) = delete;

    // Selects the flagged entries; fewer than two flagged selects all 256,
    // since there is nothing to order then.
    void applySelection(const TBoolArray8& selection);
    bool isSelected(uint8_t index) const { return FSelection[index]; }

    // The swap map for the selected entries; unselected entries get -1.
    virtual TIntArray8 sort(const TColorTable& colorTable) = 0;

    // The position, within the ascending list of selected indexes, of the
    // selected entry nearest to (r, g, b) by perceived distance; the earliest
    // wins ties.
    int32_t getNearestColor(uint8_t r, uint8_t g, uint8_t b, const TColorTable& colorTable) const;

protected:
    using TIndexList = std::vector<uint8_t>;

    TIndexList selectedIndexes() const;
    // Slot k of the selection receives the colour that comes k-th in order.
    TIntArray8 swapMapFor(const TIndexList& order) const;
    // Compares every later item j with item i and exchanges them when
    // goesBefore(item at j, item at i) holds. The hue and saturation tests
    // are not transitive, so this exact procedure defines their result.
    template <typename GoesBefore>
    static void exchangeSort(TIndexList& list, GoesBefore goesBefore)
    {
        for (size_t i = 0; i + 1 < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                if (goesBefore(list[j], list[i]))
                    std::swap(list[i], list[j]);
    }

private:
    TBoolArray8 FSelection{};
};

// A chain of nearest colours, starting from white.
class TColorSorterByColor : public TColorSorter
{
public:
    TIntArray8 sort(const TColorTable& colorTable) override;
};

// Brightest first.
class TColorSorterByBrightness : public TColorSorter
{
public:
    TIntArray8 sort(const TColorTable& colorTable) override;
};

// Ascending hue, then ascending saturation, then descending lightness.
class TColorSorterByHue : public TColorSorter
{
public:
    TIntArray8 sort(const TColorTable& colorTable) override;
};

// Ascending saturation, then ascending hue, then descending lightness.
class TColorSorterBySaturation : public TColorSorter
{
public:
    TIntArray8 sort(const TColorTable& colorTable) override;
};

// In the order of first appearance in a frame, absent colours last.
class TColorSorterByAppearance : public TColorSorter
{
public:
    // The frame is not owned and must outlive the sort.
    explicit TColorSorterByAppearance(const TFrame* colorFrame);
    TIntArray8 sort(const TColorTable& colorTable) override;

private:
    const TFrame* FColorFrame;
};

// Most used first, by the counts of usage statistics.
class TColorSorterByPopularity : public TColorSorter
{
public:
    // The statistics are not owned and must outlive the sort.
    explicit TColorSorterByPopularity(const TBitmapStatistics* bitmapStatistics);
    TIntArray8 sort(const TColorTable& colorTable) override;

private:
    const TBitmapStatistics* FBitmapStatistics;
};

// Lets TColorTable::sort order a whole palette by colour; call at start-up.
void InitializeColorSorters();
void TearDownColorSorters();
