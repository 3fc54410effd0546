/*
 * Fills and enlarges the memo's hash table. A lookup that meets a free slot hands it to
 * searchAndStore, which asks the colour table and keeps the answer; runs and alpha pixels go
 * through the same lookup. The colour table is held by reference and must outlive the memo.
 */
#include "model/color/nearest_color_memo.h"

#include "model/color/color_table.h"

namespace {

// 4096 slots to start with; the table doubles whenever it is half full.
constexpr uint32_t InitialBits = 12;

} // namespace

TNearestColorMemo::TNearestColorMemo(const TColorTable& table, int32_t colorToSkip)
    : FTable(table),
      FColorToSkip(colorToSkip),
      FSlots(size_t{1} << InitialBits, EmptySlot),
      FMask((size_t{1} << InitialBits) - 1),
      FShift(32 - InitialBits)
{
}

uint8_t TNearestColorMemo::searchAndStore(uint32_t key, size_t slot)
{
    const auto search = [&] {
        return FTable.findNearestColor(static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                                       static_cast<uint8_t>(key), 0, 255, FColorToSkip);
    };
    uint8_t answer;
    // White never occupies a slot, so its lookups end at a free one and come here; only the first
    // searches.
    if (key == White) {
        if (FWhiteAnswer < 0) {
            FWhiteAnswer = search();
            ++FCount;
        }
        answer = static_cast<uint8_t>(FWhiteAnswer);
    } else {
        answer = search();
        // Colour 0x102030 answered by 7 becomes 0x10203007.
        FSlots[slot] = key << 8 | answer;
        ++FCount;
        // The 2049th colour doubles the first 4096 slots; slot is stale afterwards.
        if (FCount * 2 > FSlots.size())
            grow();
    }
    FLastKey = key;
    FLastAnswer = answer;
    return answer;
}

void TNearestColorMemo::nearestOfColors(const uint32_t* colors, size_t count, uint8_t* out)
{
    constexpr size_t Ahead = 8;
    for (size_t i = 0; i < count; ++i) {
        // Only a hint: a growth in between costs speed, not correctness.
        if (i + Ahead < count)
            __builtin_prefetch(&FSlots[slotOf(colors[i + Ahead] & White)]);
        const uint32_t c = colors[i];
        out[i] = nearest(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
    }
}

void TNearestColorMemo::grow()
{
    std::vector<uint32_t> old(FSlots.size() * 2, EmptySlot);
    old.swap(FSlots);
    FMask = FSlots.size() - 1;
    // One more hash bit for twice the slots: shift 20 becomes 19.
    --FShift;
    for (const uint32_t entry : old) {
        if (entry == EmptySlot)
            continue;
        size_t slot = slotOf(entry >> 8);
        while (FSlots[slot] != EmptySlot)
            slot = (slot + 1) & FMask;
        FSlots[slot] = entry;
    }
}

uint8_t TNearestColorMemo::nearestAlphaResolved(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b,
                                                uint8_t alpha, uint8_t maxAlphaToBeTransparent)
{
    // Without a colour to skip, alpha is ignored. Testing 255 first keeps opaque pixels opaque
    // even when the limit is 255.
    if (FColorToSkip == -1 || alpha == 255)
        return nearest(r, g, b);
    if (alpha <= maxAlphaToBeTransparent)
        return backgroundColorIndex;
    const TRGBTableEntry blended = FTable.blendOverEntry(backgroundColorIndex, r, g, b, alpha);
    return nearest(blended.red, blended.green, blended.blue);
}
