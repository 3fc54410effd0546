/*
 * Deletes frames from the project and brings them back from files. performDeletion() saves the
 * time line, delays, active frame and playback range, then writes the pixels and tile maps, and
 * removes frames only after all writing has succeeded. undo() inserts frames at the recorded
 * places, fills them from the files and then restores the saved state. redo() runs the deletion
 * again from the same list and so rewrites the files.
 */
#include "model/history/frame_delete_operation.h"

#include <QFile>

#include <algorithm>

#include "core/text_table.h"
#include "model/history/frame_data_records.h"
#include "model/history/undo_block_file.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame_planes.h"

TFrameDeleteOperation::TFrameDeleteOperation(TOperationHistory* operationHistory)
    : TProcessedOperation(operationHistory, QString()), FInitialTimeLine(std::make_unique<TTimeLine>(nullptr)),
      FInitialDelays(std::make_unique<TDelays>())
{
}

TFrameDeleteOperation::~TFrameDeleteOperation()
{
    // The map file's name is made up by this class, so it is removed here. Without tile mapping it
    // may not exist, and QFile::remove then just returns false.
    QFile::remove(mapFileName());
}

QString TFrameDeleteOperation::execute(const TIntegerArray& framesToDelete)
{
    FFramesToDelete = framesToDelete;
    std::sort(FFramesToDelete.begin(), FFramesToDelete.end());
    // std::unique removes only neighbouring duplicates, hence the sort: 5, 2, 5 becomes 2, 5. The
    // range test and the renumbering in performDeletion() also need ascending order.
    FFramesToDelete.erase(std::unique(FFramesToDelete.begin(), FFramesToDelete.end()), FFramesToDelete.end());
    const QString error = performDeletion();
    setContainsChanges(error.isEmpty() && !FFramesToDelete.empty());
    return error;
}

QString TFrameDeleteOperation::performDeletion()
{
    TProject* project = getProject();
    if (project == nullptr)
        return {};
    const int32_t frameCount = project->getFrameCount();
    // Every frame named must exist, and at least one frame must stay.
    if (FFramesToDelete.empty() || FFramesToDelete.front() < 1 || FFramesToDelete.back() > frameCount
        || static_cast<int32_t>(FFramesToDelete.size()) >= frameCount)
        return {};
    FInitialActiveFrame = project->getActiveFrameIndex();
    FInitialTimeLine->assign(*project->timeLine());
    FInitialPlaybackStart = project->timeLine()->playbackStartFrame();
    FInitialPlaybackEnd = project->timeLine()->playbackEndFrame();
    *FInitialDelays = project->delays;

    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(FrameDeleteUndoBlockSize);
    // An error from here up to the removal loop returns with the frames still in place.
    if (!UndoDataFiles::openForWriting(*writer, dataFileName(), true))
        return writer->getLatestErrorMessage();
    TLayerDataSerializer serializer(*writer);
    const TRectangle area = project->getSizeAsRectangle(false);
    for (const TProjectLayer* layer : project->layerStack()->layers()) {
        // An image layer keeps its one image whatever frames go.
        if (!layer->hasFrames() || layer->framePlanes()->singleFrameInstance())
            continue;
        for (int32_t frame : FFramesToDelete) {
            const QString error = serializer.write(*layer, layer->framePlanes()->enabledPlaneTypes(), area, frame);
            if (!error.isEmpty())
                return error;
        }
    }
    if (!writer->flush())
        return writer->getLatestErrorMessage();
    writer.reset();
    // The maps are read out of the engine by frame number, so this has to happen before the frames
    // are renumbered.
    if (const QString error = writeTileMaps(); !error.isEmpty())
        return error;

    project->timeLine()->selection().clear();
    TIntegerArray numbers = FFramesToDelete;
    FFramesToInsert.assign(numbers.size(), 0);
    for (size_t p = 0; p < numbers.size(); ++p) {
        TAudioSettings& audio = project->timeLine()->audio();
        // Both numbers already account for the frames removed before. With audio at 6 and frames
        // 2, 4 and 5 going, the start moves to 5, 4 and then 3.
        if (audio.hasAudioFile() && numbers[p] < audio.startFrame)
            audio.startFrame -= 1;
        project->removeFrames(numbers[p], 1);
        FFramesToInsert[p] = numbers[p];
        // Removing a frame moves the later ones down by one: 2, 4, 5 is removed as 2, 3, 3. Those
        // shifted numbers are what FFramesToInsert keeps for undo().
        for (size_t later = p + 1; later < numbers.size(); ++later)
            numbers[later] -= 1;
    }
    return {};
}

QString TFrameDeleteOperation::mapFileName() const
{
    return dataFileName() + QStringLiteral("_map");
}

QString TFrameDeleteOperation::writeTileMaps()
{
    TProject& project = *getProject();
    const ITileMapEngine* engine = project.tileMapEngine();
    if (!project.isTileMappingEnabled() || engine == nullptr)
        return {};
    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(FrameDeleteUndoBlockSize);
    if (!UndoDataFiles::openForWriting(*writer, mapFileName(), true))
        return writer->getLatestErrorMessage();
    TTileMapDataSerializer serializer(*writer);
    const TRectangle tileArea = engine->getTileArea(project.getSizeAsRectangle(false));
    for (const TProjectLayer* layer : project.layerStack()->layers()) {
        if (!layer->hasFrames())
            continue;
        for (int32_t frame : FFramesToDelete) {
            // Layers with a single image are passed on here too; the serializer writes nothing for
            // a layer without a map.
            const QString error = serializer.write(*engine, layer->id(), tileArea, frame);
            if (!error.isEmpty())
                return error;
        }
    }
    if (!writer->flush())
        return writer->getLatestErrorMessage();
    return {};
}

QString TFrameDeleteOperation::readTileMaps()
{
    TProject& project = *getProject();
    ITileMapEngine* engine = project.tileMapEngine();
    if (!project.isTileMappingEnabled() || engine == nullptr)
        return {};
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(FrameDeleteUndoBlockSize);
    if (!reader->openFile(mapFileName()))
        return reader->getLatestErrorMessage();
    return TTileMapDataDeserializer(*reader).read(*engine);
}

bool TFrameDeleteOperation::undo()
{
    TProject* project = getProject();
    // An empty list means that no deletion got as far as removing frames.
    if (project == nullptr || FFramesToInsert.empty())
        return true;
    // Reverses the removal: for 2, 3, 3 it inserts at 3, 3 and 2, which gives frames 2, 4 and 5
    // again. The frames have to exist before the data is read, because the deserializers skip
    // records without a target.
    for (auto it = FFramesToInsert.rbegin(); it != FFramesToInsert.rend(); ++it)
        if (!project->insertFrame(*it, false)) {
            UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
            return false;
        }
    QString error;
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(FrameDeleteUndoBlockSize);
    if (!reader->openFile(dataFileName()))
        error = reader->getLatestErrorMessage();
    else
        error = TLayerDataDeserializer(*reader).read(*project->layerStack());
    reader.reset();
    // A read error does not stop the undo: the frames are back by now, so the saved state is still
    // restored and the error is reported at the end.
    if (error.isEmpty())
        error = readTileMaps();
    project->timeLine()->assign(*FInitialTimeLine);
    project->setActiveFrameIndex(FInitialActiveFrame);
    project->timeLine()->setPlaybackStartFrame(FInitialPlaybackStart);
    project->timeLine()->setPlaybackEndFrame(FInitialPlaybackEnd);
    project->timeLine()->setPlaybackStartFrame(FInitialPlaybackStart);
    project->delays = *FInitialDelays;
    project->backupActiveFrameData();
    if (!error.isEmpty())
        UndoDataFiles::reportError(error);
    return true;
}

bool TFrameDeleteOperation::redo()
{
    if (getProject() == nullptr || FFramesToInsert.empty())
        return true;
    // Errors come back before any frame is removed, so a false here means the step was not redone.
    const QString error = performDeletion();
    if (!error.isEmpty()) {
        UndoDataFiles::reportError(error);
        return false;
    }
    getProject()->backupActiveFrameData();
    return true;
}
