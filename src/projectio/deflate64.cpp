/*
 * Decodes a raw Deflate64 stream held in memory and passes the result to a sink in pieces.
 * TInflater reads block headers through the bit reader, and stored, fixed and dynamic blocks all
 * send their bytes through put, which flushes once enough has gathered. The output buffer is also
 * the history that back references copy from, so a flush in mid-stream keeps the last window.
 * Errors are thrown as TInflateError and become a message in the one entry function, where an
 * empty string means success.
 */
#include "projectio/deflate64.h"

#include <array>
#include <vector>

namespace {

constexpr int MaxBits = 15;
// The farthest distance in the tables is 49153 + 16383 = 65536, so this much history must survive
// a flush.
constexpr size_t WindowSize = 65536;
// Output is handed on in pieces of this size, keeping one window of history.
constexpr size_t FlushThreshold = 4 * WindowSize;

struct TInflateError
{
    // Null when the sink refused the data, which is reported with a different text from damaged
    // input.
    const char* FText;
};

class TBitReader
{
public:
    TBitReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    // Takes bits from the low end of each byte: from the byte 181 (binary 10110101), bits(3) gives
    // 5 and bits(2) then gives 2. A count of 0 reads nothing and returns 0, which the codes
    // without extra bits rely on.
    uint32_t bits(int count)
    {
        while (FCount < count) {
            if (FPos >= FSize)
                throw TInflateError{"unexpected end of compressed data"};
            FBuffer |= static_cast<uint64_t>(FData[FPos++]) << FCount;
            FCount += 8;
        }
        const uint32_t value = static_cast<uint32_t>(FBuffer & ((uint64_t(1) << count) - 1));
        FBuffer >>= count;
        FCount -= count;
        return value;
    }

    // bits loads a byte only when it needs one, so fewer than 8 bits are left after a read, and
    // clearing them drops just the rest of the current byte.
    void alignToByte()
    {
        FBuffer = 0;
        FCount = 0;
    }

    // Ignores bits still in the buffer, so alignToByte has to come first. FPos never passes FSize,
    // so the subtraction cannot wrap, whereas FPos + count could.
    const uint8_t* takeBytes(size_t count)
    {
        if (count > FSize - FPos)
            throw TInflateError{"unexpected end of compressed data"};
        const uint8_t* result = FData + FPos;
        FPos += count;
        return result;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    uint64_t FBuffer = 0;
    int FCount = 0;
};

// Canonical Huffman code as symbol counts per length and symbols in code order.
struct THuffman
{
    std::array<uint16_t, MaxBits + 1> FCount{};
    std::vector<uint16_t> FSymbol;

    // Sorts the symbols by code length and then by number, the order in which canonical codes are
    // given out. Lengths 2, 1, 3, 3 for symbols 0 to 3 give FSymbol 1, 0, 2, 3.
    void build(const uint8_t* lengths, int symbolCount)
    {
        FCount.fill(0);
        FSymbol.assign(static_cast<size_t>(symbolCount), 0);
        for (int i = 0; i < symbolCount; ++i)
            ++FCount[lengths[i]];
        // Counts the codes still free at each length: another bit doubles them and each symbol
        // takes one. Lengths 2, 1, 3, 3 leave 1, 1, 0. A positive rest is accepted, and decode
        // throws only if it meets an unassigned code.
        int left = 1;
        for (int len = 1; len <= MaxBits; ++len) {
            left = left * 2 - FCount[len];
            if (left < 0)
                throw TInflateError{"over-subscribed Huffman code"};
        }
        // Start of each length's symbols in FSymbol. The extra entry takes the write to offset[16]
        // when len is 15.
        std::array<uint16_t, MaxBits + 2> offset{};
        for (int len = 1; len <= MaxBits; ++len)
            offset[len + 1] = static_cast<uint16_t>(offset[len] + FCount[len]);
        for (int i = 0; i < symbolCount; ++i)
            if (lengths[i] != 0)
                FSymbol[offset[lengths[i]]++] = static_cast<uint16_t>(i);
    }

    // Reads the code from its highest bit down; first is the lowest code of the current length and
    // index the place of its symbol. With lengths 2, 1, 3, 3 the bits 1, 1, 0 make code 6, where
    // first is 6 and index 2, so symbol 2 is returned.
    int decode(TBitReader& in) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= MaxBits; ++len) {
            code |= static_cast<int>(in.bits(1));
            const int count = FCount[len];
            if (code - first < count)
                return FSymbol[static_cast<size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw TInflateError{"invalid Huffman code"};
    }
};

// Indexed by symbol minus 257. The last entry, 3 with 16 extra bits, allows copies of up to 65538
// bytes, where plain Deflate has a fixed 258.
constexpr std::array<uint16_t, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// The last two entries, with 14 extra bits each, reach beyond the 32768 of plain Deflate.
constexpr std::array<uint32_t, 32> DistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,    49,    65,    97,    129,   193,
    257,  385,  513,  769,  1025, 1537,  2049,  3073,  4097,  6145,  8193,  12289, 16385, 24577, 32769, 49153};
constexpr std::array<uint8_t, 32> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                   7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

class TInflater
{
public:
    TInflater(const uint8_t* data, size_t size, uint64_t maxOutput, const TInflateSink& sink)
        : FIn(data, size), FMaxOutput(maxOutput), FSink(sink)
    {
    }

    void run()
    {
        bool last = false;
        while (!last) {
            last = FIn.bits(1) != 0;
            switch (FIn.bits(2)) {
            case 0:
                storedBlock();
                break;
            case 1:
                fixedBlock();
                break;
            case 2:
                dynamicBlock();
                break;
            default:
                throw TInflateError{"invalid block type"};
            }
        }
        // No later block can refer back, so the history goes out as well.
        flush(0);
    }

private:
    void put(uint8_t value)
    {
        if (FTotal >= FMaxOutput)
            throw TInflateError{"more data than the entry's size"};
        FOut.push_back(value);
        ++FTotal;
        if (FOut.size() >= FlushThreshold)
            flush(WindowSize);
    }

    // Hands on all but the last `keep` bytes, which stay as history.
    void flush(size_t keep)
    {
        if (FOut.size() <= keep)
            return;
        // At the threshold of 262144 bytes this hands on 196608 and keeps 65536.
        const size_t count = FOut.size() - keep;
        if (!FSink(FOut.data(), count))
            throw TInflateError{nullptr};
        FOut.erase(FOut.begin(), FOut.begin() + static_cast<std::ptrdiff_t>(count));
        FFlushed += count;
    }

    void storedBlock()
    {
        FIn.alignToByte();
        const uint8_t* header = FIn.takeBytes(4);
        const unsigned length = header[0] | (header[1] << 8);
        const unsigned check = header[2] | (header[3] << 8);
        // The second value is the length with its 16 bits inverted: 5 must come with 65530.
        if ((length ^ 0xFFFFu) != check)
            throw TInflateError{"damaged stored block"};
        const uint8_t* bytes = FIn.takeBytes(length);
        for (unsigned i = 0; i < length; ++i)
            put(bytes[i]);
    }

    void fixedBlock()
    {
        // The fixed lengths do not change between blocks, so both tables are built on first use
        // and kept.
        if (!FFixedBuilt) {
            std::array<uint8_t, 288> lengths{};
            for (int i = 0; i < 288; ++i)
                lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            FFixedLiteral.build(lengths.data(), 288);
            std::array<uint8_t, 32> distances{};
            distances.fill(5);
            FFixedDistance.build(distances.data(), 32);
            FFixedBuilt = true;
        }
        codes(FFixedLiteral, FFixedDistance);
    }

    void dynamicBlock()
    {
        const int literalCount = static_cast<int>(FIn.bits(5)) + 257;
        const int distanceCount = static_cast<int>(FIn.bits(5)) + 1;
        const int codeLengthCount = static_cast<int>(FIn.bits(4)) + 4;
        // Five bits can ask for up to 288 codes, more than the array below has room for. The
        // distance count cannot exceed 32 and needs no test.
        if (literalCount > 286)
            throw TInflateError{"too many literal/length codes"};
        static constexpr std::array<uint8_t, 19> Order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::array<uint8_t, 19> codeLengths{};
        // Lengths arrive in this order, not by symbol; those not sent stay 0, meaning unused.
        for (int i = 0; i < codeLengthCount; ++i)
            codeLengths[Order[i]] = static_cast<uint8_t>(FIn.bits(3));
        THuffman lengthCode;
        lengthCode.build(codeLengths.data(), 19);

        // Literal and distance lengths are read as one run, so a repeat may cross from the first
        // table into the second.
        std::array<uint8_t, 286 + 32> lengths{};
        const int total = literalCount + distanceCount;
        int index = 0;
        while (index < total) {
            const int symbol = lengthCode.decode(FIn);
            if (symbol < 16) {
                lengths[index++] = static_cast<uint8_t>(symbol);
                continue;
            }
            uint8_t value = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0)
                    throw TInflateError{"repeat without a previous length"};
                value = lengths[index - 1];
                repeat = 3 + static_cast<int>(FIn.bits(2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<int>(FIn.bits(3));
            } else {
                repeat = 11 + static_cast<int>(FIn.bits(7));
            }
            if (index + repeat > total)
                throw TInflateError{"too many code lengths"};
            while (repeat-- > 0)
                lengths[index++] = value;
        }
        // Without a code for 256, the loop in codes could end only by an error.
        if (lengths[256] == 0)
            throw TInflateError{"no end-of-block code"};
        THuffman literal, distance;
        literal.build(lengths.data(), literalCount);
        distance.build(lengths.data() + literalCount, distanceCount);
        codes(literal, distance);
    }

    void codes(const THuffman& literal, const THuffman& distance)
    {
        for (;;) {
            const int symbol = literal.decode(FIn);
            if (symbol < 256) {
                put(static_cast<uint8_t>(symbol));
                continue;
            }
            if (symbol == 256)
                return;
            const int lengthIndex = symbol - 257;
            if (lengthIndex >= static_cast<int>(LengthBase.size()))
                throw TInflateError{"invalid length code"};
            // Symbol 266 has index 9: base 13 plus one extra bit, so 13 or 14.
            const uint32_t length = LengthBase[lengthIndex] + FIn.bits(LengthExtra[lengthIndex]);
            const int distanceSymbol = distance.decode(FIn);
            if (distanceSymbol >= 32)
                throw TInflateError{"invalid distance code"};
            const uint32_t dist = DistanceBase[distanceSymbol] + FIn.bits(DistanceExtra[distanceSymbol]);
            // FOut holds either all output so far or at least the last 65536 bytes, so its size is
            // the right limit.
            if (dist > FOut.size())
                throw TInflateError{"distance reaches before the start of the data"};
            // Goes byte by byte because source and target may overlap: distance 1 with length 5
            // repeats the last byte five times. A flush inside put keeps a full window, so
            // counting back from the end still finds the source.
            for (uint32_t i = 0; i < length; ++i)
                put(FOut[FOut.size() - dist]);
        }
    }

    TBitReader FIn;
    uint64_t FMaxOutput;
    const TInflateSink& FSink;
    std::vector<uint8_t> FOut;
    uint64_t FTotal = 0;
    uint64_t FFlushed = 0;
    THuffman FFixedLiteral, FFixedDistance;
    bool FFixedBuilt = false;
};

} // namespace

// maxOutput is only an upper limit: a stream that ends earlier also succeeds, so a caller
// expecting an exact size must count what the sink received. The sink may already have taken
// pieces when an error is returned.
QString InflateDeflate64(const uint8_t* data, size_t size, uint64_t maxOutput, const TInflateSink& sink)
{
    try {
        TInflater inflater(data, size, maxOutput, sink);
        inflater.run();
    } catch (const TInflateError& error) {
        return error.FText ? QStringLiteral("Deflate64 data: ") + QString::fromLatin1(error.FText)
                           : QStringLiteral("could not write the decoded data");
    }
    return QString();
}
