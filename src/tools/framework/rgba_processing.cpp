#include "tools/framework/rgba_processing.h"

#include <algorithm>
#include <array>

namespace {

using TAlphaTable = std::array<uint8_t, 256 * 256>;

// n / 255 rounded half away from zero (n >= 0), at most 255.
uint8_t divideBy255Rounded(int32_t n)
{
    return static_cast<uint8_t>(std::min(255, (2 * n + 255) / 510));
}

struct TAlphaTables
{
    TAlphaTables()
    {
        for (int32_t j = 0; j < 256; ++j)
            for (int32_t i = 0; i < 256; ++i) {
                productTable[i + j * 256] = divideBy255Rounded(i * j);
                unionTable[i + j * 256] = divideBy255Rounded(255 * (i + j) - i * j);
            }
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                removalTable[x + y * 256] =
                    (x == 0 || y == 255) ? 0 : static_cast<uint8_t>(255 - unionTable[(255 - x) + y * 256]);
    }

    TAlphaTable productTable{};
    TAlphaTable unionTable{};
    TAlphaTable removalTable{};
};

const TAlphaTables& AlphaTables()
{
    static const TAlphaTables tables;
    return tables;
}

template <bool Masked>
void uniteRow(uint8_t* base, const uint8_t* toUnion, const uint8_t* mask, int32_t count, int32_t opacity,
           const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion)
{
    const TAlphaTables& t = AlphaTables();
    const uint8_t* productRow = &t.productTable[static_cast<size_t>(std::clamp(opacity, 0, 255)) * 256];
    for (int32_t i = 0; i < count; ++i) {
        if (Masked && mask[i] == 0)
            continue;
        const uint8_t b = baseAlphaMap[base[i]];
        if (b == 255)
            continue;
        const uint8_t scaled = productRow[alphaMapToUnion[toUnion[i]]];
        base[i] = scaled == 255 ? 255 : t.unionTable[b + scaled * 256];
    }
}

} // namespace

void TRgbaProcessing::initializeTables()
{
    AlphaTables();
}

uint8_t TRgbaProcessing::product(uint8_t i, uint8_t j)
{
    return AlphaTables().productTable[i + j * 256];
}

uint8_t TRgbaProcessing::unite(uint8_t i, uint8_t j)
{
    return AlphaTables().unionTable[i + j * 256];
}

uint8_t TRgbaProcessing::remove(uint8_t baseAlpha, uint8_t alphaTakenAway)
{
    return AlphaTables().removalTable[baseAlpha + alphaTakenAway * 256];
}

void TRgbaProcessing::applyAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion,
                                      const uint8_t* mask, int32_t count, int32_t opacity,
                                      const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion)
{
    uniteRow<true>(baseAlphaIndexes, alphaIndexesToUnion, mask, count, opacity, baseAlphaMap, alphaMapToUnion);
}

void TRgbaProcessing::applyAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion, int32_t count,
                                      int32_t opacity, const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion)
{
    uniteRow<false>(baseAlphaIndexes, alphaIndexesToUnion, nullptr, count, opacity, baseAlphaMap, alphaMapToUnion);
}

void TRgbaProcessing::applyInverseAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion,
                                             const uint8_t* mask, int32_t count, int32_t opacity,
                                             const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion)
{
    const TAlphaTables& t = AlphaTables();
    const uint8_t* productRow = &t.productTable[static_cast<size_t>(std::clamp(opacity, 0, 255)) * 256];
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        const uint8_t b = baseAlphaMap[baseAlphaIndexes[i]];
        if (b == 0)
            continue;
        const uint8_t scaled = productRow[alphaMapToUnion[alphaIndexesToUnion[i]]];
        baseAlphaIndexes[i] = scaled == 255 ? 0 : t.removalTable[b + scaled * 256];
    }
}

void InstallRgbaProcessingTables()
{
    TRgbaProcessing::initializeTables();
}
