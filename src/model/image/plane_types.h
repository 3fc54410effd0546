#pragma once

#include <cstdint>
#include <initializer_list>

// The planes a layer's pixels consist of: colour indexes, and optionally alpha
// indexes into a gray ramp of opacity levels.
enum TFrameContainerType : int32_t { fctIndexedColor, fctAlpha };

// Plane slots that a planes object reserves; only the first two types exist.
inline constexpr int32_t PlaneTypeSlotCount = 10;
inline constexpr TFrameContainerType AllFrameContainerTypes[] = {fctIndexedColor, fctAlpha};

// A set of plane types.
class TPlaneTypeSet
{
public:
    constexpr TPlaneTypeSet() = default;
    constexpr TPlaneTypeSet(std::initializer_list<TFrameContainerType> types)
    {
        for (TFrameContainerType type : types)
            include(type);
    }

    constexpr bool contains(TFrameContainerType type) const { return (FBits & bit(type)) != 0; }
    constexpr void include(TFrameContainerType type) { FBits |= bit(type); }
    constexpr void exclude(TFrameContainerType type) { FBits &= ~bit(type); }
    constexpr bool isEmpty() const { return FBits == 0; }

    friend constexpr bool operator==(const TPlaneTypeSet&, const TPlaneTypeSet&) = default;

private:
    static constexpr uint32_t bit(TFrameContainerType type) { return 1u << static_cast<uint32_t>(type); }

    uint32_t FBits = 0;
};
