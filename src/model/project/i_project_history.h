#pragma once

// IProjectHistory: what a project calls on its undo history. The history
// itself (steps, walks, events, undo data files) lives in the layer above the
// project; it installs a factory at start-up, and every project built after
// that gets a history from it. Without a factory a project has no history
// (operationHistory answers null) and works all the same: nothing it does is
// recorded, and its unsaved flag is kept by the project alone. The history
// sets the project's unsaved flag itself (setUnsavedChanges) after appends,
// after undo and redo walks, and whenever it loses the saved state (a clear,
// or removing the saved step).

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TProject;

// A change that the project makes and records by itself (reversing frames, for
// one). The history wraps it in one of its steps and owns it from then on; it
// is undone and redone inside the history's walks, with their events and vetoes.
class IProjectUndoStep
{
public:
    virtual ~IProjectUndoStep() = default;

    virtual void undo(TProject& project) = 0;
    virtual void redo(TProject& project) = 0;
};

class IProjectHistory
{
public:
    virtual ~IProjectHistory() = default;

    // Records a change already made: the redo steps go first, the step becomes
    // the newest and applied one (or joins the open combined step) and the
    // project's unsaved flag is set.
    virtual void appendProjectStep(std::unique_ptr<IProjectUndoStep> step, const QString& caption) = 0;

    // Frees every step and its undo data; the position becomes 0. The saved
    // state can no longer be reached by undo or redo, so the document counts as
    // changed from now on until it is saved again.
    virtual void clear() = 0;

    // The number of entries including the empty entry 0 (an empty history: 1).
    virtual int32_t getCount() const = 0;
    // The index of the last applied step; 0 when none is applied.
    virtual int32_t getPosition() const = 0;

    // The document was saved (or loaded) at the current position. The project
    // calls this whenever its unsaved flag is set to false.
    virtual void markSaved() = 0;
    // True when the position differs from the saved one, or the saved step has
    // been removed or the history cleared since.
    virtual bool hasChangesSinceSave() const = 0;
};

// Builds the history of a project under construction: the project is not
// complete yet, so the factory keeps the reference and calls nothing on it.
using ProjectHistoryFactory = std::function<std::unique_ptr<IProjectHistory>(TProject& project)>;

// Installed at start-up; an empty function removes it.
void SetProjectHistoryFactory(ProjectHistoryFactory factory);
bool IsProjectHistoryFactoryInstalled();
// Null when no factory is installed.
std::unique_ptr<IProjectHistory> CreateProjectHistory(TProject& project);
