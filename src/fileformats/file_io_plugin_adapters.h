#pragma once

// The adapters that make a bound file-IO plug-in look like any other image or
// animation accessor. Each owns its binding. Failures of the library become
// error texts (its message, or a general text when it gave none, so that a
// failure never counts as success); every read and write ends with
// finishProcessing. Sizes the library reports are checked (1 to 32000
// pixels, at most 9999 frames) before any frame is sized with them.

#include <memory>

#include "fileformats/animation_file_accessor.h"
#include "fileformats/graphics_file_io_plugin.h"
#include "fileformats/image_file_accessor.h"

class TImageFileIoPlugin : public TImageFileAccessor
{
public:
    explicit TImageFileIoPlugin(std::unique_ptr<TGraphicsFileIoPlugin> plugin);
    ~TImageFileIoPlugin() override;

    // Plug-in images load through loadImage with frames.
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    void setFilename(const QString& name) override;
    // Reads the header of the file last set by setFilename.
    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    int32_t getWidth() override;
    int32_t getHeight() override;
    using TImageFileAccessor::loadImage;
    QString loadImage(TFrame* colorFrame, TFrame* alphaFrame) override;
    QString writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override;
    QString getFileTypeId() const override;
    bool isReadSupported() const override;
    bool isWriteSupported() const override;
    bool isWriteTrueColorSupported() const override;
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    bool isAlphaEnabled() override;
    bool canLoadPalette() override;
    // The library's own content test of the file last set.
    bool canHandle();
    using TImageFileAccessor::canHandle;

    TGraphicsFileIoPlugin& fileIoPlugin() const { return *FFileIoPlugin; }

private:
    QString failure();
    void checkLibraryError();

    std::unique_ptr<TGraphicsFileIoPlugin> FFileIoPlugin;
};

class TAnimationFileIoPlugin : public TAnimationFileAccessor
{
public:
    explicit TAnimationFileIoPlugin(std::unique_ptr<TGraphicsFileIoPlugin> plugin);
    ~TAnimationFileIoPlugin() override;

    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    void setFilename(const QString& name) override;
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    int32_t getWidth() override;
    int32_t getHeight() override;
    // Reads every frame of the file into frames firstFrame + 1 on.
    QString loadAnimation(TFramePlanes& framePlanes) override;
    QString writeFlattenedAnimationTrueColor() override;
    QString getFileBoxDescription() override;
    QString getFileExtension() override;
    QString getFileTypeId() override;
    bool isReadSupported() override;
    bool isWriteSupported() override;
    bool isAppendingSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    bool isAlphaEnabled() override;
    bool canHandle();
    using TAnimationFileAccessor::canHandle;

    TGraphicsFileIoPlugin& fileIoPlugin() const { return *FFileIoPlugin; }

private:
    QString failure();
    void checkLibraryError();

    std::unique_ptr<TGraphicsFileIoPlugin> FFileIoPlugin;
};
