#pragma once

// Importing a tile sheet image into a project's tile library: the image is
// cut into tiles row by row and laid over the library, appended, or only its
// new tiles appended. The library change and, when the palette changes with
// it, the palette change of every layer make one undo step.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "base/pixel_types.h"

class TFrame;
class TProject;

enum TTileImportMode : int32_t { timOverwrite, timAppendAll, timAppendNew };

// The palette the project takes with the import, and the image's colour
// index -> index in that palette.
struct TTileImportPalette
{
    TRGBTable8 palette{};
    std::array<uint8_t, 256> mapping{};
};

class TTileImport
{
public:
    // Whole tiles only, and an alpha plane exactly when the project has one.
    static bool imageFits(const TProject& project, int32_t width, int32_t height, bool hasAlpha);
    // The image's pixels remapped to the nearest colours of the palette;
    // the transparent index stays as it is.
    static void remapToPalette(TFrame& colorFrame, const TRGBTable8& palette, int32_t transparentIndex);
    // Identity mapping onto the image's own palette.
    static TTileImportPalette takeImagePalette(const TFrame& colorFrame);

    // Imports the image (already in the project's colours unless a new palette
    // is given, which every layer then takes). The image's transparent index
    // becomes the library's background colour. An error text, empty on
    // success; addedTiles counts the tiles the library grew by.
    static QString importTiles(TProject& project, TFrame& colorFrame, TFrame* alphaFrame, int32_t transparentIndex,
                               TTileImportMode mode, const std::optional<TTileImportPalette>& newPalette,
                               int32_t* addedTiles = nullptr);
};
