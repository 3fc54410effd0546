/*
 * Saves a frame range of a layer's planes to one undo block file and loads it back. write puts a
 * header of four numbers first and then, plane by plane and frame by frame, two colour tables and
 * the pixel rows; read walks the same nested loops, so a change of order or size in one must be
 * made in the other. Both return errors as text and leave showing them to the caller.
 */
#include "model/history/layer_plane_file.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/text_table.h"
#include "model/history/undo_block_file.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

namespace {

// Rows of a frame lie back to back in its pixel block.
uint8_t* FrameRow(const TFrame& frame, int32_t y)
{
    // The const_cast lets write, which has const planes, and read, which fills the frame, share
    // one helper. The offset is worked out in 64 bits: row 2 of a frame 320 wide starts at byte
    // 640.
    return const_cast<TFrame&>(frame).picture().getPointer(int64_t{y} * frame.width());
}

constexpr int32_t TableBytes = 256 * 4;

// Bit n stands for the plane whose enum value is n, so planes with the values 0 and 2 give 1 + 4 =
// 5. The values must stay below 32.
uint32_t PlaneBits(TPlaneTypeSet planes)
{
    uint32_t bits = 0;
    for (TFrameContainerType plane : AllFrameContainerTypes)
        if (planes.contains(plane))
            bits |= 1u << static_cast<uint32_t>(plane);
    return bits;
}

// The stored data does not fit the planes it is meant for.
QString DamagedFileText()
{
    return GetText(QStringLiteral("STRING_CONST.general.error.unexpectedEOF"));
}

// Frame numbers start at 1 and a count of 0 is accepted. First 3 and count 2 need 3 + 2 - 1 = 4
// frames; the 64-bit sum cannot overflow.
bool RangeExists(const TFramePlanes& planes, int32_t firstFrame, int32_t frameCount)
{
    return firstFrame >= 1 && frameCount >= 0 && int64_t{firstFrame} + frameCount - 1 <= planes.frameCount();
}

} // namespace

QString LayerPlaneFile::write(const QString& fileName, const TFramePlanes& planes, int32_t firstFrame,
                              int32_t frameCount)
{
    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(PixelUndoBlockSize);
    if (!UndoDataFiles::openForWriting(*writer, fileName, true))
        return writer->getLatestErrorMessage();
    // The file is already open here, so a refused range can leave an incomplete one behind.
    if (!RangeExists(planes, firstFrame, frameCount))
        return DamagedFileText();
    const std::array<int32_t, 4> header = {planes.width(), planes.height(), frameCount,
                                           static_cast<int32_t>(PlaneBits(planes.enabledPlaneTypes()))};
    if (!writer->write(header.data(), static_cast<int32_t>(sizeof(header))))
        return writer->getLatestErrorMessage();
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!planes.contains(plane))
            continue;
        for (int32_t i = 0; i < frameCount; ++i) {
            const TFrame* frame = planes.getFrame(plane, firstFrame + i);
            if (frame == nullptr)
                return DamagedFileText();
            if (!writer->write(frame->getRgbTablePtr()->data(), TableBytes)
                || !writer->write(frame->getBackupRgbTablePtr()->data(), TableBytes))
                return writer->getLatestErrorMessage();
            for (int32_t y = 0; y < frame->height(); ++y)
                if (!writer->write(FrameRow(*frame, y), frame->width()))
                    return writer->getLatestErrorMessage();
        }
    }
    // Data the writer still holds may fail only now, so success is reported after this check.
    if (!writer->flush())
        return writer->getLatestErrorMessage();
    return {};
}

QString LayerPlaneFile::read(const QString& fileName, TFramePlanes& planes, int32_t firstFrame, int32_t frameCount)
{
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(PixelUndoBlockSize);
    if (!reader->openFile(fileName))
        return reader->getLatestErrorMessage();
    std::array<int32_t, 4> header{};
    if (!reader->read(header.data(), static_cast<int32_t>(sizeof(header))))
        return reader->getLatestErrorMessage();
    // The header does not hold the first frame number, so the caller must pass the one used for
    // writing.
    if (header[0] != planes.width() || header[1] != planes.height() || header[2] != frameCount
        || static_cast<uint32_t>(header[3]) != PlaneBits(planes.enabledPlaneTypes())
        || !RangeExists(planes, firstFrame, frameCount))
        return DamagedFileText();
    const int64_t pixelCount = int64_t{planes.width()} * planes.height();
    std::vector<uint8_t> pixels(static_cast<size_t>(pixelCount));
    TRGBTable8 current{};
    TRGBTable8 backup{};
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!planes.contains(plane))
            continue;
        for (int32_t i = 0; i < frameCount; ++i) {
            if (!reader->read(current.data(), TableBytes) || !reader->read(backup.data(), TableBytes))
                return reader->getLatestErrorMessage();
            for (int32_t y = 0; y < planes.height(); ++y)
                if (!reader->read(pixels.data() + int64_t{y} * planes.width(), planes.width()))
                    return reader->getLatestErrorMessage();
            TFrame* frame = planes.getFrame(plane, firstFrame + i);
            if (frame == nullptr)
                return DamagedFileText();
            // The frame is copied in a single block, which relies on rows without padding: 64 by
            // 48 pixels are 3072 bytes.
            std::memcpy(FrameRow(*frame, 0), pixels.data(), pixels.size());
            // The backup table goes first, so the current table is the last one set, whatever the
            // first call does to it.
            frame->setPalette(backup, fpsOverrideBackup);
            frame->setPalette(current, fpsOnlyWriteCurrent);
        }
    }
    return {};
}
