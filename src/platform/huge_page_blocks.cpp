/*
 * Hands out blocks cut from 32 MB anonymous mappings, each region holding slots of a single size.
 * A request is rounded to a slot size, finds a region of that size with room or maps one, and
 * takes a returned slot before an untouched one. A release gets only the pointer, so the region is
 * looked up by address and the slot number follows from the offset. One mutex guards the shared
 * tables, and at most one region without blocks in use stays mapped.
 */
#include "platform/huge_page_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESSARY_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TESSARY_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TESSARY_POISON(address, size) ((void)(address), (void)(size))
#define TESSARY_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr int64_t MinimumBlock = 16 * 1024;
constexpr int64_t MaximumBlock = 4 * 1024 * 1024;
constexpr int64_t HugePage = 2 * 1024 * 1024;
constexpr int64_t RegionBytes = 32 * 1024 * 1024;
constexpr int64_t SlotAlignment = 64;
#if defined(__SANITIZE_ADDRESS__)
// Poisoned bytes after each block, so that running past a block is reported
// as it is for heap memory.
constexpr int64_t Guard = 64;
#else
constexpr int64_t Guard = 0;
#endif

// Rounds up to whole 64-byte steps, so nearby sizes share regions: with no guard, 16385 gives 257
// steps, or 16448 bytes.
int64_t SlotSizeFor(int64_t size)
{
    return (size + SlotAlignment - 1) / SlotAlignment * SlotAlignment + Guard;
}

struct TRegion
{
    uint8_t* base = nullptr;
    int64_t slotSize = 0;
    int32_t slotCount = 0;
    // Counts up only. It lets a zeroed request skip the memset, since anonymous mappings start out
    // zero.
    int32_t untouched = 0; // slots from here on were never handed out: still zero
    int32_t inUse = 0;
    std::vector<int32_t> given; // slots handed out before and given back

    bool hasRoom() const { return !given.empty() || untouched < slotCount; }
};

class TBlocks
{
public:
    void* allocate(int64_t size, bool zeroed)
    {
        const int64_t slotSize = SlotSizeFor(size);
        std::lock_guard<std::mutex> hold(FLock);
        TRegion* region = regionWithRoom(slotSize);
        if (!region)
            return nullptr;
        uint8_t* block = nullptr;
        if (!region->given.empty()) {
            // The slot given back last goes out first. It still holds its former user's bytes,
            // hence the memset, which must follow the unpoisoning.
            block = region->base + int64_t{region->given.back()} * slotSize;
            region->given.pop_back();
            TESSARY_UNPOISON(block, size);
            if (zeroed)
                std::memset(block, 0, static_cast<size_t>(size));
        } else {
            block = region->base + int64_t{region->untouched} * slotSize;
            ++region->untouched;
            // Only the requested bytes are opened, so the rounding tail and the guard still trap
            // under the address sanitizer.
            TESSARY_UNPOISON(block, size);
        }
        ++region->inUse;
        // The region has a block in use again; left in FEmpty, it would be unmapped under that
        // block by a later release.
        if (region == FEmpty)
            FEmpty = nullptr;
        return block;
    }

    void release(void* memory)
    {
        auto* block = static_cast<uint8_t*>(memory);
        std::lock_guard<std::mutex> hold(FLock);
        // upper_bound finds the first region starting above the block, so the one before it is the
        // only one that can contain it. Pointers below the first region or past a region's last
        // slot are ignored.
        auto found = FRegions.upper_bound(block);
        if (found == FRegions.begin())
            return;
        --found;
        TRegion* region = found->second.get();
        const int64_t offset = block - region->base;
        if (offset >= int64_t{region->slotCount} * region->slotSize)
            return;
        region->given.push_back(static_cast<int32_t>(offset / region->slotSize));
        TESSARY_POISON(block, region->slotSize);
        if (--region->inUse > 0)
            return;
        // One empty region stays for the next frames; an older one goes back.
        if (FEmpty)
            unmap(FEmpty);
        FEmpty = region;
    }

    int64_t mappedBytes()
    {
        std::lock_guard<std::mutex> hold(FLock);
        return static_cast<int64_t>(FRegions.size()) * RegionBytes;
    }

private:
    // Runs with FLock held, as do map and unmap. Searches the newest region first; an empty region
    // of another slot size is not reused.
    TRegion* regionWithRoom(int64_t slotSize)
    {
        std::vector<TRegion*>& regions = FBySlotSize[slotSize];
        for (auto it = regions.rbegin(); it != regions.rend(); ++it)
            if ((*it)->hasRoom())
                return *it;
        return map(slotSize);
    }

    TRegion* map(int64_t slotSize)
    {
        // Mapped with a huge page to spare, then trimmed to a 2 MB boundary.
        void* mapped = mmap(nullptr, static_cast<size_t>(RegionBytes + HugePage), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<uint8_t*>(mapped);
        const auto address = reinterpret_cast<uintptr_t>(start);
        // With an address 1 MB past a boundary, base moves up 1 MB and 1 MB is cut at each end.
        // The outer remainder keeps an aligned start in place, and then the whole spare 2 MB goes
        // from the end.
        uint8_t* base = start + (HugePage - static_cast<int64_t>(address % HugePage)) % HugePage;
        if (base > start)
            munmap(start, static_cast<size_t>(base - start));
        if (uint8_t* end = base + RegionBytes; end < start + RegionBytes + HugePage)
            munmap(end, static_cast<size_t>(start + RegionBytes + HugePage - end));
        madvise(base, static_cast<size_t>(RegionBytes), MADV_HUGEPAGE); // a hint: no huge pages is fine
        TESSARY_POISON(base, RegionBytes);

        auto region = std::make_unique<TRegion>();
        region->base = base;
        region->slotSize = slotSize;
        // Rounded down: 4 MB blocks give 8 slots without a guard, but 7 with one.
        region->slotCount = static_cast<int32_t>(RegionBytes / slotSize);
        TRegion* made = region.get();
        FRegions.emplace(base, std::move(region));
        FBySlotSize[slotSize].push_back(made);
        return made;
    }

    void unmap(TRegion* region)
    {
        std::vector<TRegion*>& regions = FBySlotSize[region->slotSize];
        regions.erase(std::find(regions.begin(), regions.end(), region));
        // Cleared before unmapping, or a later mapping at these addresses would still count as
        // poisoned.
        TESSARY_UNPOISON(region->base, RegionBytes);
        munmap(region->base, static_cast<size_t>(RegionBytes));
        // Destroys the TRegion itself, so it has to come last.
        FRegions.erase(region->base);
    }

    std::mutex FLock;
    std::map<uint8_t*, std::unique_ptr<TRegion>> FRegions;
    std::map<int64_t, std::vector<TRegion*>> FBySlotSize;
    TRegion* FEmpty = nullptr;
};

TBlocks& Blocks()
{
    // Never destroyed: blocks may be given back during static destruction.
    static auto* blocks = new TBlocks;
    return *blocks;
}

} // namespace

namespace HugePageBlocks
{
bool suits(int64_t size)
{
    return size >= MinimumBlock && size <= MaximumBlock;
}

void* allocate(int64_t size, bool zeroed)
{
    return suits(size) ? Blocks().allocate(size, zeroed) : nullptr;
}

void release(void* block)
{
    if (block)
        Blocks().release(block);
}

int64_t mappedBytes()
{
    return Blocks().mappedBytes();
}
} // namespace HugePageBlocks
