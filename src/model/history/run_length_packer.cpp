#include "model/history/run_length_packer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

// Far enough from the end of the packed input and of the target for the
// unpacking steps below: they read or write at most 129 bytes ahead.
constexpr int32_t WideStepReach = 192;

__m128i Load16(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void Store16(uint8_t* bytes, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

#endif

// The change points of the input, one bit per position: bit p is set where
// source[p] differs from source[p - 1], and every bit from `count` on is set,
// so that the input's end ends every run and lets no literal stop before it.
// The packer walks the set bits in order: a run reaches to the next change
// point, a literal over change points that follow each other. Taking the next
// bit costs a couple of instructions that do not wait for the bytes, which
// keeps short tokens cheap.
class TChangePoints
{
public:
    // False when the memory cannot be had.
    bool build(const uint8_t* source, int32_t count)
    {
        const int32_t wordCount = count / 64 + 3;
        FWords.reset(new (std::nothrow) uint64_t[static_cast<size_t>(wordCount)]);
        if (!FWords)
            return false;
        std::fill_n(FWords.get(), wordCount, ~uint64_t{0});
        const auto clearEqual = [&](int32_t from, int32_t to) {
            for (int32_t p = from; p < to; ++p)
                if (source[p] == source[p - 1])
                    FWords[p >> 6] &= ~(uint64_t{1} << (p & 63));
        };
        // Position 0 has no left neighbour and is no change point.
        FWords[0] &= ~uint64_t{1};
        int32_t p = std::min(64, count);
        clearEqual(1, p);
#if defined(__SSE2__)
        for (; p + 64 <= count; p += 64) {
            uint64_t equal = 0;
            for (int i = 0; i < 4; ++i) {
                const uint8_t* at = source + p + 16 * i;
                const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load16(at), Load16(at - 1))));
                equal |= uint64_t{mask} << (16 * i);
            }
            FWords[p >> 6] = ~equal;
        }
#endif
        clearEqual(p, count);
        FBits = FWords[0];
        FWord = 0;
        return true;
    }

    // The next change point, in increasing order; callers stop one past `count`.
    int32_t next()
    {
        while (FBits == 0)
            FBits = FWords[++FWord];
        const int32_t point = FWord * 64 + std::countr_zero(FBits);
        FBits &= FBits - 1;
        return point;
    }

    // How many positions from `position` on are change points, at most `limit`.
    int32_t countFollowing(int32_t position, int32_t limit) const
    {
        int32_t found = 0;
        while (found < limit) {
            const int32_t shift = position & 63;
            const int32_t ones = std::countr_one(FWords[position >> 6] >> shift);
            found += ones;
            position += ones;
            if (ones < 64 - shift)
                break;
        }
        return std::min(found, limit);
    }

    // next() goes on with the first change point after `position`.
    void skipTo(int32_t position)
    {
        const int32_t from = position + 1;
        FWord = from >> 6;
        FBits = FWords[FWord] & (~uint64_t{0} << (from & 63));
    }

private:
    std::unique_ptr<uint64_t[]> FWords;
    uint64_t FBits = 0;
    int32_t FWord = 0;
};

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
    // Slack behind the packed bytes for the 16-byte copies of short literals.
    constexpr int64_t StoreSlack = 16;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(capacity + StoreSlack)]);
    if (!buffer)
        return 0;
    uint8_t* const output = buffer.get();

    int64_t length = 0;
    int32_t s = 0;
    TChangePoints changes;
    if (changes.build(source, count)) {
        // The buffer holds the worst case: no token can overrun it. `change`
        // is the first change point after s.
        int32_t change = changes.next();
        while (s < count) {
            const int32_t run = change - s;
            if (run >= 2) {
                const int32_t token = std::min(run, MaxTokenLength);
                if (token == run)
                    change = changes.next();
                output[length] = static_cast<uint8_t>(0x80 + token);
                output[length + 1] = source[s];
                length += 2;
                s += token;
                continue;
            }
            // A literal goes on over change points that follow each other:
            // it ends before the next pair of equal bytes.
            const int32_t limit = std::min(MaxTokenLength, count - s);
            const int32_t literal = 1 + changes.countFollowing(s + 2, limit - 1);
            changes.skipTo(s + literal);
            change = changes.next();
            output[length] = static_cast<uint8_t>(literal);
            if (literal <= 16 && count - s >= 16)
                std::memcpy(output + length + 1, source + s, 16);
            else
                std::memcpy(output + length + 1, source + s, static_cast<size_t>(literal));
            length += 1 + literal;
            s += literal;
        }
    }
    // Without memory for the change points: byte comparisons, eight at a time.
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
#if defined(__SSE2__)
    // Far from both ends every token writes 32 bytes at once, its run or its
    // literal chosen by a mask instead of a branch; the bytes past the token
    // are overwritten by the next ones. Longer tokens go on in 16-byte steps.
    while (packedCount - in >= WideStepReach && targetSize - out >= WideStepReach) {
        const uint8_t token = packed[in];
        const int32_t n = token & 0x7F;
        const bool run = token >= 0x80;
        const __m128i fill = _mm_set1_epi8(static_cast<char>(packed[in + 1]));
        const __m128i useFill = _mm_set1_epi8(run ? char(-1) : char(0));
        const uint8_t* literal = packed + in + 1;
        uint8_t* target16 = target + out;
        Store16(target16, _mm_or_si128(_mm_and_si128(useFill, fill), _mm_andnot_si128(useFill, Load16(literal))));
        Store16(target16 + 16,
                _mm_or_si128(_mm_and_si128(useFill, fill), _mm_andnot_si128(useFill, Load16(literal + 16))));
        if (n > 32) {
            if (run)
                for (int32_t k = 32; k < n; k += 16)
                    Store16(target16 + k, fill);
            else
                for (int32_t k = 32; k < n; k += 16)
                    Store16(target16 + k, Load16(literal + k));
        }
        out += n;
        in += run ? 2 : 1 + n;
    }
#endif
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
