/*
 * Keeps a list of brush entries, edits it, and writes it to or reads it from a chunk file. Saving
 * turns each stored brush into a temporary PNG or FLC and wraps that with a small header into
 * chunks; loading unpacks the chunks into the same temporary names and rebuilds the brushes
 * through one working brush. Both build their result aside, the file in a scratch folder and the
 * entries in a separate list, and put it in place only when all went well. The end of the code
 * manages the global container and its handler on the event queue.
 */
#include "projectio/brush_container.h"

#include <QFile>

#include <algorithm>
#include <array>

#include "core/app_event_queue.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/scratch_folder.h"
#include "core/text_table.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/image_file_accessor_png.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "projectio/brush_processing_storage.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_reader.h"
#include "projectio/project_file_formats.h"

namespace {

std::unique_ptr<TBrushContainer> GlobalContainer;
// Not owned: the queue owns the handler, and this pointer is kept so that FreeBrushContainer can
// take it off again. It stays null when no queue exists at creation.
TBrushProcessingStorage* GlobalProcessingStorage = nullptr;

// Scratch names used again for each brush. The PNG and FLC accessors are given only the main name,
// so the alpha name has to be the one they use for their alpha plane.
const QString StillFile = QStringLiteral("~bcimg.tmp");
const QString StillAlphaFile = QStringLiteral("~bcimg.alpha.tmp");
const QString AnimationFile = QStringLiteral("~bcanim.tmp");
const QString AnimationAlphaFile = QStringLiteral("~bcanim.alpha.tmp");

QString InvalidFileText()
{
    return GetText(QStringLiteral("STRING_CONST.brushContainer.error.fileLoad"));
}

// Writes the lowest `size` bytes of `value`, least significant first, and drops higher bits. A
// width of 300 (0x012C) in 2 bytes becomes 2C 01.
void PutLE(uint8_t* bytes, uint32_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Goes from the last byte down, so that the most significant one is shifted furthest: 2C 01 gives
// 0x01, then 0x012C, which is 300. `size` must not exceed 4, the bytes that the result can hold.
uint32_t GetLE(const uint8_t* bytes, int32_t size)
{
    uint32_t value = 0;
    for (int32_t i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The header fields of an image chunk, with the values the older chunks lack.
struct TBrushChunkHeader
{
    // Only checked against the PNG's width for still brushes; the size of an animated brush comes
    // from its FLC.
    int32_t width = 0;
    int32_t brushType = BtPicture;
    int32_t transparentColor = 0;
    // Counted from 1, as the frames of a brush are. Still chunks don't carry it, so they keep this
    // value.
    int32_t currentFrame = 1;
    int32_t handleType = bhtCenter;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Byte 0 holds the slot number that writeFile stored. It is not read back, because the order of
// the chunks alone decides the slots.
TBrushChunkHeader ParseStillHeader(const uint8_t* bytes, int32_t size)
{
    TBrushChunkHeader header;
    header.width = static_cast<int32_t>(GetLE(bytes + 1, 2));
    header.brushType = bytes[3];
    header.transparentColor = bytes[4];
    // A 5-byte header ends before the handle, which then keeps the defaults of the struct.
    if (size >= 14) {
        header.handleType = bytes[5];
        // The cast brings back negative offsets: -3 is stored as FD FF FF FF, read as 0xFFFFFFFD
        // and becomes -3 again.
        header.offsetX = static_cast<int32_t>(GetLE(bytes + 6, 4));
        header.offsetY = static_cast<int32_t>(GetLE(bytes + 10, 4));
    }
    return header;
}

// Same first five bytes as a still header. Bytes 5 and 6 hold the frame count, which is passed
// over because the FLC itself tells it, so the current frame starts at byte 7 and the handle at
// byte 9.
TBrushChunkHeader ParseAnimationHeader(const uint8_t* bytes, int32_t size)
{
    TBrushChunkHeader header;
    header.width = static_cast<int32_t>(GetLE(bytes + 1, 2));
    header.brushType = bytes[3];
    header.transparentColor = bytes[4];
    if (size >= 18) {
        header.currentFrame = static_cast<int32_t>(GetLE(bytes + 7, 2));
        header.handleType = bytes[9];
        header.offsetX = static_cast<int32_t>(GetLE(bytes + 10, 4));
        header.offsetY = static_cast<int32_t>(GetLE(bytes + 14, 4));
    }
    return header;
}

// Brings values from the file into the range of the enums and of the frames at hand before the
// brush gets them. A handle type of 9 becomes 5, and a current frame of 9 in a brush of 4 frames
// becomes 4. The brush must already have its frames, or the index would be cut down to 1.
void ApplyHeader(TBitmapBrush& brush, const TBrushChunkHeader& header)
{
    brush.setBrushType(static_cast<TBrushType>(std::clamp(header.brushType, 0, static_cast<int32_t>(BtPicture))));
    brush.setTransparentColor(static_cast<uint8_t>(header.transparentColor));
    brush.handle.handleType = static_cast<TBrushHandleType>(std::clamp(header.handleType, 0, 5));
    brush.handle.customCenterOffset = TPoint{header.offsetX, header.offsetY};
    brush.setCurrentFrameIndex(std::clamp(header.currentFrame, 1, std::max(1, brush.getFrameCount())));
}

// Callers test the text for emptiness to learn whether the chunk operation succeeded.
QString ChunkText(const TChunkFileError& error)
{
    return GetChunkFileErrorText(error);
}

// The payload of a chunk read from its start: copies the rest into `file`.
QString StoreRest(TFileBasedChunkReader& chunk, const QString& file)
{
    return ChunkText(chunk.store(file));
}

} // namespace

// The preferences are copied, so later changes reach this container only through updateSettings.
TBrushContainer::TBrushContainer()
    : FSettings(Preferences.brushContainer), FProgressId(CreateProgressId())
{
    clear();
}

TBrushContainer::~TBrushContainer() = default;

// The entry keeps pointers to this container's settings and background colour. It therefore sees
// changes made by updateSettings without being told, and must not outlive the container.
std::unique_ptr<TBrushContainerEntry> TBrushContainer::makeEntry(bool lastEntry) const
{
    auto entry = std::make_unique<TBrushContainerEntry>(&FSettings, &FProjectBackgroundColor, lastEntry);
    entry->resize(FThumbnailSize);
    return entry;
}

void TBrushContainer::clear()
{
    FBrushEntries.clear();
    FBrushEntries.push_back(makeEntry(true));
}

void TBrushContainer::setThumbnailSize(int32_t value)
{
    if (value == FThumbnailSize || value < 1)
        return;
    FThumbnailSize = value;
    // The resize has to come first, since updateThumbnail takes the side length to draw from the
    // thumbnail itself.
    for (const auto& entry : FBrushEntries) {
        entry->resize(value);
        entry->updateThumbnail();
    }
}

// Compares addresses, not brush contents; -1 if the entry is not in this container.
int32_t TBrushContainer::indexOf(const TBrushContainerEntry* entry) const
{
    for (size_t i = 0; i < FBrushEntries.size(); ++i)
        if (FBrushEntries[i].get() == entry)
            return static_cast<int32_t>(i);
    return -1;
}

// Common path of addEntry and insertBrush. The limit counts the empty slot too, so 254 brushes fit
// beside it. The brush is copied into the new entry before the list is touched, so a failed copy
// changes nothing.
TBrushContainerEntry* TBrushContainer::placeEntry(int32_t index, const TBitmapBrush& brush)
{
    if (getNumberOfEntries() >= GetBrushContainerSlotCount())
        return nullptr;
    std::unique_ptr<TBrushContainerEntry> entry = makeEntry(false);
    if (!entry->storeBrush(brush))
        return nullptr;
    // An index past the end appends: with 3 entries, index 9 becomes 3.
    const auto position = FBrushEntries.begin() + std::clamp(index, 0, getNumberOfEntries());
    TBrushContainerEntry* placed = FBrushEntries.insert(position, std::move(entry))->get();
    FUnsavedChanges = true;
    // The pointer stays good when the vector grows or shifts, because only the owning pointers
    // move. It ends with the entry.
    return placed;
}

TBrushContainerEntry* TBrushContainer::addEntry(const TBitmapBrush& brush)
{
    return placeEntry(getNumberOfEntries(), brush);
}

TBrushContainerEntry* TBrushContainer::insertBrush(int32_t entryIdx, const TBitmapBrush& brush)
{
    return placeEntry(entryIdx, brush);
}

bool TBrushContainer::storeBrush(int32_t entryIdx, const TBitmapBrush& brush)
{
    // getEntry checks the index with `at`, so a wrong one throws std::out_of_range instead of
    // reaching a foreign entry.
    if (!getEntry(entryIdx)->storeBrush(brush))
        return false;
    FUnsavedChanges = true;
    return true;
}

// The slot takes a copy of `brush`, and `brush` receives what the slot held. With an empty slot,
// `brush` keeps its contents.
bool TBrushContainer::swapBrush(int32_t entryIdx, TBitmapBrush& brush)
{
    if (!getEntry(entryIdx)->swapBrush(brush))
        return false;
    FUnsavedChanges = true;
    return true;
}

bool TBrushContainer::getBrush(int32_t entryIdx, TBitmapBrush& brush) const
{
    return getEntry(entryIdx)->getBrush(brush);
}

// The index is not checked and must be that of an existing entry. Pointers to the removed entry
// are invalid afterwards.
void TBrushContainer::removeEntry(int32_t index)
{
    FBrushEntries.erase(FBrushEntries.begin() + index);
    FUnsavedChanges = true;
}

// `destIdx` is the position in the list after the entry has been taken out: moving 1 to 2 in A B C
// D gives A C B D. The entry itself moves, so its thumbnail needs no redraw and pointers to it
// stay valid.
void TBrushContainer::moveBrush(int32_t sourceIdx, int32_t destIdx)
{
    std::unique_ptr<TBrushContainerEntry> moved = std::move(FBrushEntries.at(static_cast<size_t>(sourceIdx)));
    FBrushEntries.erase(FBrushEntries.begin() + sourceIdx);
    // The clamp sees the shortened list, so a `destIdx` beyond its end places the entry last.
    FBrushEntries.insert(FBrushEntries.begin() + std::clamp(destIdx, 0, getNumberOfEntries()), std::move(moved));
}

void TBrushContainer::copyBrush(int32_t sourceIdx, int32_t destIdx)
{
    // The brush lives on the heap inside its entry, so this pointer survives a growing list in
    // addEntry. Copying a slot onto itself works as well, since storeBrush clones before it lets
    // go of the old brush.
    const TBitmapBrush* source = getEntry(sourceIdx)->brush();
    if (source == nullptr)
        return;
    if (destIdx < getNumberOfEntries() - 1)
        storeBrush(destIdx, *source);
    else
        addEntry(*source);
}

void TBrushContainer::updateThumbnails()
{
    for (const auto& entry : FBrushEntries)
        entry->updateThumbnail();
}

// The entries read the new values through their pointers, but their thumbnails keep the old look
// until updateThumbnails. A changed thumbnailSize is only stored here; the size in use is set by
// setThumbnailSize.
bool TBrushContainer::updateSettings(const TBrushContainerPreferences& settings, TPixel projectBackgroundColor)
{
    const bool same = settings.backgroundColor == FSettings.backgroundColor
                   && settings.backgroundType == FSettings.backgroundType && settings.autoZoom == FSettings.autoZoom
                   && settings.sizeMode == FSettings.sizeMode && settings.thumbnailSize == FSettings.thumbnailSize
                   && projectBackgroundColor == FProjectBackgroundColor;
    if (same)
        return false;
    FSettings = settings;
    FProjectBackgroundColor = projectBackgroundColor;
    return true;
}

// --- Saving ------------------------------------------------------------------------------

QString TBrushContainer::saveToFile(const QString& filename)
{
    ReportProgress(FProgressId, 1);
    TScratchFolder folder(QStringLiteral("tessary-brushes"));
    QString result = folder.isValid() ? writeFile(filename, folder.path()) : folder.errorString();
    // Reached after failure as well as success, so the progress begun above is closed either way.
    ReportProgress(FProgressId, -1);
    if (result.isEmpty()) {
        FLatestFilename = filename;
        FUnsavedChanges = false;
        // A later save by this name may replace what this one wrote.
        RecordSavedFiles(filename, {filename});
    }
    return result;
}

QString TBrushContainer::writeFile(const QString& filename, const QString& folder)
{
    // The container is put together here, not at `filename`, so an error halfway never touches the
    // user's file.
    const QString built = CombinePath(folder, QStringLiteral("container.brc"));
    TChunkFileCreator creator;
    TChunkFileError error = creator.openFile(built);
    if (error.failed())
        return ChunkText(error);
    const std::array<uint8_t, 4> zero{};
    TMemoryBasedChunkCreator start;
    start.setDataPointer(zero.data(), 4);
    error = creator.writeChunk("BRCN", start);
    QString result = ChunkText(error);
    for (int32_t i = 0; i < getNumberOfEntries() && result.isEmpty(); ++i) {
        const TBitmapBrush* brush = getEntry(i)->brush();
        // A slot without a brush, as the first one is, gets no chunk; readFile makes the empty
        // slot itself.
        if (brush == nullptr)
            continue;
        const bool alpha = brush->isAlphaEnabled();
        // Large enough for the longer of the two headers; headerSize tells how many bytes go into
        // the chunk.
        std::array<uint8_t, 18> header{};
        header[0] = static_cast<uint8_t>(i & 0xFF);
        PutLE(header.data() + 1, static_cast<uint32_t>(brush->width()), 2);
        header[3] = static_cast<uint8_t>(brush->brushType());
        header[4] = brush->transparentColor();
        QString file;
        QString alphaFile;
        QByteArray imageChunk;
        QByteArray alphaChunk;
        int32_t headerSize = 0;
        // The frame count alone picks the format, so a brush with a single frame is written as a
        // still picture.
        if (brush->getFrameCount() == 1) {
            file = CombinePath(folder, StillFile);
            alphaFile = CombinePath(folder, StillAlphaFile);
            auto png = CreateProjectFilePngAccessor();
            png->setFilename(file);
            result = png->writeImage(brush->getFrame(fctIndexedColor, 1),
                                     alpha ? brush->getFrame(fctAlpha, 1) : nullptr, QString());
            header[5] = static_cast<uint8_t>(brush->handle.handleType);
            PutLE(header.data() + 6, static_cast<uint32_t>(brush->handle.customCenterOffset.x), 4);
            PutLE(header.data() + 10, static_cast<uint32_t>(brush->handle.customCenterOffset.y), 4);
            headerSize = 14;
            imageChunk = "BCI2";
            alphaChunk = "BCIA";
        } else {
            file = CombinePath(folder, AnimationFile);
            alphaFile = CombinePath(folder, AnimationAlphaFile);
            TAnimationFileAccessorFlc flc;
            flc.setFilename(file);
            flc.setFirstFrame(0);
            flc.setFramesToProcess(0);
            result = flc.writeAnimation(brush->framePlanes(), QString());
            // These four bytes for the frame count and the current frame push the handle fields
            // from offset 5, where a still header has them, to offset 9.
            PutLE(header.data() + 5, static_cast<uint32_t>(brush->getFrameCount()), 2);
            PutLE(header.data() + 7, static_cast<uint32_t>(brush->currentFrameIndex()), 2);
            header[9] = static_cast<uint8_t>(brush->handle.handleType);
            PutLE(header.data() + 10, static_cast<uint32_t>(brush->handle.customCenterOffset.x), 4);
            PutLE(header.data() + 14, static_cast<uint32_t>(brush->handle.customCenterOffset.y), 4);
            headerSize = 18;
            imageChunk = "BCA3";
            alphaChunk = "BCAA";
        }
        // Leaves the loop rather than the method, so that closeFile below still runs.
        if (!result.isEmpty())
            break;
        TFileBasedChunkCreator image;
        image.setFile(file);
        image.setHeaderDataPointer(header.data(), headerSize);
        result = ChunkText(creator.writeChunk(imageChunk, image));
        // The alpha chunk must directly follow its image chunk, as readFile looks for it only
        // there.
        if (result.isEmpty() && alpha) {
            TFileBasedChunkCreator alphaSource;
            alphaSource.setFile(alphaFile);
            result = ChunkText(creator.writeChunk(alphaChunk, alphaSource));
        }
        // The next brush uses these names again. For a brush without alpha the second call finds
        // no file and merely returns false.
        QFile::remove(file);
        QFile::remove(alphaFile);
        ReportProgress(FProgressId, i * 100 / getNumberOfEntries());
    }
    // Closed after a failure too, but an earlier error is the one reported.
    const QString closeError = ChunkText(creator.closeFile());
    if (result.isEmpty())
        result = closeError;
    // Copied only after closing, when the built file is complete.
    if (result.isEmpty())
        result = CopyFileReplacing(built, filename);
    return result;
}

// --- Loading -----------------------------------------------------------------------------

QString TBrushContainer::loadFromFile(const QString& filename)
{
    ReportProgress(FProgressId, 1);
    TScratchFolder folder(QStringLiteral("tessary-brushes"));
    // Filled apart from the current list. On success it replaces that list, and pointers to the
    // old entries become invalid.
    TEntries entries;
    QString result = folder.isValid() ? readFile(filename, folder.path(), entries) : folder.errorString();
    ReportProgress(FProgressId, -1);
    if (result.isEmpty()) {
        FBrushEntries = std::move(entries);
        FLatestFilename = filename;
        FUnsavedChanges = false;
        RecordSavedFiles(filename, {filename});
    }
    return result;
}

QString TBrushContainer::readFile(const QString& filename, const QString& folder, TEntries& entries)
{
    TChunkFileReader reader;
    TChunkFileError error = reader.openFile(filename);
    if (error.failed())
        return ChunkText(error);
    TChunkReader first;
    error = first.initialize(reader);
    if (error.failed())
        return ChunkText(error);
    if (first.getName() != "BRCN")
        return InvalidFileText();
    // Goes to the end of the start chunk whatever its length. The sum is made in 64 bits, so that
    // a large length cannot wrap it.
    reader.setCurrentPosition(int64_t{first.getPosition()} + first.getLength());

    entries.push_back(makeEntry(true));
    // Shared by the turns of the loop and resized in each; storeBrush clones it, so the entries
    // don't depend on it.
    TBitmapBrush working;
    const int64_t fileSize = reader.getFileSize();
    // Stops at the slot limit without an error, leaving further brushes in the file unread.
    while (reader.getCurrentPosition() < fileSize
           && static_cast<int32_t>(entries.size()) < GetBrushContainerSlotCount()) {
        TFileBasedChunkReader chunk;
        error = chunk.initialize(reader);
        if (error.failed())
            return ChunkText(error);
        const QByteArray& name = chunk.getName();
        const int64_t chunkEnd = int64_t{chunk.getPosition()} + chunk.getLength();
        const bool still = name == "BCIM" || name == "BCI2";
        const bool animated = name == "BCAN" || name == "BCA2" || name == "BCA3";
        if (!still && !animated) {
            // Not a brush: skipped by its length.
            reader.setCurrentPosition(chunkEnd);
            continue;
        }
        // The part of the payload before the picture. It has to be consumed exactly, since
        // StoreRest copies everything after it as the PNG or FLC file.
        const int32_t headerSize = name == "BCIM" ? 5 : name == "BCI2" ? 14 : name == "BCAN" ? 7 : name == "BCA2" ? 9 : 18;
        // The length includes 8 bytes of the chunk's own head. A "BCI2" chunk of length 21 has 13
        // payload bytes, one short of its header, and is refused.
        if (chunk.getLength() - 8 < headerSize)
            return InvalidFileText();
        std::array<uint8_t, 18> headerBytes{};
        error = chunk.getData(headerBytes.data(), headerSize);
        if (error.failed())
            return ChunkText(error);
        // Of a "BCA2" header only the first 7 bytes count.
        const int32_t usedHeader = name == "BCA2" ? 7 : headerSize;
        const TBrushChunkHeader header = still ? ParseStillHeader(headerBytes.data(), usedHeader)
                                               : ParseAnimationHeader(headerBytes.data(), usedHeader);
        const QString file = CombinePath(folder, still ? StillFile : AnimationFile);
        const QString alphaFile = CombinePath(folder, still ? StillAlphaFile : AnimationAlphaFile);
        // The existence of this file decides below whether the brush has alpha, so one left by an
        // earlier brush would be taken for this one.
        QFile::remove(alphaFile);
        QString result = StoreRest(chunk, file);
        if (!result.isEmpty())
            return result;
        QByteArray next;
        // Only the alpha chunk of the same kind right behind the image belongs to it. One of the
        // other kind is left for the next turn of the loop, which skips it as no brush.
        if (reader.getCurrentPosition() < fileSize && !reader.peekChunkName(next).failed()
            && next == (still ? QByteArray("BCIA") : QByteArray("BCAA"))) {
            TFileBasedChunkReader alphaChunk;
            error = alphaChunk.initialize(reader);
            if (error.failed())
                return ChunkText(error);
            result = StoreRest(alphaChunk, alphaFile);
            if (!result.isEmpty())
                return result;
        }
        const bool hasAlpha = QFile::exists(alphaFile);
        TPlaneTypeSet planes{fctIndexedColor};
        if (hasAlpha)
            planes.include(fctAlpha);
        if (still) {
            auto png = CreateProjectFilePngAccessor();
            png->setFilename(file);
            result = png->getFileInfo(file);
            if (!result.isEmpty())
                return result;
            // The width is stored both in the header and in the PNG; if they disagree, the whole
            // load fails.
            if (header.width != png->getWidth())
                return InvalidFileText();
            if (!working.resize(header.width, png->getHeight(), 1, planes))
                return GetText(QStringLiteral("STRING_CONST.01DD"));
            result = png->loadImage(working.getFrame(fctIndexedColor, 1),
                                    hasAlpha ? working.getFrame(fctAlpha, 1) : nullptr);
        } else {
            TAnimationFileAccessorFlc flc;
            // Has to come before the resize, which needs the size and frame count found here.
            result = flc.getFileInfo(file);
            if (!result.isEmpty())
                return result;
            flc.setFilename(file);
            if (!working.resize(flc.getWidth(), flc.getHeight(), flc.numberOfFrames(), planes))
                return GetText(QStringLiteral("STRING_CONST.01DD"));
            flc.setFirstFrame(0);
            flc.setFramesToProcess(0);
            result = flc.loadAnimation(working.framePlanes());
        }
        if (!result.isEmpty())
            return result;
        // Applied once the frames are in place, because the current frame is clamped to their
        // number.
        ApplyHeader(working, header);
        std::unique_ptr<TBrushContainerEntry> entry = makeEntry(false);
        if (!entry->storeBrush(working))
            return GetText(QStringLiteral("STRING_CONST.01DD"));
        entries.push_back(std::move(entry));
        // The added 1 keeps the value below 100: at the end of a 999-byte file it is 99900 / 1000
        // = 99.
        ReportProgress(FProgressId, static_cast<int32_t>(reader.getCurrentPosition() * 100 / (fileSize + 1)));
    }
    return {};
}

// --- Installation ---------------------------------------------------------------------------

void InstallProjectBrushContainers()
{
    // Changes one field in a copy of the current factories and sets them back, so the factories of
    // the other project parts stay.
    TProjectPartFactories factories = ProjectPartFactories();
    factories.brushContainer = [](TProject&) -> std::unique_ptr<IProjectBrushContainer> {
        return std::make_unique<TBrushContainer>();
    };
    SetProjectPartFactories(std::move(factories));
}

void RemoveProjectBrushContainers()
{
    TProjectPartFactories factories = ProjectPartFactories();
    factories.brushContainer = nullptr;
    SetProjectPartFactories(std::move(factories));
}

void CreateBrushContainer()
{
    GlobalContainer = std::make_unique<TBrushContainer>();
    // The container is made with or without a queue. The cast relies on addHandler returning the
    // handler it was just given.
    if (TAppEventQueue* queue = AppEventQueue())
        GlobalProcessingStorage = static_cast<TBrushProcessingStorage*>(
            queue->addHandler(std::make_unique<TBrushProcessingStorage>()));
}

// The handler can only be taken off while the queue exists. Without one, the pointer is just
// dropped, since it owns nothing. A second call finds both globals null and changes nothing.
void FreeBrushContainer()
{
    if (TAppEventQueue* queue = AppEventQueue(); queue != nullptr && GlobalProcessingStorage != nullptr)
        queue->removeHandler(GlobalProcessingStorage);
    GlobalProcessingStorage = nullptr;
    GlobalContainer.reset();
}

TBrushProcessingStorage* BrushProcessingStorage()
{
    return GlobalProcessingStorage;
}

TBrushContainer* GlobalBrushContainer()
{
    return GlobalContainer.get();
}
