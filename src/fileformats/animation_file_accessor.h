#pragma once

// TAnimationFileAccessor: base of every animation format. Like the image
// accessors, one shared instance per format that keeps the last file's
// information. Frame numbers are 1-based; a read or write covers frames
// firstFrame + 1 .. firstFrame + n, n = framesToProcess or, when that is 0,
// every frame (the file's for reading, the planes' for writing).
//
// Plane sets and side files follow the image accessors (image_file_accessor.h).
//
// Reading order: reset, setFilename, getFileInfo; size the planes and their
// frames; firstFrame and framesToProcess; bind the project (its delays
// receive the file's); loadAnimation.
// Export order: bind the project (copies its delays), setFilename,
// transparentColor, firstFrame, framesToProcess, writeAnimation().

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/pixel_types.h"
#include "fileformats/accessor_support.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;
class IFrameExportMerger;

class TAnimationFileAccessor
{
public:
    // Frames a reader takes at most; longer files are cut.
    static constexpr int32_t MaxFrames = 9999;

    TAnimationFileAccessor();
    virtual ~TAnimationFileAccessor();
    TAnimationFileAccessor(const TAnimationFileAccessor&) = delete;
    TAnimationFileAccessor& operator=(const TAnimationFileAccessor&) = delete;

    virtual QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) = 0;
    virtual QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) = 0;
    virtual QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                         TPlaneTypeSet planes) = 0;
    virtual void setFilename(const QString& name);
    const QString& getFileName() const { return FFilename; }
    virtual void reset();
    virtual void setProject(TProject* project);
    // Sets width, height, colour bit depth, frame count, transparent colour
    // and the alpha flag.
    virtual QString getFileInfo(const QString& fileName) = 0;
    virtual bool canHandle(const QString& fileName, bool allowImageToAnimConversion, QString& error);
    QString getFileInfo();
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual int32_t getColorBitDepth() const;
    // The planes must have the file's size and enough frames for the range.
    virtual QString loadAnimation(TFramePlanes& framePlanes);
    virtual QString writeAnimation(TFramePlanes& framePlanes, const QString& layerIdentifier);
    // Exports the bound project with its stored export settings.
    virtual QString writeAnimation();
    virtual QString writeAnimationTrueColor(TFramePlanes& framePlanes, const QString& layerIdentifier);
    virtual QString writeFlattenedAnimationTrueColor();
    // Why these planes cannot be written as they are (a size or colour
    // tables the format does not take); empty when they can. Asked before a
    // save's questions, so that the user can pick another type.
    QString planesRefusal(const TFramePlanes& framePlanes) const;
    // The same for the bound project as its stored export settings write it
    // (the range set by firstFrame and framesToProcess). Frames merged for
    // the write are looked at only by the write itself.
    QString projectRefusal();
    virtual QString getFileBoxDescription() = 0;
    // Without the dot.
    virtual QString getFileExtension() = 0;
    virtual QString getFileTypeId() = 0;
    virtual bool isReadSupported();
    virtual bool isWriteSupported();
    virtual bool isWriteTrueColorSupported();
    virtual bool isAppendingSupported();
    virtual bool isAreaSaveSupported();
    virtual bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes) = 0;
    virtual bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes) = 0;
    virtual bool isAlphaEnabled();
    // Side files the last read left aside (an older grid file beside the one
    // it read, say), as sentences for the user; cleared by reset and
    // setFilename.
    const QStringList& sideFileNotices() const { return FSideFileNotices; }
    // Whether a read of one plane sets every pixel of each frame after the
    // first of its range that it reaches: those frames may then come with
    // undefined pixels, and the caller clears the ones after
    // lastFrameSetInFull().
    virtual bool setsFramesAfterFirstInFull() const { return false; }
    // After such a read: frames firstFrame + 2 .. lastFrameSetInFull() had
    // every pixel set by it.
    int32_t lastFrameSetInFull() const { return FLastFrameSetInFull; }

    QString getPlaneFilename(TFrameContainerType planeType, const QString& layerIdentifier) const;
    // The files a write to FFilename writes or removes: the file, its alpha
    // side file and what the format writes beside them (a sprite sheet's
    // grid file, say), so that a save can ask before it replaces one.
    QStringList getFilesWritten() { return getFilesWritten(QString()); }
    // The same for the file of one layer of an export.
    QStringList getFilesWritten(const QString& layerIdentifier) { return getSaveFiles(layerIdentifier).all(); }
    // The files writeAnimation() writes or removes for the project's export
    // settings: one file or one per layer, each with its side files.
    QStringList getFilesWrittenByExport() { return getSaveFilesByExport().all(); }
    // The same files, those written apart from those removed.
    TSaveFiles getSaveFiles() { return getSaveFiles(QString()); }
    virtual TSaveFiles getSaveFiles(const QString& layerIdentifier);
    TSaveFiles getSaveFilesByExport();
    // Why writeAnimation() cannot write the layers apart: two of them would
    // be written to one file. Empty when it can.
    QString layerFilesCollision();
    void setQuantizeColorTable(const TRGBTable8& colors) { FQuantizeColorTable = colors; }

    int32_t quantizeColorCount() const { return FQuantizeColorCount; }
    void setQuantizeColorCount(int32_t value) { FQuantizeColorCount = value; }
    bool quantizeDither() const { return FQuantizeDither; }
    void setQuantizeDither(bool value) { FQuantizeDither = value; }
    bool quantizeUseColorTable() const { return FQuantizeUseColorTable; }
    void setQuantizeUseColorTable(bool value) { FQuantizeUseColorTable = value; }
    int32_t transparentColor() const { return FTransparentColor; }
    void setTransparentColor(int32_t value) { FTransparentColor = value; }
    int32_t numberOfFrames() const { return FNumberOfFrames; }
    void setNumberOfFrames(int32_t value) { FNumberOfFrames = value; }
    int32_t firstFrame() const { return FFirstFrame; }
    void setFirstFrame(int32_t value) { FFirstFrame = value; }
    int32_t framesToProcess() const { return FFramesToProcess; }
    void setFramesToProcess(int32_t value) { FFramesToProcess = value; }
    bool minimizeColorDepth() const { return FMinimizeColorDepth; }
    void setMinimizeColorDepth(bool value) { FMinimizeColorDepth = value; }
    TProject* project() const { return FProject; }
    // The delays copied by setProject; all 0 before.
    const TDelays& delays() const;

    // The compositing used by merged exports; the default one when none is set.
    void setExportMerger(IFrameExportMerger* merger) { FExportMerger = merger; }

protected:
    // The files of one file of an export written in true colour or not; by
    // default the same either way.
    virtual TSaveFiles getSaveFilesOf(const QString& layerIdentifier, bool trueColor);
    // Why frames of that size cannot be written; empty when they can.
    virtual QString sizeRefusal(TPoint) const { return QString(); }
    // Why these frames' colour tables cannot be written in one indexed file
    // (the range of firstFrame and framesToProcess); empty when they can.
    virtual QString colorTablesRefusal(const TFramePlanes&) const { return QString(); }
    int32_t getFramesToProcess(const TFramePlanes& framePlanes) const;
    // The bound project's delays as copied by setProject; all 0 without one.
    TDelays getDelays() const;
    // Renders frame frameNumber of the project's stored export layers into the
    // bitmap, enlarged by whole factors when the bitmap is larger. False when
    // it cannot.
    bool renderFlattenedFrame(int32_t frameNumber, TBaseBitmap& bitmap);
    bool planeFileExists(TFrameContainerType planeType) const;
    std::unique_ptr<TFramePlanes> createExportScaledPlanes(TFramePlanes& framePlanes);
    TPoint getExportSize(const TPoint& size) const;
    QString getLayerIdentifier(const TProjectLayer& layer) const;
    static TFrameContainerType getPlaneTypeToProcess(TPlaneTypeSet planes);
    IFrameExportMerger& exportMerger() const;

    QString FFilename;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FColorBitDepth = 0;
    int32_t FTransparentColor = -1;
    bool FAlphaEnabled = false;
    int32_t FNumberOfFrames = 0;
    int32_t FFirstFrame = 0;
    int32_t FFramesToProcess = 0;
    TRGBTable8 FQuantizeColorTable{};
    bool FQuantizeUseColorTable = false;
    int32_t FQuantizeColorCount = 256;
    bool FQuantizeDither = false;
    // Made by setProject: 20000 bytes that an accessor never used for a
    // project does not hold.
    std::unique_ptr<TDelays> FDelays;
    bool FMinimizeColorDepth = false;
    bool FSaveTrueColorWithPalette = false;
    TProject* FProject = nullptr;
    int32_t FLastFrameSetInFull = 0;
    QStringList FSideFileNotices;

private:
    using TPlanesWriter = QString (TAnimationFileAccessor::*)(const QString&, TFramePlanes&, TPlaneTypeSet);
    QString writeWith(TPlanesWriter writer, TFramePlanes& framePlanes, const QString& layerIdentifier);
    QString writeMergedIndexed(int32_t frameCount);

    IFrameExportMerger* FExportMerger = nullptr;
};
