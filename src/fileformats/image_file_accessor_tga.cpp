/*
 * Reads and writes Targa pictures through TTargaGraphic, with TBitmapUtils converting between its
 * bitmap and the program's frames. getFileInfo checks the header and stores size, depth and alpha
 * flag, and readPlanes depends on the last two, so it has to run first. Both write paths build a
 * bitmap, check its size and share saveBitmap. Codec exceptions are caught in readPlanes and
 * writePlanes and returned as error text; an empty string means success.
 */
#include "fileformats/image_file_accessor_tga.h"

#include <QBuffer>
#include <QFile>

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/accessor_support.h"
#include "fileformats/format_bytes.h"
#include "fileformats/tga_codec.h"
#include "model/imaging/bitmap_conversion.h"

using namespace formatbytes;

namespace {

int32_t TgaProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

int32_t Tga24ProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

void ForwardCodecProgress(TTargaGraphic& graphic, int32_t id)
{
    // The id is captured by value because the callback stays in the graphic after this function
    // returns. Stages other than psRunning are dropped; the callers' TProgressScope frames the
    // operation.
    graphic.OnProgress = [id](TProgressStage stage, int32_t percent, const TRectangle&, const QString&) {
        if (stage == psRunning)
            ReportProgress(id, percent);
    };
}

} // namespace

// --- tga ------------------------------------------------------------------------------------

int32_t TImageFileAccessorTga::progressId() const
{
    return TgaProgressId();
}

QString TImageFileAccessorTga::getFileInfo(const QString& fileName)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return FileErrorText(Text("STRING_CONST.001A"), fileName, refusal);
    // The header is kept in a member; a file shorter than its 18 bytes is refused.
    if (file.read(reinterpret_cast<char*>(TGAHeader.data()), 18) != 18)
        return Text("STRING_CONST.0029");
    // Sizes are stored low byte first: bytes 0x80 and 0x02 give 128 + 512 = 640.
    const int32_t width = TGAHeader[12] | (TGAHeader[13] << 8);
    const int32_t height = TGAHeader[14] | (TGAHeader[15] << 8);
    // Frames are no wider or higher than this; refused before anyone sizes them.
    if (width > TFrame::MaxRunLength || height > TFrame::MaxRunLength)
        return Text("STRING_CONST.0029");
    // Nor sized for pixels the file does not hold (or has no way to hold).
    const int64_t minimumSize = TTargaGraphic::MinimumFileSize(TGAHeader.data());
    if (minimumSize < 0 || file.size() < minimumSize)
        return Text("STRING_CONST.0037");
    // Set only after the checks have passed, so a refused file leaves the previous size and depth
    // standing, though TGAHeader already holds the new bytes.
    FWidth = width;
    FHeight = height;
    FColorBitDepth = TGAHeader[16];
    FAlphaEnabled = false;
    // 32 bits are recorded as 24 bits of colour plus an alpha flag; readPlanes uses that flag to
    // decide whether to ask for an alpha frame.
    if (FColorBitDepth == 32) {
        FColorBitDepth = 24;
        FAlphaEnabled = true;
    }
    return QString();
}

// Loads the whole picture, then converts it to the frames. It does not call getFileInfo itself, so
// FAlphaEnabled and FColorBitDepth must already describe this file.
QString TImageFileAccessorTga::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(progressId());
    try {
        TFrame* target = framePlanes.getFrame(planes == TPlaneTypeSet{fctAlpha} ? fctAlpha : fctIndexedColor, 1);
        TFrame* alpha = FAlphaEnabled ? framePlanes.getFrame(fctAlpha, 1) : nullptr;
        if (target == nullptr)
            return QString();
        QFile file(fileName);
        if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
            return FileErrorText(Text("STRING_CONST.001A"), fileName, refusal);
        TTargaGraphic graphic;
        ForwardCodecProgress(graphic, progressId());
        graphic.LoadFromStream(file);
        // Applies only above 8 bits, where colours must be reduced. The palette is put into the
        // target frame before the conversion, because bmp2Frame receives a flag to use a table but
        // no table of its own.
        if (FColorBitDepth > 8 && separatePaletteFileExists() && loadSeparatePaletteFile()) {
            FQuantizeUseColorTable = true;
            FQuantizeDither = false;
            FQuantizeColorCount = 256;
            target->setPalette(FColorTable, fpsOverrideBackup);
        }
        TBitmapUtils::bmp2Frame(graphic, *target, alpha, FQuantizeColorCount, FQuantizeDither, FQuantizeUseColorTable);
    } catch (const EGraphicExError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Encodes into memory first and writes afterwards, so an exception from the codec arises before
// the user's file is touched. It is not caught here; callers must keep the call inside their try
// block.
QString TImageFileAccessorTga::saveBitmap(const QString& fileName, TTargaGraphic& graphic)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ForwardCodecProgress(graphic, progressId());
    graphic.SaveToStream(buffer, Preferences.TgaCompressed);
    buffer.close();
    // The error names the file, says why and that the old file is unchanged.
    return WriteFileReplacing(fileName, bytes);
}

QString TImageFileAccessorTga::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(progressId());
    try {
        const TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
        if (source == nullptr)
            return TextWithFile("STRING_CONST.001F", fileName);
        TTargaGraphic graphic;
        graphic.setPixelFormat(pf8bit);
        TBitmapUtils::frame2Bmp(*source, nullptr, graphic, false, -1);
        // A bitmap that did not take on the frame's size is refused here, before saveBitmap could
        // replace a good file with it.
        if (graphic.width() != source->width() || graphic.height() != source->height())
            return Text("STRING_CONST.000D");
        return saveBitmap(fileName, graphic);
    } catch (const EGraphicExError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString TImageFileAccessorTga::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.tga");
}

// --- tga24 ----------------------------------------------------------------------------------

int32_t TImageFileAccessorTga24::progressId() const
{
    return Tga24ProgressId();
}

// Writes the planes together as one 32-bit picture. The order matters: the picture is saved first,
// then the alpha side file is removed, then the palette file is written if wanted. A failure at
// one step returns at once and skips the later ones.
QString TImageFileAccessorTga24::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    TProgressScope progress(progressId());
    try {
        TTargaGraphic graphic;
        graphic.setPixelFormat(pf32bit);
        TBitmapUtils::frame2Bmp(framePlanes, graphic, false, FTransparentColor);
        if (graphic.width() != framePlanes.width() || graphic.height() != framePlanes.height())
            return Text("STRING_CONST.000D");
        const QString error = saveBitmap(fileName, graphic);
        if (!error.isEmpty())
            return error;
        if (const QString removal = DeleteSideFile(PlaneSideFileName(fileName, fctAlpha, QString()));
            !removal.isEmpty())
            return removal;
        if (FSaveTrueColorWithPalette) {
            // Without a root colour table there is no palette to save, and the write still counts
            // as successful.
            if (const TRGBTable8* table = framePlanes.getRootRGBTablePtr()) {
                FColorTable = *table;
                return saveSeparatePaletteFile(fileName);
            }
        }
    } catch (const EGraphicExError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString TImageFileAccessorTga24::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.tga24");
}
