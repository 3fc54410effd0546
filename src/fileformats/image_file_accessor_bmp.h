#pragma once

// Windows bitmaps: "bmp" reads every depth and writes indexed files of 1, 4
// or 8 bits (an alpha plane goes to the ".alpha" side file); "bmp24" reads
// the same way and writes 24-bit files, or 32-bit ones carrying alpha.

#include "fileformats/bmp_codec.h"
#include "fileformats/image_file_accessor.h"

class TImageFileAccessorBmp : public TImageFileAccessor
{
public:
    // Width, height (positive), bit depth (32 reported as 24), the alpha flag
    // when the pixels carry alpha (32 bits without bit fields, or an alpha
    // mask), colour table and whether rows run top-down.
    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override;
    QString getFileTypeId() const override;
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return alphaPlaneFileExists(); }
    bool canLoadPalette() override { return true; }

    bool isTopDown() const { return FBmpIsTopDown; }

protected:
    // The whole file and its header; an error text when either fails.
    QString readFile(const QString& fileName, QByteArray& bytes, TBmpInfo& info);
    void takeInfo(const TBmpInfo& info);

    bool FBmpIsTopDown = false;
};

class TImageFileAccessorBmp24 : public TImageFileAccessorBmp
{
public:
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier) override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool isWriteTrueColorSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }

protected:
    bool writesPaletteSideFile(bool) const override { return FSaveTrueColorWithPalette; }
    // The picture holds its alpha: a side file from before is removed.
    TSaveFiles getTrueColorSideFiles(const QString& layerIdentifier) const override
    {
        return {{}, {getPlaneFilename(fctAlpha, layerIdentifier)}};
    }
};
