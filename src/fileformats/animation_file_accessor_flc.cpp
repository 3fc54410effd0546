/*
 * Loads and saves FLC animations by handing the file work to TFlcReader and TFLIC and keeping only
 * the accessor's own state. Information and reading both start with ReadHeader, which refuses
 * sizes a frame can't hold, and then copy header, size and frame count into the accessor's fields.
 * FFirstFrame counts from 0 while the reader and writer are given frame numbers from 1, hence the
 * + 1 in the calls. The FLI accessor inherits the reading and replaces the write and the file type
 * texts.
 */
#include "fileformats/animation_file_accessor_flc.h"

#include <algorithm>

#include "core/text_table.h"
#include "fileformats/flc_reader.h"
#include "model/image/frame.h"
#include "model/project/project.h"

namespace {

// Reads the header with the reader (which keeps the file open).
QString ReadHeader(TFlcReader& reader, const QString& fileName)
{
    const QString error = reader.readFlcHeader(fileName);
    if (!error.isEmpty())
        return error;
    if (reader.width() < 1 || reader.height() < 1 || reader.width() > TFrame::MaxRunLength
        || reader.height() > TFrame::MaxRunLength)
        return GetText(QStringLiteral("STRING_CONST.0036"));
    return QString();
}

} // namespace

QString TAnimationFileAccessorFlc::getFileInfo(const QString& fileName)
{
    TFlcReader reader;
    const QString error = ReadHeader(reader, fileName);
    // ReadHeader leaves the file open even when it refuses the size, so the close comes before the
    // error is looked at. On an error the fields keep what the last good file gave them.
    reader.close();
    if (!error.isEmpty())
        return error;
    FFileHeader = reader.fileHeader();
    FNumberOfFrames = std::min(reader.frameCount(), MaxFrames);
    FWidth = reader.width();
    FHeight = reader.height();
    return QString();
}

QString TAnimationFileAccessorFlc::readPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                              TPlaneTypeSet planes)
{
    // Set before anything can fail, so an early return leaves the first frame's number here and
    // not one from an earlier read.
    FLastFrameSetInFull = FFirstFrame + 1;
    // One reader (and one file buffer) for the header and the frames.
    TFlcReader reader;
    QString error = ReadHeader(reader, fileName);
    reader.close();
    if (!error.isEmpty())
        return error;
    FFileHeader = reader.fileHeader();
    FNumberOfFrames = std::min(reader.frameCount(), MaxFrames);
    FWidth = reader.width();
    FHeight = reader.height();
    // Zero frames to process stands for the whole file, as counted by the header.
    const int32_t count = FFramesToProcess != 0 ? FFramesToProcess : FNumberOfFrames;
    // One file holds one plane. A set with both planes, or an empty set, takes the colour plane;
    // alpha is used only when the set lacks the colour plane.
    TFrameContainer* target = framePlanes.getPlane(planes.contains(fctIndexedColor) || planes.isEmpty()
                                                       ? fctIndexedColor
                                                       : fctAlpha);
    if (target == nullptr)
        return QString();
    // Without a project the delays still need somewhere to go, so they land in a local table and
    // are dropped.
    TDelays scratch{};
    TDelays& delays = FProject != nullptr ? FProject->delays : scratch;
    reader.setOnFrameRead(FOnFrameRead);
    error = reader.readFlcFrames(fileName, FFirstFrame + 1, count, *target, delays, 0, 0);
    // Copied before the error is returned, so it also tells how far a failed read came.
    FLastFrameSetInFull = reader.lastFrameSetInFull();
    reader.close();
    return error;
}

QString TAnimationFileAccessorFlc::writePlanes(const QString& fileName, TFramePlanes& framePlanes,
                                               TPlaneTypeSet planes)
{
    const int32_t count = getFramesToProcess(framePlanes);
    TFrameContainer* source = framePlanes.getPlane(planes.contains(fctIndexedColor) || planes.isEmpty()
                                                       ? fctIndexedColor
                                                       : fctAlpha);
    // The range must lie inside the plane: with FFirstFrame 5 and count 3 the frames are 6 to 8,
    // so at least 8 must exist.
    if (source == nullptr || count < 1 || FFirstFrame < 0 || FFirstFrame + count > source->frameCount())
        return GetText(QStringLiteral("STRING_CONST.001F"));
    const TDelays delays = getDelays();
    TFLIC writer;
    // The last two arguments are the inclusive right and bottom pixels: 319 and 199 for planes of
    // 320 x 200.
    return writer.SaveFrames(fileName, *source, delays, FFirstFrame + 1, FFirstFrame + count, 0, 0,
                             framePlanes.width() - 1, framePlanes.height() - 1);
}

QString TAnimationFileAccessorFlc::writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

QString TAnimationFileAccessorFlc::getFileBoxDescription()
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.flc"));
}

QString TAnimationFileAccessorFlc::getFileExtension()
{
    return QStringLiteral("flc");
}

QString TAnimationFileAccessorFlc::getFileTypeId()
{
    return QStringLiteral("flc");
}

QString TAnimationFileAccessorFli::writePlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

QString TAnimationFileAccessorFli::getFileBoxDescription()
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.fli"));
}

QString TAnimationFileAccessorFli::getFileExtension()
{
    return QStringLiteral("fli");
}

QString TAnimationFileAccessorFli::getFileTypeId()
{
    return QStringLiteral("fli");
}
