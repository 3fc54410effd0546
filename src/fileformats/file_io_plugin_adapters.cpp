/*
 * Adapts a loaded graphics library to the program's image and animation accessors, turning its
 * numeric results into error texts and its raw tables into frame palettes. A read goes
 * setFilename, getFileInfo, then loadImage or loadAnimation; a successful getFileInfo leaves the
 * library's processing open so that the load can carry on from it, while failures and finished
 * loads end it with finishProcessing. A write starts dllBeginWrite, then hands over one block per
 * frame, all inside WriteThroughTemporary, which gives the library a temporary name and swaps the
 * finished file into place. Each adapter owns one library object, and that object's current file
 * name and progress are state shared by the adapter's methods, so reads and writes must not be
 * interleaved.
 */
#include "fileformats/file_io_plugin_adapters.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/memory.h"
#include "core/file_utils.h"
#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/project/project.h"

namespace {

using TPalette = std::array<uint8_t, 768>;
using TLevels = std::array<uint8_t, 256>;

// Text keys for the general messages, used when the library reports a failure without a text of
// its own and when the adapter itself rejects a size or a range.
const QString ReadFailedKey = QStringLiteral("STRING_CONST.0028");
const QString WriteFailedKey = QStringLiteral("STRING_CONST.003A");

// Both sides must lie in 1..TFrame::MaxRunLength, ends included, so a zero or a negative answer
// from a library is refused before it reaches a frame.
bool IsFrameSize(int32_t width, int32_t height)
{
    return width >= 1 && height >= 1 && width <= TFrame::MaxRunLength && height <= TFrame::MaxRunLength;
}

// A null frame gives a null block, which is how the callers tell the library that a plane is
// absent.
uint8_t* Pixels(TFrame* frame)
{
    return frame != nullptr ? frame->picture().getPointer(0) : nullptr;
}

TPalette PaletteOf(const TFrame& frame)
{
    // Packs the table as red, green, blue triplets without the fourth byte: entry 2 lands in bytes
    // 6, 7 and 8, and entry 255 ends at byte 767.
    TPalette palette{};
    const TRGBTable8& table = *frame.getRgbTablePtr();
    for (size_t i = 0; i < 256; ++i) {
        palette[i * 3] = table[i].red;
        palette[i * 3 + 1] = table[i].green;
        palette[i * 3 + 2] = table[i].blue;
    }
    return palette;
}

TLevels LevelsOf(const TFrame& alphaFrame)
{
    // The red channel alone stands for the level; TakeLevels stores the same value in red, green
    // and blue, so a table it made comes back unchanged.
    TLevels levels{};
    const TRGBTable8& table = *alphaFrame.getRgbTablePtr();
    for (size_t i = 0; i < 256; ++i)
        levels[i] = table[i].red;
    return levels;
}

void TakePalette(TFrame& frame, const TPalette& palette)
{
    // The reverse of PaletteOf: the fourth byte of each entry, which the library's 768 bytes do
    // not carry, is set to 0.
    TRGBTable8 table{};
    for (size_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
    frame.setPalette(table, fpsOverrideBackup);
}

void TakeLevels(TFrame& alphaFrame, const TLevels& levels)
{
    // Each level becomes a grey entry, so level 128 is stored as 128, 128, 128.
    TRGBTable8 table{};
    for (size_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{levels[i], levels[i], levels[i], 0};
    alphaFrame.setPalette(table, fpsOverrideBackup);
}

// A null frame passes, since no pixels will be written for it; a frame that exists must match the
// library's size exactly.
bool HasFrameSize(const TFrame* frame, int32_t width, int32_t height)
{
    return frame == nullptr || (frame->width() == width && frame->height() == height);
}

// The library's message, or the general text of the key when it gave none.
QString FailureText(TGraphicsFileIoPlugin& plugin, const QString& fallbackKey)
{
    // Callers fetch this text before finishProcessing, so the report does not depend on what
    // ending the work does to the library's message.
    const QString message = plugin.getErrorMessage();
    return message.isEmpty() ? GetText(fallbackKey) : message;
}

void ShowPendingMessage(TGraphicsFileIoPlugin& plugin)
{
    if (plugin.hasErrorMessage())
        ShowAccessorErrorBox(plugin.getErrorMessage());
}

// Passes one frame's indexed blocks (and the true-colour block) to the library.
bool WriteFrame(TGraphicsFileIoPlugin& plugin, TFrame* color, TFrame* alpha, uint16_t delay)
{
    // These tables are locals that live until the library call returns. A missing plane is passed
    // as null for both its pixels and its table, never as a zeroed table. The fifth argument, the
    // true-colour block, is null here because the indexed pixels carry the frame.
    TPalette palette{};
    TLevels levels{};
    if (color != nullptr)
        palette = PaletteOf(*color);
    if (alpha != nullptr)
        levels = LevelsOf(*alpha);
    return plugin.dllWriteNextImage(Pixels(color), color != nullptr ? palette.data() : nullptr, Pixels(alpha),
                                    alpha != nullptr ? levels.data() : nullptr, nullptr, delay)
           != 0;
}

void SetLibraryFilename(TGraphicsFileIoPlugin& plugin, const QString& fileName)
{
    // Held in a local so that the UTF-16 text stays valid through the call; the pointer dies with
    // this function.
    const std::u16string wide = TGraphicsFileIoPlugin::toWide(fileName);
    plugin.dllSetFilename(reinterpret_cast<const uint16_t*>(wide.c_str()));
}

// A library does not tell the system's reason, and one may miss a write it
// did not check: a disk left without room cannot be trusted to hold the
// whole file. The reason then, or empty.
QString NoRoomLeftReason(const QString& fileName)
{
    // Asks about the folder rather than the file, because the library may have failed before
    // creating the file. When the volume cannot be queried the reason stays empty, so the write is
    // not failed on that account.
    QStorageInfo storage(QFileInfo(fileName).absolutePath());
    return storage.isValid() && storage.bytesAvailable() == 0 ? QString::fromLocal8Bit(std::strerror(ENOSPC))
                                                              : QString();
}

// The library writes under a temporary name beside the target; only its
// complete file takes the target's place, through the file gate and the open
// file transaction, as the program's own writers' files do. `write` makes
// the library calls from `beginWrite` on and returns the error text. A
// refusal or a failure leaves the user's file as it was and says why.
QString WriteThroughTemporary(TGraphicsFileIoPlugin& plugin, const QString& target,
                              const std::function<QString()>& write)
{
    // Refused before the library is given a name, so there is neither a temporary file nor any
    // library state to clean up.
    if (const QString refusal = RefusalBeforeWriting(target, GetText(WriteFailedKey)); !refusal.isEmpty())
        return refusal;
    const QString temporary = TemporaryFileNameBeside(target);
    SetLibraryFilename(plugin, temporary);
    QString error = write();
    // Runs after success and failure alike, and before the file is looked at, moved or removed, so
    // that the library has ended its work on it first.
    plugin.finishProcessing();
    // Must be asked while the temporary file still exists: removing it first would give its space
    // back and hide that the disk was full.
    const QString reason = NoRoomLeftReason(temporary);
    // Three things must hold: the library reported no error, the disk still has room, and a file
    // is really there. A library that claims success without producing a file therefore ends in
    // the failure branch.
    if (error.isEmpty() && reason.isEmpty() && QFileInfo(temporary).isFile())
        return ReplaceFileWithTemporary(temporary, target);
    // The partial file is deleted and its name dropped from the temporary file bookkeeping. The
    // text then joins the library's error, or the general one when only the disk or the missing
    // file was at fault, with the disk reason and a second line about the unchanged file.
    QFile::remove(temporary);
    ForgetTemporaryFile(temporary);
    return FileErrorText(error.isEmpty() ? GetText(WriteFailedKey) : error, target, reason) + QStringLiteral("\r\n")
           + GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
}

} // namespace

// --- Images ---------------------------------------------------------------------------------------

TImageFileIoPlugin::TImageFileIoPlugin(std::unique_ptr<TGraphicsFileIoPlugin> plugin)
    : FFileIoPlugin(std::move(plugin))
{
}

TImageFileIoPlugin::~TImageFileIoPlugin() = default;

QString TImageFileIoPlugin::failure()
{
    return FailureText(*FFileIoPlugin, ReadFailedKey);
}

void TImageFileIoPlugin::checkLibraryError()
{
    ShowPendingMessage(*FFileIoPlugin);
}

// Reports success without touching the planes; pixels come in through loadImage.
QString TImageFileIoPlugin::readPlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

void TImageFileIoPlugin::setFilename(const QString& name)
{
    // The name goes to the base class and to the library, because getFileInfo and loadImage take
    // no name from their caller and work on whatever the library was last given. A write points
    // the library at a temporary name and nothing here sets it back, so call this again before the
    // next read.
    TImageFileAccessor::setFilename(name);
    const std::u16string wide = TGraphicsFileIoPlugin::toWide(name);
    FFileIoPlugin->dllSetFilename(reinterpret_cast<const uint16_t*>(wide.c_str()));
}

// The name argument is ignored in favour of the one from setFilename. The fields are assigned
// after the checks pass, so a failed call leaves the earlier values in place.
QString TImageFileIoPlugin::getFileInfo(const QString&)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    if (plugin.dllLoadBasicData() == 0) {
        const QString error = failure();
        plugin.finishProcessing();
        return error;
    }
    const int32_t width = plugin.dllGetWidth();
    const int32_t height = plugin.dllGetHeight();
    if (!IsFrameSize(width, height)) {
        plugin.finishProcessing();
        return GetText(ReadFailedKey);
    }
    FWidth = width;
    FHeight = height;
    const int32_t transparent = plugin.dllGetTransparentColor();
    // Only a palette index makes sense here: 255 is kept, while 256 or any negative answer becomes
    // -1, meaning no transparent colour.
    FTransparentColor = transparent >= 0 && transparent <= 255 ? transparent : -1;
    FAlphaEnabled = plugin.dllIsAlphaEnabled() != 0;
    // The colour table is replaced only when the library both announces a palette and returns one;
    // otherwise it keeps its former content.
    if (plugin.dllCanExtractPalette() != 0) {
        if (const uint8_t* palette = plugin.dllGetRgbPalette()) {
            for (size_t i = 0; i < 256; ++i)
                FColorTable[i] = TRGBTableEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
        }
    }
    // No finishProcessing on this path: the load that follows continues with the same open work.
    return QString();
}

int32_t TImageFileIoPlugin::getWidth()
{
    return FFileIoPlugin->dllGetWidth();
}

int32_t TImageFileIoPlugin::getHeight()
{
    return FFileIoPlugin->dllGetHeight();
}

QString TImageFileIoPlugin::loadImage(TFrame* colorFrame, TFrame* alphaFrame)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    const int32_t width = plugin.dllGetWidth();
    const int32_t height = plugin.dllGetHeight();
    // The library receives bare pixel pointers with no size, so a frame of other dimensions than
    // the file's would be written out of bounds. The size is therefore asked again and compared
    // right before the load.
    if (!IsFrameSize(width, height) || !HasFrameSize(colorFrame, width, height)
        || !HasFrameSize(alphaFrame, width, height)) {
        plugin.finishProcessing();
        return GetText(ReadFailedKey);
    }
    TPalette palette{};
    TLevels levels{};
    // The call needs somewhere to put a delay; a still image has no use for it, so the value is
    // dropped.
    uint16_t delay = 0;
    const bool loaded = plugin.dllLoadNextImage(Pixels(colorFrame), colorFrame != nullptr ? palette.data() : nullptr,
                                                Pixels(alphaFrame), alphaFrame != nullptr ? levels.data() : nullptr,
                                                &delay)
                        != 0;
    // The message is taken before finishProcessing, which then runs for both outcomes.
    const QString error = loaded ? QString() : failure();
    plugin.finishProcessing();
    if (!loaded)
        return error;
    // The palettes are set after a successful load only, so a failed one does not replace them
    // with zeroed or half-filled tables.
    if (colorFrame != nullptr)
        TakePalette(*colorFrame, palette);
    if (alphaFrame != nullptr)
        TakeLevels(*alphaFrame, levels);
    return QString();
}

QString TImageFileIoPlugin::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    // Planes count their frames from 1, and a still image is frame 1. A missing alpha frame turns
    // off the alpha flag in dllBeginWrite and makes WriteFrame pass nulls for that plane.
    TFrame* color = framePlanes.getFrame(fctIndexedColor, 1);
    TFrame* alpha = framePlanes.getFrame(fctAlpha, 1);
    return WriteThroughTemporary(plugin, fileName, [&] {
        // The short-circuit matters: when dllBeginWrite fails, no frame is offered to the library.
        if (plugin.dllBeginWrite(framePlanes.width(), framePlanes.height(), FTransparentColor, alpha != nullptr, 1)
                == 0
            || !WriteFrame(plugin, color, alpha, 0))
            return FailureText(plugin, WriteFailedKey);
        return QString();
    });
}

QString TImageFileIoPlugin::writeImageTrueColor(const TBaseBitmap& bitmap, const QString& layerIdentifier)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    const TMemory* memory = bitmap.getMemory();
    // Checked before WriteThroughTemporary, so a bitmap without memory never starts a file.
    if (memory == nullptr)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    return WriteThroughTemporary(plugin, getPlaneFilename(fctIndexedColor, layerIdentifier), [&] {
        // True colour is written with no transparent index (-1), alpha on and one image; the four
        // indexed arguments are null and the bitmap's 32-bit pixels take the fifth.
        if (plugin.dllBeginWrite(bitmap.getWidth(), bitmap.getHeight(), -1, 1, 1) == 0
            || plugin.dllWriteNextImage(nullptr, nullptr, nullptr, nullptr,
                                        reinterpret_cast<const uint32_t*>(memory->getPointer(0)), 0)
                   == 0)
            return FailureText(plugin, WriteFailedKey);
        return QString();
    });
}

// Being const, this and the following const queries do not call checkLibraryError, so a message
// the library leaves behind is not shown here.
QString TImageFileIoPlugin::getFileBoxDescription() const
{
    return TGraphicsFileIoPlugin::fromWide(FFileIoPlugin->dllGetFileBoxDescription());
}

QString TImageFileIoPlugin::getFileExtension() const
{
    return TGraphicsFileIoPlugin::fromWide(FFileIoPlugin->dllGetFileExtension());
}

QString TImageFileIoPlugin::getFileTypeId() const
{
    // Unlike the description and the extension, the id is a narrow string in the local 8-bit
    // encoding; null becomes an empty id.
    const char* id = FFileIoPlugin->dllGetFileTypeId();
    return id != nullptr ? QString::fromLocal8Bit(id) : QString();
}

bool TImageFileIoPlugin::isReadSupported() const
{
    return FFileIoPlugin->dllIsReadSupported() != 0;
}

bool TImageFileIoPlugin::isWriteSupported() const
{
    return FFileIoPlugin->dllIsWriteSupported() != 0;
}

bool TImageFileIoPlugin::isWriteTrueColorSupported() const
{
    return FFileIoPlugin->dllIsWriteTrueColorSupported() != 0;
}

bool TImageFileIoPlugin::mustWritePlanesWithDifferentFiles(TPlaneTypeSet)
{
    // The requested plane set plays no part: a format without alpha needs a second file for the
    // alpha plane.
    return FFileIoPlugin->dllIsAlphaEnabled() == 0;
}

bool TImageFileIoPlugin::mustReadPlanesWithDifferentFiles(TPlaneTypeSet)
{
    // An existing alpha plane file wins even when the format can hold alpha itself, and the
    // library is then not asked.
    return alphaPlaneFileExists() || FFileIoPlugin->dllIsAlphaEnabled() == 0;
}

bool TImageFileIoPlugin::isAlphaEnabled()
{
    // The answer is stored before the message box is shown, and it is returned unchanged even if a
    // message was pending.
    const bool enabled = FFileIoPlugin->dllIsAlphaEnabled() != 0;
    checkLibraryError();
    return enabled;
}

bool TImageFileIoPlugin::canLoadPalette()
{
    const bool palette = FFileIoPlugin->dllCanExtractPalette() != 0;
    checkLibraryError();
    return palette;
}

bool TImageFileIoPlugin::canHandle()
{
    // Tests the file last given to the library, so setFilename must come first.
    const bool handled = FFileIoPlugin->dllCanHandle() != 0;
    checkLibraryError();
    return handled;
}

// --- Animations -------------------------------------------------------------------------------------

TAnimationFileIoPlugin::TAnimationFileIoPlugin(std::unique_ptr<TGraphicsFileIoPlugin> plugin)
    : FFileIoPlugin(std::move(plugin))
{
}

TAnimationFileIoPlugin::~TAnimationFileIoPlugin() = default;

QString TAnimationFileIoPlugin::failure()
{
    return FailureText(*FFileIoPlugin, ReadFailedKey);
}

void TAnimationFileIoPlugin::checkLibraryError()
{
    ShowPendingMessage(*FFileIoPlugin);
}

// Reports success without reading; loadAnimation fills the planes.
QString TAnimationFileIoPlugin::readPlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

QString TAnimationFileIoPlugin::writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet)
{
    return QString();
}

void TAnimationFileIoPlugin::setFilename(const QString& name)
{
    // As with the image adapter, the library must have the name before getFileInfo, canHandle or
    // loadAnimation, and needs it again after a write.
    TAnimationFileAccessor::setFilename(name);
    const std::u16string wide = TGraphicsFileIoPlugin::toWide(name);
    FFileIoPlugin->dllSetFilename(reinterpret_cast<const uint16_t*>(wide.c_str()));
}

QString TAnimationFileIoPlugin::getFileInfo(const QString&)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    if (plugin.dllLoadBasicData() == 0) {
        const QString error = failure();
        plugin.finishProcessing();
        return error;
    }
    const int32_t width = plugin.dllGetWidth();
    const int32_t height = plugin.dllGetHeight();
    const int32_t count = plugin.dllGetImageCount();
    // Besides a valid size, at least one image is required, so FNumberOfFrames is never set to
    // zero or less here.
    if (!IsFrameSize(width, height) || count < 1) {
        plugin.finishProcessing();
        return GetText(ReadFailedKey);
    }
    FWidth = width;
    FHeight = height;
    // A longer file is cut to its first MaxFrames images rather than refused.
    FNumberOfFrames = std::min(count, MaxFrames);
    const int32_t transparent = plugin.dllGetTransparentColor();
    FTransparentColor = transparent >= 0 && transparent <= 255 ? transparent : -1;
    FAlphaEnabled = plugin.dllIsAlphaEnabled() != 0;
    return QString();
}

int32_t TAnimationFileIoPlugin::getWidth()
{
    const int32_t width = FFileIoPlugin->dllGetWidth();
    // Any pending message makes the width invalid, whatever number came back; the user sees the
    // message and the caller gets -1.
    if (FFileIoPlugin->hasErrorMessage()) {
        checkLibraryError();
        return -1;
    }
    return width;
}

int32_t TAnimationFileIoPlugin::getHeight()
{
    const int32_t height = FFileIoPlugin->dllGetHeight();
    // Here the value itself signals the failure: a message is shown only for -1, and other heights
    // are returned without looking for one.
    if (height == -1)
        checkLibraryError();
    return height;
}

QString TAnimationFileIoPlugin::loadAnimation(TFramePlanes& framePlanes)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    const int32_t width = plugin.dllGetWidth();
    const int32_t height = plugin.dllGetHeight();
    QString error;
    // FFirstFrame is the number of frames to skip, while frames count from 1. With FFirstFrame 4
    // and FNumberOfFrames 3, frames 5, 6 and 7 are filled, so the planes need at least 7 frames.
    // The size must match too, as the library writes through bare pointers.
    if (!IsFrameSize(width, height) || framePlanes.width() != width || framePlanes.height() != height
        || FFirstFrame < 0 || FFirstFrame + FNumberOfFrames > framePlanes.getFrameCount())
        error = GetText(QStringLiteral("STRING_CONST.0026"));
    // The library hands out its images in sequence, so each pass takes the next one. A failure
    // ends the loop, but frames already loaded keep their pixels, palettes and delays.
    for (int32_t i = 1; error.isEmpty() && i <= FNumberOfFrames; ++i) {
        const int32_t frameNumber = FFirstFrame + i;
        TFrame* color = framePlanes.getFrame(fctIndexedColor, frameNumber);
        TFrame* alpha = framePlanes.getFrame(fctAlpha, frameNumber);
        TPalette palette{};
        TLevels levels{};
        uint16_t delay = 0;
        // Both tables are always passed, even for a plane without a frame; the matching checks
        // below then discard what was filled in.
        if (plugin.dllLoadNextImage(Pixels(color), palette.data(), Pixels(alpha), levels.data(), &delay) == 0) {
            error = failure();
            break;
        }
        if (color != nullptr)
            TakePalette(*color, palette);
        if (alpha != nullptr)
            TakeLevels(*alpha, levels);
        // Delays are stored under the 1-based frame number. Frames at or beyond DelayTableSize are
        // still loaded, but their delay is dropped to stay inside the table.
        if (FProject != nullptr && frameNumber < DelayTableSize)
            FProject->delays[static_cast<size_t>(frameNumber)] = delay;
    }
    // Reached by every path, including a size mismatch, to end the work that getFileInfo left
    // open.
    plugin.finishProcessing();
    return error;
}

QString TAnimationFileIoPlugin::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    const int32_t count = getFramesToProcess(framePlanes);
    // The range is checked before WriteThroughTemporary, so an impossible request creates no file.
    // The sum may equal the frame count, because the last frame written has exactly that number.
    if (count < 1 || FFirstFrame < 0 || FFirstFrame + count > framePlanes.getFrameCount())
        return GetText(WriteFailedKey);
    // Alpha is declared once for the whole file, from the plane set rather than from a single
    // frame.
    const bool withAlpha = framePlanes.contains(fctAlpha);
    const TDelays delays = getDelays();
    return WriteThroughTemporary(plugin, fileName, [&] {
        if (plugin.dllBeginWrite(framePlanes.width(), framePlanes.height(), FTransparentColor, withAlpha, count) == 0)
            return FailureText(plugin, WriteFailedKey);
        for (int32_t frameNumber = FFirstFrame + 1; frameNumber <= FFirstFrame + count; ++frameNumber) {
            // Frames past the end of the delay table are written with delay 0.
            const uint16_t delay = frameNumber < DelayTableSize ? delays[static_cast<size_t>(frameNumber)] : 0;
            // Returning from the middle leaves a partial file under the temporary name, which
            // WriteThroughTemporary then deletes.
            if (!WriteFrame(plugin, framePlanes.getFrame(fctIndexedColor, frameNumber),
                            framePlanes.getFrame(fctAlpha, frameNumber), delay))
                return FailureText(plugin, WriteFailedKey);
        }
        return QString();
    });
}

QString TAnimationFileIoPlugin::writeFlattenedAnimationTrueColor()
{
    TGraphicsFileIoPlugin& plugin = *FFileIoPlugin;
    if (FProject == nullptr)
        return GetText(QStringLiteral("STRING_CONST.error.noLayersToProcess"));
    // The export size may differ from the project's, so the bitmap and dllBeginWrite both use this
    // one value; the library is told no other size for the pixels.
    const TPoint size = getExportSize(TPoint{FProject->getWidth(), FProject->getHeight()});
    TBaseBitmap bitmap;
    // One bitmap serves every frame, so its memory is checked once, before any file is started.
    if (!bitmap.resize(size.x, size.y, true) || bitmap.getMemory() == nullptr)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // Zero stands for the project's full frame count.
    const int32_t count = FFramesToProcess != 0 ? FFramesToProcess : FProject->getFrameCount();
    const TDelays delays = FProject->delays;
    return WriteThroughTemporary(plugin, FFilename, [&] {
        if (plugin.dllBeginWrite(size.x, size.y, -1, 1, count) == 0)
            return FailureText(plugin, WriteFailedKey);
        for (int32_t frameNumber = FFirstFrame + 1; frameNumber <= FFirstFrame + count; ++frameNumber) {
            // Each frame is rendered over the previous one in the shared bitmap and must be passed
            // on before the next pass. A failed rendering abandons the whole file.
            if (!renderFlattenedFrame(frameNumber, bitmap))
                return GetText(QStringLiteral("STRING_CONST.000D"));
            const uint16_t delay = frameNumber < DelayTableSize ? delays[static_cast<size_t>(frameNumber)] : 0;
            if (plugin.dllWriteNextImage(nullptr, nullptr, nullptr, nullptr,
                                         reinterpret_cast<const uint32_t*>(bitmap.getMemory()->getPointer(0)), delay)
                == 0)
                return FailureText(plugin, WriteFailedKey);
        }
        return QString();
    });
}

QString TAnimationFileIoPlugin::getFileBoxDescription()
{
    // The text is converted to a QString before a pending message is shown, so the result no
    // longer depends on the library's buffer.
    const QString text = TGraphicsFileIoPlugin::fromWide(FFileIoPlugin->dllGetFileBoxDescription());
    checkLibraryError();
    return text;
}

QString TAnimationFileIoPlugin::getFileExtension()
{
    const QString text = TGraphicsFileIoPlugin::fromWide(FFileIoPlugin->dllGetFileExtension());
    checkLibraryError();
    return text;
}

QString TAnimationFileIoPlugin::getFileTypeId()
{
    const char* id = FFileIoPlugin->dllGetFileTypeId();
    checkLibraryError();
    return id != nullptr ? QString::fromLocal8Bit(id) : QString();
}

bool TAnimationFileIoPlugin::isReadSupported()
{
    // A message is shown if the library left one, but the answer stands as given.
    const bool answer = FFileIoPlugin->dllIsReadSupported() != 0;
    checkLibraryError();
    return answer;
}

bool TAnimationFileIoPlugin::isWriteSupported()
{
    const bool answer = FFileIoPlugin->dllIsWriteSupported() != 0;
    checkLibraryError();
    return answer;
}

bool TAnimationFileIoPlugin::mustWritePlanesWithDifferentFiles(TPlaneTypeSet)
{
    return FFileIoPlugin->dllIsAlphaEnabled() == 0;
}

bool TAnimationFileIoPlugin::mustReadPlanesWithDifferentFiles(TPlaneTypeSet)
{
    // A separate alpha plane file takes precedence over alpha inside the animation file.
    return planeFileExists(fctAlpha) || FFileIoPlugin->dllIsAlphaEnabled() == 0;
}

bool TAnimationFileIoPlugin::isAlphaEnabled()
{
    const bool answer = FFileIoPlugin->dllIsAlphaEnabled() != 0;
    checkLibraryError();
    return answer;
}

bool TAnimationFileIoPlugin::canHandle()
{
    // Unlike the image adapter's test, this one shows no message box, so probing a file with it
    // stays silent.
    return FFileIoPlugin->dllCanHandle() != 0;
}
