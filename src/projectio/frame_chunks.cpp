#include "projectio/frame_chunks.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "core/text_table.h"
#include "model/history/run_length_packer.h"
#include "model/image/frame.h"
#include "model/tilemap/tile_map.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_error.h"
#include "projectio/chunk_file_reader.h"

namespace {

const QByteArray ColorTableChunkName = QByteArrayLiteral("RGB8");
constexpr int32_t ColorTableChunkLength = 8 + 1024;
constexpr int32_t CellSize = 4;

// The cell block goes to the file as it lies in memory.
static_assert(std::endian::native == std::endian::little);

QString NotEnoughMemoryText()
{
    return GetText(QStringLiteral("STRING_CONST.000D"));
}

QString WritePackedChunk(TChunkFileCreator& creator, const QByteArray& name, const uint8_t* data, int64_t size)
{
    std::unique_ptr<uint8_t[]> packed;
    const int32_t packedSize =
        size > 0 && size <= INT32_MAX ? RleCompress(data, static_cast<int32_t>(size), packed) : 0;
    if (packedSize <= 0)
        return NotEnoughMemoryText();
    TMemoryBasedChunkCreator chunk;
    chunk.setDataPointer(packed.get(), packedSize);
    return GetChunkFileErrorText(creator.writeChunk(name, chunk));
}

// Reads the rest of the chunk whose name the caller has read and unpacks it
// into at most targetSize bytes; returns the number unpacked in `written`.
QString ReadPackedChunk(TChunkFileReader& reader, uint8_t* target, int32_t targetSize, int32_t& written)
{
    written = 0;
    int32_t length = 0;
    TChunkFileError error = reader.getChunkLength(length);
    if (error.failed())
        return GetChunkFileErrorText(error);
    // The length decides an allocation: it must describe bytes that are there.
    if (length < 8 || length - 8 > reader.getBytesLeft())
        return GetChunkFileErrorText({ECF_COULD_NOT_READ_FILE, reader.getFileName()});
    const int32_t packedSize = length - 8;
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[static_cast<size_t>(packedSize) + 1]);
    if (!packed)
        return NotEnoughMemoryText();
    error = reader.getData(packed.get(), packedSize);
    if (error.failed())
        return GetChunkFileErrorText(error);
    if (target != nullptr && targetSize > 0)
        written = RleDecompress(packed.get(), packedSize, target, targetSize);
    return QString();
}

int32_t BlockSize(int64_t size)
{
    return size > 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}

} // namespace

QString WriteFrameChunk(TChunkFileCreator& chunkFileCreator, const QByteArray& name, const TFrame& frame)
{
    const int64_t pixelCount = int64_t{frame.width()} * frame.height();
    QString text = WritePackedChunk(chunkFileCreator, name, frame.picture().getPointer(0), pixelCount);
    if (!text.isEmpty())
        return text;
    TMemoryBasedChunkCreator colorTable;
    colorTable.setDataPointer(frame.getRgbTablePtr()->data(), ColorTableChunkLength - 8);
    return GetChunkFileErrorText(chunkFileCreator.writeChunk(ColorTableChunkName, colorTable));
}

QString ReadFrameChunk(TChunkFileReader& chunkFileReader, TFrame& frame)
{
    const int32_t pixelCount = BlockSize(int64_t{frame.width()} * frame.height());
    int32_t written = 0;
    QString text = ReadPackedChunk(chunkFileReader, frame.picture().getPointer(0), pixelCount, written);
    if (!text.isEmpty())
        return text;

    // Only a whole colour-table chunk is consumed; otherwise the reader goes
    // back to the chunk that follows, which belongs to the caller.
    const int64_t nextChunk = chunkFileReader.getCurrentPosition();
    auto leaveAtNextChunk = [&]() {
        return GetChunkFileErrorText(chunkFileReader.setCurrentPosition(nextChunk));
    };
    QByteArray name;
    if (chunkFileReader.getChunkName(name).failed() || name != ColorTableChunkName)
        return leaveAtNextChunk();
    int32_t length = 0;
    TChunkFileError error = chunkFileReader.getChunkLength(length);
    if (error.failed())
        return GetChunkFileErrorText(error);
    if (length != ColorTableChunkLength)
        return leaveAtNextChunk();
    // A cut-off table would be half old, half new colours.
    if (chunkFileReader.getBytesLeft() < ColorTableChunkLength - 8)
        return GetChunkFileErrorText({ECF_COULD_NOT_READ_FILE, chunkFileReader.getFileName()});
    TRGBTable8 table = *frame.getRgbTablePtr();
    error = chunkFileReader.getData(reinterpret_cast<uint8_t*>(table.data()), ColorTableChunkLength - 8);
    if (error.failed())
        return GetChunkFileErrorText(error);
    *frame.getRgbTablePtr() = table;
    return QString();
}

QString WriteTileMapChunk(TChunkFileCreator& chunkFileCreator, const QByteArray& name, const TTileMap& tileMap)
{
    const int64_t cellBytes = int64_t{tileMap.width()} * tileMap.height() * CellSize;
    return WritePackedChunk(chunkFileCreator, name, tileMap.memory().getPointer(0), cellBytes);
}

QString ReadTileMapChunk(TChunkFileReader& chunkFileReader, TTileMap& tileMap)
{
    const int32_t cellBytes = BlockSize(int64_t{tileMap.width()} * tileMap.height() * CellSize);
    // Unpacked over a copy of the cells, then stored cell by cell: the map
    // keeps its mirror flags as Booleans, and a file may hold any byte there.
    std::unique_ptr<uint8_t[]> cells(new (std::nothrow) uint8_t[static_cast<size_t>(cellBytes) + 1]);
    if (!cells)
        return NotEnoughMemoryText();
    if (cellBytes > 0)
        std::memcpy(cells.get(), tileMap.memory().getPointer(0), static_cast<size_t>(cellBytes));
    int32_t written = 0;
    QString text = ReadPackedChunk(chunkFileReader, cells.get(), cellBytes, written);
    if (!text.isEmpty())
        return text;
    const int32_t touchedCells = (written + CellSize - 1) / CellSize;
    for (int32_t i = 0; i < touchedCells; ++i) {
        const uint8_t* cell = cells.get() + int64_t{i} * CellSize;
        uint32_t value = 0;
        std::memcpy(&value, cell, CellSize);
        tileMap.setTile(i % tileMap.width(), i / tileMap.width(), TTileReference::fromDWord(value));
    }
    return QString();
}
