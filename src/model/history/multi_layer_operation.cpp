/*
 * Backs up a frame range across the layers of a project, for inserting and deleting frames,
 * resizing and complete backups. Pixels go through LayerPlaneFile into one file per layer and
 * direction, while tile maps, delays, time line, active frame and playback range stay in memory.
 * store must run before the change; the first undo saves the state for redo before it alters the
 * project, so redo does nothing until then. Undo and redo put the frame count or size right before
 * they load pixels, because the files load only into planes that match them.
 */
#include "model/history/multi_layer_operation.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/text_table.h"
#include "model/history/layer_plane_file.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/time_line.h"

namespace {

// Besides naming the files, the direction strings select the undo or redo members by comparison,
// so pass these constants. The spare frame uses its id in place of a layer id, and no layer may
// have the same one.
const QString UndoDirection = QStringLiteral("_undo_");
const QString RedoDirection = QStringLiteral("_redo_");
const QString SpareFrameId = QStringLiteral("spare");

// The frames of a layer that the range covers: an image layer has one.
void LayerRange(const TFramePlanes& planes, int32_t firstFrame, int32_t frameCount, int32_t& first, int32_t& count)
{
    // For a range of frames 5 to 7 an image layer gives first 1 and count 1, an animation layer
    // first 5 and count 3.
    if (planes.singleFrameInstance()) {
        first = 1;
        count = 1;
    } else {
        first = firstFrame;
        count = frameCount;
    }
}

} // namespace

TMultiLayerOperation::TMultiLayerOperation(TOperationHistory* operationHistory, const QString& caption,
                                           int32_t firstFrame, int32_t frameCount,
                                           TMultiLayerOperationType operationType)
    : TProcessedOperation(operationHistory, caption), FOperationType(operationType), FFirstFrame(firstFrame),
      FFrameCount(frameCount), FUndoTimeLine(std::make_unique<TTimeLine>(nullptr)),
      FRedoTimeLine(std::make_unique<TTimeLine>(nullptr))
{
    // A resize concerns the whole project, so the given range is replaced: with 24 frames, first 1
    // and count 24. The count is the one at construction.
    if (operationType == mlotResize && getProject() != nullptr) {
        FFirstFrame = 1;
        FFrameCount = getProject()->getFrameCount();
    }
}

TMultiLayerOperation::~TMultiLayerOperation()
{
    // Names are listed before their files are written, so a file may not exist; QFile::remove then
    // just returns false.
    for (const QString& fileName : FUndoFileNames)
        QFile::remove(fileName);
    for (const QString& fileName : FRedoFileNames)
        QFile::remove(fileName);
}

// completeBaseName drops the last suffix only: for undo/step7.dat and the layer L1 the undo file
// is undo/step7_undo_L1.$$$. Reading builds the name again, so the data file name must not change
// between writing and reading.
QString TMultiLayerOperation::pixelFileName(const QString& direction, const QString& layerId) const
{
    const QFileInfo info(dataFileName());
    return info.path() + QLatin1Char('/') + info.completeBaseName() + direction + layerId + QStringLiteral(".$$$");
}

void TMultiLayerOperation::storeTileMaps(std::vector<TStoredTileMap>& tileMaps) const
{
    tileMaps.clear();
    const TProject& project = *getProject();
    const ITileMapEngine* engine = project.tileMapEngine();
    if (!project.isTileMappingEnabled() || engine == nullptr)
        return;
    for (const TProjectLayer* layer : project.layerStack()->layers()) {
        if (!layer->hasFrames())
            continue;
        int32_t first = 0;
        int32_t count = 0;
        LayerRange(*layer->framePlanes(), FFirstFrame, FFrameCount, first, count);
        for (int32_t map = first; map < first + count; ++map) {
            TStoredTileMap stored{layer->id(), map, engine->getMapArea(layer->id(), map), {}};
            // Four bytes per cell: a map of 10 by 6 cells takes 240 bytes. The casts make the
            // product a size_t before it can overflow an int.
            stored.cells.resize(static_cast<size_t>(stored.area.width) * static_cast<size_t>(stored.area.height) * 4);
            // A map that cannot be read is left out, and restoring then leaves it as it is.
            if (engine->readMapCells(layer->id(), map, stored.area, stored.cells.data()))
                tileMaps.push_back(std::move(stored));
        }
    }
}

void TMultiLayerOperation::restoreTileMaps(const std::vector<TStoredTileMap>& tileMaps)
{
    TProject& project = *getProject();
    ITileMapEngine* engine = project.tileMapEngine();
    if (!project.isTileMappingEnabled() || engine == nullptr)
        return;
    // The maps follow the project size, so a map of the stored size is one of the stored state.
    for (const TStoredTileMap& stored : tileMaps)
        if (engine->getMapArea(stored.layerId, stored.mapIndex) == stored.area)
            engine->writeMapCells(stored.layerId, stored.mapIndex, stored.area, stored.cells.data());
}

bool TMultiLayerOperation::writeLayers(const QString& direction, QStringList& fileNames)
{
    TProject& project = *getProject();
    storeTileMaps(direction == UndoDirection ? FUndoTileMaps : FRedoTileMaps);
    for (const TProjectLayer* layer : project.layerStack()->layers()) {
        if (!layer->hasFrames())
            continue;
        const QString fileName = pixelFileName(direction, layer->id());
        // Listed before the write, so a file left incomplete by an error is still deleted.
        fileNames.append(fileName);
        int32_t first = 0;
        int32_t count = 0;
        LayerRange(*layer->framePlanes(), FFirstFrame, FFrameCount, first, count);
        const QString error = LayerPlaneFile::write(fileName, *layer->framePlanes(), first, count);
        if (!error.isEmpty()) {
            UndoDataFiles::reportError(error);
            return false;
        }
    }
    return true;
}

// Goes through the present layers, not a stored list, so they have to be the ones that were
// written. After an error the layers read so far stay restored and the tile maps are not touched.
bool TMultiLayerOperation::readLayers(const QString& direction)
{
    TProject& project = *getProject();
    for (const TProjectLayer* layer : project.layerStack()->layers()) {
        if (!layer->hasFrames())
            continue;
        int32_t first = 0;
        int32_t count = 0;
        LayerRange(*layer->framePlanes(), FFirstFrame, FFrameCount, first, count);
        const QString error =
            LayerPlaneFile::read(pixelFileName(direction, layer->id()), *layer->framePlanes(), first, count);
        if (!error.isEmpty()) {
            UndoDataFiles::reportError(error);
            return false;
        }
    }
    restoreTileMaps(direction == UndoDirection ? FUndoTileMaps : FRedoTileMaps);
    return true;
}

bool TMultiLayerOperation::writeSpareFrame(const QString& direction, QStringList& fileNames)
{
    TProject& project = *getProject();
    // No spare frame counts as success; the flag the caller sets beforehand, FUndoHadSpareFrame or
    // FRedoHadSpareFrame, tells the reading side.
    if (project.spareFrame() == nullptr)
        return true;
    const QString fileName = pixelFileName(direction, SpareFrameId);
    fileNames.append(fileName);
    const QString error = LayerPlaneFile::write(fileName, *project.spareFrame(), 1, 1);
    if (!error.isEmpty()) {
        UndoDataFiles::reportError(error);
        return false;
    }
    return true;
}

bool TMultiLayerOperation::readSpareFrame(const QString& direction)
{
    TProject& project = *getProject();
    const bool hadSpareFrame = direction == UndoDirection ? FUndoHadSpareFrame : FRedoHadSpareFrame;
    if (!hadSpareFrame) {
        project.deleteSpareFrame();
        return true;
    }
    if (!project.createSpareFrame()) {
        UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
        return false;
    }
    // A spare frame of another size than the stored one is refused here, so the project size has
    // to be restored first.
    const QString error = LayerPlaneFile::read(pixelFileName(direction, SpareFrameId), *project.spareFrame(), 1, 1);
    if (!error.isEmpty()) {
        UndoDataFiles::reportError(error);
        return false;
    }
    return true;
}

// Frames outside the delay table are skipped, so the list can be shorter than FFrameCount. A first
// frame of 5 and a count of 2 read delays[5] and delays[6].
std::vector<uint16_t> TMultiLayerOperation::delaysOfRange() const
{
    const TProject& project = *getProject();
    std::vector<uint16_t> delays;
    for (int32_t i = 0; i < FFrameCount; ++i) {
        const int64_t frame = int64_t{FFirstFrame} + i;
        if (frame >= 0 && frame < DelayTableSize)
            delays.push_back(project.delays[static_cast<size_t>(frame)]);
    }
    return delays;
}

// Entry i goes to frame FFirstFrame + i: with a first frame of 5, the list 10, 20 sets frame 5 to
// 10 and frame 6 to 20.
void TMultiLayerOperation::writeDelaysOfRange(const std::vector<uint16_t>& delays)
{
    TProject& project = *getProject();
    for (size_t i = 0; i < delays.size(); ++i) {
        const int64_t frame = int64_t{FFirstFrame} + static_cast<int64_t>(i);
        if (frame >= 0 && frame < DelayTableSize)
            project.delays[static_cast<size_t>(frame)] = delays[i];
    }
}

bool TMultiLayerOperation::store()
{
    TProject* project = getProject();
    // A repeated call answers with the outcome of the first and captures nothing, so the state
    // before the change is not overwritten by the one after it.
    if (FUndoDataStored || project == nullptr)
        return !storageFailed();
    FUndoDataStored = true;
    setContainsChanges(true);
    if (FOperationType == mlotCompleteBackup || FOperationType == mlotResize)
        FUndoProjectSize = TPoint{project->getWidth(), project->getHeight()};
    // Before an insertion the new frames do not exist, so there is nothing to write.
    if (FOperationType != mlotInsertFrame) {
        bool written = writeLayers(UndoDirection, FUndoFileNames);
        if (written && FOperationType == mlotResize) {
            FUndoHadSpareFrame = project->spareFrame() != nullptr;
            written = writeSpareFrame(UndoDirection, FUndoFileNames);
        }
        if (!written) {
            setStorageFailed(true);
            return false;
        }
    }
    // Taken while the frames still exist; undo writes the delays back after inserting the frames
    // again.
    if (FOperationType == mlotDeleteFrame)
        FUndoDelays = delaysOfRange();
    if (FOperationType != mlotResize)
        FUndoTimeLine->assign(*project->timeLine());
    FUndoActiveFrame = project->getActiveFrameIndex();
    FUndoStartFrame = project->timeLine()->playbackStartFrame();
    FUndoEndFrame = project->timeLine()->playbackEndFrame();
    if (FOperationType == mlotResize && project->isPixelSelectionEnabled()) {
        FPixelSelectionOperation = std::make_unique<TPixelSelectionOperation>(getOperationHistory(), QString());
        if (!FPixelSelectionOperation->storeFullBackup()) {
            setStorageFailed(true);
            return false;
        }
    }
    return true;
}

bool TMultiLayerOperation::storeRedoData()
{
    // FRedoDataStored is set last, so an attempt that failed part way is made again by the next
    // undo.
    if (FRedoDataStored)
        return true;
    TProject& project = *getProject();
    FRedoFileNames.clear();
    if (FOperationType == mlotCompleteBackup || FOperationType == mlotResize) {
        FRedoProjectSize = TPoint{project.getWidth(), project.getHeight()};
        if (!writeLayers(RedoDirection, FRedoFileNames))
            return false;
        if (FOperationType == mlotResize) {
            FRedoHadSpareFrame = project.spareFrame() != nullptr;
            if (!writeSpareFrame(RedoDirection, FRedoFileNames))
                return false;
        }
    }
    if (FOperationType == mlotInsertFrame) {
        // An insertion has no delays from before, so FUndoDelays holds those of the inserted
        // frames, which redo writes back.
        FUndoDelays = delaysOfRange();
        // The inserted frames may hold copies: keep them for the redo.
        if (!writeLayers(RedoDirection, FRedoFileNames))
            return false;
    }
    FRedoActiveFrame = project.getActiveFrameIndex();
    FRedoStartFrame = project.timeLine()->playbackStartFrame();
    FRedoEndFrame = project.timeLine()->playbackEndFrame();
    if (FOperationType != mlotResize)
        FRedoTimeLine->assign(*project.timeLine());
    if (FPixelSelectionOperation != nullptr && !FPixelSelectionOperation->storeSelectionRedoData())
        return false;
    FRedoDataStored = true;
    return true;
}

void TMultiLayerOperation::restoreFrameState(const TTimeLine& timeLine, int32_t activeFrame, int32_t startFrame,
                                             int32_t endFrame, bool withTimeLine)
{
    TProject& project = *getProject();
    if (withTimeLine)
        project.timeLine()->assign(timeLine);
    // A saved frame 12 in a project of 8 frames becomes 8. The inner max keeps the upper bound at
    // 1 or more, as std::clamp needs.
    project.setActiveFrameIndex(std::clamp(activeFrame, 1, std::max(1, project.getFrameCount())));
    // The start is set before and after the end: should the setter limit it by the old end, the
    // second call sets it against the new one.
    project.timeLine()->setPlaybackStartFrame(startFrame);
    project.timeLine()->setPlaybackEndFrame(endFrame);
    project.timeLine()->setPlaybackStartFrame(startFrame);
}

bool TMultiLayerOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr || !FUndoDataStored)
        return true;
    // Must come first, as the redo data is the state that the lines below change. On failure the
    // partial files go and the project is left as it was.
    if (!storeRedoData()) {
        for (const QString& fileName : FRedoFileNames)
            QFile::remove(fileName);
        FRedoFileNames.clear();
        return false;
    }
    // A read error does not stop the undo: the frame state is still put back to suit the frames
    // now present, and false is returned at the end.
    bool restored = true;
    switch (FOperationType) {
    case mlotDeleteFrame:
        // The frames must exist again before readLayers, which fails for a range beyond the frame
        // count.
        if (!project->insertFrames(FFirstFrame, FFrameCount, false)) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
        restored = readLayers(UndoDirection);
        writeDelaysOfRange(FUndoDelays);
        break;
    case mlotInsertFrame:
        project->removeFrames(FFirstFrame, FFrameCount);
        break;
    case mlotCompleteBackup:
    case mlotResize:
        // The size goes first, since the stored files are refused by planes of another width or
        // height.
        if (!project->setSize(FUndoProjectSize.x, FUndoProjectSize.y, project->getFrameCount())) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
        if (FPixelSelectionOperation != nullptr)
            project->enablePixelSelection(true);
        restored = readLayers(UndoDirection);
        if (restored && FOperationType == mlotResize)
            restored = readSpareFrame(UndoDirection);
        if (FPixelSelectionOperation != nullptr)
            FPixelSelectionOperation->undo();
        project->backupActiveFrameData();
        break;
    }
    // The copy of an insertion shows the frames inserted: removing them set the time line already.
    restoreFrameState(*FUndoTimeLine, FUndoActiveFrame, FUndoStartFrame, FUndoEndFrame,
                      FOperationType != mlotResize && FOperationType != mlotInsertFrame);
    return restored;
}

bool TMultiLayerOperation::redo()
{
    TProject* project = getProject();
    if (project == nullptr || !FRedoDataStored)
        return true;
    bool restored = true;
    switch (FOperationType) {
    case mlotDeleteFrame:
        // The undo files and FUndoDelays still hold these frames, so nothing is saved before they
        // are removed again.
        project->removeFrames(FFirstFrame, FFrameCount);
        break;
    case mlotInsertFrame:
        if (!project->insertFrames(FFirstFrame, FFrameCount, false)) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
        restored = readLayers(RedoDirection);
        writeDelaysOfRange(FUndoDelays);
        break;
    case mlotCompleteBackup:
    case mlotResize:
        if (!project->setSize(FRedoProjectSize.x, FRedoProjectSize.y, project->getFrameCount())) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
        if (FPixelSelectionOperation != nullptr)
            project->enablePixelSelection(true);
        restored = readLayers(RedoDirection);
        if (restored && FOperationType == mlotResize)
            restored = readSpareFrame(RedoDirection);
        if (FPixelSelectionOperation != nullptr)
            FPixelSelectionOperation->redo();
        project->backupActiveFrameData();
        break;
    }
    // Unlike in undo, an insertion takes its time line copy here: it was made at the first undo,
    // with the inserted frames in place.
    restoreFrameState(*FRedoTimeLine, FRedoActiveFrame, FRedoStartFrame, FRedoEndFrame,
                      FOperationType != mlotResize);
    return restored;
}
