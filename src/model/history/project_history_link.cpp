// The history's ties to its project: the unsaved flag, finding a project's
// history, the steps' document and the factory that gives every new project
// a history.

#include "model/history/operation_history.h"
#include "model/history/project_undo_document.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"

void TOperationHistory::setProjectUnsaved(bool unsaved)
{
    if (FHostedProject != nullptr && !FDestroying)
        FHostedProject->setUnsavedChanges(unsaved);
}

TOperationHistory* TOperationHistory::of(const TProject& project)
{
    return dynamic_cast<TOperationHistory*>(project.operationHistory());
}

std::unique_ptr<IUndoDocument> TOperationHistory::createProjectDocument(TProject* project)
{
    if (project == nullptr)
        return nullptr;
    return std::make_unique<TProjectUndoDocument>(*project);
}

void TOperationHistory::installProjectHistoryFactory()
{
    SetProjectHistoryFactory([](TProject& project) -> std::unique_ptr<IProjectHistory> {
        return std::make_unique<TOperationHistory>(&project);
    });
}

void InitializeOperationHistory()
{
    TOperationHistory::installProjectHistoryFactory();
}

void TearDownOperationHistory()
{
    SetProjectHistoryFactory(nullptr);
    RemovePrivateWorkFolder();
}
