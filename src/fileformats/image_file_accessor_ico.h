#pragma once

// Windows icons and cursors: the first image of the file is read (1, 4, 8,
// 24 or 32 bits with its AND mask); one image of 4, 8 or 32 bits is written,
// a cursor when hotX is 0 or more. The coding works on bytes in memory so
// that animated cursors can hold icons without temporary files.

#include <QByteArray>

#include "fileformats/image_file_accessor.h"

struct TIconDir
{
    uint16_t idReserved = 0;
    uint16_t idType = 0; // 1 icon, 2 cursor
    uint16_t idCount = 0;
};

struct TIconDirEntry
{
    uint8_t bWidth = 0;
    uint8_t bHeight = 0;
    uint8_t bColorCount = 0;
    uint8_t bReserved = 0;
    uint16_t wPlanes = 0;   // a cursor's hot spot x
    uint16_t wBitCount = 0; // a cursor's hot spot y
    uint32_t dwBytesinRes = 0;
    uint32_t dwImageOffset = 0;
};

struct TIconImageHeader
{
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0; // colour image and mask
    uint16_t planes = 0;
    uint16_t bitCount = 0;
};

class TImageFileAccessorIco : public TImageFileAccessor
{
public:
    static constexpr int32_t MaxIconSide = 256;

    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("ico"); }
    QString getFileTypeId() const override { return QStringLiteral("ico"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return alphaPlaneFileExists(); }
    TImageFileUsage getImageFileUsage() const override { return TImageFileUsage{ifuIcon}; }

    // The file information of icon bytes; fileName only names the file in
    // error texts.
    QString parseInfo(const QByteArray& bytes, const QString& fileName);
    // Decodes the first image of the bytes into frame 1 of the planes. The
    // pixels the mask marks take maskColor when it is 0 or more (an index
    // the caller knows no unmasked pixel holds), else the highest index the
    // image leaves free.
    QString decode(const QByteArray& bytes, TFramePlanes& framePlanes, const QString& fileName,
                   int32_t maskColor = -1);
    // One icon (or cursor) of frame 1 of the planes.
    QString encode(TFramePlanes& framePlanes, QByteArray& out);

    int32_t hotX = -1;
    int32_t hotY = -1;

    const TIconDir& iconDir() const { return FIconDir; }
    const TIconDirEntry& iconDirEntry() const { return FIconDirEntry; }

protected:
    bool writesPaletteSideFile(bool withAlpha) const override { return withAlpha && FSaveTrueColorWithPalette; }

private:
    TIconDir FIconDir;
    TIconDirEntry FIconDirEntry;
    TIconImageHeader FIconImageHeader;
};
