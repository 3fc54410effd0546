#pragma once

#include "model/history/operation_history.h"

class TProject;

// Closes the project's open combined step when the command leaves, on every
// path; an empty one rolls back.
class TCombinedStepGuard
{
public:
    explicit TCombinedStepGuard(TProject& project) : FHistory(TOperationHistory::of(project)) {}
    ~TCombinedStepGuard()
    {
        if (FHistory != nullptr)
            FHistory->closeCombinedOperation();
    }
    TCombinedStepGuard(const TCombinedStepGuard&) = delete;
    TCombinedStepGuard& operator=(const TCombinedStepGuard&) = delete;

private:
    TOperationHistory* FHistory;
};
