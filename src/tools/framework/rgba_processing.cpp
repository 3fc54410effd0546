/*
 * Combines 8-bit alpha values, singly or row by row, with table look-ups in place of divisions.
 * The three tables live in one function-local static that is built on first access and is constant
 * afterwards. The row functions first scale the brush alpha through one row of the product table,
 * then use the result to pick the row of the union or removal table. Pixels that must not change
 * get their old index written back, so the loops store to each position without branching. Uniform
 * removal has a second path that computes the value directly when the indexes already are alphas.
 */
#include "tools/framework/rgba_processing.h"

#include <algorithm>
#include <array>

namespace {

using TAlphaTable = std::array<uint8_t, 256 * 256>;

// n / 255 rounded half away from zero (n >= 0), at most 255.
uint8_t divideBy255Rounded(int32_t n)
{
    // Adding half the divisor before the integer division does the rounding: n = 127 gives 509 /
    // 510 = 0, n = 128 gives 511 / 510 = 1. The largest n used here, 65025, gives exactly 255.
    return static_cast<uint8_t>(std::min(255, (2 * n + 255) / 510));
}

struct TAlphaTables
{
    TAlphaTables()
    {
        for (int32_t j = 0; j < 256; ++j)
            for (int32_t i = 0; i < 256; ++i) {
                productTable[i + j * 256] = divideBy255Rounded(i * j);
                // The union is kept over the common denominator 255 so that it is rounded only
                // once. For i = j = 128 the numerator is 65280 - 16384 = 48896, which gives 192.
                unionTable[i + j * 256] = divideBy255Rounded(255 * (i + j) - i * j);
            }
        // Needs the finished union table, hence the separate loop: removal is the union seen from
        // the complement. For x = 200 and y = 128 it reads U[55, 128] = 155 and stores 255 - 155 =
        // 100, which matches 200 * 127 / 255 rounded.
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
    // The language runs this initialisation once, even when several threads arrive together. The
    // three tables take 196608 bytes of static storage.
    static const TAlphaTables tables;
    return tables;
}

// `ifTrue` when `condition` holds, else `ifFalse`, by masking: no branch.
inline uint8_t SelectByte(bool condition, uint8_t ifTrue, uint8_t ifFalse)
{
    // Negating true gives -1, which is 255 as a byte, and false stays 0, so exactly one of the two
    // operands below survives the masking.
    const auto keep = static_cast<uint8_t>(-static_cast<int32_t>(condition));
    return static_cast<uint8_t>((ifTrue & keep) | (ifFalse & ~keep));
}

// With Masked false the mask is never read and may be null. Both maps are indexed by the raw row
// bytes, so they need an entry for each index that occurs in the rows.
template <bool Masked>
void uniteRow(uint8_t* base, const uint8_t* toUnion, const uint8_t* mask, int32_t count, int32_t opacity,
           const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion)
{
    const TAlphaTables& t = AlphaTables();
    // Fixes the opacity as the second operand, so productRow[a] is a scaled by it. The clamp keeps
    // the row inside the table: an opacity of 300 acts as 255.
    const uint8_t* productRow = &t.productTable[static_cast<size_t>(std::clamp(opacity, 0, 255)) * 256];
    // Branch-free: which pixels change follows the brush and the picture, and
    // mispredicted branches cost more than the table look-ups. A fully opaque
    // scaled alpha needs no case of its own (U[b, 255] = 255).
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t index = base[i];
        const uint8_t b = baseAlphaMap[index];
        // For a base alpha of 100, a brush alpha of 200 and opacity 128, the product is 100 and
        // U[100, 100] gives 161.
        const uint8_t united = t.unionTable[b + productRow[alphaMapToUnion[toUnion[i]]] * 256];
        const bool changes = (!Masked || mask[i] != 0) && b != 255;
        // An unchanged pixel gets back its index, not its alpha b, because the two differ when the
        // map is not the identity.
        base[i] = SelectByte(changes, united, index);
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
    // Same path as uniteRow with the removal table at the end. A brush alpha of 200 at opacity 128
    // takes away 100, so a base alpha of 150 becomes D[150, 100] = 91.
    const TAlphaTables& t = AlphaTables();
    const uint8_t* productRow = &t.productTable[static_cast<size_t>(std::clamp(opacity, 0, 255)) * 256];
    // Branch-free as uniteRow; R[b, 255] = 0 covers a fully opaque scaled alpha.
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t index = baseAlphaIndexes[i];
        const uint8_t b = baseAlphaMap[index];
        const uint8_t left = t.removalTable[b + productRow[alphaMapToUnion[alphaIndexesToUnion[i]]] * 256];
        // The test for b != 0 keeps the original index of a pixel that is already transparent
        // instead of replacing it by 0.
        baseAlphaIndexes[i] = SelectByte(mask[i] != 0 && b != 0, left, index);
    }
}

void TRgbaProcessing::applyUniformAlphaRemoval(uint8_t* baseAlphaIndexes, const uint8_t* mask, int32_t count,
                                               uint8_t alphaTakenAway, const uint8_t* baseAlphaMap)
{
    if (baseAlphaMap == nullptr) {
        // Computed instead of looked up, so that the loop vectorises: the
        // removal table holds D[x, y] = (x * (255 - y) + 127) / 255 exactly.
        const uint32_t kept = 255u - alphaTakenAway;
        // The restrict qualifiers promise that the row and the mask do not overlap; a call that
        // passes overlapping buffers here has undefined behaviour.
        uint8_t* __restrict alpha = baseAlphaIndexes;
        const uint8_t* __restrict changes = mask;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t a = alpha[i];
            // An alpha of 0 needs no test of its own, as 127 / 255 is 0. The sum is at most 255 *
            // 255 + 127 = 65152, far from overflowing.
            const auto left = static_cast<uint8_t>((a * kept + 127u) / 255u);
            alpha[i] = changes[i] != 0 ? left : alpha[i];
        }
        return;
    }
    // One alpha for the whole brush means one table row for the whole loop, so only the base alpha
    // is looked up per pixel.
    const uint8_t* removalRow = &AlphaTables().removalTable[static_cast<size_t>(alphaTakenAway) * 256];
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t index = baseAlphaIndexes[i];
        const uint8_t b = baseAlphaMap[index];
        baseAlphaIndexes[i] = SelectByte(mask[i] != 0 && b != 0, removalRow[b], index);
    }
}

void InstallRgbaProcessingTables()
{
    TRgbaProcessing::initializeTables();
}
