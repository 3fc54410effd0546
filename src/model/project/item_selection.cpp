/*
 * Keeps one flag per list item plus a focused index, and turns clicks into changes of both.
 * Clicks, range selection, clearing and the shifts after an insertion or removal go through the
 * single-item select, which ignores indexes outside the list and reports only real changes.
 * Whole-array operations write the flags directly. The focus is a separate value, with -1 for
 * none: it can rest on an unselected item, and it serves as the anchor of Shift ranges.
 */
#include "model/project/item_selection.h"

#include <algorithm>

#include "base/item_movement.h"

TItemSelection::TItemSelection() : FSelectionArray(1, false) {}

// A negative size becomes 0 before the cast, which would otherwise turn it into a huge unsigned
// count.
TItemSelection::TItemSelection(int32_t size) : FSelectionArray(static_cast<size_t>(std::max(size, 0)), false) {}

TItemSelection TItemSelection::createFullSelection(int32_t size)
{
    TItemSelection selection(size);
    selection.selectAll();
    return selection;
}

void TItemSelection::assign(const TItemSelection& source)
{
    FSelectionArray = source.FSelectionArray;
    FFocused = source.FFocused;
}

void TItemSelection::resize(int32_t size)
{
    if (size <= 0)
        return;
    FSelectionArray.resize(static_cast<size_t>(size), false);
    // The array already has its new size here, so a focus handler that asks for the size gets the
    // new one.
    if (FFocused >= size)
        setFocused(size - 1);
}

void TItemSelection::select(int32_t index, bool value)
{
    if (index < 0 || index >= getSize())
        return;
    const bool changed = FSelectionArray[static_cast<size_t>(index)] != value;
    FSelectionArray[static_cast<size_t>(index)] = value;
    if (changed && FOnItemSelection)
        FOnItemSelection(index, value);
}

void TItemSelection::select(int32_t firstIndex, int32_t lastIndex, bool value)
{
    if (firstIndex < 0)
        firstIndex = 0;
    // The bounds may come in either order: (5, 2) covers items 2 to 5. Shift clicks in front of
    // the focused item depend on this.
    if (firstIndex > lastIndex)
        std::swap(firstIndex, lastIndex);
    // Indexes outside the list change nothing, so the walk stays inside it.
    const int32_t first = std::max(firstIndex, 0);
    const int32_t last = std::min(lastIndex, getSize() - 1);
    for (int32_t index = first; index <= last; ++index)
        select(index, value);
}

void TItemSelection::toggle(int32_t index)
{
    select(index, !isSelected(index));
}

void TItemSelection::selectSingle(int32_t index)
{
    // An item that was already selected is reported twice, first as deselected by the clear and
    // then as selected again.
    clear();
    select(index, true);
}

bool TItemSelection::isSelected(int32_t index) const
{
    return index >= 0 && index < getSize() && FSelectionArray[static_cast<size_t>(index)];
}

void TItemSelection::selectAll()
{
    std::fill(FSelectionArray.begin(), FSelectionArray.end(), true);
}

void TItemSelection::invert()
{
    FSelectionArray.flip();
}

void TItemSelection::clear()
{
    for (int32_t index = 0; index < getSize(); ++index)
        select(index, false);
}

void TItemSelection::processSelectAction(TShiftState shift, int32_t index)
{
    const bool ctrl = shift.contains(ssCtrl);
    const bool shiftKey = shift.contains(ssShift);
    if (shift.contains(ssRight)) {
        // A right click keeps a selection that holds the item, for its menu.
        if (!isSelected(index))
            selectSingle(index);
    } else if (ctrl && !shiftKey) {
        toggle(index);
    } else if (shiftKey) {
        if (!ctrl)
            clear();
        // The range runs from the focused item to the clicked one, or from item 0 without a focus.
        // With Ctrl held as well, it is added to the existing selection.
        select(FFocused != -1 ? FFocused : 0, index, true);
    } else {
        // A plain click on a selected item keeps the other selected items unless auto-clear is on.
        if (!isSelected(index) || FAutoClear)
            clear();
        select(index, true);
    }
    // The clicked item becomes the next anchor. With the focus on 2, Shift-click on 5 selects 2 to
    // 5; Shift-click on 3 then selects 3 to 5.
    setFocused(index);
}

void TItemSelection::setSelections(const TBoolArray& selectionArray)
{
    const size_t count = std::min(FSelectionArray.size(), selectionArray.size());
    std::copy_n(selectionArray.begin(), count, FSelectionArray.begin());
}

TIntegerArray TItemSelection::getSelectionIndexes(bool focusedIfEmpty) const
{
    TIntegerArray indexes;
    for (int32_t index = 0; index < getSize(); ++index)
        if (FSelectionArray[static_cast<size_t>(index)])
            indexes.push_back(index);
    if (indexes.empty() && focusedIfEmpty && FFocused != -1)
        indexes.push_back(FFocused);
    return indexes;
}

int32_t TItemSelection::getFirstSelected() const
{
    for (int32_t index = 0; index < getSize(); ++index)
        if (FSelectionArray[static_cast<size_t>(index)])
            return index;
    return -1;
}

int32_t TItemSelection::getLastSelected() const
{
    for (int32_t index = getSize() - 1; index >= 0; --index)
        if (FSelectionArray[static_cast<size_t>(index)])
            return index;
    return -1;
}

bool TItemSelection::isEmpty() const
{
    return getFirstSelected() == -1;
}

int32_t TItemSelection::getNumSelected() const
{
    return static_cast<int32_t>(std::count(FSelectionArray.begin(), FSelectionArray.end(), true));
}

bool TItemSelection::isRange() const
{
    const int32_t first = getFirstSelected();
    if (first == -1)
        return false;
    // The span equals the count only without gaps: items 2 to 5 give 5 - 2 + 1 = 4 and must number
    // 4.
    return getLastSelected() - first + 1 == getNumSelected();
}

void TItemSelection::insert(int32_t index)
{
    index = std::clamp(index, 0, getSize());
    const int32_t oldSize = getSize();
    FSelectionArray.push_back(false);
    // Runs from the end down, so each flag is read before it is overwritten. Inserting at 1 into
    // (1, 0, 1) gives (1, 0, 0, 1).
    for (int32_t i = oldSize - 1; i >= index; --i)
        select(i + 1, FSelectionArray[static_cast<size_t>(i)]);
    // The slot still holds the flag just copied to its neighbour. It is reset without a report,
    // since the new item was never selected.
    FSelectionArray[static_cast<size_t>(index)] = false;
    if (FFocused >= index)
        setFocused(FFocused + 1);
}

void TItemSelection::remove(int32_t index)
{
    if (index < 0 || index >= getSize())
        return;
    for (int32_t i = index; i < getSize() - 1; ++i)
        select(i, FSelectionArray[static_cast<size_t>(i) + 1]);
    FSelectionArray.pop_back();
    // Focus on the removed item passes to the one before it; when item 0 was removed, that gives
    // -1, no focus.
    if (FFocused >= index)
        setFocused(FFocused - 1);
}

void TItemSelection::exchange(int32_t index1, int32_t index2)
{
    if (index1 < 0 || index1 >= getSize() || index2 < 0 || index2 >= getSize())
        return;
    // Both flags are read before either is written. The focus stays on its index and does not
    // follow the exchanged item.
    const bool first = FSelectionArray[static_cast<size_t>(index1)];
    const bool second = FSelectionArray[static_cast<size_t>(index2)];
    select(index1, second);
    select(index2, first);
}

void TItemSelection::move(int32_t destinationIndex)
{
    const int32_t count = getNumSelected();
    if (count == 0)
        return;
    // The flags become one run even if the selection had gaps: with items 1, 4 and 6 selected,
    // moving to 2 selects 2 to 4. The focus is left alone.
    clear();
    // Computed in 64 bits, because a destination near INT32_MAX would overflow a 32-bit sum.
    const int64_t last = int64_t{destinationIndex} + count - 1;
    select(destinationIndex, static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX)), true);
}

void TItemSelection::applyMovement(const TItemMovement& movement, bool reverse)
{
    if (reverse)
        movement.applyReverse(FSelectionArray);
    else
        movement.apply(FSelectionArray);
}

void TItemSelection::setFocused(int32_t index)
{
    // The loss is reported before the index changes, so a handler asking for the focus still gets
    // the old item here and the new one in the second report.
    if (FFocused != -1 && FOnItemFocusChanged)
        FOnItemFocusChanged(FFocused, false);
    FFocused = index;
    if (FFocused != -1 && FOnItemFocusChanged)
        FOnItemFocusChanged(FFocused, true);
}
