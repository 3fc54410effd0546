#include "model/history/run_length_packer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int32_t MaxTokenLength = 127;
constexpr uint64_t LowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t OnesInEveryByte = 0x0101010101010101ULL;

uint64_t Load8(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// Sets 0x80 in exactly those bytes of `word` that are zero, and clears the rest.
uint64_t ZeroBytesOf(uint64_t word)
{
    return ~(((word & LowBits) + LowBits) | word | LowBits);
}

// The index in memory order of the first non-zero byte of a non-zero word.
int32_t FirstNonZeroByte(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(word) / 8;
    else
        return std::countl_zero(word) / 8;
}

// The number of bytes from `from` on that equal source[from], at most `limit`,
// which must not reach past the input. Compares eight bytes at a time.
int32_t RunLength(const uint8_t* source, int32_t from, int32_t limit)
{
    const uint8_t value = source[from];
    const uint64_t pattern = uint64_t{value} * OnesInEveryByte;
    int32_t run = 1;
    while (run + 8 <= limit) {
        const uint64_t differences = Load8(source + from + run) ^ pattern;
        if (differences != 0)
            return run + FirstNonZeroByte(differences);
        run += 8;
    }
    while (run < limit && source[from + run] == value)
        ++run;
    return run;
}

void Store8(uint8_t* bytes, uint64_t word)
{
    std::memcpy(bytes, &word, sizeof(word));
}

// memset and memcpy for the short lengths of tokens: writes exactly `n` bytes
// with overlapping word stores, without the cost of a library call.
void FillShort(uint8_t* target, uint8_t value, int32_t n)
{
    if (n >= 8) {
        const uint64_t pattern = uint64_t{value} * OnesInEveryByte;
        for (int32_t k = 0; k < n - 8; k += 8)
            Store8(target + k, pattern);
        Store8(target + n - 8, pattern);
    } else {
        for (int32_t k = 0; k < n; ++k)
            target[k] = value;
    }
}

void CopyShort(uint8_t* target, const uint8_t* source, int32_t n)
{
    if (n >= 8) {
        for (int32_t k = 0; k < n - 8; k += 8)
            Store8(target + k, Load8(source + k));
        Store8(target + n - 8, Load8(source + n - 8));
    } else {
        for (int32_t k = 0; k < n; ++k)
            target[k] = source[k];
    }
}

} // namespace

int32_t RleCompress(const uint8_t* source, int32_t count, std::unique_ptr<uint8_t[]>& packed)
{
    packed.reset();
    if (source == nullptr || count <= 0)
        return 0;

    // Room for the worst case up front. A literal shorter than 127 bytes ends
    // at the input's end or before a run, so at most one token byte is added
    // for every three input bytes (x yy packs as 01 x 82 y), plus one for a
    // literal at the end.
    const int64_t worstCase = int64_t{count} + count / 3 + 2;
    // Packed lengths travel as signed 32-bit numbers.
    const int64_t capacity = std::min<int64_t>(worstCase, std::numeric_limits<int32_t>::max());
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
    if (!buffer)
        return 0;
    uint8_t* const output = buffer.get();

    int64_t length = 0;
    int32_t s = 0;
    while (s < count) {
        const int32_t left = count - s;
        const int32_t run = RunLength(source, s, std::min(MaxTokenLength, left));
        if (run >= 2) {
            if (capacity - length < 2)
                return 0;
            output[length] = static_cast<uint8_t>(0x80 + run);
            output[length + 1] = source[s];
            length += 2;
            s += run;
            continue;
        }

        // A literal ends before the next pair of equal bytes, which packs as a
        // run: look for it eight neighbours at a time, then byte by byte.
        const int32_t limit = std::min(MaxTokenLength, left);
        int32_t literal = 1;
        while (literal + 9 <= left && literal + 8 <= limit) {
            const uint8_t* at = source + s + literal;
            const uint64_t marks = ZeroBytesOf(Load8(at) ^ Load8(at + 1));
            if (marks != 0) {
                literal += FirstNonZeroByte(marks);
                break;
            }
            literal += 8;
        }
        while (literal < limit && !(literal + 1 < left && source[s + literal + 1] == source[s + literal]))
            ++literal;

        if (capacity - length < 1 + int64_t{literal})
            return 0;
        output[length] = static_cast<uint8_t>(literal);
        std::memcpy(output + length + 1, source + s, static_cast<size_t>(literal));
        length += 1 + literal;
        s += literal;
    }

    packed = std::move(buffer);
    return static_cast<int32_t>(length);
}

int32_t RleDecompress(const uint8_t* packed, int32_t packedCount, uint8_t* target, int32_t targetSize)
{
    if (packed == nullptr || target == nullptr || packedCount <= 0 || targetSize <= 0)
        return 0;

    int32_t in = 0;
    int32_t out = 0;
    while (packedCount - in >= 2 && out < targetSize) {
        const uint8_t token = packed[in++];
        if (token >= 0x80) {
            const int32_t n = std::min<int32_t>(token - 0x80, targetSize - out);
            FillShort(target + out, packed[in++], n);
            out += n;
        } else {
            const int32_t n = std::min({static_cast<int32_t>(token), targetSize - out, packedCount - in});
            CopyShort(target + out, packed + in, n);
            out += n;
            in += token;
        }
    }
    return out;
}
