#pragma once

// BMF bitmap fonts as font images: one row of glyphs side by side from row
// 1 down, and in row 0 a marker before the first glyph and after each one
// (the layout the bitmap-font cutter splits). Missing codes from 33 on get
// an empty two-column cell each so that later glyphs keep their codes.
//
// A font read comes back from the writer with the same glyph cells: a cell
// holds its glyph moved right by a positive x offset, a glyph of no columns
// keeps an empty cell, and the image has at least one glyph row. Fonts the
// writer could not give back whole are refused on reading: codes out of
// order, a cell wider or a font taller than the 255 pixels a glyph can have,
// and files cut short.

#include <QByteArray>

#include <vector>

#include "fileformats/image_file_accessor.h"

struct TFileHeaderBmf
{
    uint8_t id[4] = {0xE1, 0xE6, 0xD5, 0x1A};
    uint8_t version = 17;
    uint8_t lineHeight = 0;
    int8_t sizeOverBaseLine = 0;
    int8_t sizeUnderBaseLine = 0;
    int8_t addSpaceAfterChar = 0;
    int8_t innerSizeNonCaps = 0;
    uint8_t usedColors = 0;
    uint8_t highestColorUsed = 0;
    uint8_t numberOfPaletteEntries = 0;
};

class TImageFileAccessorBmf : public TImageFileAccessor
{
public:
    static constexpr int32_t HeaderSize = 17;
    static constexpr int32_t FirstCode = 33;

    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("bmf"); }
    QString getFileTypeId() const override { return QStringLiteral("bmf"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool canLoadPalette() override { return true; }
    TImageFileUsage getImageFileUsage() const override { return TImageFileUsage{ifuFont}; }

    const QByteArray& info() const { return FInfo; }
    int32_t characterCount() const { return FCharacterCount; }

protected:
    QString frameRefusal(const TFrame& frame) const override;

private:
    // One character of code 33 or above as the file gives it.
    struct TGlyph
    {
        uint8_t code = 0;
        uint8_t width = 0;
        uint8_t height = 0;
        int8_t xOffset = 0;
        int8_t yOffset = 0;
        uint8_t advance = 0;
        int64_t pixels = 0; // offset of its width x height bytes
    };

    // Header, palette, info, the glyphs and the size of the font image.
    QString parse(const QByteArray& bytes, const QString& fileName);
    // The columns of a glyph's cell, up to its marker.
    int32_t cellWidth(const TGlyph& glyph) const;

    TFileHeaderBmf FFileHeader;
    QByteArray FInfo;
    int32_t FCharacterCount = 0;
    std::vector<TGlyph> FGlyphs;
};
