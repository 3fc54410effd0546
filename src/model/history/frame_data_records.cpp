/*
 * Writes frame pixels with their colour tables, and tile map cells, as records that carry their
 * own length and area, and puts them back. Each serializer fills a zeroed header, writes it and
 * then streams the clipped area row by row. Each deserializer loops over the file: tag and length
 * first, then the rest of the header, then the checks, then the rows. Both directions share the
 * offset constants, so they must change together. Reading applies records as it goes, so an error
 * leaves the earlier ones in place.
 */
#include "model/history/frame_data_records.h"

#include <QtEndian>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "core/text_table.h"
#include "model/history/undo_block_file.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project_layer.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/project_layer_stack.h"

namespace {

// Rows of a frame lie back to back in its pixel block.
uint8_t* FrameRow(const TFrame& frame, int32_t y)
{
    // The row offset is computed in 64 bits, so large frames do not overflow it. The cast lets the
    // const writing path and the reading path share this helper; only the deserializer writes
    // through the pointer.
    return const_cast<TFrame&>(frame).picture().getPointer(int64_t{y} * frame.width());
}

// The deserializers fetch these 12 bytes alone first, so that the end of the data shows before a
// whole header is expected.
constexpr int32_t TagAndLengthSize = 12;
constexpr int32_t IdOffset = 12;
constexpr int32_t FrameOffset = 116;
// "FRAM"
constexpr int32_t PlaneOffset = 120;
constexpr int32_t AreaOffset = 124;
// Each table takes 1024 bytes: 140 + 1024 = 1164, and 1164 + 1024 = 2188, the header size.
constexpr int32_t CurrentTableOffset = 140;
constexpr int32_t BackupTableOffset = 1164;
// "TMAP"
constexpr int32_t MapAreaOffset = 120;
constexpr int32_t MapCellBytes = 4;

using TTag = std::array<char16_t, 4>;
constexpr TTag FrameTag = {u'F', u'R', u'A', u'M'};
constexpr TTag MapTag = {u'T', u'M', u'A', u'P'};

using THeader = std::array<uint8_t, FrameRecordHeaderSize>;
using TMapHeader = std::array<uint8_t, MapRecordHeaderSize>;

void PutInt32(uint8_t* header, int32_t offset, int32_t value)
{
    qToLittleEndian<int32_t>(value, header + offset);
}

int32_t GetInt32(const uint8_t* header, int32_t offset)
{
    return qFromLittleEndian<int32_t>(header + offset);
}

void PutTag(uint8_t* header, const TTag& tag)
{
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<uint16_t>(tag[static_cast<size_t>(i)], header + 2 * i);
}

bool HasTag(const uint8_t* header, const TTag& tag)
{
    for (int i = 0; i < 4; ++i)
        if (qFromLittleEndian<uint16_t>(header + 2 * i) != tag[static_cast<size_t>(i)])
            return false;
    return true;
}

void PutId(uint8_t* header, const QString& id)
{
    // At most 96 of the 104 id bytes are filled. The callers pass a zeroed header, so at least 8
    // zero bytes end the id.
    const int32_t units = std::min<int32_t>(static_cast<int32_t>(id.size()), FrameRecordIdCodeUnits);
    for (int32_t i = 0; i < units; ++i)
        qToLittleEndian<uint16_t>(id.at(i).unicode(), header + IdOffset + 2 * i);
}

QString GetId(const uint8_t* header)
{
    QString id;
    for (int32_t i = 0; i < FrameRecordIdCodeUnits; ++i) {
        const uint16_t unit = qFromLittleEndian<uint16_t>(header + IdOffset + 2 * i);
        if (unit == 0)
            break;
        id.append(QChar(unit));
    }
    return id;
}

void PutArea(uint8_t* header, int32_t offset, const TRectangle& area)
{
    PutInt32(header, offset, area.left);
    PutInt32(header, offset + 4, area.top);
    PutInt32(header, offset + 8, area.width);
    PutInt32(header, offset + 12, area.height);
}

TRectangle GetArea(const uint8_t* header, int32_t offset)
{
    return TRectangle::fromValues(GetInt32(header, offset), GetInt32(header, offset + 4),
                                  GetInt32(header, offset + 8), GetInt32(header, offset + 12));
}

// The record's length matches its area, which lies at non-negative coordinates.
bool LengthMatchesArea(uint32_t length, int32_t headerSize, const TRectangle& area, int32_t bytesPerItem)
{
    // The sign checks come before the casts to unsigned, which would turn -1 into a huge size. The
    // length limit lets callers keep the remainder in an int32_t, and the exact match means the
    // length is never below the header size. A 10 x 5 area of one-byte items after a 2188-byte
    // header needs 2238. The product fits 64 bits even for two sides of INT32_MAX and 4-byte
    // items.
    return length <= uint32_t{INT32_MAX} && area.width >= 0 && area.height >= 0 && area.left >= 0 && area.top >= 0
           && uint64_t{length}
                  == uint64_t(headerSize) + uint64_t(uint32_t(area.width)) * uint32_t(area.height) * bytesPerItem;
}

bool AreaInside(const TRectangle& area, const TRectangle& bounds)
{
    // Needs the non-negative left and top that LengthMatchesArea ensures. The sums are 64-bit, so
    // a left near INT32_MAX cannot wrap round and pass.
    return int64_t{area.left} + area.width <= bounds.width && int64_t{area.top} + area.height <= bounds.height;
}

QString DamagedDataText()
{
    return GetText(QStringLiteral("STRING_CONST.general.error.unexpectedEOF"));
}

} // namespace

QString TLayerDataSerializer::write(const TProjectLayer& layer, TPlaneTypeSet planeTypes, const TRectangle& area,
                                    int32_t frameIndex)
{
    if (!layer.hasFrames())
        return {};
    const TFramePlanes& planes = *layer.framePlanes();
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        const TFrame* frame = planeTypes.contains(plane) ? planes.getFrame(plane, frameIndex) : nullptr;
        if (frame == nullptr)
            continue;
        TRectangle clipped = area;
        clipped.clip(frame->getRectangle());
        // An area outside the frame still gives a record: the length is then 2188 and only the
        // header with its colour tables is written.
        if (clipped.width <= 0 || clipped.height <= 0)
            clipped = TRectangle{};
        THeader header{};
        PutTag(header.data(), FrameTag);
        const uint64_t length = FrameRecordHeaderSize + uint64_t(uint32_t(clipped.width)) * uint32_t(clipped.height);
        qToLittleEndian<uint32_t>(static_cast<uint32_t>(length), header.data() + 8);
        PutId(header.data(), layer.id());
        PutInt32(header.data(), FrameOffset, frameIndex);
        header[PlaneOffset] = static_cast<uint8_t>(plane);
        PutArea(header.data(), AreaOffset, clipped);
        std::memcpy(header.data() + CurrentTableOffset, frame->getRgbTablePtr()->data(), 1024);
        std::memcpy(header.data() + BackupTableOffset, frame->getBackupRgbTablePtr()->data(), 1024);
        if (!FFileWriter.write(header.data(), FrameRecordHeaderSize))
            return FFileWriter.getLatestErrorMessage();
        // The area can be narrower than the frame, so its rows are not contiguous and go out one
        // at a time.
        for (int32_t y = 0; y < clipped.height; ++y)
            if (!FFileWriter.write(FrameRow(*frame, clipped.top + y) + clipped.left, clipped.width))
                return FFileWriter.getLatestErrorMessage();
    }
    return {};
}

QString TLayerDataDeserializer::read(TProjectLayerStack& layerStack)
{
    THeader header{};
    std::vector<uint8_t> row;
    for (;;) {
        // Too few bytes for a tag and length count as the end of the records, and so does a
        // different tag. After these two checks a short read is an error.
        if (!FFileReader.read(header.data(), TagAndLengthSize))
            return {};
        if (!HasTag(header.data(), FrameTag))
            return {};
        if (!FFileReader.read(header.data() + TagAndLengthSize, FrameRecordHeaderSize - TagAndLengthSize))
            return FFileReader.getLatestErrorMessage();
        const uint32_t length = qFromLittleEndian<uint32_t>(header.data() + 8);
        const uint8_t planeNumber = header[PlaneOffset];
        const TRectangle area = GetArea(header.data(), AreaOffset);
        // The plane number is checked before it becomes an enum value, and the length before it is
        // used to skip the pixels.
        if (planeNumber > fctAlpha || !LengthMatchesArea(length, FrameRecordHeaderSize, area, 1))
            return DamagedDataText();
        const int32_t pixelBytes = static_cast<int32_t>(length - FrameRecordHeaderSize);
        const TProjectLayer* layer = layerStack.getLayerById(GetId(header.data()));
        const int32_t frameIndex = GetInt32(header.data(), FrameOffset);
        const auto plane = static_cast<TFrameContainerType>(planeNumber);
        // Frame numbers start at 1, so both ends are checked before the lookup; the record may
        // name a layer or frame that the project does not have.
        TFrame* frame = layer != nullptr && layer->hasFrames() && frameIndex >= 1
                                && frameIndex <= layer->framePlanes()->frameCount()
                            ? layer->framePlanes()->getFrame(plane, frameIndex)
                            : nullptr;
        if (frame == nullptr) {
            // The pixels must be stepped over exactly, or the next pass would read pixel bytes as
            // a tag.
            if (!FFileReader.skip(pixelBytes))
                return FFileReader.getLatestErrorMessage();
            continue;
        }
        // Comes before the first change to the frame, so a rejected record leaves its palettes and
        // pixels alone.
        if (!AreaInside(area, frame->getRectangle()))
            return DamagedDataText();
        TRGBTable8 table{};
        std::memcpy(table.data(), header.data() + BackupTableOffset, 1024);
        frame->setPalette(table, fpsOverrideBackup);
        std::memcpy(table.data(), header.data() + CurrentTableOffset, 1024);
        frame->setPalette(table, fpsOnlyWriteCurrent);
        row.resize(static_cast<size_t>(area.width));
        for (int32_t y = 0; y < area.height; ++y) {
            // Going through the buffer means a failed read leaves this row of the frame as it was;
            // the rows above are already replaced.
            if (!FFileReader.read(row.data(), area.width))
                return FFileReader.getLatestErrorMessage();
            std::memcpy(FrameRow(*frame, area.top + y) + area.left, row.data(), row.size());
        }
    }
}

QString TTileMapDataSerializer::write(const ITileMapEngine& engine, const QString& layerId, const TRectangle& area,
                                      int32_t frameIndex)
{
    const TRectangle mapArea = engine.getMapArea(layerId, frameIndex);
    // No map is a normal case: no record, and success.
    if (mapArea.width <= 0 || mapArea.height <= 0)
        return {};
    TRectangle clipped = area;
    clipped.clip(mapArea);
    if (clipped.width <= 0 || clipped.height <= 0)
        clipped = TRectangle{};
    TMapHeader header{};
    PutTag(header.data(), MapTag);
    const uint64_t length =
        MapRecordHeaderSize + uint64_t(uint32_t(clipped.width)) * uint32_t(clipped.height) * MapCellBytes;
    // Keeps to the same limit as LengthMatchesArea, so that the length of a written record passes
    // when it is read back. An 8 x 6 area gives 136 + 48 x 4 = 328.
    if (length > uint64_t{INT32_MAX})
        return DamagedDataText();
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(length), header.data() + 8);
    PutId(header.data(), layerId);
    PutInt32(header.data(), FrameOffset, frameIndex);
    PutArea(header.data(), MapAreaOffset, clipped);
    if (!FFileWriter.write(header.data(), MapRecordHeaderSize))
        return FFileWriter.getLatestErrorMessage();
    std::vector<uint8_t> row(static_cast<size_t>(clipped.width) * MapCellBytes);
    for (int32_t y = 0; y < clipped.height; ++y) {
        engine.readMapCells(layerId, frameIndex, TRectangle::fromValues(clipped.left, clipped.top + y, clipped.width, 1),
                            row.data());
        if (!FFileWriter.write(row.data(), static_cast<int32_t>(row.size())))
            return FFileWriter.getLatestErrorMessage();
    }
    return {};
}

QString TTileMapDataDeserializer::read(ITileMapEngine& engine)
{
    TMapHeader header{};
    std::vector<uint8_t> row;
    for (;;) {
        if (!FFileReader.read(header.data(), TagAndLengthSize))
            return {};
        if (!HasTag(header.data(), MapTag))
            return {};
        if (!FFileReader.read(header.data() + TagAndLengthSize, MapRecordHeaderSize - TagAndLengthSize))
            return FFileReader.getLatestErrorMessage();
        const uint32_t length = qFromLittleEndian<uint32_t>(header.data() + 8);
        const TRectangle area = GetArea(header.data(), MapAreaOffset);
        if (!LengthMatchesArea(length, MapRecordHeaderSize, area, MapCellBytes))
            return DamagedDataText();
        const QString layerId = GetId(header.data());
        const int32_t frameIndex = GetInt32(header.data(), FrameOffset);
        // An empty id would name the active layer: such a record has no map.
        const TRectangle mapArea = layerId.isEmpty() ? TRectangle{} : engine.getMapArea(layerId, frameIndex);
        if (mapArea.width <= 0 || mapArea.height <= 0) {
            // Skips 192 bytes for an 8 x 6 record, which lands on the next tag.
            if (!FFileReader.skip(static_cast<int32_t>(length - MapRecordHeaderSize)))
                return FFileReader.getLatestErrorMessage();
            continue;
        }
        if (!AreaInside(area, mapArea))
            return DamagedDataText();
        row.resize(static_cast<size_t>(area.width) * MapCellBytes);
        for (int32_t y = 0; y < area.height; ++y) {
            if (!FFileReader.read(row.data(), static_cast<int32_t>(row.size())))
                return FFileReader.getLatestErrorMessage();
            // Cells reach the engine only after their whole row has been read, so a short file
            // never passes on a partly filled row.
            engine.writeMapCells(layerId, frameIndex, TRectangle::fromValues(area.left, area.top + y, area.width, 1),
                                 row.data());
        }
    }
}
