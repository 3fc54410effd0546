#pragma once

// Recorded item moves that can be replayed and reversed.
//
// Records how a set of selected items is moved to another place in an ordered sequence, as
// a list of single index moves, so that the same rearrangement can be replayed on several
// parallel sequences (frames, delays, selection flags) and undone.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/types.h"

// One recorded move: list indexes as the list stands at the moment of the move.
struct TMoveOperation
{
    int32_t fromPos = 0;
    int32_t toPos = 0;

    friend bool operator==(const TMoveOperation&, const TMoveOperation&) = default;
};

// A list type the object-list replay accepts: random access with a size, for example
// std::vector<TFrame*>, std::vector<std::unique_ptr<TFrame>> or QList<QObject*>.
template <typename List>
concept TItemMovementList = requires(List& list) {
    { list.size() } -> std::convertible_to<std::size_t>;
    requires std::random_access_iterator<decltype(list.begin())>;
};

class TItemMovement
{
public:
    TItemMovement() = default;  // Create: empty list of moves
    ~TItemMovement() = default; // Destroy

    // Appends a move (fromPos = source, toPos = destination).
    void addMovement(int32_t source, int32_t destination);
    // Clears the list and records the moves that bring the items (ascending indexes) to the
    // destination. With skipMovementToSelf, an item equal to the destination argument is
    // not moved.
    void prepare(const TIntegerArray& items, int32_t destination, bool skipMovementToSelf);

    // Replay on arrays of 16-bit values and of Booleans (through MoveArrayItem; moves with
    // an index outside the array change nothing).
    void apply(TWordArray& wordArray) const;
    void applyReverse(TWordArray& wordArray) const;
    void apply(TBoolArray& boolArray) const;
    void applyReverse(TBoolArray& boolArray) const;

    // Replay on a list of objects (the plain list and the frame container's list of frames):
    // an index larger than count - 1 is first lowered to count - 1, then the item is taken
    // out at the first index and inserted at the second. Moves with a negative index, and
    // any move on an empty list, change nothing.
    template <TItemMovementList List>
    void apply(List& list) const
    {
        for (const TMoveOperation& move : FMovements)
            MoveListItem(list, move.fromPos, move.toPos);
    }

    template <TItemMovementList List>
    void applyReverse(List& list) const
    {
        for (auto it = FMovements.rbegin(); it != FMovements.rend(); ++it)
            MoveListItem(list, it->toPos, it->fromPos);
    }

    const std::vector<TMoveOperation>& getMovements() const { return FMovements; }
    int32_t getCount() const { return static_cast<int32_t>(FMovements.size()); }
    bool isEmpty() const { return FMovements.empty(); }

private:
    template <typename List>
    static void MoveListItem(List& list, int32_t fromPos, int32_t toPos)
    {
        const int64_t count = static_cast<int64_t>(list.size());
        if (count == 0)
            return;
        int64_t from = std::min<int64_t>(fromPos, count - 1);
        int64_t to = std::min<int64_t>(toPos, count - 1);
        if (from < 0 || to < 0 || from == to)
            return;
        auto first = list.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    }

    std::vector<TMoveOperation> FMovements;
};
