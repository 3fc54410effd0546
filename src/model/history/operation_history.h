#pragma once

// TOperationHistory: a project's undo history. Entry 0 is an empty entry;
// entries 1 .. count-1 hold the steps in recording order, and the position
// names the last applied one (0: none). Every added, removed, undone and
// redone step is announced synchronously on the event bus; handlers may veto
// an undo or redo just before it happens.
//
// The history keeps a mark of the position at which the document was saved.
// The project counts as changed whenever the position differs from the mark;
// a clear, or removing the step at the mark, loses the mark, so the document
// then counts as changed until it is saved again (the project's unsaved flag
// is set the moment the mark is lost).

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/history/combined_operation.h"
#include "model/history/operation_history_event.h"
#include "model/history/operation_post_processor.h"
#include "model/history/processed_operation.h"
#include "model/history/undo_document.h"
#include "model/project/i_project_history.h"

class TOperationHistory : public IProjectHistory
{
public:
    // The project may be null (a history of its own, as in tests).
    explicit TOperationHistory(TProject* hostedProject);
    // Frees every step (each deletes its data file) without events.
    ~TOperationHistory() override;

    TOperationHistory(const TOperationHistory&) = delete;
    TOperationHistory& operator=(const TOperationHistory&) = delete;

    // The history of a project; null when it has none of this kind.
    static TOperationHistory* of(const TProject& project);
    // Installs the factory through which every new project gets a history.
    static void installProjectHistoryFactory();

    TProject* getHostedProject() const { return FHostedProject; }
    const QString& saveDirectory() const { return FSaveDirectory; }
    int32_t getPosition() const override { return FPosition; }
    int32_t getCount() const override { return static_cast<int32_t>(FOperations.size()); }
    // Null for entry 0 and for indexes outside the list.
    TProcessedOperation* getOperation(int32_t idx) const;
    TCombinedOperation* combinedOperation() const { return FOpenCombinedOperation; }
    // What the steps change: the project's document, or the one given with
    // setDocument (not owned); null for a history without either.
    IUndoDocument* document() const { return FDocument; }
    void setDocument(IUndoDocument* document) { FDocument = document; }

    // --- Recording ---------------------------------------------------------------

    // Drops the redo steps, then records the step (inside the open combined
    // step when there is one). A null step is ignored; a step whose storage
    // failed is freed and refused (false), leaving the history unchanged.
    bool append(std::unique_ptr<TProcessedOperation> operation);
    void appendAll(std::vector<std::unique_ptr<TProcessedOperation>> operations);
    void appendProjectStep(std::unique_ptr<IProjectUndoStep> step, const QString& caption) override;

    // --- Removing ----------------------------------------------------------------

    void remove(int32_t idx);
    void removeFrom(int32_t idx);
    void removeFrom(int32_t idx, TOperationClass clazz);
    void removeRedoOperations();
    void clear() override;
    void trim();
    void trimTo(int32_t position);
    std::vector<std::unique_ptr<TProcessedOperation>> extractFrom(int32_t position);
    int32_t findLastPosition(TOperationClass clazz) const;
    bool trimTo(TOperationClass clazz);

    // --- Combined steps ------------------------------------------------------------

    bool openCombinedOperation();
    void closeCombinedOperation();
    void rollbackCombinedOperation();
    bool isCombinedOperationOpen() const { return FOpenCombinedOperation != nullptr; }
    void mergeLastOperation();

    // --- Walking -------------------------------------------------------------------

    // Null post-processors stand for the history's default one.
    void jumpTo(int32_t position, TAbstractOperationPostProcessor* postProcessor = nullptr);
    void undo(TAbstractOperationPostProcessor* postProcessor = nullptr);
    void redo(TAbstractOperationPostProcessor* postProcessor = nullptr);
    // True when an applied step was created after the given point of the sequence.
    bool hasNewerActive(uint64_t creationTime) const;

    // --- Saved state ---------------------------------------------------------------

    void markSaved() override;
    bool hasChangesSinceSave() const override;
    int32_t savedPosition() const { return FSavedPosition; }

private:
    // Sends the event and answers whether a handler vetoed.
    bool announce(TProcessedOperation* operation, TOperationEventType type);
    // Frees the step at idx and keeps position and saved mark in step.
    void eraseEntry(int32_t idx, bool announceRemoval);
    void setProjectUnsaved(bool unsaved);
    // Forgets the saved position and marks the project changed.
    void loseSavedMark();
    static std::unique_ptr<IUndoDocument> createProjectDocument(TProject* project);

    TProject* FHostedProject;
    // Entry 0 stays null.
    std::vector<std::unique_ptr<TProcessedOperation>> FOperations;
    QString FSaveDirectory;
    int32_t FPosition = 0;
    TCombinedOperation* FOpenCombinedOperation = nullptr;
    std::unique_ptr<TFullUiUpdateOperationPostProcessor> FDefaultProcessedOperationPostProcessor;
    // -1 when the saved state can no longer be reached.
    int32_t FSavedPosition = 0;
    bool FDestroying = false;
    std::unique_ptr<IUndoDocument> FProjectDocument;
    IUndoDocument* FDocument = nullptr;
};

// Start-up: every project made from now on gets a TOperationHistory.
void InitializeOperationHistory();
// Shut-down: projects get no history any more, and the undo data folder goes.
void TearDownOperationHistory();
