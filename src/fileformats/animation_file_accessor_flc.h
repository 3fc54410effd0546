#pragma once

// FLC and FLI animations, one plane per file: the colour plane in the named
// file and the alpha plane in its ".alpha" side file, an ordinary FLC whose
// tables are gray ramps. The project file, the undo history and the brush
// container store frame planes through the FLC accessor directly.

#include "fileformats/animation_file_accessor.h"
#include "fileformats/flc_codec.h"
#include "fileformats/flc_reader.h"

#include <utility>

class TAnimationFileAccessorFlc : public TAnimationFileAccessor
{
public:
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    // Writes nothing.
    QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    // Width, height and at most 9999 frames; a type other than FLI or FLC, or
    // a size outside 1..32000 pixels, is "Not a valid FLIC File!".
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString getFileBoxDescription() override;
    QString getFileExtension() override;
    QString getFileTypeId() override;
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return true; }
    bool isAppendingSupported() override { return true; }
    bool isAreaSaveSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    // Each frame after the first starts as a copy of the one before.
    bool setsFramesAfterFirstInFull() const override { return true; }

    const TFileHeader& fileHeader() const { return FFileHeader; }
    // Told after each frame a read takes (TFlcReader::setOnFrameRead), so
    // that a long read can report progress and stop.
    void setOnFrameRead(TFrameReadObserver observer) { FOnFrameRead = std::move(observer); }

protected:
    TFileHeader FFileHeader;
    TFrameReadObserver FOnFrameRead;
};

// The FLC reader offered for FLI files; it writes nothing.
class TAnimationFileAccessorFli : public TAnimationFileAccessorFlc
{
public:
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() override;
    QString getFileExtension() override;
    QString getFileTypeId() override;
    bool isWriteSupported() override { return false; }
    bool isAreaSaveSupported() override { return false; }
};
