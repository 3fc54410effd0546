/*
 * Gives each step a sequence number and a data file named after it, and deletes that file together
 * with the step.
 */
#include "model/history/processed_operation.h"

#include <QFile>

#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"

TProcessedOperation::TProcessedOperation(TOperationHistory* operationHistory, const QString& caption)
    : FCaption(caption), FOperationHistory(operationHistory), FCreationTime(UndoDataFiles::nextSequenceNumber())
{
    // Done in the body because FDataFileName is declared before FCreationTime: in the initializer
    // list it would be built before the number exists.
    const QString folder =
        operationHistory != nullptr ? operationHistory->saveDirectory() : UndoDataFiles::saveDirectory();
    FDataFileName = UndoDataFiles::dataFileName(folder, FCreationTime);
}

TProcessedOperation::~TProcessedOperation()
{
    if (!FDataFileName.isEmpty())
        QFile::remove(FDataFileName);
}

void TProcessedOperation::applyEvents(TAppEventQueue& /*queue*/, bool /*undo*/) {}

TProject* TProcessedOperation::getProject() const
{
    return FOperationHistory != nullptr ? FOperationHistory->getHostedProject() : nullptr;
}
