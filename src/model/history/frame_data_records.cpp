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
#include "model/project/project_layer_stack.h"

namespace {

// Rows of a frame lie back to back in its pixel block.
uint8_t* FrameRow(const TFrame& frame, int32_t y)
{
    return const_cast<TFrame&>(frame).picture().getPointer(int64_t{y} * frame.width());
}

constexpr int32_t TagAndLengthSize = 12;
constexpr int32_t IdOffset = 12;
constexpr int32_t FrameOffset = 116;
constexpr int32_t PlaneOffset = 120;
constexpr int32_t AreaOffset = 124;
constexpr int32_t CurrentTableOffset = 140;
constexpr int32_t BackupTableOffset = 1164;
constexpr char16_t FrameTag[4] = {u'F', u'R', u'A', u'M'};

using THeader = std::array<uint8_t, FrameRecordHeaderSize>;

void PutInt32(THeader& header, int32_t offset, int32_t value)
{
    qToLittleEndian<int32_t>(value, header.data() + offset);
}

int32_t GetInt32(const THeader& header, int32_t offset)
{
    return qFromLittleEndian<int32_t>(header.data() + offset);
}

void PutTag(THeader& header)
{
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<uint16_t>(FrameTag[i], header.data() + 2 * i);
}

bool HasTag(const THeader& header)
{
    for (int i = 0; i < 4; ++i)
        if (qFromLittleEndian<uint16_t>(header.data() + 2 * i) != FrameTag[i])
            return false;
    return true;
}

void PutId(THeader& header, const QString& id)
{
    const int32_t units = std::min<int32_t>(static_cast<int32_t>(id.size()), FrameRecordIdCodeUnits);
    for (int32_t i = 0; i < units; ++i)
        qToLittleEndian<uint16_t>(id.at(i).unicode(), header.data() + IdOffset + 2 * i);
}

QString GetId(const THeader& header)
{
    QString id;
    for (int32_t i = 0; i < FrameRecordIdCodeUnits; ++i) {
        const uint16_t unit = qFromLittleEndian<uint16_t>(header.data() + IdOffset + 2 * i);
        if (unit == 0)
            break;
        id.append(QChar(unit));
    }
    return id;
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
        if (clipped.width <= 0 || clipped.height <= 0)
            clipped = TRectangle{};
        THeader header{};
        PutTag(header);
        const uint64_t length = FrameRecordHeaderSize + uint64_t(uint32_t(clipped.width)) * uint32_t(clipped.height);
        qToLittleEndian<uint32_t>(static_cast<uint32_t>(length), header.data() + 8);
        PutId(header, layer.id());
        PutInt32(header, FrameOffset, frameIndex);
        header[PlaneOffset] = static_cast<uint8_t>(plane);
        PutInt32(header, AreaOffset, clipped.left);
        PutInt32(header, AreaOffset + 4, clipped.top);
        PutInt32(header, AreaOffset + 8, clipped.width);
        PutInt32(header, AreaOffset + 12, clipped.height);
        std::memcpy(header.data() + CurrentTableOffset, frame->getRgbTablePtr()->data(), 1024);
        std::memcpy(header.data() + BackupTableOffset, frame->getBackupRgbTablePtr()->data(), 1024);
        if (!FFileWriter.write(header.data(), FrameRecordHeaderSize))
            return FFileWriter.getLatestErrorMessage();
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
        if (!FFileReader.read(header.data(), TagAndLengthSize))
            return {};
        if (!HasTag(header))
            return {};
        if (!FFileReader.read(header.data() + TagAndLengthSize, FrameRecordHeaderSize - TagAndLengthSize))
            return FFileReader.getLatestErrorMessage();
        const uint32_t length = qFromLittleEndian<uint32_t>(header.data() + 8);
        const uint8_t planeNumber = header[PlaneOffset];
        const TRectangle area = TRectangle::fromValues(GetInt32(header, AreaOffset), GetInt32(header, AreaOffset + 4),
                                                       GetInt32(header, AreaOffset + 8),
                                                       GetInt32(header, AreaOffset + 12));
        if (length > uint32_t{INT32_MAX} || area.width < 0 || area.height < 0 || area.left < 0 || area.top < 0
            || planeNumber > fctAlpha
            || uint64_t{length} != FrameRecordHeaderSize + uint64_t(uint32_t(area.width)) * uint32_t(area.height))
            return DamagedDataText();
        const int32_t pixelBytes = static_cast<int32_t>(length - FrameRecordHeaderSize);
        const TProjectLayer* layer = layerStack.getLayerById(GetId(header));
        const int32_t frameIndex = GetInt32(header, FrameOffset);
        const auto plane = static_cast<TFrameContainerType>(planeNumber);
        TFrame* frame = layer != nullptr && layer->hasFrames() && frameIndex >= 1
                                && frameIndex <= layer->framePlanes()->frameCount()
                            ? layer->framePlanes()->getFrame(plane, frameIndex)
                            : nullptr;
        if (frame == nullptr) {
            if (!FFileReader.skip(pixelBytes))
                return FFileReader.getLatestErrorMessage();
            continue;
        }
        if (int64_t{area.left} + area.width > frame->width() || int64_t{area.top} + area.height > frame->height())
            return DamagedDataText();
        TRGBTable8 table{};
        std::memcpy(table.data(), header.data() + BackupTableOffset, 1024);
        frame->setPalette(table, fpsOverrideBackup);
        std::memcpy(table.data(), header.data() + CurrentTableOffset, 1024);
        frame->setPalette(table, fpsOnlyWriteCurrent);
        row.resize(static_cast<size_t>(area.width));
        for (int32_t y = 0; y < area.height; ++y) {
            if (!FFileReader.read(row.data(), area.width))
                return FFileReader.getLatestErrorMessage();
            std::memcpy(FrameRow(*frame, area.top + y) + area.left, row.data(), row.size());
        }
    }
}
