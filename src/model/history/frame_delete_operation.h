#pragma once

// TFrameDeleteOperation: deletes chosen frames of every layer and keeps them
// in the step's data file as "FRAM" records (frame_data_records.h), with the
// time line, the playback range, the active frame and every delay. In a
// tile-map project the maps of those frames go to the data file name +
// "_map" as "TMAP" records.
//
// Nothing is deleted unless every record was written: a data or map file
// that cannot be opened or written refuses the deletion with the error text. An
// undo brings the frames back in place; a read error is shown once the rest
// of the project state has been restored. A redo that cannot write its data
// shows the error and deletes nothing.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/types.h"
#include "model/history/processed_operation.h"
#include "model/project/project.h"

class TFrameDeleteOperation : public TProcessedOperation
{
public:
    explicit TFrameDeleteOperation(TOperationHistory* operationHistory);
    ~TFrameDeleteOperation() override;

    // The frame numbers to delete, ascending. Empty on success, else the error
    // text (nothing deleted); the caller shows it and frees the step.
    QString execute(const TIntegerArray& framesToDelete);

    bool undo() override;
    bool redo() override;

private:
    QString performDeletion();
    QString mapFileName() const;
    QString writeTileMaps();
    QString readTileMaps();

    TIntegerArray FFramesToDelete;
    TIntegerArray FFramesToInsert;
    int32_t FInitialActiveFrame = 0;
    std::unique_ptr<TTimeLine> FInitialTimeLine;
    int32_t FInitialPlaybackStart = 0;
    int32_t FInitialPlaybackEnd = 0;
    std::unique_ptr<TDelays> FInitialDelays;
};
