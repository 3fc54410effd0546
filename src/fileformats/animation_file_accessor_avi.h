#pragma once

// AVI video through the program's own RIFF reader and writer: frames of 8,
// 16 and 24/32 bits and Motion-JPEG are read into indexed frames (deeper ones
// through the quantiser); frames are written as 24-bit or Motion-JPEG video
// with the compression the project keeps, asked for once through the
// installed codec chooser. Writes may store only an area of the frames.

#include "base/rectangle.h"
#include "fileformats/animation_file_accessor.h"
#include "platform/avi_compress_options.h"

#include <vector>

class TAnimationFileAccessorAvi : public TAnimationFileAccessor
{
public:
    void reset() override;
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeFlattenedAnimationTrueColor() override;
    QString getFileBoxDescription() override;
    QString getFileExtension() override { return QStringLiteral("avi"); }
    QString getFileTypeId() override { return QStringLiteral("avi"); }
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return true; }
    bool isWriteTrueColorSupported() override { return true; }
    bool isAppendingSupported() override { return true; }
    bool isAreaSaveSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }

    // The part of every frame that writes store, in pixels of the planes (of
    // the project for flattened writes, scaled with the export size); cut to
    // the frames. Empty, as after reset, stores the whole frames.
    void setAreaToWrite(const TRectangle& area) { FAreaToWrite = area; }
    const TRectangle& areaToWrite() const { return FAreaToWrite; }

    // The delay of every frame of the last file looked at, in milliseconds.
    int32_t frameDelay() const { return FFrameDelay; }

    // The frame time of a write: each delay rounded down to 20 ms, the
    // common divisor of them all, kept within 20 and 1000 ms.
    static int32_t FrameTime(const std::vector<int32_t>& delays);
    // How often a frame of that delay is written at that frame time.
    static int32_t Repetitions(int32_t delay, int32_t frameTime);
    // The delay of a stream of rate / scale frames per second.
    static int32_t DelayOf(uint32_t rate, uint32_t scale);

private:
    // The compression for this write: the project's, or asked for; false
    // when the user cancels.
    bool takeOptions(TAviCompressOptions& options, bool& asked);
    void storeOptions(const TAviCompressOptions& options);
    bool expandDelays() const;
    // The area to write of frames of that size; empty when none of it lies
    // on them.
    TRectangle areaWithin(int32_t width, int32_t height) const;

    int32_t FFrameDelay = 0;
    TRectangle FAreaToWrite;
};
