/*
 * Common logic for reading and writing one picture whose colour and alpha planes share a file or
 * lie in separate ones. For reading, getFileInfo() judges the alpha side file and loadImage() then
 * follows that verdict through planeFileExists(). For writing, a project frame goes out as a
 * single layer, as one set of files per layer or merged, and is scaled to the export size on the
 * way. The getSaveFiles functions and projectFrameRefusal() go through the same choices without
 * writing, so a change to the branches of writeImage() has to be made there too. The bare false
 * and empty answers are the defaults of a format without the feature.
 */
#include "fileformats/image_file_accessor.h"

#include <QFileInfo>

#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "fileformats/frame_export_merger.h"
#include "fileformats/palette_files.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/imaging/color_quantization.h"
#include "model/imaging/scaling.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_settings.h"

TImageFileAccessor::TImageFileAccessor()
{
    reset();
}

TImageFileAccessor::~TImageFileAccessor() = default;

void TImageFileAccessor::setFilename(const QString& name)
{
    FFilename = name;
    // The verdict and the notices belong to the previous name. Size, palette and the other
    // settings stay until reset() or the next read.
    FAlphaSideFileLeftAside = false;
    FSideFileNotices.clear();
}

QString TImageFileAccessor::getFileName() const
{
    return FFilename;
}

void TImageFileAccessor::reset()
{
    FWidth = 0;
    FHeight = 0;
    // -1 stands for no transparent colour, as in writeMergedIndexed().
    FTransparentColor = -1;
    FColorBitDepth = 8;
    FQuantizeColorCount = 256;
    FQuantizeDither = false;
    FQuantizeUseColorTable = false;
    FAlphaEnabled = false;
    FMinimizeColorDepth = false;
    FSaveTrueColorWithPalette = false;
    FCurrentLayerId.clear();
    FAlphaSideFileLeftAside = false;
    FSideFileNotices.clear();
    // Without a project both options stay off. The settings are copied, so a later change in the
    // project shows only after another reset().
    if (FProject != nullptr) {
        FMinimizeColorDepth = FProject->projectSettings()->saveImageWithLeastColors();
        FSaveTrueColorWithPalette = FProject->projectSettings()->saveTrueColorWithPalette();
    }
    FColorTable.fill(TRGBTableEntry{});
}

// Reads the picture's information and checks whether an alpha side file fits it. A side file that
// cannot be read or has another size is no error. With a 64 x 48 picture and a 64 x 32 side file
// the result is still empty, but the side file is left aside and a notice gives both sizes.
QString TImageFileAccessor::getFileInfo()
{
    FAlphaSideFileLeftAside = false;
    FSideFileNotices.clear();
    QString error = getFileInfo(getFileName());
    const QString alphaFile = getPlaneFilename(fctAlpha, QString());
    // The side file is of interest only when the picture itself could be read and the format keeps
    // alpha in a file of its own.
    if (!error.isEmpty() || !SideFileExists(alphaFile) || !mustReadPlanesWithDifferentFiles({fctIndexedColor, fctAlpha}))
        return error;
    // The side file's header through the same reader; the accessor's file
    // information is then its own file's again, read anew.
    const int32_t width = FWidth;
    const int32_t height = FHeight;
    const QString sideError = getFileInfo(alphaFile);
    QString notice;
    if (!sideError.isEmpty())
        notice = GetTextFormatted(QStringLiteral("STRING_CONST.general.information.alphaSideFileLeftAside.unreadable"),
                                  {alphaFile, QFileInfo(FFilename).fileName(), sideError});
    else if (FWidth != width || FHeight != height)
        notice = GetTextFormatted(QStringLiteral("STRING_CONST.general.information.alphaSideFileLeftAside.size"),
                                  {alphaFile, QString::number(FWidth), QString::number(FHeight),
                                   QFileInfo(FFilename).fileName(), QString::number(width), QString::number(height)});
    error = getFileInfo(getFileName());
    // The verdict is recorded only if the second read of the picture succeeds; otherwise its error
    // is the whole answer.
    if (error.isEmpty() && !notice.isEmpty()) {
        FAlphaSideFileLeftAside = true;
        FSideFileNotices << notice;
    }
    return error;
}

bool TImageFileAccessor::canHandle(const QString&, QString&)
{
    return false;
}

int32_t TImageFileAccessor::getWidth()
{
    return FWidth;
}

int32_t TImageFileAccessor::getHeight()
{
    return FHeight;
}

const TRGBTable8* TImageFileAccessor::getColorPalette() const
{
    return &FColorTable;
}

int32_t TImageFileAccessor::getColorBitDepth() const
{
    return FColorBitDepth;
}

QString TImageFileAccessor::loadImage(TFrame* colorFrame, TFrame* alphaFrame)
{
    TFramePlanes planes(colorFrame, alphaFrame);
    return loadImage(planes);
}

// Takes one of three ways: colour alone from FFilename, all planes together from FFilename, or
// each plane from its own file. The last way stops at the first error, and planes read before it
// keep their new content.
QString TImageFileAccessor::loadImage(TFramePlanes& framePlanes)
{
    const TPlaneTypeSet enabled = framePlanes.enabledPlaneTypes();
    if (enabled == TPlaneTypeSet{fctIndexedColor})
        return readPlanes(FFilename, framePlanes, {fctIndexedColor});
    if (!mustReadPlanesWithDifferentFiles(enabled))
        return readPlanes(FFilename, framePlanes, enabled);

    QString result;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        // An alpha side file that is missing or was left aside is passed over here without an
        // error; the alpha plane is then filled below.
        if (!enabled.contains(type) || !planeFileExists(type))
            continue;
        result = readPlanes(getPlaneFilename(type, QString()), framePlanes, {type});
        if (!result.isEmpty())
            return result;
    }
    // Without a usable side file the alpha frame would keep whatever it held before, so it is made
    // opaque throughout.
    if (!alphaPlaneFileExists() && framePlanes.contains(fctAlpha)) {
        if (TFrame* alpha = framePlanes.getFrame(fctAlpha, 1))
            alpha->fill(OpaqueAlphaLevel(FProject));
    }
    return result;
}

QString TImageFileAccessor::writeImage(TFrame* colorFrame, TFrame* alphaFrame, const QString& layerIdentifier)
{
    // The old alpha side file goes first in every case. After a write without separate alpha it
    // would otherwise remain and be loaded with the new picture. If it cannot be deleted, nothing
    // is written.
    if (const QString error = DeleteSideFile(getPlaneFilename(fctAlpha, layerIdentifier)); !error.isEmpty())
        return error;
    TFramePlanes planes(colorFrame, alphaFrame);
    const TPlaneTypeSet enabled = planes.enabledPlaneTypes();
    if (enabled == TPlaneTypeSet{fctIndexedColor})
        return writePlanes(getPlaneFilename(fctIndexedColor, layerIdentifier), planes, {fctIndexedColor});
    // The plane set is empty here, unlike in the colour-only call above, because the planes need
    // no separate files.
    if (!mustWritePlanesWithDifferentFiles(enabled))
        return writePlanes(getPlaneFilename(fctIndexedColor, layerIdentifier), planes, {});
    // Stops at the first plane that fails. Files written before it remain on disk.
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (!enabled.contains(type))
            continue;
        const QString result = writePlanes(getPlaneFilename(type, layerIdentifier), planes, {type});
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

// Exports one frame of the project: a single layer as it is, every layer to its own files, or all
// layers merged into one picture.
QString TImageFileAccessor::writeImage(int32_t frameIndex, const TFrameExportSettings& settings)
{
    const TProjectLayerList layers =
        FProject != nullptr ? ExportLayers(*FProject, settings.layerSelection) : TProjectLayerList{};
    // Without a project the list is empty as well, so this check also guards each use of FProject
    // below.
    if (layers.empty())
        return GetText(QStringLiteral("STRING_CONST.error.noLayersToProcess"));
    // Frames count from 1. In a project of 10 frames, 0 and 11 are refused.
    if (frameIndex < 1 || frameIndex > FProject->getFrameCount())
        return GetText(QStringLiteral("STRING_CONST.000D"));

    const bool single = IsSingleLayerExport(layers, settings.flattenLayers);
    // One layer needs no merging unless the background colour has to be worked in. The layer
    // identifier is empty, so the file name carries no layer part.
    if (single && !settings.flattenToBackgroundColor) {
        TProjectLayer* layer = layers.front();
        FCurrentLayerId = layer->id();
        // The scaled copy keeps the frame number, so its frames are fetched with frameIndex again.
        // It has to live until writeImage() returns, as the frames are passed on as plain
        // pointers.
        auto scaled = createExportScaledPlanes(*layer->framePlanes(), frameIndex);
        return writeImage(scaled->getFrame(fctIndexedColor, frameIndex), scaled->getFrame(fctAlpha, frameIndex),
                          QString());
    }
    if (!settings.flattenLayers) {
        for (TProjectLayer* layer : layers) {
            FCurrentLayerId = layer->id();
            // Set anew before each write because layers can differ in their transparent colour.
            FTransparentColor = layer->transparentColor();
            auto scaled = createExportScaledPlanes(*layer->framePlanes(), frameIndex);
            const QString result = writeImage(scaled->getFrame(fctIndexedColor, frameIndex),
                                              scaled->getFrame(fctAlpha, frameIndex), getLayerIdentifier(*layer));
            if (!result.isEmpty())
                return result;
        }
        return QString();
    }
    return isWriteTrueColorSupported() ? writeMergedTrueColor(frameIndex, settings)
                                       : writeMergedIndexed(frameIndex, settings);
}

QStringList TImageFileAccessor::getFilesWritten(const QString& layerIdentifier, bool withAlpha)
{
    return getSaveFiles(layerIdentifier, withAlpha).all();
}

QStringList TImageFileAccessor::getFilesWrittenTrueColor(const QString& layerIdentifier) const
{
    return getSaveFilesTrueColor(layerIdentifier).all();
}

QStringList TImageFileAccessor::getFilesWrittenByExport(const TFrameExportSettings& settings)
{
    return getSaveFilesByExport(settings).all();
}

// Foretells what writing a colour and alpha frame does to the disk. With separate alpha and
// palette files, four files are written: picture, alpha file and a palette for each. Without
// alpha, the alpha file moves to the removed list and its palette is not named.
TSaveFiles TImageFileAccessor::getSaveFiles(const QString& layerIdentifier, bool withAlpha)
{
    const QString picture = getPlaneFilename(fctIndexedColor, layerIdentifier);
    // Written with the alpha plane when the format keeps it apart, else
    // removed as left over from before.
    const QString alphaFile = getPlaneFilename(fctAlpha, layerIdentifier);
    const bool alphaApart = withAlpha && mustWritePlanesWithDifferentFiles({fctIndexedColor, fctAlpha});
    TSaveFiles files;
    files.written << picture;
    (alphaApart ? files.written : files.removed) << alphaFile;
    if (!writesPaletteSideFile(withAlpha))
        return files;
    files.written << getPaletteFilename(picture);
    // An alpha side file is a picture of its own, with its own palette file.
    if (alphaApart)
        files.written << getPaletteFilename(alphaFile);
    return files;
}

TSaveFiles TImageFileAccessor::getSaveFilesTrueColor(const QString& layerIdentifier) const
{
    // No alpha side file is listed as removed, because writeMergedTrueColor() does not pass
    // through the writeImage() that deletes it.
    TSaveFiles files{{getPlaneFilename(fctIndexedColor, layerIdentifier)}, {}};
    files.add(getTrueColorSideFiles(layerIdentifier));
    return files;
}

TSaveFiles TImageFileAccessor::getSaveFilesByExport(const TFrameExportSettings& settings)
{
    const TProjectLayerList layers =
        FProject != nullptr ? ExportLayers(*FProject, settings.layerSelection) : TProjectLayerList{};
    // Matches writeImage(), which gives up on an empty selection before it touches a file.
    if (layers.empty())
        return {};
    // The same choice of way as writeImage(frameIndex, settings).
    const auto hasAlpha = [](const TProjectLayer* layer) {
        return layer->framePlanes() != nullptr && layer->framePlanes()->contains(fctAlpha);
    };
    if (IsSingleLayerExport(layers, settings.flattenLayers) && !settings.flattenToBackgroundColor)
        return getSaveFiles(QString(), hasAlpha(layers.front()));
    if (!settings.flattenLayers) {
        TSaveFiles files;
        for (const TProjectLayer* layer : layers)
            files.add(getSaveFiles(getLayerIdentifier(*layer), hasAlpha(layer)));
        return files;
    }
    if (isWriteTrueColorSupported())
        return getSaveFilesTrueColor(QString());
    // The merged layer does not exist yet, so the project's alpha setting is asked instead of a
    // layer's planes.
    return getSaveFiles(QString(), FProject->isAlphaEnabled());
}

// Only an export with separate files per layer can make two layers claim the same file. Merged and
// single-layer exports produce one set of files and get an empty answer.
QString TImageFileAccessor::layerFilesCollision(const TFrameExportSettings& settings)
{
    if (FProject == nullptr)
        return QString();
    const TProjectLayerList layers = ExportLayers(*FProject, settings.layerSelection);
    if (settings.flattenLayers || IsSingleLayerExport(layers, settings.flattenLayers))
        return QString();
    // The files of each layer as getSaveFilesByExport gives them.
    return LayerFilesCollision(layers, [this](const TProjectLayer& layer) {
        return getSaveFiles(getLayerIdentifier(layer),
                            layer.framePlanes() != nullptr && layer.framePlanes()->contains(fctAlpha));
    });
}

// A format that writes palette side files has to answer true, or getSaveFiles() leaves them out of
// its lists.
bool TImageFileAccessor::writesPaletteSideFile(bool) const
{
    return false;
}

TSaveFiles TImageFileAccessor::getTrueColorSideFiles(const QString&) const
{
    return {};
}

// Gives the first refusal, colour before alpha; empty means that neither frame is refused. A null
// frame is skipped.
QString TImageFileAccessor::framesRefusal(const TFrame* colorFrame, const TFrame* alphaFrame) const
{
    for (const TFrame* frame : {colorFrame, alphaFrame})
        if (frame != nullptr)
            if (const QString refusal = frameRefusal(*frame); !refusal.isEmpty())
                return refusal;
    return QString();
}

// Follows the choices of writeImage(frameIndex, settings).
QString TImageFileAccessor::projectFrameRefusal(int32_t frameIndex, const TFrameExportSettings& settings) const
{
    // These cases are not refusals of a frame: writeImage() checks project, frame number and
    // selection itself and reports them.
    if (FProject == nullptr || frameIndex < 1 || frameIndex > FProject->getFrameCount())
        return QString();
    TProjectLayerList layers = ExportLayers(*FProject, settings.layerSelection);
    if (layers.empty())
        return QString();
    // The single-layer way writes layers.front() alone, so only that layer is examined. Merged
    // output is not judged here, as its frame comes into being only during the export.
    if (IsSingleLayerExport(layers, settings.flattenLayers) && !settings.flattenToBackgroundColor)
        layers.resize(1);
    else if (settings.flattenLayers)
        return QString();
    for (const TProjectLayer* layer : layers) {
        const TFramePlanes& planes = *layer->framePlanes();
        const QString refusal =
            framesRefusal(planes.getFrame(fctIndexedColor, frameIndex), planes.getFrame(fctAlpha, frameIndex));
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// Renders the layers at project size first and scales the finished bitmap afterwards, so the
// merger never deals with the export size.
QString TImageFileAccessor::writeMergedTrueColor(int32_t frameIndex, const TFrameExportSettings& settings)
{
    FCurrentLayerId.clear();
    // One text serves each failure in this method, whether of the bitmap, the merger or the
    // scaling.
    const QString noMemory = GetText(QStringLiteral("STRING_CONST.000D"));
    const TPoint projectSize{FProject->getWidth(), FProject->getHeight()};
    TBaseBitmap bitmap;
    if (!bitmap.resize(projectSize.x, projectSize.y, true))
        return noMemory;
    TExportMergeOptions options;
    options.flattenEffects = settings.includeEffects;
    options.flattenToBackgroundColor = settings.flattenToBackgroundColor;
    options.useEffectsOfAllLayers = true;
    if (!exportMerger().renderFrame(*FProject, ExportLayers(*FProject, settings.layerSelection), frameIndex, bitmap,
                                    options))
        return noMemory;
    const TPoint exportSize = getExportSize(projectSize);
    // At equal size the rendered bitmap is written directly, which saves a second bitmap.
    if (exportSize == projectSize)
        return writeImageTrueColor(bitmap, QString());
    auto scaled = TScaling::simpleScale(bitmap, exportSize);
    if (!scaled)
        return noMemory;
    return writeImageTrueColor(*scaled, QString());
}

// Merges the frame into a temporary layer and writes that like an ordinary one, with its planes
// scaled.
QString TImageFileAccessor::writeMergedIndexed(int32_t frameIndex, const TFrameExportSettings& settings)
{
    FCurrentLayerId.clear();
    TExportMergeOptions options;
    options.flattenEffects = settings.includeEffects;
    options.useEffectsOfAllLayers = settings.includeEffects;
    options.flattenToBackgroundColor = settings.flattenToBackgroundColor;
    // The range covers a single frame, which the temporary layer holds as number 1. When frame 7
    // is exported, the lines below therefore ask for frame 1.
    auto temporary = exportMerger().mergeToTemporaryLayer(
        *FProject, ExportLayers(*FProject, settings.layerSelection), frameIndex, frameIndex, options);
    if (!temporary || temporary->framePlanes() == nullptr || temporary->framePlanes()->getFrameCount() < 1)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // Once the picture is flattened onto the background colour, no colour is to be marked
    // transparent.
    FTransparentColor = settings.flattenToBackgroundColor ? -1 : temporary->transparentColor();
    auto scaled = createExportScaledPlanes(*temporary->framePlanes(), 1);
    return writeImage(scaled->getFrame(fctIndexedColor, 1), scaled->getFrame(fctAlpha, 1), QString());
}

// Writes nothing, and its empty text reads as success. A format that answers true to
// isWriteTrueColorSupported() therefore has to bring its own version.
QString TImageFileAccessor::writeImageTrueColor(const TBaseBitmap&, const QString&)
{
    return QString();
}

bool TImageFileAccessor::isReadSupported() const
{
    return false;
}

bool TImageFileAccessor::isWriteSupported() const
{
    return false;
}

bool TImageFileAccessor::isWriteTrueColorSupported() const
{
    return false;
}

// Alpha can come from the file itself or from a side file. One that getFileInfo() left aside does
// not count.
bool TImageFileAccessor::isAlphaEnabled()
{
    return FAlphaEnabled || alphaPlaneFileExists();
}

bool TImageFileAccessor::canLoadPalette()
{
    return false;
}

// A single entry other than black is enough; a table of nothing but black counts as not filled.
bool TImageFileAccessor::isPaletteFilled() const
{
    for (const TRGBTableEntry& entry : FColorTable)
        if (entry.red != 0 || entry.green != 0 || entry.blue != 0)
            return true;
    return false;
}

bool TImageFileAccessor::separatePaletteFileExists() const
{
    return SideFileExists(getPaletteFilename(FFilename));
}

TImageFileUsage TImageFileAccessor::getImageFileUsage() const
{
    return TImageFileUsage::all();
}

QString TImageFileAccessor::getPlaneFilename(TFrameContainerType planeType, const QString& layerIdentifier) const
{
    return PlaneSideFileName(FFilename, planeType, layerIdentifier);
}

bool TImageFileAccessor::alphaPlaneFileExists() const
{
    return planeFileExists(fctAlpha);
}

bool TImageFileAccessor::planeFileExists(TFrameContainerType planeType) const
{
    // This makes a rejected side file look absent to loadImage() and isAlphaEnabled(), although it
    // is still on disk. Other planes are not affected.
    if (planeType == fctAlpha && FAlphaSideFileLeftAside)
        return false;
    return SideFileExists(getPlaneFilename(planeType, QString()));
}

// Alpha is chosen only when it is asked for without colour. Both together, or an empty set, give
// the colour plane.
TFrameContainerType TImageFileAccessor::getPlaneTypeToProcess(TPlaneTypeSet planes)
{
    return planes.contains(fctAlpha) && !planes.contains(fctIndexedColor) ? fctAlpha : fctIndexedColor;
}

QString TImageFileAccessor::getPaletteFilename(const QString& fileName)
{
    return PaletteSideFileName(fileName);
}

// Reads straight into FColorTable. A failure is shown to the user here and the caller learns only
// false, whereas saveSeparatePaletteFile() returns the error text.
bool TImageFileAccessor::loadSeparatePaletteFile()
{
    TRGBPaletteFileAccessor palette;
    if (palette.loadFromFile(getPaletteFilename(FFilename), FColorTable))
        return true;
    ShowAccessorErrorBox(palette.lastError());
    return false;
}

QString TImageFileAccessor::saveSeparatePaletteFile(const QString& fileName)
{
    TRGBPaletteFileAccessor palette;
    // The palette name comes from the given file name, not from FFilename, so an alpha or layer
    // file can have a palette file of its own.
    return palette.saveToFile(getPaletteFilename(fileName), FColorTable) ? QString() : palette.lastError();
}

// Reduces a bitmap to the colours of an indexed frame, with the FQuantize fields as settings. An
// empty result means success.
QString TImageFileAccessor::quantizeBitmapToFrame(const TBitmap& bitmap, TFrame& frame)
{
    // The frame needs the prescribed table before the quantizer runs, which is told by the same
    // flag that a table is in use.
    if (FQuantizeUseColorTable)
        frame.setPalette(FQuantizeColorTable, fpsOverrideBackup);
    QString error;
    try {
        QuantizeBitmap(bitmap, frame, FQuantizeColorCount, FQuantizeDither ? 1 : 0, FQuantizeUseColorTable, error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    return error;
}

// The target size is worked out from the size of the planes passed in, not from the project. The
// caller owns the copy.
std::unique_ptr<TFramePlanes> TImageFileAccessor::createExportScaledPlanes(TFramePlanes& framePlanes,
                                                                           int32_t frameIndex)
{
    return TScaling::simpleScale(framePlanes, frameIndex,
                                 getExportSize(TPoint{framePlanes.width(), framePlanes.height()}));
}

TPoint TImageFileAccessor::getExportSize(const TPoint& size) const
{
    return ExportSize(FProject, size);
}

QString TImageFileAccessor::getLayerIdentifier(const TProjectLayer& layer) const
{
    // Without a project the identifier is empty, which gives the file name without a layer part.
    return FProject != nullptr ? ExportLayerIdentifier(*FProject, layer) : QString();
}

IFrameExportMerger& TImageFileAccessor::exportMerger() const
{
    // A merger that has been set takes precedence; otherwise the default one is used, so callers
    // can rely on a valid reference.
    return FExportMerger != nullptr ? *FExportMerger : DefaultFrameExportMerger();
}
