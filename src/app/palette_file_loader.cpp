/*
 * Finds a palette's format by trying one reader after another on the same file, stopping at the
 * first success.
 */
#include "app/palette_file_loader.h"

#include <memory>
#include <vector>

#include "fileformats/palette_files.h"

bool TPaletteFileLoader::loadPalette(const QString& fileName, TRGBTable8& palette, QString& error) const
{
    // The formats with a signature or a fixed size first, the text formats last.
    std::vector<std::unique_ptr<TPaletteFileAccessor>> accessors;
    accessors.push_back(std::make_unique<TMSPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TRGBPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TRGB555PaletteFileAccessor>());
    accessors.push_back(std::make_unique<TJascPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TGimpPaletteFileAccessor>());
    for (const auto& accessor : accessors) {
        // Each reader works on a fresh copy, so a failed attempt cannot leave half-read colours in
        // the caller's palette. When all fail, the error is that of the last reader,
        // TGimpPaletteFileAccessor.
        TRGBTable8 read = palette;
        if (accessor->loadFromFile(fileName, read)) {
            palette = read;
            error.clear();
            return true;
        }
        error = accessor->lastError();
    }
    return false;
}
