#pragma once

#include <cstdint>
#include <functional>

#include "base/types.h"
#include "core/ui_events.h"

class TItemMovement;

// Modifier keys and mouse buttons held during a click.
enum TShiftStateElement : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
inline constexpr int TShiftStateElementCount = 7;
using TShiftState = TEnumSet<TShiftStateElement, TShiftStateElementCount>;

using TItemSelectionEvent = std::function<void(int32_t index, bool newValue)>;
using TItemFocusEvent = std::function<void(int32_t index, bool focused)>;

// The selection of a list of indexed items (frames, layers, palette entries,
// brushes, tiles): one state per item, one focused item, click rules. It does
// not know the items; its owner keeps it in step when items are inserted,
// removed or moved.
//
// The selection callback fires for every state that really changes through
// select and what is built on it; selectAll, invert, setSelections, assign,
// resize and applyMovement write the states silently.
class TItemSelection
{
public:
    // Size 1, nothing selected, no focus.
    TItemSelection();
    explicit TItemSelection(int32_t size);
    static TItemSelection createFullSelection(int32_t size);

    // Size, states and focused index; no callback fires.
    void assign(const TItemSelection& source);

    int32_t getSize() const { return static_cast<int32_t>(FSelectionArray.size()); }
    // Sizes of 0 or less are ignored; new items are unselected. A focus
    // beyond the new end moves to the last item.
    void resize(int32_t size);

    // Indexes outside the list are ignored.
    void select(int32_t index, bool value);
    void select(int32_t firstIndex, int32_t lastIndex, bool value);
    void toggle(int32_t index);
    void selectSingle(int32_t index);
    // False for an index outside the list.
    bool isSelected(int32_t index) const;
    void selectAll();
    void invert();
    void clear();

    // The click rule for an item: right button, Ctrl, Shift, plain click.
    void processSelectAction(TShiftState shift, int32_t index);

    void getSelections(TBoolArray& selectionArray) const { selectionArray = FSelectionArray; }
    TBoolArray getSelections() const { return FSelectionArray; }
    // Copies as many states as both hold; the size stays.
    void setSelections(const TBoolArray& selectionArray);
    // Ascending; the focused index alone when nothing is selected and asked.
    TIntegerArray getSelectionIndexes(bool focusedIfEmpty) const;
    int32_t getFirstSelected() const;
    int32_t getLastSelected() const;
    bool isEmpty() const;
    int32_t getNumSelected() const;
    // Exactly one contiguous run of selected items.
    bool isRange() const;
    bool hasFocused() const { return FFocused != -1; }

    // Keeping step with the owner's list.
    void insert(int32_t index);
    void remove(int32_t index);
    void exchange(int32_t index1, int32_t index2);
    // After the selected items were moved as a block to destinationIndex.
    void move(int32_t destinationIndex);
    void applyMovement(const TItemMovement& movement, bool reverse);

    int32_t focused() const { return FFocused; }
    // Reports the loss of the old focus and the gain of the new one, also
    // when the index stays the same.
    void setFocused(int32_t index);
    bool autoClear() const { return FAutoClear; }
    void setAutoClear(bool value) { FAutoClear = value; }
    void setOnItemSelection(TItemSelectionEvent handler) { FOnItemSelection = std::move(handler); }
    void setOnItemFocusChanged(TItemFocusEvent handler) { FOnItemFocusChanged = std::move(handler); }

private:
    TBoolArray FSelectionArray;
    int32_t FFocused = -1;
    bool FAutoClear = false;
    TItemSelectionEvent FOnItemSelection;
    TItemFocusEvent FOnItemFocusChanged;
};
