/*
 * Tallies pixel indexes into 256 saturating counters and derives usage data from them. Project,
 * container and tile sources all narrow down to the single-frame update, which refreshes the used
 * flags and the used count after adding its pixels. Sorting and the search for unused runs happen
 * only on request and work on whatever counts or flags are stored then. Sorting moves counts away
 * from their colour indexes, so any further counting belongs before it or after a reset.
 */
#include "model/imaging/bitmap_statistics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"

namespace {

constexpr int64_t MaxCount = std::numeric_limits<int32_t>::max();

// Counts are 32-bit; a long animation of large frames would overflow them,
// so they stop at the largest value instead.
int32_t SaturatedAdd(int32_t count, int64_t added)
{
    // The sum is formed in 64 bits before it is capped: 2147483000 plus 1000 gives 2147484000,
    // which is stored as 2147483647 instead of wrapping to a negative count.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{count} + added, MaxCount));
}

} // namespace

TBitmapStatistics::TBitmapStatistics()
{
    reset();
}

TBitmapStatistics::TBitmapStatistics(int32_t transparentColorToIgnore)
    : FTransparentColor(transparentColorToIgnore), FIgnoreTransparentColor(true)
{
    reset();
}

void TBitmapStatistics::reset()
{
    FColorCounts.fill(0);
    FUsedColors.fill(false);
    FUnusedColors.fill(true);
    std::iota(FSortedIndices.begin(), FSortedIndices.end(), 0);
    FUsedColorCount = 0;
}

void TBitmapStatistics::update(const TFrame* frame)
{
    if (!frame)
        return;
    // Four tables counted in turn, so that runs of one index do not wait on
    // the same counter.
    std::array<std::array<int64_t, 256>, 4> partial{};
    const int64_t size = int64_t{frame->width()} * frame->height();
    const uint8_t* pixels = size > 0 ? frame->picture().getPointer(0) : nullptr;
    int64_t i = 0;
    // Eight pixels are taken per step and the loop below picks up the rest, so 10 pixels make one
    // word and two single reads. Byte order within the word is irrelevant because the four tables
    // are summed afterwards. The copy through memcpy avoids any alignment demand on the pixel
    // pointer.
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels + i, sizeof(word));
        ++partial[0][word & 0xFF];
        ++partial[1][(word >> 8) & 0xFF];
        ++partial[2][(word >> 16) & 0xFF];
        ++partial[3][(word >> 24) & 0xFF];
        ++partial[0][(word >> 32) & 0xFF];
        ++partial[1][(word >> 40) & 0xFF];
        ++partial[2][(word >> 48) & 0xFF];
        ++partial[3][word >> 56];
    }
    for (; i < size; ++i)
        ++partial[0][pixels[i]];
    std::array<int64_t, 256> counts{};
    for (size_t c = 0; c < 256; ++c)
        counts[c] = partial[0][c] + partial[1][c] + partial[2][c] + partial[3][c];
    // Clears only this frame's share, before it is added; counts gathered earlier for that index
    // stay. The range test keeps -1 from being used as a subscript.
    if (FIgnoreTransparentColor && FTransparentColor >= 0 && FTransparentColor <= 255)
        counts[FTransparentColor] = 0;
    for (int32_t i = 0; i < 256; ++i)
        FColorCounts[i] = SaturatedAdd(FColorCounts[i], counts[i]);
    updateUsedFlags();
    updateUsedColorCount();
}

void TBitmapStatistics::update(const TFrameContainer* frameContainer)
{
    if (!frameContainer)
        return;
    for (int32_t frameNumber = 1; frameNumber <= frameContainer->frameCount(); ++frameNumber)
        update(frameContainer->getFrame(frameNumber));
}

void TBitmapStatistics::update(const IStatisticsProject& project)
{
    if (project.isTileMappingEnabled()) {
        update(project.tileLibrary());
        return;
    }
    auto colorPlane = [](const IStatisticsLayer& layer) -> const TFrameContainer* {
        const TFramePlanes* planes = layer.framePlanes();
        return planes ? planes->getPlane(fctIndexedColor) : nullptr;
    };
    // With one shared colour table an index means the same colour in every layer, so all layers
    // can be added up. Otherwise only the active layer is counted, and only its active frame if
    // the frames' tables differ too.
    if (project.isLayerColorPalettesEqual()) {
        for (const IStatisticsLayer* layer : project.layers())
            if (layer && layer->hasFrames())
                update(colorPlane(*layer));
        return;
    }
    const IStatisticsLayer* active = project.activeLayer();
    if (!active || !active->hasFrames())
        return;
    const TFrameContainer* plane = colorPlane(*active);
    if (active->isIndexedColorTablesEqual()) {
        update(plane);
        return;
    }
    // The active frame number may lag behind a layer with fewer frames.
    const int32_t frameNumber = project.getActiveFrameIndex();
    if (plane && frameNumber >= 1 && frameNumber <= plane->frameCount())
        update(plane->getFrame(frameNumber));
}

void TBitmapStatistics::update(ITileSheetProvider* tileLibrary)
{
    if (!tileLibrary)
        return;
    TRGBTable8 colorTable{};
    TRGBTable8 alphaTable{};
    std::unique_ptr<TFrame> colorFrame;
    std::unique_ptr<TFrame> alphaFrame;
    tileLibrary->createTileFrames(colorTable, alphaTable, colorFrame, alphaFrame, -1);
    update(colorFrame.get());
}

void TBitmapStatistics::applySwap(const TIntArray8& swapMap)
{
    // The copy keeps reads apart from writes. If entries 3 and 5 trade places, slot 3 is
    // overwritten first, and slot 5 would then read back its own count.
    const TIntArray8 oldCounts = FColorCounts;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t source = swapMap[i];
        // Entries that name no palette index leave the count where it is.
        if (source >= 0 && source <= 255 && source != i)
            FColorCounts[i] = oldCounts[source];
    }
    updateUsedFlags();
}

void TBitmapStatistics::sort()
{
    // Both arrays are exchanged in step, so each count keeps its index: counts 5 and 9 at indexes
    // 0 and 1 become 9 and 5 with indexes 1 and 0.
    for (int32_t i = 0; i < 255; ++i)
        for (int32_t j = i + 1; j < 256; ++j)
            if (FColorCounts[i] < FColorCounts[j]) {
                std::swap(FColorCounts[i], FColorCounts[j]);
                std::swap(FSortedIndices[i], FSortedIndices[j]);
            }
}

void TBitmapStatistics::detectedUnusedBlocks()
{
    // Works from the unused flags and not from the counts, so a caller may supply flags through
    // the setter alone. A runStart of -1 means no run is open; with 4 to 6 unused and 7 used, the
    // run {4, 6, 3} is stored when i reaches 7.
    FUnusedBlocks.clear();
    int32_t runStart = -1;
    for (int32_t i = 0; i < 256; ++i) {
        if (FUnusedColors[i]) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            FUnusedBlocks.push_back({runStart, i - 1, i - runStart});
            runStart = -1;
        }
    }
    // A run that reaches index 255 has no used colour behind it to close it, so it is stored here.
    if (runStart >= 0)
        FUnusedBlocks.push_back({runStart, 255, 256 - runStart});

    const size_t count = FUnusedBlocks.size();
    for (size_t j = 0; j + 1 < count; ++j)
        for (size_t k = j; k < count; ++k)
            if (FUnusedBlocks[j].length < FUnusedBlocks[k].length)
                std::swap(FUnusedBlocks[j], FUnusedBlocks[k]);
}

void TBitmapStatistics::updateUsedFlags()
{
    for (int32_t i = 0; i < 256; ++i) {
        FUsedColors[i] = FColorCounts[i] > 0;
        FUnusedColors[i] = !FUsedColors[i];
    }
}

void TBitmapStatistics::updateUsedColorCount()
{
    FUsedColorCount = static_cast<int32_t>(std::count(FUsedColors.begin(), FUsedColors.end(), true));
}
