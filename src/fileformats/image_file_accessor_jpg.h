#pragma once

// JPEG photographs in as indexed images (decoded by libjpeg-turbo, then
// quantised) and out as JPEG with the quality and progressive preferences.

#include "fileformats/image_file_accessor.h"

class TImageFileAccessorJpg : public TImageFileAccessor
{
public:
    // Scans the markers up to the first baseline, extended or progressive
    // frame header for the size; a file without one is refused.
    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("jpg"); }
    QString getFileTypeId() const override { return QStringLiteral("jpg"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    TImageFileUsage getImageFileUsage() const override { return TImageFileUsage{ifuIcon, ifuAnimationFrame}; }

    // 0 until the first write takes it from the preferences; it then stays.
    int32_t writeQuality() const { return FWriteQuality; }
    bool writeProgressive() const { return FWriteProgressive; }

private:
    int32_t FWriteQuality = 0;
    bool FWriteProgressive = false;
};
