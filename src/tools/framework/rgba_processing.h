#pragma once

// Merging of alpha rows with an opacity through three 256 x 256 lookup tables
// (index [first + second * 256]):
//   product  P[i, j] = i * j / 255
//   union    U[i, j] = i + j - i * j / 255
//   removal  D[x, y] = x reduced by the fraction y / 255 of itself
// all rounded half away from zero and at most 255.

#include <cstdint>

class TRgbaProcessing
{
public:
    TRgbaProcessing() = delete;

    // Builds the tables ahead of their first use, which builds them otherwise
    // (the program leaves them to it: a session without alpha strokes never
    // needs them).
    static void initializeTables();

    static uint8_t product(uint8_t i, uint8_t j);
    static uint8_t unite(uint8_t i, uint8_t j);
    static uint8_t remove(uint8_t baseAlpha, uint8_t alphaTakenAway);

    // Unites the brush alpha (scaled by opacity 0..255) into the base row
    // where mask[i] != 0 and the base is not already opaque. The maps turn
    // the rows' alpha indexes into alpha values; the value written is the
    // new alpha, stored as the index.
    static void applyAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion, const uint8_t* mask,
                                int32_t count, int32_t opacity, const uint8_t* baseAlphaMap,
                                const uint8_t* alphaMapToUnion);
    // The same over every pixel of the row.
    static void applyAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion, int32_t count,
                                int32_t opacity, const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion);
    // Takes the brush alpha (scaled by opacity) away from the base where
    // mask[i] != 0 and the base is not already transparent.
    static void applyInverseAlphaUnion(uint8_t* baseAlphaIndexes, const uint8_t* alphaIndexesToUnion,
                                       const uint8_t* mask, int32_t count, int32_t opacity,
                                       const uint8_t* baseAlphaMap, const uint8_t* alphaMapToUnion);
    // The same when every pixel of the brush has one alpha (a brush without an
    // alpha plane): `alphaTakenAway` is that alpha already scaled by opacity.
    // A null baseAlphaMap says the indexes are the alpha values themselves.
    static void applyUniformAlphaRemoval(uint8_t* baseAlphaIndexes, const uint8_t* mask, int32_t count,
                                         uint8_t alphaTakenAway, const uint8_t* baseAlphaMap);
};

// Builds the alpha tables ahead of use (see initializeTables).
void InstallRgbaProcessingTables();
