#pragma once

// Dr. Halo CUT images: run-length rows of 8-bit indexes, with the colours in
// a Dr. Halo palette file of the same name and the extension ".pal". A file
// without the record of every row is a read error.

#include <QByteArray>

#include "fileformats/image_file_accessor.h"

class TImageFileAccessorCut : public TImageFileAccessor
{
public:
    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("cut"); }
    QString getFileTypeId() const override { return QStringLiteral("cut"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    TImageFileUsage getImageFileUsage() const override { return TImageFileUsage{ifuIcon, ifuFont, ifuAnimationFrame}; }

    // One row record: the packets of the pixels and the closing 0, after
    // their u16 length.
    static QByteArray EncodeRow(const uint8_t* pixels, int32_t count);
    // The Dr. Halo palette file of a colour table (2048 bytes).
    static QByteArray EncodePalette(const TRGBTable8& table);
    // Up to 256 colours of a palette file over the entries of table.
    static void DecodePalette(const QByteArray& bytes, TRGBTable8& table);

protected:
    bool writesPaletteSideFile(bool) const override { return true; }
};

// Raw 8 x 8 Game Boy tiles, 64 bytes each, shown as one row of tiles; the
// colours are in a 15-bit palette file of the same name with ".pal".
class TImageFileAccessorCel : public TImageFileAccessor
{
public:
    static constexpr int32_t TileSide = 8;
    static constexpr int32_t TileBytes = 64;
    // The strip of tiles must fit a frame's width.
    static constexpr int32_t MaxTiles = 4000;

    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("cel"); }
    QString getFileTypeId() const override { return QStringLiteral("gbcel"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    TImageFileUsage getImageFileUsage() const override { return TImageFileUsage{ifuTileLibrary}; }

protected:
    bool writesPaletteSideFile(bool) const override { return true; }
    // A picture without a whole tile would be an empty file, one of more
    // tiles than a frame's width takes a file no reader opens.
    QString frameRefusal(const TFrame& frame) const override;
};
