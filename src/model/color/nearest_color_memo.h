#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TColorTable;

// The answers of one whole-image remap onto a colour table. Each distinct
// colour is searched once (over the whole table, colorToSkip left out),
// however many colours the picture holds, and every answer is the one
// getNearestColor gives. Made for one remap: the table must not change while
// the memo lives. The table's own answer cache, bounded for interactive use,
// is neither read nor filled.
class TNearestColorMemo
{
public:
    TNearestColorMemo(const TColorTable& table, int32_t colorToSkip);

    uint8_t nearest(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t key = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        if (key == FLastKey) // pictures repeat colours in runs
            return FLastAnswer;
        for (size_t slot = slotOf(key);; slot = (slot + 1) & FMask) {
            const uint32_t entry = FSlots[slot];
            if (entry == EmptySlot)
                return searchAndStore(key, slot);
            if (entry >> 8 == key) {
                FLastKey = key;
                FLastAnswer = static_cast<uint8_t>(entry);
                return FLastAnswer;
            }
        }
    }

    // The answers for `count` colour values (0x00RRGGBB), into `out`. Looks
    // a few colours ahead, so that their slots are on their way from memory
    // while the current one is answered.
    void nearestOfColors(const uint32_t* colors, size_t count, uint8_t* out);

    // As TColorTable::getNearestColorAlphaResolve with the memo's colorToSkip.
    uint8_t nearestAlphaResolved(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha,
                                 uint8_t maxAlphaToBeTransparent);

    // Distinct colours answered so far.
    size_t size() const { return FCount; }

private:
    // A slot holds colour << 8 | answer. EmptySlot would be white answered
    // by 255, so the answer for white is kept aside.
    static constexpr uint32_t EmptySlot = 0xFFFFFFFFu;
    static constexpr uint32_t White = 0xFFFFFFu;
    static constexpr uint32_t NoColor = 0xFFFFFFFFu; // colour values use 24 bits

    size_t slotOf(uint32_t key) const { return (key * 0x9E3779B1u) >> FShift; }
    uint8_t searchAndStore(uint32_t key, size_t slot);
    void grow();

    const TColorTable& FTable;
    int32_t FColorToSkip;
    std::vector<uint32_t> FSlots;
    size_t FMask = 0;
    uint32_t FShift = 0;
    size_t FCount = 0;
    int32_t FWhiteAnswer = -1; // -1 until asked
    uint32_t FLastKey = NoColor;
    uint8_t FLastAnswer = 0;
};
