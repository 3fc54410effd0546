/*
 * Records undoable steps in a list, walks the project back and forth along it, and tells whether
 * the project differs from its saved state. A new step goes through append, which cuts the redo
 * tail and then either extends the list or hands the step to the open combined one; jumpTo does
 * the walking for undo, redo and rollback. Removal mostly funnels through eraseEntry, which keeps
 * FPosition, FSavedPosition and FOpenCombinedOperation in line with the list, while extractFrom
 * and mergeLastOperation edit the list themselves. Entry 0 is a null placeholder, so loops over
 * steps stay at 1 or above.
 */
#include "model/history/operation_history.h"

#include <algorithm>
#include <utility>

#include "core/app_event_queue.h"
#include "model/history/project_step_operation.h"
#include "model/history/undo_data_files.h"

TOperationHistory::TOperationHistory(TProject* hostedProject)
    : FHostedProject(hostedProject), FSaveDirectory(UndoDataFiles::saveDirectory()),
      FDefaultProcessedOperationPostProcessor(std::make_unique<TFullUiUpdateOperationPostProcessor>())
{
    // The null entry 0 lets position 0 mean that nothing is applied and keeps a step's index equal
    // to the position reached once it is applied.
    FOperations.emplace_back();
    FProjectDocument = createProjectDocument(hostedProject);
    FDocument = FProjectDocument.get();
}

TOperationHistory::~TOperationHistory()
{
    // No events from here on: handlers must not see a project being torn down.
    FDestroying = true;
    FOpenCombinedOperation = nullptr;
    // Steps go newest first, while the other members are still alive; leaving this to the vector's
    // destructor would leave the order open.
    while (FOperations.size() > 1)
        FOperations.pop_back();
}

TProcessedOperation* TOperationHistory::getOperation(int32_t idx) const
{
    if (idx <= 0 || idx >= getCount())
        return nullptr;
    return FOperations[static_cast<size_t>(idx)].get();
}

bool TOperationHistory::announce(TProcessedOperation* operation, TOperationEventType type)
{
    TAppEventQueue* bus = AppEventQueue();
    if (bus == nullptr || FDestroying)
        return false;
    TOperationHistoryEvent event(FHostedProject, this, operation, type);
    // The event lives on the stack and its answer is read right after this call, so a handler must
    // veto before process returns. Only the two oetBefore events in jumpTo have their answer used.
    bus->process(&event, false);
    return event.abortOperation();
}

// --- Recording -------------------------------------------------------------------------

bool TOperationHistory::append(std::unique_ptr<TProcessedOperation> operation)
{
    if (operation == nullptr || operation->storageFailed())
        return false;
    // Only now, after the refusal check, is the redo tail dropped. With 5 entries and position 2,
    // entries 4 and 3 go and the new step becomes entry 3.
    removeRedoOperations();
    TProcessedOperation* appended = operation.get();
    if (FOpenCombinedOperation != nullptr) {
        FOpenCombinedOperation->addOperation(std::move(operation));
    } else {
        FOperations.push_back(std::move(operation));
        FPosition = getCount() - 1;
    }
    // A combined step was empty when it went in: what it takes in later marks the project.
    if (appended->isProjectModification())
        setProjectUnsaved(true);
    announce(appended, oetAdded);
    return true;
}

void TOperationHistory::appendAll(std::vector<std::unique_ptr<TProcessedOperation>> operations)
{
    for (auto& operation : operations)
        append(std::move(operation));
}

void TOperationHistory::appendProjectStep(std::unique_ptr<IProjectUndoStep> step, const QString& caption)
{
    if (step == nullptr || FHostedProject == nullptr)
        return;
    append(std::make_unique<TProjectStepOperation>(this, caption, std::move(step)));
}

// --- Removing ----------------------------------------------------------------------------

void TOperationHistory::eraseEntry(int32_t idx, bool announceRemoval)
{
    TProcessedOperation* operation = getOperation(idx);
    if (operation == nullptr)
        return;
    if (announceRemoval)
        announce(operation, oetRemoved);

    // The mark survives only while the saved state stays reachable. Saved 3, position 5: erasing 2
    // moves the mark to 2, erasing 4 loses it. Saved 3, position 1: erasing 2 loses it, because
    // redo could no longer get there; erasing 4 leaves it alone.
    bool markLost = false;
    if (FSavedPosition >= 0) {
        if (idx == FSavedPosition)
            markLost = true;
        else if (idx < FSavedPosition)
            // An applied step stays in effect, so the saved state moves down with
            // the list; an undone one takes the saved state with it.
            markLost = idx > FPosition;
        else if (idx <= FPosition)
            // An applied step after the saved state can no longer be undone.
            markLost = true;
        if (!markLost && idx < FSavedPosition)
            --FSavedPosition;
    }
    if (operation == FOpenCombinedOperation)
        FOpenCombinedOperation = nullptr;

    // The step is taken out first and freed only after the list and FPosition are settled, so its
    // destructor runs against a consistent history.
    std::unique_ptr<TProcessedOperation> removed = std::move(FOperations[static_cast<size_t>(idx)]);
    FOperations.erase(FOperations.begin() + idx);
    if (idx <= FPosition)
        --FPosition;
    if (FPosition >= getCount())
        FPosition = getCount() - 1;
    removed.reset();
    if (markLost)
        loseSavedMark();
}

void TOperationHistory::remove(int32_t idx)
{
    eraseEntry(idx, true);
}

void TOperationHistory::removeFrom(int32_t idx)
{
    if (idx <= 0)
        return;
    while (getCount() > idx)
        eraseEntry(idx, true);
}

void TOperationHistory::removeFrom(int32_t idx, TOperationClass clazz)
{
    if (idx <= 0)
        return;
    int32_t i = idx;
    while (i < getCount()) {
        if (clazz(*FOperations[static_cast<size_t>(i)]))
            eraseEntry(i, true);
        else
            ++i;
    }
}

void TOperationHistory::removeRedoOperations()
{
    while (FPosition < getCount() - 1)
        eraseEntry(getCount() - 1, true);
}

void TOperationHistory::clear()
{
    while (getCount() > 1)
        eraseEntry(1, true);
    FPosition = 0;
    FOpenCombinedOperation = nullptr;
    loseSavedMark();
}

void TOperationHistory::trim()
{
    if (getCount() > 1 && !FOperations.back()->containsChanges())
        remove(getCount() - 1);
}

void TOperationHistory::trimTo(int32_t position)
{
    // Steps are dropped without events and without being undone, and FPosition is then set
    // outright, so the document must already be in the state of the given position.
    while (getCount() - 1 > position && getCount() > 1)
        eraseEntry(getCount() - 1, false);
    FPosition = std::clamp(position, 0, getCount() - 1);
}

std::vector<std::unique_ptr<TProcessedOperation>> TOperationHistory::extractFrom(int32_t position)
{
    std::vector<std::unique_ptr<TProcessedOperation>> extracted;
    if (position <= 0 || position >= getCount())
        return extracted;
    for (size_t i = static_cast<size_t>(position); i < FOperations.size(); ++i) {
        // The caller takes ownership, so the history must not keep a pointer to a combined step it
        // no longer holds.
        if (FOperations[i].get() == FOpenCombinedOperation)
            FOpenCombinedOperation = nullptr;
        extracted.push_back(std::move(FOperations[i]));
    }
    FOperations.resize(static_cast<size_t>(position));
    // The steps come back as new entries (inside a combined step), so the
    // saved state among them cannot be reached again.
    if (FSavedPosition >= position)
        loseSavedMark();
    return extracted;
}

int32_t TOperationHistory::findLastPosition(TOperationClass clazz) const
{
    for (int32_t i = getCount() - 1; i >= 1; --i)
        if (FOperations[static_cast<size_t>(i)]->isOperation(clazz))
            return i;
    return -1;
}

bool TOperationHistory::trimTo(TOperationClass clazz)
{
    const int32_t position = findLastPosition(clazz);
    if (position <= 0)
        return false;
    trimTo(position);
    return true;
}

// --- Combined steps ----------------------------------------------------------------------

bool TOperationHistory::openCombinedOperation()
{
    if (FOpenCombinedOperation != nullptr)
        return false;
    auto combined = std::make_unique<TCombinedOperation>(this, QString());
    TCombinedOperation* opened = combined.get();
    // FOpenCombinedOperation is set after append; set earlier, append would add the combined step
    // to itself.
    append(std::move(combined));
    FOpenCombinedOperation = opened;
    return true;
}

void TOperationHistory::closeCombinedOperation()
{
    if (FOpenCombinedOperation != nullptr && FOpenCombinedOperation->isEmpty())
        rollbackCombinedOperation();
    FOpenCombinedOperation = nullptr;
}

void TOperationHistory::rollbackCombinedOperation()
{
    if (FOpenCombinedOperation == nullptr || getCount() <= 1)
        return;
    // Cleared before jumpTo, which calls closeCombinedOperation: an empty step would otherwise
    // come back here without end.
    FOpenCombinedOperation = nullptr;
    jumpTo(getCount() - 2, nullptr);
    removeRedoOperations();
}

void TOperationHistory::mergeLastOperation()
{
    const int32_t count = getCount();
    if (count < 3)
        return;
    auto combined = std::make_unique<TCombinedOperation>(this, QString());
    // Added in recording order. With 5 entries and position 4, steps 3 and 4 become entry 3 and
    // the position becomes 3; a mark at 4 moves to 3, one at 3 is lost.
    combined->addOperation(std::move(FOperations[static_cast<size_t>(count - 2)]));
    combined->addOperation(std::move(FOperations[static_cast<size_t>(count - 1)]));
    FOperations.resize(static_cast<size_t>(count - 2));
    FOperations.push_back(std::move(combined));
    if (FPosition > 0)
        --FPosition;
    if (FSavedPosition == count - 1)
        FSavedPosition = count - 2;
    else if (FSavedPosition == count - 2)
        // The saved state lay between the two merged steps.
        loseSavedMark();
}

// --- Walking -----------------------------------------------------------------------------

void TOperationHistory::jumpTo(int32_t position, TAbstractOperationPostProcessor* postProcessor)
{
    if (position == FPosition || position < 0 || position >= getCount())
        return;
    // The target was computed before this call. If undo aims at 2 from an empty open step at 3,
    // the rollback already arrives at 2 and neither loop below runs a step.
    closeCombinedOperation();
    // Rolling back an empty combined step shortens the list.
    if (position >= getCount())
        return;
    TAbstractOperationPostProcessor* processor =
        postProcessor != nullptr ? postProcessor : FDefaultProcessedOperationPostProcessor.get();

    std::vector<TProcessedOperation*> processed;
    // A veto or failure ends the walk at the last state reached: going from 5 to 2, a failing undo
    // of step 4 leaves position 4; going from 2 to 5, a failing redo of step 4 leaves position 3.
    int32_t reached = position;
    if (position < FPosition) {
        for (int32_t i = FPosition; i > position; --i) {
            TProcessedOperation* operation = FOperations[static_cast<size_t>(i)].get();
            if (announce(operation, oetBeforeUndo) || !operation->undo()) {
                reached = i;
                break;
            }
            processed.push_back(operation);
            announce(operation, oetUndone);
            processor->processEvents(operation, true);
        }
    } else {
        for (int32_t i = FPosition + 1; i <= position; ++i) {
            TProcessedOperation* operation = FOperations[static_cast<size_t>(i)].get();
            if (announce(operation, oetBeforeRedo) || !operation->redo()) {
                reached = i - 1;
                break;
            }
            processed.push_back(operation);
            announce(operation, oetRedone);
            processor->processEvents(operation, false);
        }
    }
    // FPosition is set after the loops, so handlers called during the walk still read the starting
    // position. The unsaved flag is worked out from it and has to come later.
    FPosition = reached;
    processor->process(processed);
    setProjectUnsaved(hasChangesSinceSave());
}

void TOperationHistory::undo(TAbstractOperationPostProcessor* postProcessor)
{
    if (FPosition > 0)
        jumpTo(FPosition - 1, postProcessor);
}

void TOperationHistory::redo(TAbstractOperationPostProcessor* postProcessor)
{
    if (FPosition < getCount() - 1)
        jumpTo(FPosition + 1, postProcessor);
}

bool TOperationHistory::hasNewerActive(uint64_t creationTime) const
{
    for (int32_t i = 1; i <= FPosition; ++i)
        if (FOperations[static_cast<size_t>(i)]->creationTime() > creationTime)
            return true;
    return false;
}

// --- Saved state -------------------------------------------------------------------------

void TOperationHistory::markSaved()
{
    FSavedPosition = FPosition;
}

bool TOperationHistory::hasChangesSinceSave() const
{
    // A lost mark is -1 and FPosition is never negative, so this answers true for it.
    if (FSavedPosition < 0 || FSavedPosition >= getCount())
        return FSavedPosition != FPosition;
    // Steps that change no document data (a transformation's geometry) lie
    // between the two positions without making the project differ.
    const int32_t from = std::min(FSavedPosition, FPosition);
    const int32_t to = std::max(FSavedPosition, FPosition);
    // The step at the lower position belongs to both states, so the check starts after it: mark 2
    // and position 4 look at steps 3 and 4, and so do mark 4 and position 2.
    for (int32_t i = from + 1; i <= to; ++i)
        if (FOperations[static_cast<size_t>(i)]->isProjectModification())
            return true;
    return false;
}

void TOperationHistory::loseSavedMark()
{
    if (FSavedPosition < 0)
        return;
    FSavedPosition = -1;
    // Only a save can bring the mark back, so the project stays changed until then.
    setProjectUnsaved(true);
}
