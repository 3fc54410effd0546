/*
 * Reads video frames into the planes of an animation and writes frames, or flattened pictures of
 * the project, as a video. Both writers settle the area, the delays and the compression options
 * first, then hand WriteAviFrames a callback that fills one buffer of 24-bit rows per frame. That
 * function owns the temporary file, the timing and the final replacement, and reports through a
 * result struct which the callers turn into a message. Since a video has a single frame time,
 * differing delays survive only when frames are repeated. Reading goes the other way and gives the
 * frames it reads one common delay.
 */
#include "fileformats/animation_file_accessor_avi.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/numeric.h"
#include "core/progress.h"
#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "fileformats/accessor_support.h"
#include "fileformats/avi_codec_chooser.h"
#include "fileformats/format_bytes.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/imaging/color_quantization.h"
#include "model/project/project.h"
#include "platform/avi_file.h"

using namespace formatbytes;

namespace {

int32_t AviProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// Delays are rounded down to multiples of this before the frame time is chosen, and it is also the
// shortest frame time written.
constexpr int32_t DelayStep = 20;

// Empty for success.
QString CodeText(uint32_t code)
{
    return code == avi::AVIERR_OK ? QString() : GetText(avi::AviErrorTextId(code));
}

// Bottom-up 24-bit rows of an area of one indexed frame through its colour
// table.
void FrameToRows(const TFrame& frame, const TRectangle& area, std::vector<uint8_t>& rows, int64_t stride)
{
    const TRGBTable8& table = *frame.getRgbTablePtr();
    std::vector<uint8_t> indexes(static_cast<size_t>(area.width));
    for (int32_t y = 0; y < area.height; ++y) {
        frame.getPixels(area.left, area.top + y, indexes.data(), area.width);
        // The top line of the area goes last in the buffer: with a height of 3, y = 0 fills buffer
        // row 2 and y = 2 fills row 0.
        uint8_t* row = rows.data() + (area.height - 1 - y) * stride;
        for (int32_t x = 0; x < area.width; ++x) {
            const TRGBTableEntry& e = table[indexes[size_t(x)]];
            row[x * 3] = e.blue;
            row[x * 3 + 1] = e.green;
            row[x * 3 + 2] = e.red;
        }
    }
}

// Bottom-up 24-bit rows of an area of a 32-bit bitmap.
void BitmapToRows(const TBaseBitmap& bitmap, const TRectangle& area, std::vector<uint8_t>& rows, int64_t stride)
{
    std::vector<TPixel> pixels(static_cast<size_t>(area.width));
    for (int32_t y = 0; y < area.height; ++y) {
        bitmap.getPixels(area.left, area.top + y, area.width, pixels.data());
        uint8_t* row = rows.data() + (area.height - 1 - y) * stride;
        for (int32_t x = 0; x < area.width; ++x) {
            row[x * 3] = pixels[size_t(x)].blue;
            row[x * 3 + 1] = pixels[size_t(x)].green;
            row[x * 3 + 2] = pixels[size_t(x)].red;
        }
    }
}

// The area of a width x height image in an image of the scaled size: edges
// go outward so that every scaled pixel the area touches is kept.
TRectangle ScaleArea(const TRectangle& area, int32_t width, int32_t height, const TPoint& scaled)
{
    // Left and top round down, right and bottom round up. At half size from a width of 100, an
    // area from 33 to 43 maps to 16.5 and 21.5 and becomes 16 to 22. The products are formed in 64
    // bits so that large sizes do not overflow.
    const int64_t left = int64_t{area.left} * scaled.x / width;
    const int64_t top = int64_t{area.top} * scaled.y / height;
    const int64_t right = ((int64_t{area.left} + area.width) * scaled.x + width - 1) / width;
    const int64_t bottom = ((int64_t{area.top} + area.height) * scaled.y + height - 1) / height;
    return TRectangle::fromValues(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

// The delays of the frames first + 1 .. first + count (0 past the table).
std::vector<int32_t> RangeDelays(const TDelays& delays, int32_t first, int32_t count)
{
    // Entry k belongs to frame first + 1 + k. The writers' callbacks count k the same way, so a
    // delay and its picture stay paired.
    std::vector<int32_t> range;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t frame = first + 1 + k;
        range.push_back(frame < int32_t(delays.size()) ? delays[size_t(frame)] : 0);
    }
    return range;
}

// How a run of frames went into a file.
struct TAviFramesWritten
{
    uint32_t code = avi::AVIERR_OK;
    bool outOfMemory = false; // no row buffer: nothing was written
    bool stopped = false;     // fillRows asked to stop
    QString error;            // the file refused or not put in place, with the reason
};

// Writes the 24-bit rows of `area` that fillRows(k, rows, stride) puts into
// the buffer, one frame per delay, repeated to stretch long delays when
// `expand` is set. A stop closes the file as it is, or drops it with
// `cancelOnStop`.
TAviFramesWritten WriteAviFrames(const QString& fileName, const TRectangle& area,
                                 const std::vector<int32_t>& rangeDelays, const TAviCompressOptions& options,
                                 bool expand, bool cancelOnStop,
                                 const std::function<bool(int32_t, std::vector<uint8_t>&, int64_t)>& fillRows)
{
    // The order matters: the buffer is allocated and the target checked before a temporary file
    // exists, so these early returns have nothing to clean up. They leave code at its OK value,
    // which is why callers must look at error and outOfMemory too.
    TAviFramesWritten result;
    const int32_t frameTime = TAnimationFileAccessorAvi::FrameTime(rangeDelays);
    avi::TAviStreamSetup setup;
    setup.width = area.width;
    setup.height = area.height;
    // The stream runs at rate / scale frames per second, so with a rate of 1000 the scale is the
    // frame time in milliseconds: 40 gives 25 frames per second.
    setup.scale = uint32_t(frameTime);
    setup.rate = 1000;
    setup.options = options;

    TProgressScope progress(AviProgressId());
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16. The padding
    // keeps the zeros set below, since the row fillers write pixels only.
    const int64_t stride = ((int64_t{area.width} * 3) + 3) / 4 * 4;
    std::vector<uint8_t> rows;
    try {
        rows.assign(size_t(stride * area.height), 0);
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
        return result;
    }
    // Refused before a byte is written, as every writer refuses.
    result.error = RefusalBeforeWriting(fileName, Text("STRING_CONST.001A"));
    if (!result.error.isEmpty())
        return result;
    // The file is put in place only when complete, so a failed write never
    // destroys the user's old file.
    const QString temporary = TemporaryFileNameBeside(fileName);
    avi::TAviWriter writer;
    result.code = writer.create(temporary, setup);
    if (result.code != avi::AVIERR_OK) {
        ForgetTemporaryFile(temporary);
        return result;
    }
    const int32_t count = int32_t(rangeDelays.size());
    for (int32_t k = 0; k < count && result.code == avi::AVIERR_OK; ++k) {
        // Called once per source frame; the repetitions below write the same buffer again.
        if (!fillRows(k, rows, stride)) {
            result.stopped = true;
            break;
        }
        // Without expand each frame is written once and lasts frameTime, whatever its own delay.
        // For delays 100 and 200 the frame time is 100, and expand writes 1 and 2 frames.
        const int32_t repetitions =
            expand ? TAnimationFileAccessorAvi::Repetitions(rangeDelays[size_t(k)], frameTime) : 1;
        for (int32_t r = 0; r < repetitions && result.code == avi::AVIERR_OK; ++r)
            result.code = writer.writeFrame(rows.data(), stride);
        progress.row(k + 1, count);
    }
    // A stop without cancelOnStop passes this test, so the frames written so far are closed and
    // put in place as a shorter video.
    if (result.code != avi::AVIERR_OK || (result.stopped && cancelOnStop)) {
        writer.cancel();
        ForgetTemporaryFile(temporary);
        return result;
    }
    // Closing comes before the replacement, and only a file that closed without an error takes the
    // place of the old one.
    result.code = writer.close();
    if (result.code == avi::AVIERR_OK) {
        result.error = ReplaceFileWithTemporary(temporary, fileName);
        // The code marks the failure, while error keeps the precise reason; callers report error
        // first.
        if (!result.error.isEmpty())
            result.code = avi::AVIERR_FILEWRITE;
    }
    return result;
}

} // namespace

void TAnimationFileAccessorAvi::reset()
{
    TAnimationFileAccessor::reset();
    FAreaToWrite = TRectangle();
}

TRectangle TAnimationFileAccessorAvi::areaWithin(int32_t width, int32_t height) const
{
    // No area set means the whole image, unlike an area that lies outside the image, which gives
    // an empty rectangle below.
    if (FAreaToWrite.width <= 0 || FAreaToWrite.height <= 0)
        return TRectangle::fromValues(width, height);
    // In 64 bits: the area may reach past the 32-bit range.
    const int64_t left = std::max<int64_t>(FAreaToWrite.left, 0);
    const int64_t top = std::max<int64_t>(FAreaToWrite.top, 0);
    // An area with left -10 and width 30 is cut to 0 to 20, so it shrinks and does not move.
    const int64_t right = std::min<int64_t>(int64_t{FAreaToWrite.left} + FAreaToWrite.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t{FAreaToWrite.top} + FAreaToWrite.height, height);
    if (right <= left || bottom <= top)
        return TRectangle();
    return TRectangle::fromValues(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

// Gives milliseconds per frame for rate / scale frames per second, or 0 when either value is 0 or
// the speed is above 1000 frames per second.
int32_t TAnimationFileAccessorAvi::DelayOf(uint32_t rate, uint32_t scale)
{
    if (rate == 0 || scale == 0)
        return 0;
    // Whole frames per second only: 30000 / 1001 counts as 29 and gives a delay of 34. A rate of 1
    // with a scale of 2 comes out as 0 here and gives 2000 below. The cap keeps the result within
    // the 16-bit project delays.
    const uint32_t framesPerSecond = rate / scale;
    // Less than one frame per second: the delay is the frame time itself.
    if (framesPerSecond == 0)
        return int32_t(std::min<uint64_t>(uint64_t{1000} * scale / rate, 65535));
    return int32_t(1000 / framesPerSecond);
}

// Finds one frame time that fits all delays as well as possible. The smallest rounded delay is the
// start, and common divisors then lower it. For 100 and 250 the rounded values are 100 and 240, so
// it starts at 100 and the divisor shared with 250 brings it to 50.
int32_t TAnimationFileAccessorAvi::FrameTime(const std::vector<int32_t>& delays)
{
    int32_t frameTime = 65535;
    for (int32_t delay : delays)
        frameTime = std::min(frameTime, delay - delay % DelayStep);
    for (int32_t delay : delays)
        frameTime = std::min(frameTime, GreatestCommonDivisorByTrial(frameTime, delay));
    // Longer frame times are brought down to a divisor of 1000: 1500 becomes 500, and a long delay
    // is then made up of repeated frames.
    if (frameTime > 1000)
        frameTime = GreatestCommonDivisor(1000, frameTime);
    // A delay below 20 rounds down to 0 and takes the minimum with it; this floor also keeps
    // Repetitions from dividing by zero.
    return std::max(frameTime, DelayStep);
}

// Counts how often a frame is written to last about its delay. At a frame time of 50, a delay of
// 250 is rounded to 240, which is 4.8 frames and gives 5. A zero delay still yields 1, so no frame
// is lost.
int32_t TAnimationFileAccessorAvi::Repetitions(int32_t delay, int32_t frameTime)
{
    const double frames = double(delay - delay % DelayStep) / double(frameTime);
    return std::max(1, int32_t(std::nearbyint(frames)));
}

QString TAnimationFileAccessorAvi::getFileInfo(const QString& fileName)
{
    avi::TAviReader reader;
    const uint32_t code = reader.open(fileName);
    if (code == avi::AVIERR_NODATA)
        return CodeText(code);
    // An unsupported format is let through, since its size and length can still be reported;
    // readPlanes refuses it when it opens the file itself.
    if (code != avi::AVIERR_OK && code != avi::AVIERR_UNSUPPORTED)
        return TextWithFile("STRING_CONST.0032", fileName);
    const avi::TAviFileInfo& info = reader.info();
    // Compared as unsigned before the cast, so a huge length is cut to MaxFrames and cannot turn
    // negative.
    FNumberOfFrames = int32_t(std::min<uint32_t>(info.length, MaxFrames));
    FWidth = info.width;
    FHeight = info.height;
    FColorBitDepth = 8;
    FAlphaEnabled = false;
    FFrameDelay = DelayOf(info.rate, info.scale);
    return QString();
}

QString TAnimationFileAccessorAvi::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    // Sets the size, frame count and delay that the rest of this method relies on.
    QString error = getFileInfo(fileName);
    if (!error.isEmpty())
        return error;
    const int32_t count = FFramesToProcess > 0 ? std::min(FFramesToProcess, FNumberOfFrames) : FNumberOfFrames;
    const TFrameContainerType planeType = getPlaneTypeToProcess(planes);
    avi::TAviReader reader;
    const uint32_t code = reader.open(fileName);
    if (code == avi::AVIERR_UNSUPPORTED)
        return Text("STRING_CONST.0033");
    if (code != avi::AVIERR_OK)
        return TextWithFile("STRING_CONST.0032", fileName);

    TProgressScope progress(AviProgressId());
    // One bitmap serves all frames that need quantizing; 8-bit frames bypass it and keep their own
    // indexes and palette.
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    if (!bitmap.setSize(FWidth, FHeight))
        return Text("STRING_CONST.000D");
    avi::TAviFrame decoded;
    std::vector<uint8_t> indexes(static_cast<size_t>(FWidth));
    for (int32_t k = 0; k < count; ++k) {
        TFrame* frame = framePlanes.getFrame(planeType, FFirstFrame + 1 + k);
        if (frame == nullptr)
            break;
        if (reader.getFrame(k, decoded) != avi::AVIERR_OK)
            return Text("STRING_CONST.0037");
        const int32_t w = decoded.width;
        const int32_t h = decoded.height;
        if (decoded.bitCount == 8) {
            TRGBTable8 table{};
            // Zero colours used stands for a full table of 256. The count is also held to the
            // palette bytes present, at 4 per entry, stored as blue, green, red and a fourth byte
            // that is not used.
            const size_t entries = std::min<size_t>(decoded.colorsUsed == 0 ? 256 : decoded.colorsUsed,
                                                    decoded.palette.size() / 4);
            for (size_t i = 0; i < entries && i < 256; ++i)
                table[i] = TRGBTableEntry{decoded.palette[i * 4 + 2], decoded.palette[i * 4 + 1],
                                          decoded.palette[i * 4], 0};
            for (int32_t k2 = 0; k2 < h && k2 < frame->height(); ++k2)
                frame->setPixels(0, h - 1 - k2, decoded.rows.data() + k2 * decoded.stride,
                                 std::min(w, frame->width()));
            frame->setPalette(table, fpsOverrideBackup);
        } else {
            for (int32_t k2 = 0; k2 < h; ++k2) {
                const uint8_t* from = decoded.rows.data() + k2 * decoded.stride;
                uint8_t* to = bitmap.scanLine(h - 1 - k2);
                if (decoded.bitCount == 24) {
                    std::memcpy(to, from, size_t(w) * 3);
                } else {
                    for (int32_t x = 0; x < w; ++x) {
                        // Two bytes, low one first, hold 5 bits each of blue, green and red from
                        // the bottom; the top bit is ignored. The shift by 3 makes the largest
                        // value 248: 0x7C00 becomes red 248 with green and blue 0.
                        const uint32_t v = uint32_t(from[x * 2]) | (uint32_t(from[x * 2 + 1]) << 8);
                        to[x * 3] = uint8_t((v & 0x1F) << 3);
                        to[x * 3 + 1] = uint8_t(((v >> 5) & 0x1F) << 3);
                        to[x * 3 + 2] = uint8_t(((v >> 10) & 0x1F) << 3);
                    }
                }
            }
            // The table must be in the frame before quantizing, which is told by the same flag to
            // use it.
            if (FQuantizeUseColorTable)
                frame->setPalette(FQuantizeColorTable, fpsOverrideBackup);
            QString quantizeError;
            QuantizeBitmap(bitmap, *frame, FQuantizeColorCount, FQuantizeDither ? 1 : 0, FQuantizeUseColorTable,
                           quantizeError);
        }
        // The stream has a constant speed, so the delay found by getFileInfo goes to each frame
        // read. Frames past the delay table are skipped.
        if (FProject != nullptr && FFirstFrame + 1 + k < int32_t(FProject->delays.size()))
            FProject->delays[size_t(FFirstFrame + 1 + k)] = uint16_t(FFrameDelay);
        progress.row(k + 1, count);
        // Escape ends the read with the frames read so far.
        if (IsEscapeKeyDown())
            break;
    }
    return QString();
}

bool TAnimationFileAccessorAvi::expandDelays() const
{
    return FProject != nullptr && FProject->projectSettings() != nullptr
           && FProject->projectSettings()->expandDelayForAVI();
}

bool TAnimationFileAccessorAvi::takeOptions(TAviCompressOptions& options, bool& asked)
{
    // Options already defined in the project are used without a question. Otherwise the chooser is
    // asked if there is one, and false means that it declined, which the writers report as an
    // error.
    asked = false;
    bool defined = false;
    if (FProject != nullptr) {
        options = FProject->AviCompressOptions;
        defined = FProject->AviCompressOptionsDefined;
    }
    options.fccType = AviFourCC("vids");
    if (defined)
        return true;
    if (IAviCodecChooser* chooser = InstalledAviCodecChooser()) {
        asked = true;
        // The chooser works on a copy, so declining leaves the caller's options as they were.
        TAviCompressOptions chosen = options;
        if (!chooser->chooseCompression(chosen))
            return false;
        options = chosen;
    }
    // Applies only to options not yet defined in the project: a handler other than motion JPEG
    // falls back to uncompressed, also when no chooser is installed.
    if (options.fccHandler != AviHandlerMjpeg)
        options.fccHandler = AviHandlerUncompressed;
    return true;
}

void TAnimationFileAccessorAvi::storeOptions(const TAviCompressOptions& options)
{
    if (FProject == nullptr)
        return;
    FProject->AviCompressOptions = options;
    // From now on takeOptions returns these options without asking.
    FProject->AviCompressOptionsDefined = true;
}

QString TAnimationFileAccessorAvi::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const TFrameContainerType planeType = getPlaneTypeToProcess(planes);
    const int32_t count = getFramesToProcess(framePlanes);
    const TRectangle area = areaWithin(framePlanes.width(), framePlanes.height());
    if (count < 1 || area.width < 1 || area.height < 1)
        return Text("STRING_CONST.0034");
    const std::vector<int32_t> rangeDelays = RangeDelays(getDelays(), FFirstFrame, count);
    TAviCompressOptions options;
    bool asked = false;
    if (!takeOptions(options, asked))
        return Text("STRING_CONST.101E");
    const TAviFramesWritten written = WriteAviFrames(
        fileName, area, rangeDelays, options, expandDelays(), false,
        [&](int32_t k, std::vector<uint8_t>& rows, int64_t stride) {
            // A missing frame stops the writer. As cancelOnStop is false here, the frames before
            // it are kept and the call still succeeds.
            const TFrame* frame = framePlanes.getFrame(planeType, FFirstFrame + 1 + k);
            if (frame != nullptr)
                FrameToRows(*frame, area, rows, stride);
            return frame != nullptr;
        });
    // Tested before the code, because a target refused before writing leaves the code at OK and
    // would otherwise pass for success. The same holds for outOfMemory below.
    if (!written.error.isEmpty())
        return written.error;
    if (written.outOfMemory)
        return Text("STRING_CONST.0016");
    if (written.code != avi::AVIERR_OK)
        return CodeText(written.code);
    // Reached only after a successful write, so after a failure the next attempt asks again.
    storeOptions(options);
    return QString();
}

QString TAnimationFileAccessorAvi::writeTrueColorPlanes(const QString& fileName, TFramePlanes& framePlanes,
                                                        TPlaneTypeSet planes)
{
    return writePlanes(fileName, framePlanes, planes);
}

QString TAnimationFileAccessorAvi::writeFlattenedAnimationTrueColor()
{
    if (FProject == nullptr)
        return Text("STRING_CONST.0034");
    const int32_t count = FFramesToProcess > 0 ? FFramesToProcess : FProject->getFrameCount() - FFirstFrame;
    const TPoint size = getExportSize(TPoint{FProject->getWidth(), FProject->getHeight()});
    if (count < 1 || size.x < 1 || size.y < 1)
        return Text("STRING_CONST.000D");
    const TRectangle projectArea = areaWithin(FProject->getWidth(), FProject->getHeight());
    if (projectArea.width < 1 || projectArea.height < 1)
        return Text("STRING_CONST.0034");
    // The chosen area is in project pixels but the frames are rendered at export size, so it is
    // scaled to match the bitmap it is cut from.
    const TRectangle area = ScaleArea(projectArea, FProject->getWidth(), FProject->getHeight(), size);
    TBaseBitmap bitmap;
    if (!bitmap.resize(size.x, size.y, true))
        return Text("STRING_CONST.000D");
    if (const QString error = DeleteSideFile(getPlaneFilename(fctAlpha, QString())); !error.isEmpty())
        return error;

    const std::vector<int32_t> rangeDelays = RangeDelays(delays(), FFirstFrame, count);
    TAviCompressOptions options;
    bool asked = false;
    if (!takeOptions(options, asked))
        return Text("STRING_CONST.101E");
    // Here a stop cancels: if a frame cannot be rendered, the temporary file is dropped and the
    // target stays as it was, where writePlanes would keep a shorter video.
    const TAviFramesWritten written = WriteAviFrames(
        FFilename, area, rangeDelays, options, expandDelays(), true,
        [&](int32_t k, std::vector<uint8_t>& rows, int64_t stride) {
            // Each frame is rendered whole into the same bitmap, and only the scaled area is
            // copied out.
            if (!renderFlattenedFrame(FFirstFrame + 1 + k, bitmap))
                return false;
            BitmapToRows(bitmap, area, rows, stride);
            return true;
        });
    // The compression chosen is kept whether or not the file could be written.
    storeOptions(options);
    if (!written.error.isEmpty())
        return written.error;
    if (written.outOfMemory || written.stopped)
        return Text("STRING_CONST.000D");
    // Gives an empty string for the OK code, which is this method's success result.
    return CodeText(written.code);
}

QString TAnimationFileAccessorAvi::getFileBoxDescription()
{
    return Text("STRING_CONST.fileBoxDescription.avi");
}
