/*
 * Saves a rectangle of frame pixels to a data file and copies it back on undo and redo. store()
 * must run first: it fixes the affected planes and areas, which later reads and writes use as the
 * map of the file. The first undo appends the current pixels before it reads the old ones, and
 * redo reads that appended part. Both directions load into TDecodedPixels and then pass it to
 * apply(), the one place here that changes a frame.
 */
#include "model/history/bitmap_operation.h"

#include <cstring>

#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/history/undo_document.h"
#include "model/image/frame.h"
#include "model/image/frame_allocation.h"

namespace {

// Rows of a frame lie back to back in its pixel block.
uint8_t* PixelAt(const TFrame& frame, int32_t x, int32_t y)
{
    // The product is formed in 64 bits: row 50000 of a frame 50000 wide starts at 2,500,000,000,
    // beyond a 32-bit int.
    return frame.picture().getPointer(int64_t{y} * frame.width() + x);
}

} // namespace

TBitmapOperation::TBitmapOperation(TOperationHistory* operationHistory, const QString& caption, int32_t frameNumber,
                                   const QString& layerId)
    : TProcessedOperation(operationHistory, caption), FFrameNumber(frameNumber), FLayerId(layerId)
{
}

IUndoDocument* TBitmapOperation::document() const
{
    return getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
}

const TRectangle& TBitmapOperation::areaOf(TFrameContainerType plane) const
{
    return plane == fctAlpha ? FAffectedAlphaArea : FAffectedColorArea;
}

TRectangle TBitmapOperation::getAffectedOverallArea() const
{
    TRectangle area;
    bool any = false;
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!FAffectedPlanes.contains(plane))
            continue;
        if (!any)
            area = areaOf(plane);
        else
            area.include(areaOf(plane));
        any = true;
    }
    return area;
}

void TBitmapOperation::setAppendToFile(const QString& fileName)
{
    setDataFileName(fileName);
    FAppendToFile = true;
    // Holds the place until store() has found the end of the shared file, so this call has to come
    // before store().
    FUndoStartPosition = -1;
}

bool TBitmapOperation::writeAreas(TFileWriter& writer, TFrame* colorFrame, TFrame* alphaFrame,
                                  TPlaneTypeSet planes, TPlaneTypeSet& written)
{
    // The plane order here is the order in the file, and readAreas() walks the same list; changing
    // one alone would mix up the planes' pixels.
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        TFrame* frame = plane == fctAlpha ? alphaFrame : colorFrame;
        if (!planes.contains(plane) || frame == nullptr)
            continue;
        const TRectangle& area = areaOf(plane);
        bool stored = true;
        if (area.width > 0 && area.height > 0 && area.left == 0 && area.width == frame->width()) {
            // Whole rows lie one after the other: handed over in one piece.
            stored = writer.writeAndFlush(PixelAt(*frame, 0, area.top), area.width * area.height);
        } else {
            // With an area 100 wide in a frame 320 wide, 220 bytes outside the area separate one
            // row from the next, so each row is written alone. An empty area writes no row but is
            // still flushed and counted as written.
            if (area.width > 0)
                for (int32_t y = area.top; y < area.top + area.height && stored; ++y)
                    stored = writer.write(PixelAt(*frame, area.left, y), area.width);
            stored = stored && writer.flush();
        }
        if (!stored) {
            UndoDataFiles::reportError(writer.getLatestErrorMessage());
            return false;
        }
        written.include(plane);
    }
    return true;
}

bool TBitmapOperation::store(const TRectangle& area, TPlaneTypeSet planesToStore, bool useBackupData)
{
    IUndoDocument* doc = document();
    // Cleared first, so that a step which ends early or fails holds no planes and its reads do
    // nothing.
    FAffectedPlanes = {};
    setContainsChanges(false);
    if (doc == nullptr)
        return true;
    TRectangle clipped = area;
    clipped.clip(doc->editableArea());

    // Indexed by plane below, so colour must come first and alpha second.
    TFrame* layerFrames[2] = {doc->layerFrame(FLayerId, FFrameNumber, fctIndexedColor),
                              doc->layerFrame(FLayerId, FFrameNumber, fctAlpha)};
    TFrame* sources[2] = {layerFrames[0], layerFrames[1]};
    TPlaneTypeSet planes;
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        TFrame* layerFrame = layerFrames[plane];
        if (!planesToStore.contains(plane) || layerFrame == nullptr)
            continue;
        TRectangle& affected = plane == fctAlpha ? FAffectedAlphaArea : FAffectedColorArea;
        if (useBackupData) {
            TFrame* backup = doc->backupFrame(plane);
            if (backup == nullptr || clipped.width <= 0 || clipped.height <= 0)
                continue;
            // Narrows the area to where backup and layer differ; a plane without a difference is
            // left out and takes no file space.
            affected = backup->getMinDifference(*layerFrame, clipped);
            if (affected.width <= 0 || affected.height <= 0)
                continue;
            sources[plane] = backup;
        } else {
            // Without a backup the layer's own pixels are taken, so this must happen before the
            // change. Negative sizes become a default rectangle, and the plane is still recorded.
            affected = clipped;
            if (affected.width < 0 || affected.height < 0)
                affected = TRectangle{};
        }
        planes.include(plane);
    }
    setContainsChanges(!planes.isEmpty());
    if (planes.isEmpty())
        return true;

    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(PixelUndoBlockSize);
    bool opened = UndoDataFiles::openForWriting(*writer, dataFileName(), !FAppendToFile);
    // A step with its own file keeps the default start of 0; in a shared file the start is known
    // only after moving behind the data already there.
    if (opened && FAppendToFile) {
        opened = writer->seekToEnd();
        FUndoStartPosition = writer->getPosition();
    }
    TPlaneTypeSet written;
    if (!opened) {
        UndoDataFiles::reportError(writer->getLatestErrorMessage());
    } else if (writeAreas(*writer, sources[0], sources[1], planes, written)) {
        FAffectedPlanes = written;
        return true;
    }
    // Nothing half recorded: the step holds no data and is refused by the history.
    setContainsChanges(false);
    setStorageFailed(true);
    return false;
}

bool TBitmapOperation::storeRedoData()
{
    // The after state is kept once: on undo, redo, undo the second undo finds it stored, as the
    // redo has put back the same pixels.
    if (FAffectedPlanes.isEmpty() || FRedoDataStored)
        return true;
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return false;
    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(PixelUndoBlockSize);
    if (!UndoDataFiles::openForWriting(*writer, dataFileName(), false) || !writer->seekToEnd()) {
        UndoDataFiles::reportError(writer->getLatestErrorMessage());
        return false;
    }
    // A failed attempt leaves its bytes behind; the next one starts after them.
    FRedoStartPosition = writer->getPosition();
    TPlaneTypeSet written;
    if (!writeAreas(*writer, doc->layerFrame(FLayerId, FFrameNumber, fctIndexedColor),
                    doc->layerFrame(FLayerId, FFrameNumber, fctAlpha), FAffectedPlanes, written))
        return false;
    FRedoDataStored = true;
    return true;
}

bool TBitmapOperation::readAreas(int64_t startPosition, TDecodedPixels& pixels)
{
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(PixelUndoBlockSize);
    if (!reader->openFile(dataFileName()) || !reader->seek(startPosition)) {
        UndoDataFiles::reportError(reader->getLatestErrorMessage());
        return false;
    }
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!FAffectedPlanes.contains(plane))
            continue;
        const TRectangle& area = areaOf(plane);
        // Zero for an empty area: its block is left unallocated, and apply() skips it by that
        // size.
        const int64_t size = area.width > 0 && area.height > 0 ? int64_t{area.width} * area.height : 0;
        TMemory& target = plane == fctAlpha ? pixels.alpha : pixels.color;
        if (size == 0)
            continue;
        if (!FrameAllocation::resizeBlock(target, size)) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
        // Blocks in memory are packed at the area's width, not the frame's: for an area 20 wide,
        // row 3 starts at byte 60.
        for (int32_t y = 0; y < area.height; ++y)
            if (!reader->read(target.getPointer(int64_t{y} * area.width), area.width)) {
                UndoDataFiles::reportError(reader->getLatestErrorMessage());
                return false;
            }
    }
    return true;
}

bool TBitmapOperation::readUndo(TDecodedPixels& pixels)
{
    if (FAffectedPlanes.isEmpty())
        return true;
    // The order matters: the layer still shows the changed pixels here, and after apply() they
    // would be lost. A failed write stops before anything is read.
    return storeRedoData() && readAreas(FUndoStartPosition, pixels);
}

bool TBitmapOperation::readStoredUndo(TDecodedPixels& pixels)
{
    return FAffectedPlanes.isEmpty() || readAreas(FUndoStartPosition, pixels);
}

bool TBitmapOperation::readRedo(TDecodedPixels& pixels)
{
    // With no redo data yet, this succeeds with empty blocks, and apply() then copies nothing.
    if (FAffectedPlanes.isEmpty() || !FRedoDataStored)
        return true;
    return readAreas(FRedoStartPosition, pixels);
}

void TBitmapOperation::apply(const TDecodedPixels& pixels)
{
    IUndoDocument* doc = document();
    if (doc == nullptr || FAffectedPlanes.isEmpty())
        return;
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        const TMemory& source = plane == fctAlpha ? pixels.alpha : pixels.color;
        const TRectangle& area = areaOf(plane);
        TFrame* frame = doc->layerFrame(FLayerId, FFrameNumber, plane);
        if (!FAffectedPlanes.contains(plane) || frame == nullptr || source.getSize() == 0)
            continue;
        // The frame may have shrunk since the step was stored.
        if (area.left < 0 || area.top < 0 || area.left + area.width > frame->width() ||
            area.top + area.height > frame->height())
            continue;
        for (int32_t y = 0; y < area.height; ++y)
            std::memcpy(PixelAt(*frame, area.left, area.top + y), source.getPointer(int64_t{y} * area.width),
                        static_cast<size_t>(area.width));
    }
    // Told once for both planes, after the copying, even if a plane was skipped above.
    doc->afterPixelRestore(FLayerId, FFrameNumber, FAffectedPlanes, getAffectedOverallArea());
}

bool TBitmapOperation::undo()
{
    TDecodedPixels pixels;
    // A failed read returns before apply(), so a partly filled block is dropped with the local.
    if (!readUndo(pixels))
        return false;
    apply(pixels);
    return true;
}

bool TBitmapOperation::redo()
{
    TDecodedPixels pixels;
    if (!readRedo(pixels))
        return false;
    apply(pixels);
    return true;
}
