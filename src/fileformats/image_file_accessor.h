#pragma once

// TImageFileAccessor: base of every single-image format. The registry makes
// one instance per format and hands it to every caller, so an accessor keeps
// the information of the last file it looked at until reset or the next
// getFileInfo.
//
// Every operation returns an error text, empty on success; no exception
// leaves an accessor. An image accessor always works on frame 1 of each plane.
//
// Plane sets passed to readPlanes / writePlanes name what one file covers:
// {fctIndexedColor} the colour plane only, {fctAlpha} the alpha side file,
// {fctIndexedColor, fctAlpha} (reading) or the empty set (writing) every
// enabled plane the format can hold in one file.
//
// Reading order: reset, setFilename, getFileInfo; size the frames to
// getWidth x getHeight (alpha when isAlphaEnabled); set the quantisation for
// a true-colour file; bind the project and currentLayerId; loadImage.
// Writing order: bind the project before reset (reset takes its save options),
// then transparentColor, the file name and writeImage / writeImageTrueColor.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "base/geometry_types.h"
#include "base/pixel_types.h"
#include "core/ui_events.h"
#include "fileformats/accessor_support.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"

class TBaseBitmap;
class TBitmap;
class TProject;
class TProjectLayer;
struct TFrameExportSettings;
class IFrameExportMerger;

enum TImageFileUsageType : uint8_t { ifuIcon, ifuFont, ifuTileLibrary, ifuAnimationFrame };
using TImageFileUsage = TEnumSet<TImageFileUsageType, 4>;

class TImageFileAccessor
{
public:
    TImageFileAccessor();
    virtual ~TImageFileAccessor();
    TImageFileAccessor(const TImageFileAccessor&) = delete;
    TImageFileAccessor& operator=(const TImageFileAccessor&) = delete;

    virtual QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) = 0;
    virtual QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) = 0;
    virtual void setFilename(const QString& name);
    virtual QString getFileName() const;
    virtual void reset();
    // Reads the header of the accessor's own file. An alpha side file that
    // the format reads beside it but that cannot be read or has another size
    // is left aside: the picture then reads as if there were none, and
    // sideFileNotices tells the user which file was left aside and why.
    QString getFileInfo();
    // Reads the header: width, height, colour bit depth, colour table (when
    // the file has one), transparent colour and alpha flag.
    virtual QString getFileInfo(const QString& fileName) = 0;
    virtual bool canHandle(const QString& fileName, QString& error);
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual const TRGBTable8* getColorPalette() const;
    virtual int32_t getColorBitDepth() const;
    // alphaFrame may be none.
    virtual QString loadImage(TFrame* colorFrame, TFrame* alphaFrame);
    // The frames must already have the file's size.
    virtual QString loadImage(TFramePlanes& framePlanes);
    virtual QString writeImage(TFrame* colorFrame, TFrame* alphaFrame, const QString& layerIdentifier);
    // Exports frame frameIndex of the bound project with the layer selection
    // and flattening of the settings; the size comes from the project's own
    // stored export settings.
    virtual QString writeImage(int32_t frameIndex, const TFrameExportSettings& frameExportSettings);
    virtual QString writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier);
    // Why these frames cannot be written as they are (colours the format does
    // not take); empty when they can. Asked before a save's questions, so
    // that the user can pick another type. Either frame may be none.
    QString framesRefusal(const TFrame* colorFrame, const TFrame* alphaFrame) const;
    // The same for frame frameIndex of the bound project as writeImage takes
    // it with these settings. Frames merged for the write are looked at only
    // by the write itself.
    QString projectFrameRefusal(int32_t frameIndex, const TFrameExportSettings& frameExportSettings) const;
    virtual QString getFileBoxDescription() const = 0;
    // Without the dot.
    virtual QString getFileExtension() const = 0;
    virtual QString getFileTypeId() const = 0;
    virtual bool isReadSupported() const;
    virtual bool isWriteSupported() const;
    virtual bool isWriteTrueColorSupported() const;
    virtual bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes) = 0;
    virtual bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes) = 0;
    virtual bool isAlphaEnabled();
    virtual bool canLoadPalette();
    bool isPaletteFilled() const;
    bool separatePaletteFileExists() const;
    virtual TImageFileUsage getImageFileUsage() const;
    // What the last getFileInfo() left aside, as sentences for the user;
    // cleared by reset and setFilename.
    const QStringList& sideFileNotices() const { return FSideFileNotices; }
    bool alphaSideFileLeftAside() const { return FAlphaSideFileLeftAside; }

    QString getPlaneFilename(TFrameContainerType planeType, const QString& layerIdentifier) const;
    // The files the two forms of writeImage write or remove for this layer
    // identifier: the picture and the side files that go with it (the alpha
    // side file, a palette side file), so that a save can ask before it
    // replaces a file the user did not name. withAlpha: an alpha frame is
    // written. Answers from the state a write would use: call after reset
    // and setFilename.
    QStringList getFilesWritten(const QString& layerIdentifier, bool withAlpha);
    QStringList getFilesWrittenTrueColor(const QString& layerIdentifier) const;
    // Every file writeImage(frameIndex, settings) writes or removes for the
    // bound project: one picture, or one per layer when the layers are
    // written apart, each with its side files.
    QStringList getFilesWrittenByExport(const TFrameExportSettings& settings);
    // The same files, those written apart from those removed.
    TSaveFiles getSaveFiles(const QString& layerIdentifier, bool withAlpha);
    TSaveFiles getSaveFilesTrueColor(const QString& layerIdentifier) const;
    TSaveFiles getSaveFilesByExport(const TFrameExportSettings& settings);
    // Why writeImage(frameIndex, settings) cannot write the layers apart: two
    // of them would be written to one file. Empty when it can.
    QString layerFilesCollision(const TFrameExportSettings& settings);
    void setQuantizeColorTable(const TRGBTable8& colors) { FQuantizeColorTable = colors; }

    int32_t quantizeColorCount() const { return FQuantizeColorCount; }
    void setQuantizeColorCount(int32_t value) { FQuantizeColorCount = value; }
    bool quantizeDither() const { return FQuantizeDither; }
    void setQuantizeDither(bool value) { FQuantizeDither = value; }
    bool quantizeUseColorTable() const { return FQuantizeUseColorTable; }
    void setQuantizeUseColorTable(bool value) { FQuantizeUseColorTable = value; }
    bool minimizeColorDepth() const { return FMinimizeColorDepth; }
    void setMinimizeColorDepth(bool value) { FMinimizeColorDepth = value; }
    bool saveTrueColorWithPalette() const { return FSaveTrueColorWithPalette; }
    void setSaveTrueColorWithPalette(bool value) { FSaveTrueColorWithPalette = value; }
    int32_t transparentColor() const { return FTransparentColor; }
    void setTransparentColor(int32_t value) { FTransparentColor = value; }
    TProject* project() const { return FProject; }
    void setProject(TProject* project) { FProject = project; }
    const QString& currentLayerId() const { return FCurrentLayerId; }
    void setCurrentLayerId(const QString& id) { FCurrentLayerId = id; }

    // The compositing used by merged exports; the default one when none is set.
    void setExportMerger(IFrameExportMerger* merger) { FExportMerger = merger; }

protected:
    // Why one plane's frame cannot be written; empty when it can.
    virtual QString frameRefusal(const TFrame&) const { return QString(); }
    bool alphaPlaneFileExists() const;
    bool planeFileExists(TFrameContainerType planeType) const;
    static TFrameContainerType getPlaneTypeToProcess(TPlaneTypeSet planes);
    static QString getPaletteFilename(const QString& fileName);
    // Whether writePlanes also writes the palette side file of the file it
    // writes; withAlpha: the planes hold an alpha frame.
    virtual bool writesPaletteSideFile(bool withAlpha) const;
    // The side files writeImageTrueColor writes or removes besides its picture.
    virtual TSaveFiles getTrueColorSideFiles(const QString& layerIdentifier) const;
    // Reads the ".pal" side file of FFilename into FColorTable; shows the
    // error in a message box and answers false on failure.
    bool loadSeparatePaletteFile();
    // Writes FColorTable to the ".pal" side file of the name. Empty on
    // success, otherwise why not, naming the side file: the save is then not
    // whole and fails with it.
    QString saveSeparatePaletteFile(const QString& fileName);
    // Reduces a 24- or 32-bit bitmap into the frame of the same size with the
    // quantisation settings; the error text of the quantiser.
    QString quantizeBitmapToFrame(const TBitmap& bitmap, TFrame& frame);
    std::unique_ptr<TFramePlanes> createExportScaledPlanes(TFramePlanes& framePlanes, int32_t frameIndex);
    TPoint getExportSize(const TPoint& size) const;
    QString getLayerIdentifier(const TProjectLayer& layer) const;
    IFrameExportMerger& exportMerger() const;

    QString FFilename;
    TRGBTable8 FColorTable{};
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FColorBitDepth = 8;
    int32_t FTransparentColor = -1;
    bool FAlphaEnabled = false;
    TRGBTable8 FQuantizeColorTable{};
    bool FQuantizeUseColorTable = false;
    int32_t FQuantizeColorCount = 256;
    bool FQuantizeDither = false;
    bool FMinimizeColorDepth = false;
    bool FSaveTrueColorWithPalette = false;
    TProject* FProject = nullptr;
    QString FCurrentLayerId;

private:
    QString writeMergedTrueColor(int32_t frameIndex, const TFrameExportSettings& settings);
    QString writeMergedIndexed(int32_t frameIndex, const TFrameExportSettings& settings);

    IFrameExportMerger* FExportMerger = nullptr;
    bool FAlphaSideFileLeftAside = false;
    QStringList FSideFileNotices;
};
