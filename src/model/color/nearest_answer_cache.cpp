/*
 * Stores answers by hashing the key to a slot and stepping forward, wrapping at the end, to the
 * key or a free slot. Entries are never removed singly, so a free slot ends a probe; growth places
 * every key anew.
 */
#include "model/color/nearest_answer_cache.h"

namespace {

constexpr size_t InitialSlots = 256;

} // namespace

void TNearestAnswerCache::store(int64_t key, uint8_t answer)
{
    const auto stored = static_cast<uint64_t>(key);
    if (stored == EmptyKey)
        return;
    // Must precede slotOf: an empty table has FShift 64, an undefined shift for a 64-bit value.
    if (FKeys.empty())
        resize(InitialSlots);
    size_t slot = slotOf(stored);
    while (FKeys[slot] != EmptyKey && FKeys[slot] != stored)
        slot = (slot + 1) & FMask;
    if (FKeys[slot] == stored) {
        FAnswers[slot] = answer;
        return;
    }
    // Only a new key gets here; its answer is dropped too.
    if (FCount == MaxAnswers) {
        clear();
        return;
    }
    FKeys[slot] = stored;
    FAnswers[slot] = answer;
    ++FCount;
    // At most half full: probes stay short.
    if (FCount * 2 > FKeys.size())
        resize(FKeys.size() * 2);
}

void TNearestAnswerCache::clear()
{
    std::vector<uint64_t>().swap(FKeys);
    std::vector<uint8_t>().swap(FAnswers);
    FMask = 0;
    FShift = 64;
    FCount = 0;
}

void TNearestAnswerCache::resize(size_t slotCount)
{
    // Swapped in: afterwards these hold the old slots.
    std::vector<uint64_t> oldKeys(slotCount, EmptyKey);
    std::vector<uint8_t> oldAnswers(slotCount, 0);
    oldKeys.swap(FKeys);
    oldAnswers.swap(FAnswers);
    FMask = slotCount - 1;
    // Leaves the hash's top bits as slot number: 256 slots give shift 56, so 0..255.
    FShift = 64;
    for (size_t n = slotCount; n > 1; n /= 2)
        --FShift;
    for (size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldKeys[i] == EmptyKey)
            continue;
        size_t slot = slotOf(oldKeys[i]);
        while (FKeys[slot] != EmptyKey)
            slot = (slot + 1) & FMask;
        FKeys[slot] = oldKeys[i];
        FAnswers[slot] = oldAnswers[i];
    }
}
