/*
 * Plans how selected items travel to a destination as a list of single moves, then replays that
 * list forwards or backwards on arrays. The planning step simulates the index shifts that each
 * move causes, so replay needs no further adjustment.
 */
#include "base/item_movement.h"

void TItemMovement::addMovement(int32_t source, int32_t destination)
{
    FMovements.push_back(TMoveOperation{source, destination});
}

void TItemMovement::prepare(const TIntegerArray& items, int32_t destination,
                            bool skipMovementToSelf)
{
    FMovements.clear();
    TIntegerArray pending = items; // own copy: later entries slide down as items leave
    int32_t target = destination;
    const size_t count = pending.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t source = pending[i];
        if (skipMovementToSelf && source == destination) {
            // Compared with the destination argument, not with the running target.
            target = WrapAdd32(target, 1);
            continue;
        }
        addMovement(source, target);
        // Moving an item to a later place shifts those between down by one. Items 1 and 3 with
        // destination 5 are recorded as 1 to 5, then 2 to 5.
        for (size_t j = i + 1; j < count; ++j)
            if (source <= pending[j] && pending[j] <= target)
                pending[j] = WrapSub32(pending[j], 1);
        // An item coming from the target or beyond must land after the one just placed: items 4
        // and 6 with destination 1 go to 1 and 2.
        if (i + 1 < count && pending[i + 1] >= target)
            target = WrapAdd32(target, 1);
    }
}

void TItemMovement::apply(TWordArray& wordArray) const
{
    for (const TMoveOperation& move : FMovements)
        MoveArrayItem(wordArray, move.fromPos, move.toPos);
}

void TItemMovement::applyReverse(TWordArray& wordArray) const
{
    // Each index is valid only for the list as it stood at that move, so undoing starts from the
    // last one.
    for (auto it = FMovements.rbegin(); it != FMovements.rend(); ++it)
        MoveArrayItem(wordArray, it->toPos, it->fromPos);
}

void TItemMovement::apply(TBoolArray& boolArray) const
{
    for (const TMoveOperation& move : FMovements)
        MoveArrayItem(boolArray, move.fromPos, move.toPos);
}

void TItemMovement::applyReverse(TBoolArray& boolArray) const
{
    for (auto it = FMovements.rbegin(); it != FMovements.rend(); ++it)
        MoveArrayItem(boolArray, it->toPos, it->fromPos);
}
