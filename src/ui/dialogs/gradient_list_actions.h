#pragma once

// What the gradient manager and the gradient picker do to a collection,
// without their widgets: the limit of 64 gradients, adding and duplicating
// (kept only when the editor says OK), removing (never the last one) and
// reordering, each with its undo step when there is a history, and the
// forwarding of a tile-map project's gradients.

#include <QString>

#include <cstdint>

class TGradient;
class TGradientCollection;
class TOperationHistory;
class TProject;

class TGradientListActions
{
public:
    // history may be null (no undo steps); project may be null (no forwarding).
    TGradientListActions(TGradientCollection& gradients, TOperationHistory* history, TProject* project)
        : FGradients(gradients), FHistory(history), FProject(project)
    {
    }

    bool canAdd() const;
    // A new empty gradient at the end; null at the limit.
    TGradient* beginAdd();
    // A copy of the source with "'" after its title; null at the limit.
    TGradient* beginDuplicate(const TGradient& source);
    // After the editor: OK keeps the gradient and records it, Cancel removes it.
    void finishAdd(TGradient* added, bool accepted);
    // False (nothing changes) for the only gradient; the collection's
    // selection moves to the next gradient.
    bool remove(TGradient* gradient);
    // Puts the source at the target's position; false when either is null or
    // both are the same.
    bool move(const TGradient* source, const TGradient* target);
    // Records the state of a gradient the editor is about to change.
    void recordModification(const TGradient& gradient);

    TGradientCollection& gradients() const { return FGradients; }

private:
    void record(const TGradient& gradient, int32_t operationType);
    void forward();

    TGradientCollection& FGradients;
    TOperationHistory* FHistory;
    TProject* FProject;
};
