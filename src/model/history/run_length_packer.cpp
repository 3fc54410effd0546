#include "model/history/run_length_packer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int32_t MaxTokenLength = 127;
constexpr int64_t InitialCapacity = 1024;

// The growing output buffer of one packing call.
class TPackedBuffer
{
public:
    bool start()
    {
        return grow(InitialCapacity);
    }

    // Makes room for `needed` more bytes; grows by half, at least 1,024 bytes.
    bool reserve(int64_t needed)
    {
        if (FCapacity - FLength >= needed)
            return true;
        const int64_t step = std::max<int64_t>(FCapacity / 2, InitialCapacity);
        return grow(std::max(FCapacity + step, FLength + needed));
    }

    void put(uint8_t value) { FData[FLength++] = value; }
    void put(const uint8_t* values, int32_t count)
    {
        std::memcpy(FData.get() + FLength, values, static_cast<size_t>(count));
        FLength += count;
    }

    int64_t length() const { return FLength; }
    std::unique_ptr<uint8_t[]> release() { return std::move(FData); }

private:
    bool grow(int64_t capacity)
    {
        // Packed lengths travel as signed 32-bit numbers.
        if (capacity > std::numeric_limits<int32_t>::max())
            return false;
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
        if (!data)
            return false;
        if (FLength > 0)
            std::memcpy(data.get(), FData.get(), static_cast<size_t>(FLength));
        FData = std::move(data);
        FCapacity = capacity;
        return true;
    }

    std::unique_ptr<uint8_t[]> FData;
    int64_t FCapacity = 0;
    int64_t FLength = 0;
};

} // namespace

int32_t RleCompress(const uint8_t* source, int32_t count, std::unique_ptr<uint8_t[]>& packed)
{
    packed.reset();
    if (source == nullptr || count <= 0)
        return 0;

    TPackedBuffer output;
    if (!output.start())
        return 0;

    int32_t s = 0;
    while (s < count) {
        const uint8_t value = source[s];
        int32_t run = 1;
        while (run < MaxTokenLength && s + run < count && source[s + run] == value)
            ++run;

        if (!output.reserve(4))
            return 0;
        if (run >= 2) {
            output.put(static_cast<uint8_t>(0x80 + run));
            output.put(value);
            s += run;
            continue;
        }

        // A literal ends before the next pair of equal bytes, which packs as a run.
        int32_t length = 1;
        while (length < MaxTokenLength && s + length < count
               && !(s + length + 1 < count && source[s + length + 1] == source[s + length]))
            ++length;
        if (!output.reserve(1 + static_cast<int64_t>(length)))
            return 0;
        output.put(static_cast<uint8_t>(length));
        output.put(source + s, length);
        s += length;
    }

    const int32_t length = static_cast<int32_t>(output.length());
    packed = output.release();
    return length;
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
            std::memset(target + out, packed[in++], static_cast<size_t>(n));
            out += n;
        } else {
            const int32_t n = std::min({static_cast<int32_t>(token), targetSize - out, packedCount - in});
            std::memcpy(target + out, packed + in, static_cast<size_t>(n));
            out += n;
            in += token;
        }
    }
    return out;
}
