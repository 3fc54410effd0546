/*
 * Connects the program's image and animation accessors to the TGIF decoder and the TGIFAnimExport
 * writer. Frames are numbered from 1 for both, so a single frame travels in an array whose slot 0
 * is null. Reading calls getInfo and then processFrames on the same TGIF, because the second uses
 * the image count, transparent index and trailer flag the first left in the object. Results come
 * back as texts, where an empty one means success. The transparent index is kept in
 * FTransparentColor, with -1 for none, and goes from there to the writer.
 */
#include "fileformats/gif_file_accessors.h"

#include "core/text_table.h"
#include "fileformats/gif_reader.h"
#include "fileformats/gif_writer.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"

namespace {

QString NotValidGif()
{
    return GetText(QStringLiteral("STRING_CONST.001B"));
}

// The file can state up to 65535 in each direction, so the size is held against the frame's own
// limit before it is accepted.
bool IsFrameSize(int32_t width, int32_t height)
{
    return width >= 1 && height >= 1 && width <= TFrame::MaxRunLength && height <= TFrame::MaxRunLength;
}

// One plane is handled per call: a set with both indexed colour and alpha gives the indexed plane,
// and so does an empty set.
TFrameContainerType PlaneOf(TPlaneTypeSet planes)
{
    return planes.contains(fctIndexedColor) || planes.isEmpty() ? fctIndexedColor : fctAlpha;
}

} // namespace

// --- Image ----------------------------------------------------------------------------

void TImageFileAccessorGif::reset()
{
    TImageFileAccessor::reset();
    // Without a project the option falls back to false.
    FOptimizeColors = FProject != nullptr && FProject->projectSettings()->optimizeGifColors();
}

QString TImageFileAccessorGif::getFileInfo(const QString& fileName)
{
    TGIF gif;
    uint16_t frames = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // FTransparentColor is passed by reference and set to -1 before the file is opened, so it
    // changes even when the call fails. Width and height are stored only after the size check.
    const QString error = gif.getInfo(fileName, frames, width, height, FTransparentColor);
    if (!error.isEmpty())
        return error;
    if (!IsFrameSize(width, height))
        return NotValidGif();
    FWidth = width;
    FHeight = height;
    return QString();
}

QString TImageFileAccessorGif::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (target == nullptr)
        return QString();
    TGIF gif;
    uint16_t frames = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    QString error = gif.getInfo(fileName, frames, width, height, FTransparentColor);
    if (!error.isEmpty())
        return error;
    TDelays scratch{};
    // The range 1 to 1 decodes just the first image, into slot 1. The delays are needed by the
    // call but dropped here.
    return gif.processFrames(fileName, 1, 1, TFrameArray{nullptr, target}, scratch);
}

QString TImageFileAccessorGif::writePlanes(const QString& fileName, TFramePlanes& framePlanes,
                                           TPlaneTypeSet planes)
{
    TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (source == nullptr)
        return GetText(QStringLiteral("STRING_CONST.001F"));
    TDelays delays{};
    TGIFAnimExport writer;
    // One frame cannot differ from itself in palette, hence the fixed true at the end; the loop
    // count is 1 and the delays stay zero.
    return writer.save(fileName, TFrameArray{nullptr, source}, delays, 1, 1, FTransparentColor != -1,
                       FTransparentColor, 1, FMinimizeColorDepth, FOptimizeColors, true);
}

QString TImageFileAccessorGif::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.gif"));
}

QString TImageFileAccessorGif::getFileExtension() const
{
    return QStringLiteral("gif");
}

QString TImageFileAccessorGif::getFileTypeId() const
{
    return QStringLiteral("gif");
}

// --- Animation ------------------------------------------------------------------------------

void TAnimationFileAccessorGif::reset()
{
    TAnimationFileAccessor::reset();
    // The project's option comes back only when setProject is next called with a project.
    FOptimizeColors = false;
}

void TAnimationFileAccessorGif::setProject(TProject* project)
{
    TAnimationFileAccessor::setProject(project);
    // A null project leaves the option at its earlier value.
    if (project != nullptr)
        FOptimizeColors = project->projectSettings()->optimizeGifColors();
}

QString TAnimationFileAccessorGif::getFileInfo(const QString& fileName)
{
    TGIF gif;
    uint16_t frames = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const QString error = gif.getInfo(fileName, frames, width, height, FTransparentColor);
    if (!error.isEmpty())
        return error;
    if (!IsFrameSize(width, height))
        return NotValidGif();
    FNumberOfFrames = std::min<int32_t>(frames, MaxFrames);
    FWidth = width;
    FHeight = height;
    return QString();
}

QString TAnimationFileAccessorGif::readPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                              TPlaneTypeSet planes)
{
    // One decoder for the header and the images.
    TGIF gif;
    uint16_t frames = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    QString error = gif.getInfo(fileName, frames, width, height, FTransparentColor);
    if (!error.isEmpty())
        return error;
    if (!IsFrameSize(width, height))
        return NotValidGif();
    FNumberOfFrames = std::min<int32_t>(frames, MaxFrames);
    FWidth = width;
    FHeight = height;
    // FFramesToProcess 0 stands for all images of the file, up to MaxFrames.
    const int32_t count = FFramesToProcess != 0 ? FFramesToProcess : FNumberOfFrames;
    TFrameContainer* target = framePlanes.getPlane(PlaneOf(planes));
    if (target == nullptr)
        return QString();
    TDelays delays = getDelays();
    // FFirstFrame counts from 0 and is the place in the project, not in the file: with FFirstFrame
    // 4 and count 3, the file's first three images go to frames 5 to 7.
    error = gif.processFrames(fileName, FFirstFrame + 1, FFirstFrame + count, target->getAsArray(), delays);
    // Stored after a failure too, so that the images decoded before it keep their delays.
    if (FProject != nullptr)
        FProject->delays = delays;
    return error;
}

QString TAnimationFileAccessorGif::writePlanes(const QString& fileName, TFramePlanes& framePlanes,
                                               TPlaneTypeSet planes)
{
    const int32_t count = getFramesToProcess(framePlanes);
    const int32_t loopCount = FProject != nullptr ? FProject->projectSettings()->gifLoopCount() : 1;
    TFrameContainer* source = framePlanes.getPlane(PlaneOf(planes));
    // The whole range must exist in the plane: FFirstFrame 2 with count 3 needs at least 5 frames.
    if (source == nullptr || count < 1 || FFirstFrame < 0 || FFirstFrame + count > source->frameCount())
        return GetText(QStringLiteral("STRING_CONST.001F"));
    // Compared over the exported frames only; the writer receives the answer as its last argument.
    const bool tablesEqual = source->scanIfPalettesEqual(FFirstFrame + 1, FFirstFrame + count);
    TGIFAnimExport writer;
    return writer.save(fileName, source->getAsArray(), getDelays(), FFirstFrame + 1, FFirstFrame + count,
                       FTransparentColor != -1, FTransparentColor, loopCount, FMinimizeColorDepth, FOptimizeColors,
                       tablesEqual);
}

QString TAnimationFileAccessorGif::writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

QString TAnimationFileAccessorGif::getFileBoxDescription()
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.gif"));
}

QString TAnimationFileAccessorGif::getFileExtension()
{
    return QStringLiteral("gif");
}

QString TAnimationFileAccessorGif::getFileTypeId()
{
    return QStringLiteral("gif");
}
