/*
 * Implements a byte buffer that owns one block, with reads and writes of bytes, 32-bit values,
 * strided runs and single bits, plus static helpers for raw pointers. The block arrives through
 * the constructor or through allocate, and release hands it back to the allocator it came from.
 * Methods that move data in or out of the block test offsets against FSize, which after an
 * allocation includes the spare bytes; they clip, stop early or do nothing when a run does not
 * fit. The static helpers know no block size, so their callers must keep the range valid.
 */
#include "base/memory.h"

#include "base/crc32.h"
#include "base/memory_made.h"

#include "platform/huge_page_blocks.h"
#include "platform/memory_status.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t SpareBytes = 8;

// Bit walks normalise a start bit beyond 7 into whole bytes.
bool NormaliseStartBit(int64_t& offset, int32_t& startBit)
{
    if (startBit < 0)
        return false;
    offset += startBit / 8;
    startBit %= 8;
    return true;
}

} // namespace

// Takes ownership of mem, which must come from the malloc family because it ends in std::free. A
// block with a size below 1 is freed at once instead of being kept. FSize is the given size, with
// no spare bytes added.
TMemory::TMemory(void* mem, int64_t size)
{
    if (mem != nullptr && size > 0) {
        FMPointer = static_cast<uint8_t*>(mem);
        FSize = size;
    } else {
        std::free(mem);
    }
}

TMemory::~TMemory()
{
    release();
}

void TMemory::release()
{
    // A block must return to the allocator that made it. Clearing the flag together with the
    // pointer makes a second call harmless, as std::free accepts null.
    if (FFromHugePages)
        HugePageBlocks::release(FMPointer);
    else
        std::free(FMPointer);
    FMPointer = nullptr;
    FSize = 0;
    FFromHugePages = false;
}

bool TMemory::Resize(int64_t newSize)
{
    return allocate(newSize, false);
}

bool TMemory::ResizeZeroed(int64_t newSize)
{
    return allocate(newSize, true);
}

namespace {

// Grows when a block is allocated or an existing one is cleared for reuse, and is not reduced by
// release. Being thread-local, it needs no lock.
thread_local int64_t BytesMadeOnThisThread = 0;

} // namespace

int64_t MemoryBytesMadeOnThisThread()
{
    return BytesMadeOnThisThread;
}

// Gives the buffer room for newSize bytes plus the spare ones, so 100 makes FSize 108 and 0 still
// makes a block of 8. Contents survive only a plain resize to the current size; otherwise the old
// block is dropped before the new one is requested. On failure the buffer is left empty.
bool TMemory::allocate(int64_t newSize, bool zeroed)
{
    // The upper limit is tested by subtraction so that adding SpareBytes cannot overflow.
    const bool representable = newSize >= 0 && newSize <= std::numeric_limits<int64_t>::max() - SpareBytes;
    const int64_t wanted = representable ? newSize + SpareBytes : 0;
    if (representable && wanted == FSize && FMPointer != nullptr) {
        if (zeroed) {
            std::memset(FMPointer, 0, static_cast<size_t>(wanted));
            BytesMadeOnThisThread += wanted;
        }
        return true;
    }

    release();
    if (!representable || static_cast<uint64_t>(wanted) > std::numeric_limits<size_t>::max())
        return false;
    // Frame-sized blocks come from regions that may be backed by huge pages;
    // the heap serves the rest and whatever those regions cannot.
    auto* memory = static_cast<uint8_t*>(HugePageBlocks::allocate(wanted, zeroed));
    // Must be set before the heap fallback changes memory, since release relies on it to choose
    // the matching way to free.
    FFromHugePages = memory != nullptr;
    if (memory == nullptr)
        memory = static_cast<uint8_t*>(zeroed ? std::calloc(1, static_cast<size_t>(wanted))
                                              : std::malloc(static_cast<size_t>(wanted)));
    if (memory == nullptr)
        return false;
    FMPointer = memory;
    FSize = wanted;
    BytesMadeOnThisThread += wanted;
    // A zeroed block is already clear throughout. Otherwise only the spare tail is cleared, and
    // the first newSize bytes stay undefined until written.
    if (!zeroed)
        std::memset(FMPointer + newSize, 0, SpareBytes);
    return true;
}

// Applies no range check; the null test only avoids forming an address from a missing block.
uint8_t* TMemory::getPointer(int64_t offset) const
{
    return FMPointer != nullptr ? FMPointer + offset : nullptr;
}

uint32_t TMemory::getHash(bool reset)
{
    // The stored value is reused until reset is true. The writing methods here do not clear it, so
    // pass true after changing the contents. A checksum that happens to be 0 is computed again on
    // each call.
    if (reset || FCrc == 0) {
        const uint8_t* block = FMPointer;
        int64_t length = FSize;
        FCrc = CalculateStreamCrc32([&](const void*& data, int64_t& size) {
            data = block;
            size = length;
            // The callback hands over the whole block, spare bytes included, in one piece and
            // returns false.
            return false;
        });
    }
    return FCrc;
}

void TMemory::setDWord(uint32_t value, int64_t offset)
{
    // With fewer than 4 bytes the right-hand limit is negative, so no offset passes. memcpy
    // permits offsets that are not 4-byte aligned.
    if (offset >= 0 && offset <= FSize - 4)
        std::memcpy(FMPointer + offset, &value, 4);
}

void TMemory::getDWord(uint32_t* value, int64_t offset) const
{
    // A rejected read leaves *value untouched, so the caller should set it beforehand.
    if (value != nullptr && offset >= 0 && offset <= FSize - 4)
        std::memcpy(value, FMPointer + offset, 4);
}

void TMemory::setByte(uint8_t value, int64_t position)
{
    if (position >= 0 && position < FSize)
        FMPointer[position] = value;
}

uint8_t TMemory::getByte(int64_t position) const
{
    // A position outside the block reads as 0, which cannot be told apart from a stored 0.
    return position >= 0 && position < FSize ? FMPointer[position] : 0;
}

// Shortens count to what fits and reports whether anything is left. With FSize 108, offset 100 and
// count 20, count becomes 8. An offset equal to FSize is accepted but leaves nothing to do.
bool TMemory::clipRun(int64_t offset, int64_t& count) const
{
    if (offset < 0 || offset > FSize)
        return false;
    count = std::min(count, FSize - offset);
    return count > 0;
}

void TMemory::setBytes(const void* source, int64_t offset, int64_t count)
{
    if (clipRun(offset, count))
        std::memcpy(FMPointer + offset, source, static_cast<size_t>(count));
}

void TMemory::getBytes(void* destination, int64_t offset, int64_t count) const
{
    if (clipRun(offset, count))
        std::memcpy(destination, FMPointer + offset, static_cast<size_t>(count));
}

void TMemory::setBytesExclude(const void* source, int64_t offset, int64_t count, uint8_t excludeFromSource)
{
    if (!clipRun(offset, count))
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    uint8_t* to = FMPointer + offset;
    for (int64_t i = 0; i < count; ++i) {
        // Excluded source bytes act as transparent: the block keeps what it had there. The offset
        // shifts only the block side, and source is read from its first byte.
        if (from[i] != excludeFromSource)
            to[i] = from[i];
    }
}

void TMemory::setBytesMask(int64_t offset, const void* source, const void* mask, int64_t count)
{
    if (!clipRun(offset, count))
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    const auto* selected = static_cast<const uint8_t*>(mask);
    uint8_t* to = FMPointer + offset;
    for (int64_t i = 0; i < count; ++i) {
        if (selected[i] != 0)
            to[i] = from[i];
    }
}

void TMemory::setBytesMask(int64_t offset, const void* source, const void* mask, int64_t count,
                           uint8_t nonMaskReplacement)
{
    if (!clipRun(offset, count))
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    const auto* selected = static_cast<const uint8_t*>(mask);
    uint8_t* to = FMPointer + offset;
    // Unlike the overload without a replacement, this writes every position in the clipped run.
    for (int64_t i = 0; i < count; ++i)
        to[i] = selected[i] != 0 ? from[i] : nonMaskReplacement;
}

void TMemory::setBytesInverseMask(int64_t offset, const void* source, const void* mask, int64_t count)
{
    if (!clipRun(offset, count))
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    const auto* selected = static_cast<const uint8_t*>(mask);
    uint8_t* to = FMPointer + offset;
    for (int64_t i = 0; i < count; ++i) {
        if (selected[i] == 0)
            to[i] = from[i];
    }
}

void TMemory::setBytesMaskExclude(int64_t offset, const void* source, const void* mask, int64_t count,
                                  uint8_t excludeFromSource)
{
    if (!clipRun(offset, count))
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    const auto* selected = static_cast<const uint8_t*>(mask);
    uint8_t* to = FMPointer + offset;
    for (int64_t i = 0; i < count; ++i) {
        if (selected[i] != 0 && from[i] != excludeFromSource)
            to[i] = from[i];
    }
}

void TMemory::getBytesStep(void* destination, int64_t offset, int64_t count, int64_t step) const
{
    auto* to = static_cast<uint8_t*>(destination);
    int64_t position = offset;
    for (int64_t i = 0; i < count; ++i) {
        // The check is made per element, so a run that leaves the block delivers the elements
        // before that point and leaves the rest of the destination untouched.
        if (position < 0 || position >= FSize)
            return;
        to[i] = FMPointer[position];
        // Stop before the position could leave the int64 range.
        if (step > FSize - position || step < -position)
            return;
        position += step;
    }
}

void TMemory::setBytesStep(const void* source, int64_t offset, int64_t count, int64_t step)
{
    const auto* from = static_cast<const uint8_t*>(source);
    int64_t position = offset;
    for (int64_t i = 0; i < count; ++i) {
        if (position < 0 || position >= FSize)
            return;
        FMPointer[position] = from[i];
        if (step > FSize - position || step < -position)
            return;
        position += step;
    }
}

bool TMemory::bitRunInside(int64_t offset, int64_t lastOffset) const
{
    // Testing the two ends is enough, because the walks advance evenly between them. The -1 from
    // LastStepOffset fails here too.
    return offset >= 0 && lastOffset >= 0 && offset < FSize && lastOffset < FSize;
}

// Reads bits from the highest to the lowest and stores each one still in its place, so a set bit
// gives 0x80, 0x40 and so on, not 1. A run that does not fit entirely is skipped as a whole.
void TMemory::getBitsAsBytes(uint8_t* destination, int64_t offset, int64_t count, int32_t startBit) const
{
    if (count < 1 || !NormaliseStartBit(offset, startBit))
        return;
    // The test of count / 8 comes first so that an enormous count is refused before it enters the
    // sum.
    if (offset < 0 || offset >= FSize || count / 8 > FSize
        || !bitRunInside(offset, offset + (startBit + count - 1) / 8))
        return;
    const uint8_t* from = FMPointer + offset;
    uint8_t mask = static_cast<uint8_t>(0x80u >> startBit);
    int64_t i = 0;
    // Single bits up to the next byte boundary. With start bit 3 and count 20, this loop yields 5
    // values, the table 8 and the last loop 7.
    for (; i < count && mask != 0x80; ++i) {
        destination[i] = *from & mask;
        mask >>= 1;
        if (mask == 0) {
            mask = 0x80;
            ++from;
        }
    }
    // Whole bytes eight values at a time: masks of whole shapes are read row by row.
    static const auto spread = [] {
        std::array<std::array<uint8_t, 8>, 256> table{};
        for (int32_t value = 0; value < 256; ++value)
            for (int32_t bit = 0; bit < 8; ++bit)
                table[static_cast<size_t>(value)][static_cast<size_t>(bit)] =
                    static_cast<uint8_t>(value & (0x80 >> bit));
        return table;
    }();
    for (; i + 8 <= count; i += 8, ++from)
        std::memcpy(destination + i, spread[*from].data(), 8);
    for (; i < count; ++i) {
        destination[i] = *from & mask;
        mask >>= 1;
    }
}

void TMemory::setBytesAsBits(const uint8_t* bytes, int64_t offset, int64_t count, int32_t startBit)
{
    if (count < 1 || !NormaliseStartBit(offset, startBit))
        return;
    if (offset < 0 || offset >= FSize || count / 8 > FSize
        || !bitRunInside(offset, offset + (startBit + count - 1) / 8))
        return;
    uint8_t* to = FMPointer + offset;
    uint8_t mask = static_cast<uint8_t>(0x80u >> startBit);
    for (int64_t i = 0; i < count; ++i) {
        // Any nonzero byte sets the bit and zero clears it. Bits of the first and last byte
        // outside the run keep their values.
        if (bytes[i] != 0)
            *to |= mask;
        else
            *to &= static_cast<uint8_t>(~mask);
        mask >>= 1;
        if (mask == 0) {
            mask = 0x80;
            ++to;
        }
    }
}

namespace {

// The last byte a strided walk touches, or -1 when it cannot be represented.
int64_t LastStepOffset(int64_t offset, int64_t count, int64_t step)
{
    // The product of two 64-bit values may not fit in 64 bits, hence the wider type. Offset 10,
    // count 4 and step -3 give 1.
    const __int128 last = static_cast<__int128>(offset) + static_cast<__int128>(count - 1) * step;
    if (last < 0 || last > std::numeric_limits<int64_t>::max())
        return -1;
    return static_cast<int64_t>(last);
}

} // namespace

void TMemory::getBitsAsBytesStep(uint8_t* destination, int64_t offset, int64_t count, int64_t step,
                                 int32_t startBit) const
{
    if (count < 1 || !NormaliseStartBit(offset, startBit))
        return;
    // The whole walk is checked beforehand, so unlike getBytesStep it handles either all elements
    // or none.
    if (!bitRunInside(offset, LastStepOffset(offset, count, step)))
        return;
    // One mask serves the whole walk, since the step counts whole bytes and the bit position stays
    // the same.
    const uint8_t mask = static_cast<uint8_t>(0x80u >> startBit);
    for (int64_t i = 0; i < count; ++i)
        destination[i] = FMPointer[offset + i * step] & mask;
}

void TMemory::setBytesAsBitsStep(const uint8_t* bytes, int64_t offset, int64_t count, int64_t step,
                                 int32_t startBit)
{
    if (count < 1 || !NormaliseStartBit(offset, startBit))
        return;
    if (!bitRunInside(offset, LastStepOffset(offset, count, step)))
        return;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> startBit);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t& target = FMPointer[offset + i * step];
        if (bytes[i] != 0)
            target |= mask;
        else
            target &= static_cast<uint8_t>(~mask);
    }
}

// The offset is in bytes but count is in 32-bit values. Offset -4 with count 3 drops one value and
// writes two from byte 0.
void TMemory::fillDword(int64_t offset, uint32_t value, int64_t count)
{
    if (count < 1)
        return;
    if (offset < 0) {
        // Values that would start before byte 0 are dropped.
        const int64_t dropped = offset / -4 + (offset % 4 != 0 ? 1 : 0);
        count = dropped >= count ? 0 : count - dropped;
        offset = 0;
    }
    if (offset >= FSize)
        return;
    // Only whole values are written: with 7 bytes left one value fits and the last 3 bytes stay
    // unchanged.
    count = std::min(count, (FSize - offset) / 4);
    if (count > 0)
        fillDword(FMPointer, offset, value, count);
}

void TMemory::replace(void* data, int64_t count, uint8_t value1, uint8_t replacement1, uint8_t replacement2)
{
    auto* bytes = static_cast<uint8_t*>(data);
    // Every byte is overwritten, which reduces the data to two values. The overload with a source
    // changes only the destination bytes whose source byte matches.
    for (int64_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] == value1 ? replacement1 : replacement2;
}

void TMemory::replace(const void* source, void* destination, int64_t count, uint8_t valueToCheck,
                      uint8_t replacement)
{
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < count; ++i) {
        if (from[i] == valueToCheck)
            to[i] = replacement;
    }
}

void TMemory::inverseReplace(const void* source, void* destination, int64_t count, uint8_t valueToCheck,
                             uint8_t replacement)
{
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < count; ++i) {
        if (from[i] != valueToCheck)
            to[i] = replacement;
    }
}

void TMemory::copyMasked(const void* source, void* destination, const void* mask, uint8_t valueToSkip,
                         int64_t count)
{
    const auto* from = static_cast<const uint8_t*>(source);
    const auto* selected = static_cast<const uint8_t*>(mask);
    auto* to = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < count; ++i) {
        // The mask is tested against a chosen value, not against zero, so the caller decides which
        // mask byte protects the destination.
        if (selected[i] != valueToSkip)
            to[i] = from[i];
    }
}

void TMemory::fillDword(void* memory, int64_t offset, uint32_t value, int64_t count)
{
    fillDword(static_cast<uint8_t*>(memory) + offset, value, count);
}

void TMemory::fillDword(void* memory, uint32_t value, int64_t count)
{
    // Buffers need not be 4-byte aligned, so values go through memcpy; long
    // runs copy a ready-made chunk of values, which keeps up with memset.
    constexpr int64_t ChunkValues = 64;
    auto* to = static_cast<uint8_t*>(memory);
    // True when the four bytes of the value are equal, as in 0x11111111, so a byte fill gives the
    // same result.
    if (count > 0 && (value & 0xFFu) * 0x01010101u == value) {
        std::memset(to, static_cast<int>(value & 0xFFu), static_cast<size_t>(count) * 4);
        return;
    }
    int64_t i = 0;
    if (count >= ChunkValues) {
        uint32_t chunk[ChunkValues];
        std::fill(std::begin(chunk), std::end(chunk), value);
        // A count of 130 takes two chunks of 64, and the loop below writes the last 2 values.
        for (; i + ChunkValues <= count; i += ChunkValues)
            std::memcpy(to + 4 * i, chunk, sizeof chunk);
    }
    for (; i < count; ++i)
        std::memcpy(to + 4 * i, &value, 4);
}

void TMemory::fillByte(void* memory, int64_t offset, uint8_t value, int64_t count)
{
    // A negative count would turn into a huge size_t, so it is stopped here.
    if (count > 0)
        std::memset(static_cast<uint8_t*>(memory) + offset, value, static_cast<size_t>(count));
}

void TMemory::fillByte(void* memory, uint8_t value, int64_t count)
{
    fillByte(memory, 0, value, count);
}

void TMemory::flip(void* memory, int64_t count)
{
    if (count < 2)
        return;
    auto* bytes = static_cast<uint8_t*>(memory);
    std::reverse(bytes, bytes + count);
}

void TMemory::binXor(void* destination, const void* source, int64_t count)
{
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    // Running it twice with the same source restores the destination.
    for (int64_t i = 0; i < count; ++i)
        to[i] ^= from[i];
}

bool TMemory::compareMemory(const void* destination, const void* source, int64_t count)
{
    // An empty or negative count compares as equal without reading either pointer.
    return count < 1 || std::memcmp(destination, source, static_cast<size_t>(count)) == 0;
}

void* TMemory::addToPointer(void* memory, int64_t value)
{
    return static_cast<uint8_t*>(memory) + value;
}

void TMemory::copyBlockAligned(const void* source, void* target, int64_t sourceMemWidth, int64_t targetMemWidth,
                               int64_t columns, int64_t rows)
{
    if (columns < 1)
        return;
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(target);
    // Copies columns bytes per row and then advances each side by its own row width, so padding in
    // the target is left alone. Source and target rows must not overlap, because memcpy does not
    // allow it.
    for (int64_t row = 0; row < rows; ++row) {
        std::memcpy(to, from, static_cast<size_t>(columns));
        from += sourceMemWidth;
        to += targetMemWidth;
    }
}

uint64_t GetAvailableMemory()
{
    const TMemoryStatus status = QueryMemoryStatus();
    // A failed query gives 0, which callers cannot distinguish from having no memory left.
    if (!status.valid)
        return 0;
    // Swap plays the part of the page file, whose free room adds to the RAM.
    return std::max(status.availablePhysical, status.availablePhysical + status.freeSwap);
}
