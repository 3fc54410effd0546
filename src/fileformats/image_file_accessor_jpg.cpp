/*
 * Reads and writes JPEG photographs for indexed images. File information comes from a marker scan
 * that decodes no pixels. Reading decodes the whole file into a 24-bit bitmap and quantises that
 * into frame 1; writing renders the planes to a 24-bit bitmap and encodes it in memory before the
 * file is touched. The three file methods return an empty string when nothing went wrong and an
 * error text otherwise. The write quality is settled by the first write and kept in the object.
 */
#include "fileformats/image_file_accessor_jpg.h"

#include <QFile>

#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/format_bytes.h"
#include "model/image/bitmap.h"
#include "model/imaging/bitmap_conversion.h"
#include "platform/jpeg_codec.h"

using namespace formatbytes;

namespace {

// The id is created on the first call and then reused, so reading and writing report under the
// same one.
int32_t JpgProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// The size from the first SOF0, SOF1 or SOF2 marker; false without one.
// endsEarly tells that the markers ran past the end of the bytes.
bool ScanFrameSize(const QByteArray& bytes, int32_t& width, int32_t& height, bool& endsEarly)
{
    TByteReader r(bytes);
    endsEarly = false;
    if (r.u8() != 0xFF || r.u8() != 0xD8)
        return false;
    uint8_t b = r.u8();
    endsEarly = !r.ok();
    while (b == 0xFF && r.ok()) {
        const uint8_t marker = r.u8();
        if (!r.ok())
            return false;
        if (marker == 0xFF) {
            b = 0xFF; // fill byte: the next one is the marker
            continue;
        }
        // A frame header holds the segment length (2 bytes) and the sample precision (1 byte),
        // which are skipped, then the height before the width.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            r.skip(3);
            height = r.u16be();
            width = r.u16be();
            return r.ok();
        }
        // TEM and the restart markers stand alone: no length follows, so reading one here would
        // swallow the next marker.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            b = r.u8();
            continue;
        }
        // The length counts its own two bytes: 16 leaves 14 to skip, 2 is an empty segment, and
        // less would move the reader backwards.
        const int32_t length = r.u16be();
        if (length < 2)
            return false;
        r.skip(length - 2);
        b = r.u8();
        endsEarly = !r.ok();
    }
    return false;
}

} // namespace

QString TImageFileAccessorJpg::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    int32_t width = 0;
    int32_t height = 0;
    bool endsEarly = false;
    // A scan that finds no frame header and did not end early falls through with both sizes still
    // 0, and the range check below refuses it.
    if (!ScanFrameSize(bytes, width, height, endsEarly) && endsEarly)
        return WithEndsEarly(TextWithFile("STRING_CONST.0028", fileName));
    if (width < 1 || height < 1 || width > TFrame::MaxRunLength
        || height > TFrame::MaxRunLength)
        return TextWithFile("STRING_CONST.0028", fileName);
    FWidth = width;
    FHeight = height;
    FColorBitDepth = 24;
    FAlphaEnabled = false;
    return QString();
}

QString TImageFileAccessorJpg::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    TProgressScope progress(JpgProgressId());
    TFrame* color = framePlanes.getFrame(fctIndexedColor, 1);
    if (color == nullptr)
        return QString();
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    std::string codecError;
    // The decoder asks for the size first, so the bitmap is allocated before a row is requested;
    // returning false there refuses an image over the run length limit. It then writes straight
    // into the bitmap's rows.
    const bool decoded = jpegcodec::Decode(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
        [&](int32_t width, int32_t height) {
            return width <= TFrame::MaxRunLength && height <= TFrame::MaxRunLength && bitmap.setSize(width, height);
        },
        [&](int32_t y) {
            progress.row(y, bitmap.height());
            return bitmap.scanLine(y);
        },
        codecError);
    if (!decoded && codecError == jpegcodec::DataEndsEarly)
        return WithEndsEarly(TextWithFile("STRING_CONST.0028", fileName));
    if (!decoded)
        return TextWithFile("STRING_CONST.0028", fileName);
    // The compressed bytes are no longer needed, so their memory is released before quantising.
    bytes.clear();
    // With a palette file beside the image the pixels are matched to its 256 colours without
    // dithering, and the frame takes that same palette. Otherwise the quantiser settings stay as
    // they were.
    if (separatePaletteFileExists() && loadSeparatePaletteFile()) {
        FQuantizeUseColorTable = true;
        FQuantizeDither = false;
        FQuantizeColorCount = 256;
        FQuantizeColorTable = FColorTable;
        color->setPalette(FColorTable, fpsOverrideBackup);
    }
    return quantizeBitmapToFrame(bitmap, *color);
}

QString TImageFileAccessorJpg::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    if (FWriteQuality == 0) {
        // A preference of 150 becomes 100, and 0 or less becomes 80. The result is never 0, so
        // this block runs once per object and later preference changes do not reach it.
        FWriteQuality = Preferences.JPEGQuality > 0 ? std::min(Preferences.JPEGQuality, 100) : 80;
        FWriteProgressive = Preferences.JPEGProgressive;
    }
    TProgressScope progress(JpgProgressId());
    TBitmap bitmap;
    bitmap.setPixelFormat(pf24bit);
    TBitmapUtils::frame2Bmp(framePlanes, bitmap, false, -1);
    // The conversion may leave the bitmap in another pixel format, while the encoder is to get
    // 24-bit rows; the size test after it catches a bitmap that does not match the planes.
    if (bitmap.pixelFormat() != pf24bit && !bitmap.setPixelFormat(pf24bit))
        return Text("STRING_CONST.000D");
    if (bitmap.width() != framePlanes.width() || bitmap.height() != framePlanes.height())
        return Text("STRING_CONST.000D");
    std::vector<uint8_t> encoded;
    std::string codecError;
    const bool ok = jpegcodec::Encode(
        bitmap.width(), bitmap.height(),
        [&](int32_t y) {
            progress.row(y, bitmap.height());
            return static_cast<const TBitmap&>(bitmap).scanLine(y);
        },
        FWriteQuality, FWriteProgressive, encoded, codecError);
    if (!ok)
        return TextWithFile("STRING_CONST.003A", fileName);
    const QByteArray bytes(reinterpret_cast<const char*>(encoded.data()), qsizetype(encoded.size()));
    // The error names the file, says why and that the old file is unchanged.
    return WriteFileReplacing(fileName, bytes);
}

QString TImageFileAccessorJpg::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.jpg");
}
