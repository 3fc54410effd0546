#pragma once

// The palettes of a folder as the palette library lists them: every file in
// the folder and its sub-folders (less than three levels down) that one of
// the palette readers recognises and reads, at most a given number.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/pixel_types.h"

struct TManagedColorPalette
{
    TRGBTable8 RGBTable{};
    // The full path.
    QString fileName;
    // The path below the searched folder, e.g. "retro/c64.pal".
    QString title;
};

class TColorPaletteManager
{
public:
    static constexpr int32_t MaxFolderDepth = 3;

    void loadPalettes(const QString& folder, int32_t maxFiles);
    // By full path, code unit by code unit (upper case before lower case).
    void sort();

    const std::vector<std::unique_ptr<TManagedColorPalette>>& palettes() const { return FColorPalettes; }

private:
    std::vector<std::unique_ptr<TManagedColorPalette>> FColorPalettes;
};
