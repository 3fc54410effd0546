#pragma once

// PNG files through the PNG codec library (platform/pngio_binding.h), bound
// on first use from the program folder (or the folder given) and retried by
// every operation until it has once succeeded. "png" reads every PNG and
// writes indexed files of 4 or 8 bits (an alpha plane goes to the ".alpha"
// side file); "png24" writes true-colour files with alpha in the file.
// An indexed file whose palette has partly transparent entries (or several
// transparent ones) reports alpha: its alpha plane takes each entry's level.
// A missing library gives "pngio.dll not found!", a library without the
// entry points "Invalid pngio64.dll File!". Files are replaced only once the
// codec has written them completely.

#include <functional>
#include <memory>

#include "fileformats/image_file_accessor.h"

class TPngioLibrary;

class TImageFileAccessorPng : public TImageFileAccessor
{
public:
    explicit TImageFileAccessorPng(const QString& libraryFolder = QString());
    ~TImageFileAccessorPng() override;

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

    int32_t colorCount() const { return FColorCount; }

protected:
    // Empty when the library is bound; else the error text of the failure.
    static QString bindingError(TPngioLibrary& library);
    // Runs the codec's write into a temporary file beside the target, which
    // replaces the target only when complete.
    static QString writeReplacing(const QString& fileName, const std::function<QString(const QString&)>& write);

    QString FLibraryFolder;
    std::unique_ptr<TPngioLibrary> FLibrary;
    int32_t FColorCount = 256;

private:
    QString readTrueColor(const QString& fileName, TFrame& colorTarget, TFrame* alphaTarget, bool alphaOnlyFile);
};

class TImageFileAccessorPng24 : public TImageFileAccessorPng
{
public:
    explicit TImageFileAccessorPng24(const QString& libraryFolder = QString());
    ~TImageFileAccessorPng24() override;

    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier) override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool isWriteTrueColorSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }

protected:
    bool writesPaletteSideFile(bool) const override { return FSaveTrueColorWithPalette; }
    TSaveFiles getTrueColorSideFiles(const QString& layerIdentifier) const override;

private:
    std::unique_ptr<TPngioLibrary> FTrueColorLibrary;
};
