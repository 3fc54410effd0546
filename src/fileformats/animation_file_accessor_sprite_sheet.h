#pragma once

// Sprite-sheet animations: an ordinary BMP or PNG image holding every frame
// in a grid, with the grid, delays and key frames in a side file beside it
// (sprite_sheet_side_file.h). The image is read and written by the image
// accessor the sheet accessor owns. Without a side file the user gives the
// frame size; when saving, the number of rows (sprite_sheet_dialogs.h).
// Reading and writing work with the bound project: its spriteSheetRows, its
// delays and its time-line key frames.

#include <memory>
#include <vector>

#include "fileformats/animation_file_accessor.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/sprite_sheet_side_file.h"

class TBaseSpriteSheet;

class TAnimationFileAccessorSpriteSheet : public TAnimationFileAccessor
{
public:
    // Takes the image accessor; typeId names the format ("sbmp", "spng", ...).
    TAnimationFileAccessorSpriteSheet(std::unique_ptr<TImageFileAccessor> imageFileAccessor, const QString& typeId);
    ~TAnimationFileAccessorSpriteSheet() override;

    void reset() override;
    // Frame width and height, frame count, transparent colour, alpha flag and
    // bit depth; the size dialog when the image has no side file.
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    // True for the format's extension (any case); without conversion from
    // images only when a side file exists.
    bool canHandle(const QString& fileName, bool allowImageToAnimConversion, QString& error) override;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    // Frames of one colour table only.
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeFlattenedAnimationTrueColor() override;
    QString getFileBoxDescription() override;
    QString getFileExtension() override;
    QString getFileTypeId() override;
    bool isReadSupported() override { return FImageFileAccessor->isReadSupported(); }
    bool isWriteSupported() override { return FImageFileAccessor->isWriteSupported(); }
    bool isWriteTrueColorSupported() override { return FImageFileAccessor->isWriteTrueColorSupported(); }
    bool isAppendingSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes) override;
    using TAnimationFileAccessor::getSaveFiles;
    // Both ways of writing the sheet together.
    TSaveFiles getSaveFiles(const QString& layerIdentifier) override;

    int32_t stripColumns() const { return FStripColumns; }
    int32_t stripRows() const { return FStripRows; }
    // The side file's entry of a frame; a frame it does not list has the defaults.
    const TExtraFrameData& extraFrameData(int32_t index) const;
    TImageFileAccessor& imageFileAccessor() const { return *FImageFileAccessor; }

protected:
    QString colorTablesRefusal(const TFramePlanes& framePlanes) const override;
    TSaveFiles getSaveFilesOf(const QString& layerIdentifier, bool trueColor) override;

private:
    // The frames of the range that the planes hold.
    int32_t framesInRange(const TFramePlanes& framePlanes) const;
    QString readSideFile(const QString& fileName, int32_t imageWidth, int32_t imageHeight);
    // The project's delays and key frames of the frames the side file describes.
    void applyExtraFrameData();
    QString writeSideFile(const QString& imageFileName, const TBaseSpriteSheet& grid, int32_t width,
                          int32_t height);
    // The rows from the layout dialog, stored in the project; 0 when cancelled.
    int32_t requestRows(int32_t frameCount);

    uint16_t FStripColumns = 0;
    uint16_t FStripRows = 0;
    std::vector<TExtraFrameData> FExtraFrameData; // the frames the last side file read lists
    std::unique_ptr<TImageFileAccessor> FImageFileAccessor;
    QString FTypeId;
};

class TAnimationFileAccessorBmp : public TAnimationFileAccessorSpriteSheet
{
public:
    TAnimationFileAccessorBmp();
};

class TAnimationFileAccessorBmp24 : public TAnimationFileAccessorSpriteSheet
{
public:
    TAnimationFileAccessorBmp24();
};

class TAnimationFileAccessorPng : public TAnimationFileAccessorSpriteSheet
{
public:
    // The folder of the PNG codec library; empty for the program folder.
    explicit TAnimationFileAccessorPng(const QString& libraryFolder = QString());
};

class TAnimationFileAccessorPng24 : public TAnimationFileAccessorSpriteSheet
{
public:
    explicit TAnimationFileAccessorPng24(const QString& libraryFolder = QString());
};
