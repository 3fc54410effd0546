#pragma once

// The GIF format for the rest of the program: the image accessor reads the
// first image of a file into one frame and writes one frame; the animation
// accessor reads all images with their delays and writes a frame range as an
// animated GIF. An alpha plane lives in the ".alpha" side file, itself a GIF
// of the alpha frames. Both return the writer's error text, so that a failed
// export never counts as saved.

#include "fileformats/animation_file_accessor.h"
#include "fileformats/image_file_accessor.h"

class TImageFileAccessorGif : public TImageFileAccessor
{
public:
    void reset() override;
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
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }

    bool optimizeColors() const { return FOptimizeColors; }

private:
    bool FOptimizeColors = false;
};

class TAnimationFileAccessorGif : public TAnimationFileAccessor
{
public:
    void reset() override;
    void setProject(TProject* project) override;
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() override;
    QString getFileExtension() override;
    QString getFileTypeId() override;
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return true; }
    bool isAppendingSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }

    bool optimizeColors() const { return FOptimizeColors; }

private:
    bool FOptimizeColors = false;
};
