#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Answers of nearest-colour searches by a 64-bit key that encodes the whole
// question. An open-addressed table that starts small and doubles as it
// fills, so that its size follows the number of distinct questions: a
// picture remapped pixel by pixel asks once per distinct colour, and every
// repeat is then answered here. Storing past MaxAnswers empties it, which
// keeps it bounded (a few megabytes) without the bookkeeping of eviction.
// Key 0 is never kept: its questions are searched every time.
class TNearestAnswerCache
{
public:
    // Room for the distinct colours of most pictures: a full-HD photograph
    // holds some ten thousand to a few hundred thousand.
    static constexpr size_t MaxAnswers = size_t{1} << 18;

    bool find(int64_t key, uint8_t& answer) const
    {
        if (FKeys.empty())
            return false;
        const auto wanted = static_cast<uint64_t>(key);
        for (size_t slot = slotOf(wanted);; slot = (slot + 1) & FMask) {
            const uint64_t stored = FKeys[slot];
            if (stored == wanted && stored != EmptyKey) {
                answer = FAnswers[slot];
                return true;
            }
            if (stored == EmptyKey)
                return false;
        }
    }

    void store(int64_t key, uint8_t answer);
    // Empties the table and gives back its memory.
    void clear();
    size_t size() const { return FCount; }

private:
    static constexpr uint64_t EmptyKey = 0;

    size_t slotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> FShift); }
    void resize(size_t slotCount);

    std::vector<uint64_t> FKeys; // EmptyKey marks a free slot
    std::vector<uint8_t> FAnswers;
    size_t FMask = 0;
    uint32_t FShift = 64;
    size_t FCount = 0;
};
