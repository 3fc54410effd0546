#pragma once

#include <cstdint>

// An owned, resizable byte block under every pixel store, plus the raw-buffer
// routines that the pixel code runs its inner loops through.
//
// Resize(n) gives n + 8 bytes and records n + 8 as the size: the 8 spare bytes
// belong to the block, checked accesses may reach them and the hash covers
// them. They are zeroed so that equal content gives equal hashes.
class TMemory
{
public:
    TMemory() = default;
    // Takes over a buffer from std::malloc of `size` bytes (no spare bytes).
    TMemory(void* mem, int64_t size);
    ~TMemory();

    TMemory(const TMemory&) = delete;
    TMemory& operator=(const TMemory&) = delete;

    // Content survives only when the size stays the same; otherwise the new
    // content is undefined apart from the zeroed spare bytes. False and empty
    // when the memory cannot be had.
    bool Resize(int64_t newSize);
    // The same with every byte 0, also when the size stays. The zeroes come
    // from the allocator, which writes none where its memory is fresh from
    // the system, so the pages are touched first by whoever fills the block.
    // Frame-sized blocks come from regions the system may back with huge
    // pages (platform/huge_page_blocks.h).
    bool ResizeZeroed(int64_t newSize);

    int64_t getSize() const { return FSize; }
    // No bounds check; null while the block is empty.
    uint8_t* getPointer(int64_t offset = 0) const;
    // CRC-32 of all recorded bytes; cached until asked with reset (writes do
    // not invalidate it).
    uint32_t getHash(bool reset);

    // Checked accesses: outside the block they do nothing (reads give 0 or
    // leave the output unchanged).
    void setDWord(uint32_t value, int64_t offset);
    void getDWord(uint32_t* value, int64_t offset) const;
    void setByte(uint8_t value, int64_t position);
    uint8_t getByte(int64_t position) const;

    // Runs clipped to the block's end; nothing for a negative offset.
    void setBytes(const void* source, int64_t offset, int64_t count);
    void getBytes(void* destination, int64_t offset, int64_t count) const;
    void setBytesExclude(const void* source, int64_t offset, int64_t count, uint8_t excludeFromSource);
    void setBytesMask(int64_t offset, const void* source, const void* mask, int64_t count);
    void setBytesMask(int64_t offset, const void* source, const void* mask, int64_t count,
                      uint8_t nonMaskReplacement);
    void setBytesInverseMask(int64_t offset, const void* source, const void* mask, int64_t count);
    void setBytesMaskExclude(int64_t offset, const void* source, const void* mask, int64_t count,
                             uint8_t excludeFromSource);

    // Element i at offset + i * step; the walk stops at the block's edge.
    void getBytesStep(void* destination, int64_t offset, int64_t count, int64_t step) const;
    void setBytesStep(const void* source, int64_t offset, int64_t count, int64_t step);

    // Bits most significant first, starting at bit startBit of byte offset. A
    // set bit reads as its own weight (128 >> position), not 1; any non-zero
    // byte sets a bit. Runs that would leave the block do nothing.
    void getBitsAsBytes(uint8_t* destination, int64_t offset, int64_t count, int32_t startBit) const;
    void setBytesAsBits(const uint8_t* bytes, int64_t offset, int64_t count, int32_t startBit);
    // One bit column of a bit matrix whose rows are `step` bytes long.
    void getBitsAsBytesStep(uint8_t* destination, int64_t offset, int64_t count, int64_t step,
                            int32_t startBit) const;
    void setBytesAsBitsStep(const uint8_t* bytes, int64_t offset, int64_t count, int64_t step,
                            int32_t startBit);

    // Whole 32-bit values inside the block; a negative offset starts at byte 0
    // and drops the values that would have begun before it.
    void fillDword(int64_t offset, uint32_t value, int64_t count);
    // Keeps a literal 0 offset from being taken for a null buffer.
    void fillDword(int32_t offset, uint32_t value, int64_t count) { fillDword(int64_t{offset}, value, count); }

    // Raw-buffer routines: no bounds checks, the caller guarantees the sizes.
    // Counts below 1 do nothing.
    static void replace(void* data, int64_t count, uint8_t value1, uint8_t replacement1, uint8_t replacement2);
    static void replace(const void* source, void* destination, int64_t count, uint8_t valueToCheck,
                        uint8_t replacement);
    static void inverseReplace(const void* source, void* destination, int64_t count, uint8_t valueToCheck,
                               uint8_t replacement);
    static void copyMasked(const void* source, void* destination, const void* mask, uint8_t valueToSkip,
                           int64_t count);
    static void fillDword(void* memory, int64_t offset, uint32_t value, int64_t count);
    static void fillDword(void* memory, uint32_t value, int64_t count);
    static void fillByte(void* memory, int64_t offset, uint8_t value, int64_t count);
    static void fillByte(void* memory, uint8_t value, int64_t count);
    static void flip(void* memory, int64_t count);
    static void binXor(void* destination, const void* source, int64_t count);
    static bool compareMemory(const void* destination, const void* source, int64_t count);
    static void* addToPointer(void* memory, int64_t value);
    static void copyBlockAligned(const void* source, void* target, int64_t sourceMemWidth,
                                 int64_t targetMemWidth, int64_t columns, int64_t rows);

private:
    void release();
    bool allocate(int64_t newSize, bool zeroed);
    // Clips [offset, offset + count) to the block; false when nothing is left.
    bool clipRun(int64_t offset, int64_t& count) const;
    bool bitRunInside(int64_t offset, int64_t lastOffset) const;

    uint8_t* FMPointer = nullptr;
    int64_t FSize = 0;
    uint32_t FCrc = 0;
    bool FFromHugePages = false;
};

// Bytes the system can still hand out: the larger of the available physical
// memory and the available memory including swap.
uint64_t GetAvailableMemory();
