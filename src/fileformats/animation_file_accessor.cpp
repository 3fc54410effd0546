/*
 * Carries out the loading and exporting of animations that formats share, leaving the reading and
 * writing of bytes to the virtual readPlanes, writePlanes and writeTrueColorPlanes. Loading and
 * writing both decide whether the planes go through one file or one file per plane, and pass an
 * empty plane set for the combined case. A project export either writes a lone layer directly,
 * writes the layers apart, or merges them first; the refusal, file list and collision queries
 * repeat those tests, so a changed choice must be changed in them too. File name, frame range,
 * transparent colour and delays are members that a write reads, and an export may change some of
 * them on the way.
 */
#include "fileformats/animation_file_accessor.h"

#include <algorithm>

#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "fileformats/frame_export_merger.h"
#include "model/image/base_bitmap.h"
#include "model/imaging/scaling.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_settings.h"

TAnimationFileAccessor::TAnimationFileAccessor()
{
    // While the constructor runs, this virtual call reaches the version in this class, not a
    // format's override, so a format has to set up its own fields itself.
    reset();
}

TAnimationFileAccessor::~TAnimationFileAccessor() = default;

void TAnimationFileAccessor::setFilename(const QString& name)
{
    FFilename = name;
    FSideFileNotices.clear();
}

// Leaves the file name, the bound project, its copied delays, the frame count, the quantize colour
// table and the merger as they are.
void TAnimationFileAccessor::reset()
{
    FWidth = 0;
    FHeight = 0;
    FColorBitDepth = 0;
    FTransparentColor = -1;
    FQuantizeColorCount = 256;
    FQuantizeDither = false;
    FQuantizeUseColorTable = false;
    FAlphaEnabled = false;
    FMinimizeColorDepth = false;
    FFirstFrame = 0;
    FFramesToProcess = 0;
    FSideFileNotices.clear();
}

void TAnimationFileAccessor::setProject(TProject* project)
{
    FProject = project;
    if (project == nullptr)
        return;
    FMinimizeColorDepth = project->projectSettings()->saveImageWithLeastColors();
    FSaveTrueColorWithPalette = project->projectSettings()->saveTrueColorWithPalette();
    // A copy of its own lets writeMergedIndexed shift the delays without touching those of the
    // project.
    FDelays = std::make_unique<TDelays>(project->delays);
}

const TDelays& TAnimationFileAccessor::delays() const
{
    // Static because a reference is returned: the empty table has to outlive the call.
    static const TDelays None{};
    return FDelays ? *FDelays : None;
}

// Claims no file and leaves the error text untouched; a format that can open files overrides it.
bool TAnimationFileAccessor::canHandle(const QString&, bool, QString&)
{
    return false;
}

QString TAnimationFileAccessor::getFileInfo()
{
    return getFileInfo(FFilename);
}

int32_t TAnimationFileAccessor::getWidth()
{
    return FWidth;
}

int32_t TAnimationFileAccessor::getHeight()
{
    return FHeight;
}

int32_t TAnimationFileAccessor::getColorBitDepth() const
{
    return FColorBitDepth;
}

QString TAnimationFileAccessor::loadAnimation(TFramePlanes& framePlanes)
{
    const TPlaneTypeSet enabled = framePlanes.enabledPlaneTypes();
    if (enabled == TPlaneTypeSet{fctIndexedColor})
        return readPlanes(FFilename, framePlanes, {fctIndexedColor});
    // The empty set tells the reader that the planes share the one file, as opposed to a set
    // naming the single plane to take from it.
    if (!mustReadPlanesWithDifferentFiles(enabled))
        return readPlanes(FFilename, framePlanes, {});

    QString result;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        // A plane without a file is skipped, not reported; for alpha the block after the loop
        // makes up for it.
        if (!enabled.contains(type) || !planeFileExists(type))
            continue;
        result = readPlanes(getPlaneFilename(type, QString()), framePlanes, {type});
        if (!result.isEmpty())
            return result;
    }
    // Without an alpha file the frames of the range become fully opaque, so that the alpha plane
    // does not keep whatever it held before. With FFirstFrame 2, a count of 3 and planes of 4
    // frames, last is min(5, 4) = 4 and frames 3 and 4 are filled.
    if (!planeFileExists(fctAlpha) && framePlanes.contains(fctAlpha)) {
        const int32_t count = FFramesToProcess != 0 ? FFramesToProcess : FNumberOfFrames;
        const int32_t last = std::min(FFirstFrame + count, framePlanes.getFrameCount());
        const uint8_t opaque = OpaqueAlphaLevel(FProject);
        for (int32_t frame = std::max(FFirstFrame + 1, 1); frame <= last; ++frame)
            framePlanes.getFrame(fctAlpha, frame)->fill(opaque);
    }
    return result;
}

// The writer is a pointer to a virtual member, so the call through it still runs the format's
// override.
QString TAnimationFileAccessor::writeWith(TPlanesWriter writer, TFramePlanes& framePlanes,
                                          const QString& layerIdentifier)
{
    // The alpha file goes first, even when it is about to be written again: if the planes now
    // share one file, or alpha is off, an old one left behind would be picked up by
    // planeFileExists and read as this animation's alpha. If it cannot be removed, nothing is
    // written.
    if (const QString error = DeleteSideFile(getPlaneFilename(fctAlpha, layerIdentifier)); !error.isEmpty())
        return error;
    const TPlaneTypeSet enabled = framePlanes.enabledPlaneTypes();
    if (enabled == TPlaneTypeSet{fctIndexedColor})
        return (this->*writer)(getPlaneFilename(fctIndexedColor, layerIdentifier), framePlanes, {fctIndexedColor});
    if (!mustWritePlanesWithDifferentFiles(enabled))
        return (this->*writer)(getPlaneFilename(fctIndexedColor, layerIdentifier), framePlanes, {});
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (!enabled.contains(type))
            continue;
        const QString result = (this->*writer)(getPlaneFilename(type, layerIdentifier), framePlanes, {type});
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

QString TAnimationFileAccessor::writeAnimation(TFramePlanes& framePlanes, const QString& layerIdentifier)
{
    return writeWith(&TAnimationFileAccessor::writePlanes, framePlanes, layerIdentifier);
}

QString TAnimationFileAccessor::writeAnimationTrueColor(TFramePlanes& framePlanes, const QString& layerIdentifier)
{
    return writeWith(&TAnimationFileAccessor::writeTrueColorPlanes, framePlanes, layerIdentifier);
}

QString TAnimationFileAccessor::writeAnimation()
{
    const TProjectLayerList layers =
        FProject != nullptr ? ExportLayers(*FProject, FProject->frameExportSettings.layerSelection)
                            : TProjectLayerList{};
    if (layers.empty())
        return GetText(QStringLiteral("STRING_CONST.error.noLayersToProcess"));
    const TFrameExportSettings& settings = FProject->frameExportSettings;

    // A lone layer needs no merge and takes the plain file name. Its transparent colour is the one
    // the caller set, unlike in the branches below, which set their own.
    if (IsSingleLayerExport(layers, settings.flattenLayers) && !settings.flattenToBackgroundColor) {
        auto scaled = createExportScaledPlanes(*layers.front()->framePlanes());
        return writeAnimation(*scaled, QString());
    }
    const int32_t frameCount = FFramesToProcess != 0 ? FFramesToProcess : FProject->getFrameCount();
    if (!settings.flattenLayers) {
        for (TProjectLayer* layer : layers) {
            // The accessor holds one transparent colour for whatever it writes next, so each
            // layer's must be set before its write. The last layer's stays set after the export.
            FTransparentColor = layer->transparentColor();
            auto scaled = createExportScaledPlanes(*layer->framePlanes());
            const QString identifier = getLayerIdentifier(*layer);
            // Frames with differing colour tables go out in true colour when the format can do
            // that; otherwise they take the indexed path, where colorTablesRefusal has its say
            // beforehand.
            const QString result = !layer->isIndexedColorTablesEqual() && isWriteTrueColorSupported()
                                       ? writeAnimationTrueColor(*scaled, identifier)
                                       : writeAnimation(*scaled, identifier);
            if (!result.isEmpty())
                return result;
        }
        return QString();
    }
    if (isWriteTrueColorSupported())
        return writeFlattenedAnimationTrueColor();
    return writeMergedIndexed(frameCount);
}

QString TAnimationFileAccessor::planesRefusal(const TFramePlanes& framePlanes) const
{
    // The size is asked first, and the colour tables only when it passes, so the user gets one
    // reason at a time.
    const QString refusal = sizeRefusal(TPoint{framePlanes.width(), framePlanes.height()});
    return refusal.isEmpty() ? colorTablesRefusal(framePlanes) : refusal;
}

// Follows the choices of writeAnimation().
QString TAnimationFileAccessor::projectRefusal()
{
    if (FProject == nullptr)
        return QString();
    const TFrameExportSettings& settings = FProject->frameExportSettings;
    const TProjectLayerList layers = ExportLayers(*FProject, settings.layerSelection);
    // Not a refusal here: writeAnimation() itself reports that there are no layers.
    if (layers.empty())
        return QString();
    // The size is checked as exported, not as drawn: a 320 x 200 project with zoom 2 and no pixel
    // size scaling is asked about as 640 x 400.
    if (const QString refusal = sizeRefusal(getExportSize(TPoint{FProject->getWidth(), FProject->getHeight()}));
        !refusal.isEmpty())
        return refusal;
    if (IsSingleLayerExport(layers, settings.flattenLayers) && !settings.flattenToBackgroundColor)
        return colorTablesRefusal(*layers.front()->framePlanes());
    if (settings.flattenLayers)
        return QString();
    const bool trueColor = isWriteTrueColorSupported();
    // The condition is the exact opposite of the true colour test in writeAnimation(), so just the
    // layers that will be written indexed are asked.
    for (const TProjectLayer* layer : layers)
        if (layer->isIndexedColorTablesEqual() || !trueColor)
            if (const QString refusal = colorTablesRefusal(*layer->framePlanes()); !refusal.isEmpty())
                return refusal;
    return QString();
}

QString TAnimationFileAccessor::writeMergedIndexed(int32_t frameCount)
{
    const TFrameExportSettings& settings = FProject->frameExportSettings;
    const QString noMemory = GetText(QStringLiteral("STRING_CONST.000D"));
    const int32_t first = FFirstFrame + 1;
    const int32_t last = FFirstFrame + frameCount;
    // The range is 1-based and must lie within the project: FFirstFrame 4 and frameCount 3 give
    // frames 5 to 7, so at least 7 frames are needed. A bad range gets the same message as a
    // failed merge.
    if (frameCount < 1 || first < 1 || last > FProject->getFrameCount())
        return noMemory;

    TExportMergeOptions options;
    options.flattenEffects = settings.includeEffects;
    options.useEffectsOfAllLayers = settings.includeEffects;
    options.flattenToBackgroundColor = settings.flattenToBackgroundColor;
    auto temporary = exportMerger().mergeToTemporaryLayer(*FProject, ExportLayers(*FProject, settings.layerSelection),
                                                          first, last, options);
    if (!temporary || temporary->framePlanes() == nullptr
        || temporary->framePlanes()->getFrameCount() < frameCount)
        return noMemory;

    // Once the frames are laid on the background colour no index stands for transparent, hence -1.
    FTransparentColor = settings.flattenToBackgroundColor ? -1 : temporary->transparentColor();
    // The merged frames may have other tables than their source layers, so the flag is worked out
    // from the frames themselves.
    temporary->setIndexedColorTablesEqual(temporary->scanIfIndexedColorTablesEqual());
    // The writer sees the merged frames from 1 on, each with its project delay.
    for (int32_t i = 0; i + FFirstFrame < DelayTableSize; ++i)
        (*FDelays)[i] = FProject->delays[i + FFirstFrame];
    // Must come after the delay shift, which still needs the old value: with FFirstFrame 4, slot 0
    // takes the project's slot 4. Left at 4, the writer would skip the first merged frames. Both
    // changes outlast the call, so the next export has to bind the project and set its range
    // again.
    FFirstFrame = 0;
    auto scaled = createExportScaledPlanes(*temporary->framePlanes());
    return writeAnimation(*scaled, QString());
}

// Writes nothing and returns the empty string that means success. writeAnimation() comes here for
// flattened exports once isWriteTrueColorSupported() is true, so a format that answers true must
// override this as well; renderFlattenedFrame gives it the frames.
QString TAnimationFileAccessor::writeFlattenedAnimationTrueColor()
{
    return QString();
}

TSaveFiles TAnimationFileAccessor::getSaveFiles(const QString& layerIdentifier)
{
    // The alpha side file is written with the alpha plane, else removed.
    const bool alphaApart = FProject != nullptr && FProject->isAlphaEnabled()
                            && mustWritePlanesWithDifferentFiles({fctIndexedColor, fctAlpha});
    // The braces fill written first, then removed. The alpha file lands in exactly one of them,
    // matching writeWith, which deletes it before writing anything.
    TSaveFiles files{{getPlaneFilename(fctIndexedColor, layerIdentifier)}, {}};
    (alphaApart ? files.written : files.removed) << getPlaneFilename(fctAlpha, layerIdentifier);
    return files;
}

// Follows the choices of writeAnimation().
TSaveFiles TAnimationFileAccessor::getSaveFilesByExport()
{
    const TProjectLayerList layers =
        FProject != nullptr ? ExportLayers(*FProject, FProject->frameExportSettings.layerSelection)
                            : TProjectLayerList{};
    if (layers.empty())
        return {};
    const TFrameExportSettings& settings = FProject->frameExportSettings;
    if (IsSingleLayerExport(layers, settings.flattenLayers) && !settings.flattenToBackgroundColor)
        return getSaveFilesOf(QString(), false);
    // A merged export is one file under the plain name, whatever the number of layers.
    if (settings.flattenLayers)
        return getSaveFilesOf(QString(), isWriteTrueColorSupported());
    TSaveFiles files;
    for (TProjectLayer* layer : layers)
        files.add(getSaveFilesOf(getLayerIdentifier(*layer),
                                 !layer->isIndexedColorTablesEqual() && isWriteTrueColorSupported()));
    return files;
}

TSaveFiles TAnimationFileAccessor::getSaveFilesOf(const QString& layerIdentifier, bool)
{
    return getSaveFiles(layerIdentifier);
}

QString TAnimationFileAccessor::layerFilesCollision()
{
    if (FProject == nullptr)
        return QString();
    const TProjectLayerList layers = ExportLayers(*FProject, FProject->frameExportSettings.layerSelection);
    const TFrameExportSettings& settings = FProject->frameExportSettings;
    // Flattened and single-layer exports cannot collide with themselves. Layers apart can: two
    // with the same caption get the same identifier and thus the same file name.
    if (settings.flattenLayers || IsSingleLayerExport(layers, settings.flattenLayers))
        return QString();
    // The files of each layer as getSaveFilesByExport gives them.
    return LayerFilesCollision(layers, [this](const TProjectLayer& layer) {
        return getSaveFilesOf(getLayerIdentifier(layer),
                              !layer.isIndexedColorTablesEqual() && isWriteTrueColorSupported());
    });
}

bool TAnimationFileAccessor::isReadSupported()
{
    return false;
}

bool TAnimationFileAccessor::isWriteSupported()
{
    return false;
}

// The answer steers writeAnimation(), projectRefusal and the file lists alike, so it should not
// change between asking about an export and running it.
bool TAnimationFileAccessor::isWriteTrueColorSupported()
{
    return false;
}

bool TAnimationFileAccessor::isAppendingSupported()
{
    return false;
}

bool TAnimationFileAccessor::isAreaSaveSupported()
{
    return false;
}

// Alpha counts as present when the file itself carries it or when an alpha side file lies beside
// the current file name.
bool TAnimationFileAccessor::isAlphaEnabled()
{
    return FAlphaEnabled || planeFileExists(fctAlpha);
}

QString TAnimationFileAccessor::getPlaneFilename(TFrameContainerType planeType, const QString& layerIdentifier) const
{
    return PlaneSideFileName(FFilename, planeType, layerIdentifier);
}

int32_t TAnimationFileAccessor::getFramesToProcess(const TFramePlanes& framePlanes) const
{
    return FFramesToProcess != 0 ? FFramesToProcess : framePlanes.getFrameCount();
}

TDelays TAnimationFileAccessor::getDelays() const
{
    // Checked apart from delays(): binding a null project keeps the earlier copy, and this test
    // keeps it from being used.
    if (FProject != nullptr)
        return delays();
    return TDelays{};
}

bool TAnimationFileAccessor::renderFlattenedFrame(int32_t frameNumber, TBaseBitmap& bitmap)
{
    if (FProject == nullptr)
        return false;
    const TFrameExportSettings& settings = FProject->frameExportSettings;
    // The same options as in writeMergedIndexed, so true colour and indexed exports composite
    // alike.
    TExportMergeOptions options;
    options.flattenEffects = settings.includeEffects;
    options.useEffectsOfAllLayers = settings.includeEffects;
    options.flattenToBackgroundColor = settings.flattenToBackgroundColor;
    const TProjectLayerList layers = ExportLayers(*FProject, settings.layerSelection);
    const int32_t width = FProject->getWidth();
    const int32_t height = FProject->getHeight();
    // At project size the frame is rendered straight into the bitmap; otherwise it goes through a
    // project-sized one and is enlarged below.
    if (bitmap.getWidth() == width && bitmap.getHeight() == height)
        return exportMerger().renderFrame(*FProject, layers, frameNumber, bitmap, options);

    TBaseBitmap projectSized;
    if (!projectSized.resize(width, height, true)
        || !exportMerger().renderFrame(*FProject, layers, frameNumber, projectSized, options))
        return false;
    // Whole factors, so each source pixel becomes a solid block: 100 columns into 300 give factor
    // 3, columns 0 to 2 read source column 0 and column 299 reads 99. The inner max avoids
    // dividing by zero, and the outer one keeps a smaller bitmap from giving factor 0, which the
    // loop would divide by; such a bitmap gets the top left part, not a reduced picture.
    const int32_t factorX = std::max(1, bitmap.getWidth() / std::max(1, width));
    const int32_t factorY = std::max(1, bitmap.getHeight() / std::max(1, height));
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        for (int32_t x = 0; x < bitmap.getWidth(); ++x) {
            TPixel pixel;
            projectSized.getPixel(x / factorX, y / factorY, pixel);
            bitmap.setPixel(x, y, pixel);
        }
    return true;
}

bool TAnimationFileAccessor::planeFileExists(TFrameContainerType planeType) const
{
    return SideFileExists(getPlaneFilename(planeType, QString()));
}

// The caller owns the planes returned and must keep them until its write has finished.
std::unique_ptr<TFramePlanes> TAnimationFileAccessor::createExportScaledPlanes(TFramePlanes& framePlanes)
{
    return TScaling::simpleScale(framePlanes, -1, getExportSize(TPoint{framePlanes.width(), framePlanes.height()}));
}

TPoint TAnimationFileAccessor::getExportSize(const TPoint& size) const
{
    return ExportSize(FProject, size);
}

QString TAnimationFileAccessor::getLayerIdentifier(const TProjectLayer& layer) const
{
    return FProject != nullptr ? ExportLayerIdentifier(*FProject, layer) : QString();
}

TFrameContainerType TAnimationFileAccessor::getPlaneTypeToProcess(TPlaneTypeSet planes)
{
    // Alpha is chosen just when it comes without indexed colour. Both together, or the empty set
    // used for a combined file, give indexed colour.
    return planes.contains(fctAlpha) && !planes.contains(fctIndexedColor) ? fctAlpha : fctIndexedColor;
}

IFrameExportMerger& TAnimationFileAccessor::exportMerger() const
{
    // The merger that was set is not owned here, so whoever set it must keep it alive or set null,
    // which brings back the default.
    return FExportMerger != nullptr ? *FExportMerger : DefaultFrameExportMerger();
}
