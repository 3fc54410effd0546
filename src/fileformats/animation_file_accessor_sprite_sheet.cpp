/*
 * Moves animation frames into and out of one grid image. Reading loads the image through the owned
 * image accessor, settles the grid from the side file or the size dialog, cuts the sheet into the
 * frame planes and hands delays and key frames to the project. Writing asks for the row count,
 * lays the frames out on a sheet, writes the image and then the side file. FStripColumns and
 * FStripRows carry the grid between calls until reset(). Frames count from 1 and FFirstFrame is
 * the number skipped, so cell k belongs to frame FFirstFrame + 1 + k.
 */
#include "fileformats/animation_file_accessor_sprite_sheet.h"

#include <QFileInfo>

#include <algorithm>

#include "core/text_table.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/sprite_sheet.h"
#include "fileformats/sprite_sheet_dialogs.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame_container.h"
#include "model/image/indexed_bitmap.h"
#include "model/imaging/scaling.h"
#include "model/project/project.h"

namespace {

QString Text(const char* key)
{
    return GetText(QString::fromLatin1(key));
}

// Empty write set: every plane the sheet image holds in one file.
int32_t PlaneRestriction(TPlaneTypeSet planes)
{
    if (planes.isEmpty())
        return 0;
    // The value 1 stands for colour and 2 for alpha, so both together give 3. writePlanes tests
    // these bits and passes the same number on to applyFramesToSheet.
    return (planes.contains(fctIndexedColor) ? 1 : 0) | (planes.contains(fctAlpha) ? 2 : 0);
}

} // namespace

// The upper bound is what the planes hold behind the skipped frames: with 10 frames and
// FFirstFrame 4, a request for 20 gives 6. The inner max keeps that bound at 0 when FFirstFrame
// lies past the last frame, since std::clamp needs an upper bound not below the lower one.
int32_t TAnimationFileAccessorSpriteSheet::framesInRange(const TFramePlanes& framePlanes) const
{
    return std::clamp(getFramesToProcess(framePlanes), 0, std::max(framePlanes.frameCount() - FFirstFrame, 0));
}

TAnimationFileAccessorSpriteSheet::TAnimationFileAccessorSpriteSheet(
    std::unique_ptr<TImageFileAccessor> imageFileAccessor, const QString& typeId)
    : FImageFileAccessor(std::move(imageFileAccessor)), FTypeId(typeId)
{
    // Inside a constructor this call runs this class's own reset(), even while a derived format is
    // being built. The image accessor is already moved into its member here, so it is reset as
    // well.
    reset();
}

TAnimationFileAccessorSpriteSheet::~TAnimationFileAccessorSpriteSheet() = default;

void TAnimationFileAccessorSpriteSheet::reset()
{
    TAnimationFileAccessor::reset();
    // A zero grid is what makes getFileInfo ask for the frame size. If the old values stayed, a
    // following image without a side file would be cut by the grid of the previous one.
    FStripColumns = 0;
    FStripRows = 0;
    FNumberOfFrames = 0;
    if (FImageFileAccessor)
        FImageFileAccessor->reset();
    FExtraFrameData.clear();
}

// Returns a reference either into FExtraFrameData or to the shared default entry. The first kind
// is valid only until reset() or the next side file replaces the vector, so don't keep it across a
// read.
const TExtraFrameData& TAnimationFileAccessorSpriteSheet::extraFrameData(int32_t index) const
{
    static const TExtraFrameData Unlisted;
    return index >= 0 && size_t(index) < FExtraFrameData.size() ? FExtraFrameData[size_t(index)] : Unlisted;
}

bool TAnimationFileAccessorSpriteSheet::mustWritePlanesWithDifferentFiles(TPlaneTypeSet planes)
{
    return FImageFileAccessor->mustWritePlanesWithDifferentFiles(planes);
}

bool TAnimationFileAccessorSpriteSheet::mustReadPlanesWithDifferentFiles(TPlaneTypeSet planes)
{
    FImageFileAccessor->setFilename(FFilename);
    return FImageFileAccessor->mustReadPlanesWithDifferentFiles(planes);
}

QString TAnimationFileAccessorSpriteSheet::getFileBoxDescription()
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.") + FTypeId);
}

QString TAnimationFileAccessorSpriteSheet::getFileExtension()
{
    return FImageFileAccessor->getFileExtension();
}

QString TAnimationFileAccessorSpriteSheet::getFileTypeId()
{
    return FTypeId;
}

bool TAnimationFileAccessorSpriteSheet::canHandle(const QString& fileName, bool allowImageToAnimConversion,
                                                  QString& error)
{
    // The error is cleared and not set again here, so a false result carries no message. Only the
    // suffix is lowered, which means getFileExtension() has to be in lower case to match.
    error.clear();
    if (QFileInfo(fileName).suffix().toLower() != getFileExtension())
        return false;
    return allowImageToAnimConversion || sprite_sheet_side_file::Exists(fileName);
}

QString TAnimationFileAccessorSpriteSheet::readSideFile(const QString& fileName, int32_t imageWidth,
                                                        int32_t imageHeight)
{
    TSpriteSheetSideFileContent content;
    const QString error = sprite_sheet_side_file::Read(fileName, imageWidth, imageHeight, content);
    // Zero columns without an error means there is no grid to take over. The members stay as they
    // were, and getFileInfo decides from them whether to ask the user.
    if (!error.isEmpty() || content.columns == 0)
        return error;
    if (const QString older = sprite_sheet_side_file::FileLeftAside(fileName); !older.isEmpty()) {
        const QString notice = GetTextFormatted(QStringLiteral("STRING_CONST.general.information.gridFileLeftAside"),
                                                {older, QFileInfo(fileName).fileName(),
                                                 sprite_sheet_side_file::JsonFileName(fileName)});
        // One load can come through here several times, because readPlanes calls getFileInfo
        // again. The test keeps the same notice from being listed twice.
        if (!FSideFileNotices.contains(notice))
            FSideFileNotices << notice;
    }
    // Checked against the image, which is never wider or higher than 32000.
    FStripColumns = uint16_t(content.columns);
    FStripRows = uint16_t(content.rows);
    // A negative count marks content that gives a grid but no frame list. The frame members are
    // then left alone, and getFileInfo derives the count from the grid if it is still 0.
    if (content.frameCount >= 0) {
        FExtraFrameData = content.frames;
        FNumberOfFrames = content.frameCount;
    }
    return QString();
}

// The image is asked first because the side file is checked against its width and height. On
// success both grid members are non-zero, which readPlanes relies on when it splits the sheet.
QString TAnimationFileAccessorSpriteSheet::getFileInfo(const QString& fileName)
{
    QString error = FImageFileAccessor->getFileInfo(fileName);
    if (!error.isEmpty())
        return error;
    const int32_t width = FImageFileAccessor->getWidth();
    const int32_t height = FImageFileAccessor->getHeight();
    FImageFileAccessor->setFilename(fileName);
    FTransparentColor = FImageFileAccessor->transparentColor();
    FAlphaEnabled = FImageFileAccessor->isAlphaEnabled();
    FColorBitDepth = FImageFileAccessor->getColorBitDepth();

    error = readSideFile(fileName, width, height);
    if (!error.isEmpty())
        return error;
    // A grid kept from an earlier call counts too, so a size the user has already given is not
    // asked for again when readPlanes repeats this method.
    if (FStripColumns == 0 || FStripRows == 0) {
        ISpriteSheetDialogs* dialogs = SpriteSheetDialogs();
        int32_t frameWidth = 0;
        int32_t frameHeight = 0;
        // The frame must be at least one pixel and no larger than the image. This gives at least
        // one column and one row, so the divisions further down can't divide by zero. No installed
        // dialog is treated like a cancelled one.
        if (dialogs == nullptr || !dialogs->requestFrameSize(width, height, frameWidth, frameHeight)
            || frameWidth <= 0 || frameHeight <= 0 || frameWidth > width || frameHeight > height)
            return Text("STRING_CONST.0037");
        // An image of 128 x 64 with frames of 32 x 32 gives 4 columns and 2 rows, hence 8 frames
        // below.
        FStripColumns = uint16_t(width / frameWidth);
        FStripRows = uint16_t(height / frameHeight);
    }
    // Without a listed count each cell is taken as a frame, up to MaxFrames. Empty cells at the
    // end of the last row can't be told apart from frames here.
    if (FNumberOfFrames == 0)
        FNumberOfFrames = std::min(int32_t{FStripColumns} * FStripRows, MaxFrames);
    FWidth = width / FStripColumns;
    FHeight = height / FStripRows;
    return QString();
}

// The whole sheet is decoded first and only then cut up, so until the split the frame planes are
// not written to by this method. Their number and size must be prepared by the caller, as nothing
// here resizes them.
QString TAnimationFileAccessorSpriteSheet::readPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                                      TPlaneTypeSet planes)
{
    QString error = FImageFileAccessor->getFileInfo(fileName);
    if (!error.isEmpty())
        return error;
    if (planes.isEmpty())
        planes = framePlanes.enabledPlaneTypes();
    // Alpha asked for without colour means that fileName is the separate alpha image, which is
    // read by another call of the image accessor and has no side file written for it.
    const bool alphaFile = planes.contains(fctAlpha) && !planes.contains(fctIndexedColor);
    std::unique_ptr<TFrame> colorSheet;
    std::unique_ptr<TFrame> alphaSheet;
    const int32_t width = FImageFileAccessor->getWidth();
    const int32_t height = FImageFileAccessor->getHeight();
    // Allocates a sheet as large as the image and reports false if the width exceeds a frame's
    // limit or the resize fails. The sheet pointer is set even then, so callers must go by the
    // result.
    const auto makeSheet = [&](std::unique_ptr<TFrame>& sheet) {
        sheet = std::make_unique<TFrame>();
        return width <= TFrame::MaxRunLength && sheet->resize(width, height);
    };
    if (planes.contains(fctIndexedColor) && !makeSheet(colorSheet))
        return Text("STRING_CONST.000D");
    // When colour is read as well, an alpha sheet is made only if the image reports alpha of its
    // own. Otherwise alphaSheet stays null and the later calls receive a null alpha plane.
    if (planes.contains(fctAlpha) && (alphaFile || FImageFileAccessor->isAlphaEnabled())) {
        if (!makeSheet(alphaSheet))
            return Text("STRING_CONST.000D");
        alphaSheet->setGrayPalette(8);
    }

    // The quantizing choices live in this accessor, but the image accessor does the decoding. They
    // have to be handed over before the load to have an effect on it.
    FImageFileAccessor->setFilename(fileName);
    FImageFileAccessor->setQuantizeColorCount(FQuantizeColorCount);
    FImageFileAccessor->setQuantizeDither(FQuantizeDither);
    FImageFileAccessor->setQuantizeUseColorTable(FQuantizeUseColorTable);
    if (FQuantizeUseColorTable)
        FImageFileAccessor->setQuantizeColorTable(FQuantizeColorTable);
    TFramePlanes sheetPlanes(colorSheet.get(), alphaSheet.get());
    error = alphaFile ? FImageFileAccessor->readPlanes(fileName, sheetPlanes, {fctAlpha})
                      : FImageFileAccessor->loadImage(sheetPlanes);
    if (!error.isEmpty())
        return error;

    // The alpha side file shares the grid of its sheet.
    if (!alphaFile || FStripColumns == 0 || FStripRows == 0) {
        error = getFileInfo(fileName);
        if (!error.isEmpty())
            return error;
    }

    // Split with the side file's grid: columns recomputed from the frame
    // count and rows would misplace every frame of a partly filled grid.
    TSpriteSheet sheet(framePlanes);
    // Limits the split to what both sides have: a grid of 4 x 3 cells fills 12 frames of planes
    // that hold 20, and planes with 8 frames left take only the first 8 cells.
    const int32_t frameCount = std::min(framePlanes.frameCount() - FFirstFrame, int32_t{FStripColumns} * FStripRows);
    sheet.setGrid(frameCount, FStripColumns, FStripRows);
    sheet.readFramesFromSheet(colorSheet.get(), alphaSheet.get(), FFirstFrame + 1);
    if (!alphaFile)
        applyExtraFrameData();
    return QString();
}

void TAnimationFileAccessorSpriteSheet::applyExtraFrameData()
{
    if (FProject == nullptr)
        return;
    FProject->spriteSheetRows = FStripRows;
    for (int32_t i = 0; i < FNumberOfFrames; ++i) {
        const int32_t frame = FFirstFrame + 1 + i;
        // Frame numbers rise with i, so once one is past the delay table the rest are too, and the
        // loop can end.
        if (frame >= DelayTableSize)
            break;
        const TExtraFrameData& entry = extraFrameData(i);
        // A frame the side file does not list gets the default duration here, so delays left from
        // an earlier animation don't survive in the range.
        FProject->delays[size_t(frame)] = entry.duration;
        // Frames not marked as key frames leave the time line untouched. A key frame the project
        // already has at such a position is therefore kept.
        if (!entry.keyFrame)
            continue;
        TTimeLineKeyFrame* keyFrame = FProject->timeLine()->getKeyFrame(frame, true);
        if (keyFrame == nullptr)
            continue;
        keyFrame->title = entry.title;
        // NoColor means the side file names no colour, and the key frame then keeps the one it
        // has.
        if (entry.color != TExtraFrameData::NoColor)
            keyFrame->color = entry.color;
    }
}

TSaveFiles TAnimationFileAccessorSpriteSheet::getSaveFiles(const QString& layerIdentifier)
{
    TSaveFiles files = getSaveFilesOf(layerIdentifier, false);
    if (isWriteTrueColorSupported())
        files.add(getSaveFilesOf(layerIdentifier, true));
    files.written.removeDuplicates();
    files.removed.removeDuplicates();
    return files;
}

TSaveFiles TAnimationFileAccessorSpriteSheet::getSaveFilesOf(const QString& layerIdentifier, bool trueColor)
{
    // The sheet goes through the image writer, indexed or in true colour.
    const QString sheet = getPlaneFilename(fctIndexedColor, layerIdentifier);
    FImageFileAccessor->setFilename(sheet);
    const bool alpha = FProject != nullptr && FProject->isAlphaEnabled();
    // The qualified name is needed. A plain getSaveFiles call would be dispatched to this class's
    // override, which calls this method again and would never end.
    TSaveFiles files = TAnimationFileAccessor::getSaveFiles(layerIdentifier);
    files.add(trueColor ? FImageFileAccessor->getSaveFilesTrueColor(QString())
                        : FImageFileAccessor->getSaveFiles(QString(), alpha));
    // The grid is written beside the sheet; its older form is removed.
    files.written << sprite_sheet_side_file::JsonFileName(sheet);
    files.removed << sprite_sheet_side_file::FixedFileName(sheet);
    files.written.removeDuplicates();
    files.removed.removeDuplicates();
    return files;
}

int32_t TAnimationFileAccessorSpriteSheet::requestRows(int32_t frameCount)
{
    const int32_t rows =
        TBaseSpriteSheet::requestFrameRowsByDialog(frameCount, FProject != nullptr ? FProject->spriteSheetRows : 0);
    // A cancelled dialog gives 0 and must not overwrite the stored row count, which is offered as
    // the starting value the next time.
    if (rows > 0 && FProject != nullptr)
        FProject->spriteSheetRows = rows;
    return rows;
}

QString TAnimationFileAccessorSpriteSheet::writeSideFile(const QString& imageFileName, const TBaseSpriteSheet& grid,
                                                         int32_t width, int32_t height)
{
    const TDelays delays = getDelays();
    std::vector<TExtraFrameData> frames(size_t(std::max(grid.frameCount(), 0)));
    for (size_t k = 0; k < frames.size(); ++k) {
        // The same numbering as in applyExtraFrameData, so entries return to their frames on
        // reading with the same FFirstFrame. With FFirstFrame 4, entry 0 describes frame 5.
        const int32_t frame = FFirstFrame + 1 + int32_t(k);
        TExtraFrameData& entry = frames[k];
        // The delay table is shorter than the possible frame range; frames past its end get the
        // default instead of an access outside the table.
        entry.duration = frame < DelayTableSize ? delays[size_t(frame)] : TExtraFrameData::DefaultDuration;
        const TTimeLineKeyFrame* keyFrame =
            FProject != nullptr ? FProject->timeLine()->getKeyFrame(frame, false) : nullptr;
        if (keyFrame != nullptr) {
            entry.keyFrame = true;
            entry.title = keyFrame->title;
            entry.color = keyFrame->color;
        }
    }
    return sprite_sheet_side_file::Write(imageFileName, {imageFileName, width, height, grid.columns(), grid.rows()},
                                         frames);
}

QString TAnimationFileAccessorSpriteSheet::colorTablesRefusal(const TFramePlanes& framePlanes) const
{
    // An indexed sheet is one image with one colour table, so frames with differing palettes can't
    // share it. Without a colour plane there is nothing to compare. The true-colour writers don't
    // need this test.
    const TFrameContainer* colors = framePlanes.getPlane(fctIndexedColor);
    if (colors == nullptr || colors->scanIfPalettesEqual(FFirstFrame + 1, FFirstFrame + framesInRange(framePlanes)))
        return QString();
    return Text("STRING_CONST.saving.error.animStripColorDepth");
}

QString TAnimationFileAccessorSpriteSheet::writePlanes(const QString& fileName, TFramePlanes& framePlanes,
                                                       TPlaneTypeSet planes)
{
    const int32_t frameCount = framesInRange(framePlanes);
    // Asked before the row dialog, so the user isn't questioned about a sheet that can't be
    // written.
    if (const QString refusal = planesRefusal(framePlanes); !refusal.isEmpty())
        return refusal;
    const int32_t restriction = PlaneRestriction(planes);
    const int32_t rows = requestRows(frameCount);
    if (rows == 0)
        return Text("STRING_CONST.001F");

    // A plane is written if the restriction allows it and the frame planes have it. Restriction 0
    // allows both.
    const bool withColor = (restriction == 0 || (restriction & 1) != 0) && framePlanes.contains(fctIndexedColor);
    const bool withAlpha = (restriction == 0 || (restriction & 2) != 0) && framePlanes.contains(fctAlpha);
    auto colorSheet = withColor ? std::make_unique<TFrame>() : nullptr;
    auto alphaSheet = withAlpha ? std::make_unique<TFrame>() : nullptr;
    FImageFileAccessor->setFilename(fileName);
    FImageFileAccessor->setTransparentColor(FTransparentColor);
    TSpriteSheet sheet(framePlanes);
    sheet.setSizeByRows(frameCount, rows);
    if (!sheet.applyFramesToSheet(colorSheet.get(), alphaSheet.get(), restriction, FFirstFrame + 1))
        return Text("STRING_CONST.000D");

    // With alpha alone, the alpha sheet is passed as the main image and no second plane goes with
    // it.
    const QString error = colorSheet ? FImageFileAccessor->writeImage(colorSheet.get(), alphaSheet.get(), QString())
                                     : FImageFileAccessor->writeImage(alphaSheet.get(), nullptr, QString());
    // The side file is written only after the image succeeded. A failed image write therefore
    // leaves an existing side file unchanged by this method.
    if (!error.isEmpty())
        return error;
    // The alpha side file belongs to the sheet written with the colour plane.
    if (!withColor)
        return QString();
    return writeSideFile(fileName, sheet, sheet.getWidth(), sheet.getHeight());
}

QString TAnimationFileAccessorSpriteSheet::writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                                                TPlaneTypeSet planes)
{
    TPlaneTypeSet enabled = framePlanes.enabledPlaneTypes();
    TPlaneTypeSet wanted;
    for (TFrameContainerType type : {fctIndexedColor, fctAlpha})
        if (planes.contains(type) && enabled.contains(type))
            wanted.include(type);
    // If none of the requested planes is present, or the request was empty, the choice falls back
    // to whatever planes are enabled.
    if (wanted.isEmpty())
        wanted = enabled;
    const int32_t frameCount = framesInRange(framePlanes);

    TSpriteSheet32 sheet(framePlanes.width(), framePlanes.height());
    const int32_t rows = requestRows(frameCount);
    if (rows == 0)
        return Text("STRING_CONST.001F");
    sheet.setSizeByRows(frameCount, rows);
    TBaseBitmap sheetBitmap;
    if (!sheetBitmap.resize(sheet.getWidth(), sheet.getHeight(), true))
        return Text("STRING_CONST.000D");

    FImageFileAccessor->setFilename(fileName);
    FImageFileAccessor->setTransparentColor(FTransparentColor);
    const bool withAlpha = wanted.contains(fctIndexedColor) && wanted.contains(fctAlpha);
    for (int32_t k = 0; k < frameCount; ++k) {
        const int32_t frame = FFirstFrame + 1 + k;
        const TFrame* color = framePlanes.getFrame(fctIndexedColor, frame);
        const TFrame* alpha = framePlanes.getFrame(fctAlpha, frame);
        // A frame without a colour plane is skipped but keeps its cell, so the frames after it
        // stay at their positions in the grid.
        if (color == nullptr)
            continue;
        // Transparency is chosen per frame: the alpha plane if both planes are wanted and this
        // frame has one, otherwise the single index FTransparentColor.
        if (withAlpha && alpha != nullptr) {
            const TIndexedBitmapAlphaTransparency view(*color, *alpha);
            sheet.applyFrameToSheet(sheetBitmap, view, k);
        } else {
            const TIndexedBitmapSimpleTransparency view(*color, FTransparentColor);
            sheet.applyFrameToSheet(sheetBitmap, view, k);
        }
    }
    const QString error = FImageFileAccessor->writeImageTrueColor(sheetBitmap, QString());
    if (!error.isEmpty())
        return error;
    return writeSideFile(fileName, sheet, sheet.getWidth(), sheet.getHeight());
}

QString TAnimationFileAccessorSpriteSheet::writeFlattenedAnimationTrueColor()
{
    if (FProject == nullptr)
        return Text("STRING_CONST.error.noLayersToProcess");
    // Zero stands for no explicit range and takes the project's frame count.
    const int32_t frameCount = FFramesToProcess != 0 ? FFramesToProcess : FProject->getFrameCount();
    TSpriteSheet32 sheet(FProject->getWidth(), FProject->getHeight());
    const int32_t rows = requestRows(frameCount);
    if (rows == 0)
        return Text("STRING_CONST.001F");
    sheet.setSizeByRows(frameCount, rows);
    TBaseBitmap sheetBitmap;
    TBaseBitmap frameBitmap;
    if (!sheetBitmap.resize(sheet.getWidth(), sheet.getHeight(), true)
        || !frameBitmap.resize(FProject->getWidth(), FProject->getHeight(), true))
        return Text("STRING_CONST.000D");

    FImageFileAccessor->setFilename(FFilename);
    FImageFileAccessor->setTransparentColor(FTransparentColor);
    for (int32_t k = 0; k < frameCount; ++k) {
        // One frameBitmap is reused for each frame, so it must be copied into its cell before the
        // next is rendered. A failure here ends the export before any image is written.
        if (!renderFlattenedFrame(FFirstFrame + 1 + k, frameBitmap))
            return Text("STRING_CONST.000D");
        sheet.applyFrameToSheet(sheetBitmap, frameBitmap, k);
    }
    const TPoint sheetSize{sheet.getWidth(), sheet.getHeight()};
    // Any scaling is applied to the finished sheet as a whole, not to single frames. When the
    // sizes agree, the extra bitmap is avoided.
    const TPoint exportSize = getExportSize(sheetSize);
    QString error;
    if (exportSize == sheetSize) {
        error = FImageFileAccessor->writeImageTrueColor(sheetBitmap, QString());
    } else {
        const std::unique_ptr<TBaseBitmap> scaled = TScaling::simpleScale(sheetBitmap, exportSize);
        if (!scaled)
            return Text("STRING_CONST.000D");
        error = FImageFileAccessor->writeImageTrueColor(*scaled, QString());
    }
    if (!error.isEmpty())
        return error;
    return writeSideFile(FFilename, sheet, sheet.getWidth(), sheet.getHeight());
}

// The type id is separate from the file extension, which comes from the image accessor. It also
// selects the text of the file box through the key built in getFileBoxDescription.
TAnimationFileAccessorBmp::TAnimationFileAccessorBmp()
    : TAnimationFileAccessorSpriteSheet(std::make_unique<TImageFileAccessorBmp>(), QStringLiteral("sbmp"))
{
}

TAnimationFileAccessorBmp24::TAnimationFileAccessorBmp24()
    : TAnimationFileAccessorSpriteSheet(std::make_unique<TImageFileAccessorBmp24>(), QStringLiteral("sbmp24"))
{
}

TAnimationFileAccessorPng::TAnimationFileAccessorPng(const QString& libraryFolder)
    : TAnimationFileAccessorSpriteSheet(std::make_unique<TImageFileAccessorPng>(libraryFolder),
                                        QStringLiteral("spng"))
{
}

TAnimationFileAccessorPng24::TAnimationFileAccessorPng24(const QString& libraryFolder)
    : TAnimationFileAccessorSpriteSheet(std::make_unique<TImageFileAccessorPng24>(libraryFolder),
                                        QStringLiteral("spng24"))
{
}
