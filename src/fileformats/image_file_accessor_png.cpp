/*
 * Reads and writes PNG pictures by handing frame pixels, palettes and file names to a codec
 * library bound at run time. Every public read or write first passes through bindingError, and
 * codec failures come back as text, where an empty string means success. Reading runs getFileInfo
 * first, because the size, depth and alpha flag it stores decide how readPlanes goes on: indexed
 * pixels are decoded straight into the frames, deeper ones go through readTrueColor and are
 * reduced to a palette. Writing goes through writeReplacing, so the codec is given a temporary
 * name and not the user's file.
 */
#include "fileformats/image_file_accessor_png.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/memory.h"

#include "core/file_utils.h"
#include "core/open_temporary_files.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "platform/pngio_binding.h"

namespace {

int32_t PngProgressId()
{
    // Created on the first call and kept, so the indexed and the true-colour accessor report under
    // the same id.
    static const int32_t id = CreateProgressId();
    return id;
}

// A plain function without captures, so that it can be passed to the codec as its progress
// callback; the id therefore has to come from PngProgressId().
void ForwardProgress(int32_t percent)
{
    ReportProgress(PngProgressId(), percent);
}

// Brackets one operation: 1 is reported on construction and -1 on destruction, so the closing
// report is sent on early returns and exceptions too. Create it as a named local; a temporary
// would end at once.
struct TProgressJob
{
    TProgressJob() { ReportProgress(PngProgressId(), 1); }
    ~TProgressJob() { ReportProgress(PngProgressId(), -1); }
};

const char16_t* Utf16(const QString& text)
{
    // The pointer belongs to the string and holds while that string lives unchanged. The callers
    // pass named strings that outlast the codec call.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString CodecText(const char* text)
{
    // The codec reports success as a null pointer, which becomes an empty string here; that is
    // what the isEmpty() tests rely on.
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

// An error of the codec, with the file's name. The codec gives the reason it
// could not open or create a file after a colon; it goes on a line of its
// own, as the program's other file errors have it.
QString NamedCodecError(const QString& codecError, const QString& fileName)
{
    // Success passes through unchanged, so callers can wrap a codec result before they have tested
    // it.
    if (codecError.isEmpty())
        return codecError;
    // Each prefix ends in a colon and a space. "Unable to create PNG file: disk full" is split
    // into the message "Unable to create PNG file" (chopped by 2) and the reason "disk full". A
    // text that matches no prefix is passed on whole, without a reason.
    for (const QString& failure :
         {QStringLiteral("Unable to open PNG file: "), QStringLiteral("Unable to create PNG file: "),
          QStringLiteral("Error writing PNG file: "), QStringLiteral("Unable to replace the PNG file: ")})
        if (codecError.startsWith(failure))
            return FileErrorText(failure.chopped(2), fileName, codecError.mid(failure.size()));
    return FileErrorText(codecError, fileName, QString());
}

// Packs the table as red, green, blue triples, the layout the codec takes; entry 2 lands in bytes
// 6 to 8. The target must have room for three bytes per table entry, which is why callers pass 768
// bytes.
void PaletteBytes(const TRGBTable8& table, uint8_t* palette)
{
    for (size_t i = 0; i < table.size(); ++i) {
        palette[i * 3] = table[i].red;
        palette[i * 3 + 1] = table[i].green;
        palette[i * 3 + 2] = table[i].blue;
    }
}

// Start of the frame's own pixel memory, not a copy. What the codec writes through it changes the
// frame directly, so sizes have to be checked beforehand.
uint8_t* Pixels(TFrame& frame)
{
    return frame.picture().getPointer(0);
}

} // namespace

// --- png ------------------------------------------------------------------------------------

TImageFileAccessorPng::TImageFileAccessorPng(const QString& libraryFolder)
    : FLibraryFolder(libraryFolder), FLibrary(std::make_unique<TPngioLibrary>(pesIndexed, libraryFolder))
{
}

// Defined here because the header only forward-declares TPngioLibrary, and the unique_ptr needs
// the complete type to delete it.
TImageFileAccessorPng::~TImageFileAccessorPng() = default;

QString TImageFileAccessorPng::bindingError(TPngioLibrary& library)
{
    switch (library.bind()) {
    case pbrBound: return QString();
    case pbrLibraryNotFound: return GetText(QStringLiteral("STRING_CONST.002C"));
    // Leaves the switch for the text below, which thereby also serves a result that no case lists.
    case pbrEntryPointMissing: break;
    }
    return GetText(QStringLiteral("STRING_CONST.0030"));
}

QString TImageFileAccessorPng::writeReplacing(const QString& fileName,
                                              const std::function<QString(const QString&)>& write)
{
    // Refused before the codec writes a byte, with the words and for the
    // reasons every other writer refuses: a file the command may not replace,
    // a file the user may not write (a rename would replace it all the same),
    // a folder that takes no new file.
    if (const QString refusal = RefusalBeforeWriting(fileName, QStringLiteral("Unable to create PNG file"));
        !refusal.isEmpty())
        return refusal;
    // The codec renames only a complete file into the name it is given; that
    // file then takes the target's place as every other writer's does, synced
    // to disk, or waits for the commit of the open file transaction.
    // Should the program end while the codec writes or the file is synced,
    // the file goes, and the codec's own file beside it.
    const QString temporary = TemporaryFileNameBeside(fileName);
    // The callback has to write to the name it receives. Writing to fileName instead would bypass
    // the replacement step and its protection of the old file.
    const QString error = write(temporary);
    if (!error.isEmpty()) {
        QFile::remove(temporary);
        ForgetTemporaryFile(temporary);
        // The user's name, not the temporary one; the user's file was not touched.
        return NamedCodecError(error, fileName) + QStringLiteral("\r\n")
               + GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
    }
    return ReplaceFileWithTemporary(temporary, fileName);
}

// Asks the codec for the picture's properties and stores them in the members. They are assigned
// only after the codec has succeeded, so a failure leaves the values of the previous file in
// place.
QString TImageFileAccessorPng::getFileInfo(const QString& fileName)
{
    const QString error = bindingError(*FLibrary);
    if (!error.isEmpty())
        return error;
    // What cannot be read is refused here with the program's own words for
    // the reason (a pipe, a folder, no permission); the codec refuses the
    // same without waiting should the name change meanwhile.
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return FileErrorText(QStringLiteral("Unable to open PNG file"), fileName, refusal);
    // The file was opened just to obtain a refusal text; the codec opens it again by name.
    file.close();
    int32_t width = 0, height = 0, depth = 0, count = 0, transparent = -1;
    uint8_t palette[768] = {};
    uint8_t alphaFlag = 0;
    const QString codecError = CodecText(FLibrary->PNGGetInfo(Utf16(fileName), &width, &height, &depth, &count,
                                                              palette, &alphaFlag, &transparent));
    if (!codecError.isEmpty())
        return NamedCodecError(codecError, fileName);
    FWidth = width;
    FHeight = height;
    FColorBitDepth = depth;
    FColorCount = count;
    FAlphaEnabled = alphaFlag != 0;
    FTransparentColor = transparent;
    // The palette buffer holds 256 entries, so a count outside 0 to 256 leaves FColorTable as it
    // was. FColorCount keeps the raw number, which is why readPlanes clamps it again.
    if (count >= 0 && count <= 256) {
        for (int32_t i = 0; i < count; ++i)
            FColorTable[static_cast<size_t>(i)] = TRGBTableEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
    }
    return QString();
}

QString TImageFileAccessorPng::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    QString error = getFileInfo(fileName);
    if (!error.isEmpty())
        return error;
    TProgressJob progress;
    // When alpha is requested without colour, the file's picture is itself the alpha plane. It is
    // then decoded into the alpha frame as if it were colour, and no second target is used.
    const bool alphaOnlyFile = planes.contains(fctAlpha) && !planes.contains(fctIndexedColor);
    TFrame* colorTarget = framePlanes.getFrame(alphaOnlyFile ? fctAlpha : fctIndexedColor, 1);
    TFrame* alphaTarget = alphaOnlyFile ? nullptr : framePlanes.getFrame(fctAlpha, 1);
    // Having no frame to fill counts as success with nothing read, not as an error.
    if (colorTarget == nullptr)
        return QString();
    // The codec writes straight into the frames' memory using the file's width and height, so a
    // frame of another size must be refused before the load.
    if (colorTarget->width() != FWidth || colorTarget->height() != FHeight
        || (alphaTarget != nullptr && (alphaTarget->width() != FWidth || alphaTarget->height() != FHeight)))
        return GetText(QStringLiteral("STRING_CONST.002A")) + QStringLiteral(" [") + fileName + QStringLiteral("]");

    if (FColorBitDepth > 8)
        return readTrueColor(fileName, *colorTarget, alphaTarget, alphaOnlyFile);

    uint8_t palette[768] = {};
    uint8_t levels[256] = {};
    // The palette, the opacity level of each palette entry and the pixels of both planes come from
    // this one call. A null alpha pointer tells the codec that no alpha plane is wanted.
    error = NamedCodecError(CodecText(FLibrary->PNGLoadImage(Utf16(fileName), palette, levels, Pixels(*colorTarget),
                                                             alphaTarget != nullptr ? Pixels(*alphaTarget) : nullptr,
                                                             FWidth, FHeight, ForwardProgress)),
                            fileName);
    if (!error.isEmpty())
        return error;
    const int32_t count = std::clamp(FColorCount, 0, 256);
    // Cleared first so that no colours of an earlier file remain: with 16 colours, entries 0 to 15
    // are set below and 16 to 255 stay zero.
    FColorTable.fill(TRGBTableEntry{});
    for (int32_t i = 0; i < count; ++i)
        FColorTable[static_cast<size_t>(i)] = TRGBTableEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
    colorTarget->setPalette(FColorTable, fpsOverrideBackup);
    if (alphaTarget != nullptr) {
        // The alpha plane's opacity is expressed through its palette: a level of 128 for entry 3
        // makes entry 3 the grey (128, 128, 128). Entries from count upwards keep the frame's
        // existing greys.
        TRGBTable8 grays = *alphaTarget->getRgbTablePtr();
        for (int32_t i = 0; i < count; ++i)
            grays[static_cast<size_t>(i)] = TRGBTableEntry{levels[i], levels[i], levels[i], 0};
        alphaTarget->setPalette(grays, fpsOverrideBackup);
    }
    return QString();
}

// Decodes into an interleaved buffer, copies that to a 24-bit bitmap, and quantizes the bitmap
// into the indexed frame. Alpha is settled last, because most of its cases need the quantized
// result. Relies on the members getFileInfo has just set.
QString TImageFileAccessorPng::readTrueColor(const QString& fileName, TFrame& colorTarget, TFrame* alphaTarget,
                                             bool alphaOnlyFile)
{
    const int32_t bytesPerPixel = FAlphaEnabled ? 4 : 3;
    std::vector<uint8_t> buffer;
    try {
        // Allocates one pixel per row more than the rows use: 100 by 50 with alpha reserves 50 *
        // 101 * 4 = 20200 bytes, of which rows of 400 bytes fill 20000. The size_t casts keep the
        // product from overflowing 32 bits.
        buffer.resize(static_cast<size_t>(FHeight) * static_cast<size_t>(FWidth + 1) * bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return GetText(QStringLiteral("STRING_CONST.0016"));
    }
    const int32_t rowLength = FWidth * bytesPerPixel;
    QString error = NamedCodecError(CodecText(FLibrary->PNGLoadImage(Utf16(fileName), nullptr, nullptr, buffer.data(),
                                                                     nullptr, rowLength, FHeight, ForwardProgress)),
                                    fileName);
    if (!error.isEmpty())
        return error;

    TBitmap bitmap;
    if (!bitmap.setPixelFormat(pf24bit) || !bitmap.setSize(FWidth, FHeight))
        return GetText(QStringLiteral("STRING_CONST.0016"));
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* source = buffer.data() + static_cast<size_t>(y) * rowLength;
        uint8_t* target = bitmap.scanLine(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            // The codec delivers red, green, blue and the bitmap stores blue, green, red, so the
            // outer two bytes change places.
            target[x * 3] = source[x * bytesPerPixel + 2];
            target[x * 3 + 1] = source[x * bytesPerPixel + 1];
            target[x * 3 + 2] = source[x * bytesPerPixel];
        }
        if (FAlphaEnabled && alphaTarget != nullptr) {
            // The fourth byte is stored as the pixel's index in the alpha frame, unlike the
            // indexed path, which puts the levels into the palette.
            for (int32_t x = 0; x < FWidth; ++x)
                alphaTarget->setPixel(x, y, source[x * 4 + 3]);
        }
    }
    // A palette file beside the picture fixes the colours to map to. The settings travel through
    // members, so they must be in place before quantizeBitmapToFrame is called.
    if (separatePaletteFileExists() && loadSeparatePaletteFile()) {
        FQuantizeUseColorTable = true;
        FQuantizeColorTable = FColorTable;
        FQuantizeDither = false;
        FQuantizeColorCount = 256;
    }
    error = quantizeBitmapToFrame(bitmap, colorTarget);
    if (!error.isEmpty())
        return error;

    // Without an alpha channel, a plane of 0 and 255 is derived from the quantized indexes, so
    // this has to follow quantizing. If FTransparentColor is -1, no index matches and the whole
    // plane becomes 255.
    if (!FAlphaEnabled && alphaTarget != nullptr) {
        for (int32_t y = 0; y < FHeight; ++y)
            for (int32_t x = 0; x < FWidth; ++x)
                alphaTarget->setPixel(x, y, colorTarget.getPixel(x, y) == FTransparentColor ? 0 : 255);
    } else if (FAlphaEnabled && alphaTarget != nullptr) {
        TFramePlanes planes(&colorTarget, alphaTarget);
        TFramePlanesCompositing(planes).insertWhiteForZeroAlpha();
    } else if (FAlphaEnabled && !alphaOnlyFile && FProject != nullptr && !FCurrentLayerId.isEmpty()) {
        // There is alpha in the file but no alpha frame to hold it, so the layer's transparent
        // colour index stands in. Only pixels with alpha 0 take it; a pixel with alpha 1 keeps its
        // quantized colour.
        const TProjectLayer* layer = FProject->layerStack()->getLayerById(FCurrentLayerId);
        if (layer != nullptr && layer->transparentColor() >= 0) {
            const auto transparent = static_cast<uint8_t>(layer->transparentColor());
            for (int32_t y = 0; y < FHeight; ++y) {
                const uint8_t* source = buffer.data() + static_cast<size_t>(y) * rowLength;
                for (int32_t x = 0; x < FWidth; ++x)
                    if (source[x * 4 + 3] == 0)
                        colorTarget.setPixel(x, y, transparent);
            }
        }
    }
    return QString();
}

QString TImageFileAccessorPng::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const QString error = bindingError(*FLibrary);
    if (!error.isEmpty())
        return error;
    TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (source == nullptr)
        return GetText(QStringLiteral("STRING_CONST.001F"));
    uint8_t palette[768];
    PaletteBytes(*source->getRgbTablePtr(), palette);
    const bool colorOnly = planes == TPlaneTypeSet{fctIndexedColor};
    // A transparent index is passed on only when the colour plane is written by itself; -1 means
    // none.
    const int32_t transparent = colorOnly && FTransparentColor >= 0 ? FTransparentColor : -1;
    int32_t depth = 8;
    // Only 4 and 8 bits are produced: a frame needing 1 bit is written with 4, one needing 5 with
    // 8.
    if (FMinimizeColorDepth && colorOnly)
        depth = source->getMaxColorDepth() > 4 ? 8 : 4;
    TProgressJob progress;
    // The lambda may capture by reference because writeReplacing runs it before returning. The
    // width is passed twice since the frame's rows lie one width apart.
    return writeReplacing(fileName, [&](const QString& target) {
        return CodecText(FLibrary->PNGWriteImage(Utf16(target), palette, Pixels(*source), source->width(),
                                                 source->width(), source->height(), depth, transparent,
                                                 ForwardProgress));
    });
}

QString TImageFileAccessorPng::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.png"));
}

QString TImageFileAccessorPng::getFileExtension() const
{
    return QStringLiteral("png");
}

QString TImageFileAccessorPng::getFileTypeId() const
{
    return QStringLiteral("png");
}

// --- png24 ------------------------------------------------------------------------------------

TImageFileAccessorPng24::TImageFileAccessorPng24(const QString& libraryFolder)
    : TImageFileAccessorPng(libraryFolder),
      FTrueColorLibrary(std::make_unique<TPngioLibrary>(pesTrueColor, libraryFolder))
{
}

// Defined here for the same reason as the base class's destructor: the header does not know the
// complete library type.
TImageFileAccessorPng24::~TImageFileAccessorPng24() = default;

QString TImageFileAccessorPng24::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    const QString error = bindingError(*FTrueColorLibrary);
    if (!error.isEmpty())
        return error;
    TFrame* color = framePlanes.getFrame(fctIndexedColor, 1);
    TFrame* alpha = framePlanes.getFrame(fctAlpha, 1);
    if (color == nullptr)
        return GetText(QStringLiteral("STRING_CONST.001F"));
    TProgressJob progress;
    std::vector<uint8_t> alphaBytes;
    try {
        // Builds one opacity byte per pixel. An alpha frame is looked up through its grey palette,
        // since its indexes need not equal its levels; red suffices because a grey has equal
        // components. Without such a frame, the transparent index gives 0 and other indexes 255.
        // With neither, the vector stays empty and the codec receives a null pointer.
        if (alpha != nullptr) {
            alphaBytes.resize(static_cast<size_t>(alpha->width()) * static_cast<size_t>(alpha->height()));
            const TRGBTable8& grays = *alpha->getRgbTablePtr();
            const uint8_t* pixels = Pixels(*alpha);
            for (size_t i = 0; i < alphaBytes.size(); ++i)
                alphaBytes[i] = grays[pixels[i]].red;
        } else if (FTransparentColor != -1) {
            alphaBytes.resize(static_cast<size_t>(color->width()) * static_cast<size_t>(color->height()));
            const uint8_t* pixels = Pixels(*color);
            for (size_t i = 0; i < alphaBytes.size(); ++i)
                alphaBytes[i] = pixels[i] == FTransparentColor ? 0 : 255;
        }
    } catch (const std::bad_alloc&) {
        return GetText(QStringLiteral("STRING_CONST.000C"));
    }
    uint8_t palette[768];
    PaletteBytes(*color->getRgbTablePtr(), palette);
    int32_t transparent = -1;
    if (FTransparentColor >= 0 && FTransparentColor <= 255) {
        const TRGBTableEntry entry = color->getRgbTableEntry(FTransparentColor);
        // The colour is passed as one number with red highest: (255, 128, 0) gives 255 * 65536 +
        // 128 * 256 + 0 = 16744448.
        transparent = entry.red * 65536 + entry.green * 256 + entry.blue;
    }
    const QString result = writeReplacing(fileName, [&](const QString& target) {
        return CodecText(FTrueColorLibrary->PNGWriteImage24(Utf16(target), palette, Pixels(*color),
                                                            alphaBytes.empty() ? nullptr : alphaBytes.data(),
                                                            color->width(), color->width(), color->height(),
                                                            transparent, ForwardProgress));
    });
    // The palette file follows only a successful picture write, so a failed write leaves the
    // existing one alone. FColorTable is filled first, as saveSeparatePaletteFile is given nothing
    // but the name.
    if (result.isEmpty() && FSaveTrueColorWithPalette) {
        FColorTable = *color->getRgbTablePtr();
        return saveSeparatePaletteFile(fileName);
    }
    return result;
}

// Writes the bitmap's 32-bit pixels directly, without palette or quantizing, to the name derived
// from the layer. The alpha and palette side files are deleted only once the picture is written,
// so a failed write leaves them in place.
QString TImageFileAccessorPng24::writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier)
{
    const QString error = bindingError(*FTrueColorLibrary);
    if (!error.isEmpty())
        return error;
    const TMemory* memory = bitmap.getMemory();
    if (memory == nullptr || bitmap.getWidth() < 1 || bitmap.getHeight() < 1)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    TProgressJob progress;
    const QString result = writeReplacing(getPlaneFilename(fctIndexedColor, layerIdentifier), [&](const QString& target) {
        return CodecText(FTrueColorLibrary->PNGWriteImageTrueColor(Utf16(target), memory->getPointer(0), 32,
                                                                   bitmap.getWidth() * 4, bitmap.getWidth(),
                                                                   bitmap.getHeight(), -1, ForwardProgress));
    });
    if (!result.isEmpty())
        return result;
    if (const QString error = DeleteSideFile(getPlaneFilename(fctAlpha, layerIdentifier)); !error.isEmpty())
        return error;
    return DeleteSideFile(getPaletteFilename(FFilename));
}

// Has to name the same two files that writeImageTrueColor deletes; change both together.
TSaveFiles TImageFileAccessorPng24::getTrueColorSideFiles(const QString& layerIdentifier) const
{
    // Both are removed: the picture holds its alpha and has no palette.
    return {{}, {getPlaneFilename(fctAlpha, layerIdentifier), getPaletteFilename(FFilename)}};
}

QString TImageFileAccessorPng24::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.png24"));
}

QString TImageFileAccessorPng24::getFileTypeId() const
{
    return QStringLiteral("png24");
}
