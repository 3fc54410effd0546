/*
 * Reads and writes BMP pictures, either as one indexed plane or as true colour. Encoding and
 * decoding of the bytes is left to the bmp functions, while this code handles file access, size
 * checks, the choice of plane and the side files. A caller first gets the size and depth from the
 * header, sizes its frames and then reads the planes, which loads the file anew and compares the
 * sizes again. Indexed pixels go straight into a frame, whereas deeper ones pass through a bitmap
 * and the quantiser. The true-colour writer also removes the alpha side file and may add a palette
 * file.
 */
#include "fileformats/image_file_accessor_bmp.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/imaging/bitmap_conversion.h"

namespace {

int32_t BmpProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// Ends the progress job however the operation leaves.
struct TProgressJob
{
    // The two reports must stay paired, which is why the job is a local object: the early returns
    // below then need no call of their own.
    TProgressJob() { ReportProgress(BmpProgressId(), 1); }
    ~TProgressJob() { ReportProgress(BmpProgressId(), -1); }
};

QString WithFileName(const QString& text, const QString& fileName)
{
    return text + QStringLiteral(" [") + fileName + QStringLiteral("]");
}

// The header and colour table at most need this many bytes.
constexpr qint64 HeaderPrefixSize = 14 + 124 + 16 + 256 * 4;

// Reads the first limit bytes, or the whole file when limit is negative. A file shorter than the
// limit is no error here: the result is simply shorter, so callers must check its size before
// indexing into it.
QString ReadBytes(const QString& fileName, qint64 limit, QByteArray& bytes)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, refusal);
    const qint64 wanted = limit < 0 ? file.size() : std::min(limit, file.size());
    bytes = file.read(wanted);
    // Fewer bytes than the size promised means that the read broke off.
    if (bytes.size() != wanted)
        return WithFileName(GetText(QStringLiteral("STRING_CONST.0037")), fileName);
    return QString();
}

QString WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    // The error names the file, says why and that the old file is unchanged;
    // a file that cannot be made is reported as not opened.
    return WriteFileReplacing(fileName, bytes, GetText(QStringLiteral("STRING_CONST.001A")));
}

} // namespace

// --- bmp ----------------------------------------------------------------------------------

QString TImageFileAccessorBmp::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    QString error = ReadBytes(fileName, HeaderPrefixSize, bytes);
    if (!error.isEmpty())
        return error;
    // A header that announces more than the prefix holds is read whole.
    if (bytes.size() >= 18) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
        // The length of the info header, low byte first. The top byte is widened before the shift,
        // as 128 or more would not fit a signed 32-bit result.
        const qint64 headerSize = b[14] | (b[15] << 8) | (b[16] << 16) | (qint64{b[17]} << 24);
        // The prefix is 1178 bytes, so the usual header of 40 also leads to a second read, of up
        // to 1218 bytes. Announced lengths of 16 MB and more are not followed; the prefix then
        // goes to ReadInfo as it is.
        if (headerSize + HeaderPrefixSize > bytes.size() && headerSize < (qint64{1} << 24)) {
            error = ReadBytes(fileName, headerSize + HeaderPrefixSize, bytes);
            if (!error.isEmpty())
                return error;
        }
    }
    TBmpInfo info;
    error = bmp::ReadInfo(bytes, info);
    if (!error.isEmpty())
        return WithFileName(error, fileName);
    // The pixels (all uncompressed rows) must be there before anyone sizes
    // frames for them.
    const qint64 fileSize = QFileInfo(fileName).size();
    // The size comes from the file system because bytes holds just its beginning. A 24-bit picture
    // of 10 x 10 has rows of 30 bytes padded to 32, so with pixels from offset 54 it needs 374
    // bytes. Packed rows have no fixed length, so for them only the start is checked.
    const int64_t start = info.pixelStart(fileSize);
    if (start < 0 || (!info.isRunLengthPacked() && start + info.rowSize() * info.height > fileSize))
        return WithFileName(GetText(QStringLiteral("STRING_CONST.0037")), fileName);
    takeInfo(info);
    return QString();
}

// A depth of 32 is reported as 24, with alpha told apart by its own flag. The colour table is
// replaced only for files of up to 8 bits, where entries beyond the file's count become black; a
// deeper file leaves the former table standing.
void TImageFileAccessorBmp::takeInfo(const TBmpInfo& info)
{
    FWidth = info.width;
    FHeight = info.height;
    FBmpIsTopDown = info.topDown;
    FColorBitDepth = info.bitCount == 32 ? 24 : info.bitCount;
    FAlphaEnabled = info.hasAlphaChannel();
    if (info.bitCount <= 8) {
        FColorTable.fill(TRGBTableEntry{});
        std::copy_n(info.colorTable.begin(), info.colorCount, FColorTable.begin());
    }
}

// Unlike getFileInfo this loads everything and does not compare the pixel data with the file size.
QString TImageFileAccessorBmp::readFile(const QString& fileName, QByteArray& bytes, TBmpInfo& info)
{
    QString error = ReadBytes(fileName, -1, bytes);
    if (!error.isEmpty())
        return error;
    error = bmp::ReadInfo(bytes, info);
    if (!error.isEmpty())
        return WithFileName(error, fileName);
    takeInfo(info);
    return QString();
}

QString TImageFileAccessorBmp::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressJob progress;
    QByteArray bytes;
    TBmpInfo info;
    QString error = readFile(fileName, bytes, info);
    if (!error.isEmpty())
        return error;
    // The frames were sized from an earlier look at the file, which may have been replaced since.
    if (framePlanes.width() != info.width || framePlanes.height() != info.height)
        return WithFileName(GetText(QStringLiteral("STRING_CONST.0021")), fileName);

    if (info.bitCount <= 8) {
        TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
        if (target == nullptr)
            return QString();
        error = bmp::DecodeIndexed(bytes, info, *target);
        if (!error.isEmpty())
            return WithFileName(error, fileName);
        target->setPalette(FColorTable, fpsOverrideBackup);
        return QString();
    }

    TBitmap bitmap;
    error = bmp::DecodeTrueColor(bytes, info, bitmap);
    if (!error.isEmpty())
        return WithFileName(error, fileName);
    // Releases the file's bytes before quantising, so that large pictures are not held twice; from
    // here on only info and bitmap are used.
    bytes.clear();
    // The palette file belongs to FFilename, not to the fileName argument, so setFilename must
    // have been called. When it loads, it overrides the caller's quantisation settings, and these
    // members stay changed after the return. When it fails, the caller's settings apply.
    if (separatePaletteFileExists() && loadSeparatePaletteFile()) {
        FQuantizeUseColorTable = true;
        FQuantizeDither = false;
        FQuantizeColorCount = 256;
        // The quantiser is given no table as an argument, so the palette has to be in the colour
        // frame before the call.
        if (TFrame* color = framePlanes.getFrame(fctIndexedColor, 1))
            color->setPalette(FColorTable, fpsOverrideBackup);
    }
    try {
        TBitmapUtils::bmp2Frame(bitmap, framePlanes, FQuantizeColorCount, FQuantizeDither, FQuantizeUseColorTable);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // Pixels without alpha are opaque, whatever the alpha plane held (as a
    // 32-bit file whose alpha is 0 throughout).
    TFrame* alpha = framePlanes.getFrame(fctAlpha, 1);
    // Reading the colour plane alone leaves the alpha frame as it was.
    if (!info.hasAlphaChannel() && planes.contains(fctAlpha) && alpha != nullptr) {
        alpha->setGrayPalette(8);
        alpha->fill(255);
    }
    return QString();
}

QString TImageFileAccessorBmp::writePlanes(const QString& fileName, TFramePlanes& framePlanes,
                                           TPlaneTypeSet planes)
{
    TProgressJob progress;
    const TFrameContainerType planeType = getPlaneTypeToProcess(planes);
    const TFrame* source = framePlanes.getFrame(planeType, 1);
    if (source == nullptr)
        return WithFileName(GetText(QStringLiteral("STRING_CONST.001F")), fileName);
    int32_t bitCount = 8;
    if (FMinimizeColorDepth && planeType != fctAlpha) {
        const int32_t highest = source->getMaxColorUsed();
        // The highest index in use decides, not the count of colours: 0 and 1 fit one bit, 2 to 15
        // take four, and a picture using just 0 and 20 still needs eight. Alpha planes skip this
        // and keep eight bits.
        bitCount = highest < 2 ? 1 : (highest < 16 ? 4 : 8);
    }
    return WriteBytes(fileName, bmp::EncodeIndexed(*source, bitCount));
}

QString TImageFileAccessorBmp::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.bmp"));
}

QString TImageFileAccessorBmp::getFileExtension() const
{
    return QStringLiteral("bmp");
}

QString TImageFileAccessorBmp::getFileTypeId() const
{
    return QStringLiteral("bmp");
}

// --- bmp24 --------------------------------------------------------------------------------

QString TImageFileAccessorBmp24::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    TProgressJob progress;
    TBitmap bitmap;
    bitmap.setPixelFormat(pf32bit);
    TBitmapUtils::frame2Bmp(framePlanes, bitmap, false, FTransparentColor);
    // Either true-colour depth is encoded as it stands; only another format is converted, and a
    // failed conversion ends the save before the file is touched.
    if (bitmap.pixelFormat() != pf24bit && bitmap.pixelFormat() != pf32bit && !bitmap.setPixelFormat(pf24bit))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // No result is taken from frame2Bmp, so a bitmap of the wrong size is the sign that it did not
    // work.
    if (bitmap.width() != framePlanes.width() || bitmap.height() != framePlanes.height())
        return GetText(QStringLiteral("STRING_CONST.000D"));
    const QString error = WriteBytes(fileName, bmp::EncodeTrueColor(bitmap));
    if (!error.isEmpty())
        return error;
    // Comes after the write, so a failed save keeps the old picture together with its alpha file.
    // If the removal fails, the new picture is already in place although an error is returned.
    if (const QString removal = DeleteSideFile(PlaneSideFileName(fileName, fctAlpha, QString())); !removal.isEmpty())
        return removal;
    if (FSaveTrueColorWithPalette) {
        if (const TRGBTable8* table = framePlanes.getRootRGBTablePtr()) {
            // saveSeparatePaletteFile writes FColorTable, so the planes' table is copied there
            // first. Without a table no palette file is written and the save still succeeds.
            FColorTable = *table;
            return saveSeparatePaletteFile(fileName);
        }
    }
    return QString();
}

// Takes a finished bitmap instead of frames, so it uses neither the transparent colour nor the
// palette option. The layer identifier goes into both the picture's name and that of the alpha
// file removed afterwards.
QString TImageFileAccessorBmp24::writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier)
{
    TProgressJob progress;
    const std::unique_ptr<TBitmap> converted = TBitmapUtils::convertBitmap(bitmap);
    if (!converted || converted->width() != bitmap.getWidth() || converted->height() != bitmap.getHeight()
        || converted->pixelFormat() != pf32bit)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    const QString error = WriteBytes(getPlaneFilename(fctIndexedColor, layerIdentifier),
                                     bmp::EncodeTrueColor(*converted));
    if (!error.isEmpty())
        return error;
    return DeleteSideFile(getPlaneFilename(fctAlpha, layerIdentifier));
}

QString TImageFileAccessorBmp24::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.bmp24"));
}

QString TImageFileAccessorBmp24::getFileTypeId() const
{
    return QStringLiteral("bmp24");
}
