/*
 * Reads and writes SPR animations: a short header, then for each frame its delay, its palette and
 * its uncompressed pixels, and last an optional mark with the transparent colour. Reading takes
 * the sizes from getFileInfo() first, because the position of every frame follows from width and
 * height alone. Writing builds the whole file in memory and hands it over in one step.
 * FTransparentColor is shared by both directions, so an index found by a read is stored again by a
 * later write.
 */
#include "fileformats/animation_file_accessor_spr.h"

#include <algorithm>
#include <vector>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "core/ui_services.h"
#include "fileformats/format_bytes.h"
#include "model/project/project.h"

using namespace formatbytes;

namespace {

int32_t SprProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

const char Trailer[] = "TRANSP";

TFrameContainerType SprPlane(TPlaneTypeSet planes)
{
    // Alpha is taken only when the set holds it without the colour plane; both together, or an
    // empty set, give the colour plane.
    return planes.contains(fctIndexedColor) || !planes.contains(fctAlpha) ? fctIndexedColor : fctAlpha;
}

} // namespace

QString TAnimationFileAccessorSpr::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes, HeaderSize))
        return Text("STRING_CONST.0042");
    TByteReader r(bytes);
    const uint8_t* signature = r.take(3);
    if (signature == nullptr || QByteArray(reinterpret_cast<const char*>(signature), 3) != "SPR")
        return Text("STRING_CONST.0043");
    const int32_t frames = r.u16le();
    const int32_t width = r.u16le();
    const int32_t height = r.u16le();
    // One check after the three numbers covers them all, so a file cut off anywhere in the header
    // is refused before a field is changed.
    if (!r.ok())
        return ReadFailure("STRING_CONST.0042", r);
    if (width > TFrame::MaxRunLength || height > TFrame::MaxRunLength)
        return Text("STRING_CONST.0043");
    FNumberOfFrames = std::min(frames, MaxFrames);
    FWidth = width;
    FHeight = height;
    FColorBitDepth = 8;
    FAlphaEnabled = false;
    return QString();
}

QString TAnimationFileAccessorSpr::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    // Sets FWidth, FHeight and FNumberOfFrames, which the frame loop relies on to find its way
    // through the bytes.
    QString error = getFileInfo(fileName);
    if (!error.isEmpty())
        return error;
    TProgressScope progress(SprProgressId());
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return Text("STRING_CONST.0042");
    const int32_t requested = FFramesToProcess > 0 ? FFramesToProcess : FNumberOfFrames;
    // A request for more frames than the file holds is cut down: 20 asked of a file with 12 reads
    // 12.
    const int32_t count = std::min(requested, FNumberOfFrames);
    const TFrameContainerType planeType = SprPlane(planes);
    TByteReader r(bytes);
    r.seek(HeaderSize);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t number = FFirstFrame + 1 + i;
        const uint16_t delay = r.u16le();
        const uint8_t* palette = r.take(PaletteSize);
        // Taken at the file's full size, whatever the frame's size, so that the next frame starts
        // at the right byte. The palette and pixel pointers may be used only after the check
        // below.
        const uint8_t* pixels = r.take(int64_t{FWidth} * FHeight);
        if (!r.ok())
            return ReadFailure("STRING_CONST.0042", r);
        // Delays are indexed by frame number, from 1 for the first frame; numbers past the table
        // are read but not kept.
        if (FProject != nullptr && number < int32_t(FProject->delays.size()))
            FProject->delays[size_t(number)] = delay;
        TFrame* frame = framePlanes.getFrame(planeType, number);
        if (frame == nullptr)
            break;
        TRGBTable8 table{};
        for (size_t c = 0; c < table.size(); ++c)
            table[c] = TRGBTableEntry{palette[c * 3], palette[c * 3 + 1], palette[c * 3 + 2], 0};
        frame->setPalette(table, fpsOverrideBackup);
        // Rows are clipped to the frame.
        const int32_t width = std::min(FWidth, frame->width());
        // The source advances by the file's width and not the clipped one, so each row starts at
        // its own first pixel.
        for (int32_t y = 0; y < std::min(FHeight, frame->height()) && width > 0; ++y)
            frame->setPixels(0, y, pixels + int64_t{y} * FWidth, width);
        progress.row(i, count);
        // Escape stops the read but returns no error; the frames stored so far remain.
        if (IsEscapeKeyDown())
            break;
    }
    // Cleared first, so that a file without the mark doesn't keep the index of the file read
    // before it.
    FTransparentColor = -1;
    const uint8_t* trailer = r.take(6);
    if (trailer != nullptr && QByteArray(reinterpret_cast<const char*>(trailer), 6) == Trailer) {
        const uint8_t index = r.u8();
        if (r.ok())
            FTransparentColor = index;
    }
    return QString();
}

QString TAnimationFileAccessorSpr::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(SprProgressId());
    const int32_t count = getFramesToProcess(framePlanes);
    const int32_t width = framePlanes.width();
    const int32_t height = framePlanes.height();
    // The header stores these as 16-bit numbers; a width of 70000 would be written as 4464 and the
    // file could not be read back.
    if (count < 1 || count > 0xFFFF || width > 0xFFFF || height > 0xFFFF)
        return Text("STRING_CONST.0044");
    const TFrameContainerType planeType = SprPlane(planes);
    const TDelays delays = getDelays();
    // Nothing touches the disk until the frames are all in this buffer, so a missing frame can
    // return an error halfway without leaving a partial file.
    QByteArray out("SPR");
    PutU16LE(out, uint32_t(count));
    PutU16LE(out, uint32_t(width));
    PutU16LE(out, uint32_t(height));
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t number = FFirstFrame + 1 + i;
        const TFrame* frame = framePlanes.getFrame(planeType, number);
        if (frame == nullptr)
            return Text("STRING_CONST.0044");
        // A frame number beyond the delay table gets 0, which keeps the two bytes in place for the
        // reader.
        PutU16LE(out, number < int32_t(delays.size()) ? delays[size_t(number)] : 0);
        // Only red, green and blue are stored, in the order readPlanes() takes them.
        for (const TRGBTableEntry& e : *frame->getRgbTablePtr()) {
            PutU8(out, e.red);
            PutU8(out, e.green);
            PutU8(out, e.blue);
        }
        for (int32_t y = 0; y < height; ++y) {
            frame->getPixels(0, y, row.data(), width);
            out.append(reinterpret_cast<const char*>(row.data()), width);
        }
        progress.row(i, count);
        // Escape cancels the save: the old file stays as it was.
        if (IsEscapeKeyDown())
            return Text("STRING_CONST.0044");
    }
    // -1 means no transparent colour, and then the mark is left out altogether.
    if (FTransparentColor != -1) {
        out += Trailer;
        PutU8(out, uint32_t(FTransparentColor) & 0xFF);
    }
    // The format's own text, then the writer's: the file, why and that the old file is unchanged.
    if (const QString error = WriteFileReplacing(fileName, out); !error.isEmpty())
        return Text("STRING_CONST.0044") + QStringLiteral("\r\n") + error;
    return QString();
}

QString TAnimationFileAccessorSpr::getFileBoxDescription()
{
    return Text("STRING_CONST.fileBoxDescription.spr");
}
