#pragma once

// The slot row of the gradient editor without its widgets: one shape per
// slot of the edited copy plus a trailing placeholder for the hidden slot,
// the selection (kept per slot, so it follows moved slots), the cursor and
// the edits the row's buttons and drags make.

#include <cstdint>
#include <set>
#include <vector>

class TGradient;
class TGradientSlot;

class TGradientSlotRow
{
public:
    static constexpr int32_t MaxShapeWidth = 24;

    explicit TGradientSlotRow(TGradient& gradient) : FGradient(gradient) {}

    // Slots plus the placeholder.
    int32_t shapeCount() const;
    // The slot a shape stands for; the hidden slot for the placeholder.
    TGradientSlot* slotOfShape(int32_t shape) const;
    bool isPlaceholder(int32_t shape) const { return shape == shapeCount() - 1; }
    bool isSelected(int32_t shape) const;
    int32_t cursor() const { return FCursor; }
    void setCursor(int32_t shape) { FCursor = shape; }
    bool hasCursor() const { return FCursor >= 0 && FCursor < shapeCount(); }
    void deselectAll() { FSelected.clear(); }
    void select(int32_t shape, bool selected);
    // Selects the cursor shape when it is not.
    void selectCursor();

    // A press on a shape: Shift selects from the cursor (keeping the
    // selection with Ctrl), Ctrl toggles, a plain press on an unselected
    // shape selects only it. The cursor moves to the shape.
    void press(int32_t shape, bool shift, bool ctrl);
    // Moves the selected slots by target - source, clamped to the row; the
    // cursor follows the dragged shape. False when nothing moved.
    bool drop(int32_t source, int32_t target);

    // "Add Auto Slot": an automatic slot before the cursor (at the end on
    // the placeholder); the cursor moves right. False without a cursor.
    bool addAutoSlot();
    // "Remove": the selected slots, and the last one when the cursor is on
    // the placeholder; a cursor past the row comes back to its end.
    bool removeSlots();
    // "Define Colors...": the picked palette indexes replace the slots, or are
    // appended (no cursor, or on the placeholder) or inserted before the
    // cursor; the cursor moves past them and nothing stays selected.
    void insertColors(const std::vector<int32_t>& paletteIndexes, bool replace);

    // min(24, panel width div shapes).
    static int32_t shapeWidth(int32_t panelWidth, int32_t shapeCount);

private:
    std::vector<int32_t> selectedPositions() const;

    TGradient& FGradient;
    std::set<const TGradientSlot*> FSelected;
    int32_t FCursor = -1;
};

// The rules the editor and the list share.
namespace GradientRules {

constexpr int32_t MaxGradients = 64;

// Colour cycling needs a connected palette range.
bool cyclingAllowed(const TGradient& gradient);
// Multi shade needs every palette index once.
bool multiShadeAllowed(const TGradient& gradient);

} // namespace GradientRules
