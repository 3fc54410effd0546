#pragma once

// Truevision TGA images through the TGA codec: "tga" reads every TGA the
// codec reads and writes 8-bit colour-mapped files (an alpha plane goes to the
// ".alpha" side file); "tga24" reads the same way and writes 24-bit files, or
// 32-bit ones carrying the alpha. Packed rows follow the "TgaCompressed"
// preference. getFileInfo refuses image types without pixels, unknown types
// and files too short for the pixels they announce with the read error, so
// that no frame is sized for them.

#include <array>

#include "fileformats/image_file_accessor.h"

class TImageFileAccessorTga : public TImageFileAccessor
{
public:
    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("tga"); }
    QString getFileTypeId() const override { return QStringLiteral("tga"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return alphaPlaneFileExists(); }

    const std::array<uint8_t, 18>& tgaHeader() const { return TGAHeader; }

protected:
    virtual int32_t progressId() const;
    // Saves the bitmap (a TTargaGraphic) to the file through the safe writer.
    QString saveBitmap(const QString& fileName, class TTargaGraphic& graphic);

    std::array<uint8_t, 18> TGAHeader{};
};

class TImageFileAccessorTga24 : public TImageFileAccessorTga
{
public:
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override { return QStringLiteral("tga24"); }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }

protected:
    int32_t progressId() const override;
    bool writesPaletteSideFile(bool) const override { return FSaveTrueColorWithPalette; }
};
