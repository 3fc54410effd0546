// Undo block files and their run-length unpacking. What the reader delivers
// is written by the block writer and must read back the same; any bytes
// packed by the run-length packer must unpack to themselves.

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "model/history/run_length_packer.h"
#include "model/history/undo_block_file.h"

namespace {

constexpr size_t MaxDelivered = size_t{4} << 20;

void CheckPacking(const uint8_t* data, int32_t size)
{
    std::unique_ptr<uint8_t[]> packed;
    const int32_t packedSize = RleCompress(data, size, packed);
    if (size == 0) {
        FUZZ_CHECK(packedSize == 0);
        return;
    }
    FUZZ_CHECK(packedSize > 0);
    std::vector<uint8_t> unpacked(size_t(size) + 1, 0xA5);
    FUZZ_CHECK(RleDecompress(packed.get(), packedSize, unpacked.data(), size) == size);
    FUZZ_CHECK(std::memcmp(unpacked.data(), data, size_t(size)) == 0);
    FUZZ_CHECK(unpacked[size_t(size)] == 0xA5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    if (size < 2)
        return 0;
    const int32_t blockSize = (data[0] & 1) != 0 ? PixelUndoBlockSize : TileMapUndoBlockSize;
    const int32_t piece = 1 + data[1] * 37;
    const uint8_t* body = data + 2;
    const auto bodySize = static_cast<int32_t>(std::min<size_t>(size - 2, INT32_MAX));

    // The body as packed bytes: never more than the room given.
    const int32_t room = static_cast<int32_t>(std::min<int64_t>(int64_t{bodySize} * 64, 1 << 20));
    std::vector<uint8_t> unpacked(size_t(room) + 1, 0x5A);
    const int32_t written = RleDecompress(body, bodySize, unpacked.data(), room);
    FUZZ_CHECK(written >= 0 && written <= room && unpacked[size_t(room)] == 0x5A);
    CheckPacking(unpacked.data(), written);
    CheckPacking(body, bodySize);

    // The body as a block file, read in pieces until it fails or ends.
    QByteArray file(reinterpret_cast<const char*>(body), bodySize);
    QBuffer fileBuffer(&file);
    fileBuffer.open(QIODevice::ReadOnly);
    TCompressedFileReader reader(blockSize);
    reader.attachStream(&fileBuffer, true);
    std::vector<uint8_t> delivered;
    std::vector<uint8_t> chunk(static_cast<size_t>(piece));
    while (delivered.size() < MaxDelivered && reader.read(chunk.data(), piece))
        delivered.insert(delivered.end(), chunk.begin(), chunk.end());

    // Written again and read back.
    QByteArray copy;
    QBuffer copyBuffer(&copy);
    copyBuffer.open(QIODevice::ReadWrite);
    {
        TCompressedFileWriter writer(blockSize);
        writer.attachStream(&copyBuffer);
        for (size_t at = 0; at < delivered.size(); at += size_t(piece))
            FUZZ_CHECK(writer.write(delivered.data() + at, piece));
        FUZZ_CHECK(writer.flush());
    }
    TCompressedFileReader again(blockSize);
    again.attachStream(&copyBuffer, true);
    std::vector<uint8_t> back(delivered.size());
    if (!delivered.empty())
        FUZZ_CHECK(again.read(back.data(), static_cast<int32_t>(back.size())));
    FUZZ_CHECK(back == delivered);
    return 0;
}
