/*
 * Keeps the selection and cursor of the slot row and turns presses, drags and buttons into edits
 * of the gradient it refers to. Shapes are numbered from 0, and the one after the last slot stands
 * for the hidden slot. The selection holds slot pointers while the cursor is a shape number, so an
 * edit that shifts slots must also adjust the cursor, and removed slots must leave the selection.
 */
#include "ui/dialogs/gradient_slot_row.h"

#include "model/paint/gradient.h"

#include <algorithm>

int32_t TGradientSlotRow::shapeCount() const
{
    return FGradient.getLength() + 1;
}

TGradientSlot* TGradientSlotRow::slotOfShape(int32_t shape) const
{
    if (shape < 0 || shape >= shapeCount())
        return nullptr;
    return isPlaceholder(shape) ? FGradient.hiddenSlot() : FGradient.getSlot(shape);
}

bool TGradientSlotRow::isSelected(int32_t shape) const
{
    const TGradientSlot* slot = slotOfShape(shape);
    return slot && FSelected.count(slot) > 0;
}

void TGradientSlotRow::select(int32_t shape, bool selected)
{
    const TGradientSlot* slot = slotOfShape(shape);
    if (!slot)
        return;
    if (selected)
        FSelected.insert(slot);
    else
        FSelected.erase(slot);
}

void TGradientSlotRow::selectCursor()
{
    if (hasCursor())
        select(FCursor, true);
}

void TGradientSlotRow::press(int32_t shape, bool shift, bool ctrl)
{
    if (shape < 0 || shape >= shapeCount())
        return;
    if (shift && hasCursor()) {
        if (!ctrl)
            deselectAll();
        // With the cursor on 5 and a press on 2, shapes 2 to 5 are selected.
        for (int32_t i = std::min(FCursor, shape); i <= std::max(FCursor, shape); ++i)
            select(i, true);
    } else if (ctrl) {
        select(shape, !isSelected(shape));
    } else if (!isSelected(shape)) {
        // Reached only for an unselected shape: a plain press on a selected one keeps the group,
        // so drop can move all of it.
        deselectAll();
        select(shape, true);
    }
    FCursor = shape;
}

std::vector<int32_t> TGradientSlotRow::selectedPositions() const
{
    std::vector<int32_t> positions;
    // Stops before the placeholder, so drop and removeSlots leave the hidden slot alone even when
    // it is selected.
    for (int32_t i = 0; i < FGradient.getLength(); ++i)
        if (isSelected(i))
            positions.push_back(i);
    return positions;
}

bool TGradientSlotRow::drop(int32_t source, int32_t target)
{
    const std::vector<int32_t> positions = selectedPositions();
    if (positions.empty() || source < 0 || target < 0)
        return false;
    const TGradientSlot* dragged = slotOfShape(source);
    int32_t delta = target - source;
    const int32_t first = positions.front();
    const int32_t last = positions.back();
    const int32_t length = FGradient.getLength();
    // With 6 slots, 1 and 4 selected and a delta of 3, 4 + 3 passes the end, so delta becomes 6 -
    // 4 - 1 = 1.
    if (last + delta >= length)
        delta = length - last - 1;
    else if (first + delta < 0)
        delta = -first;
    if (delta == 0)
        return false;
    // Moving left starts with the leftmost slot, moving right with the rightmost, so no move
    // shifts a selected slot still waiting at its old position.
    if (delta < 0) {
        for (int32_t position : positions)
            FGradient.moveSlot(position, position + delta);
    } else {
        for (auto it = positions.rbegin(); it != positions.rend(); ++it)
            FGradient.moveSlot(*it, *it + delta);
    }
    const int32_t moved = FGradient.indexOfSlot(dragged);
    FCursor = moved >= 0 ? moved : FCursor;
    return true;
}

bool TGradientSlotRow::addAutoSlot()
{
    if (!hasCursor())
        return false;
    select(FCursor, false);
    // With 3 slots and the cursor on 1, the new slot takes position 1 and the cursor goes to 2,
    // where its old slot now is.
    FGradient.insertSlot(isPlaceholder(FCursor) ? -1 : FCursor);
    ++FCursor;
    selectCursor();
    return true;
}

bool TGradientSlotRow::removeSlots()
{
    if (!hasCursor())
        return false;
    const bool onPlaceholder = isPlaceholder(FCursor);
    std::vector<int32_t> positions = selectedPositions();
    if (onPlaceholder && FGradient.getLength() > 0
        && std::find(positions.begin(), positions.end(), FGradient.getLength() - 1) == positions.end())
        positions.push_back(FGradient.getLength() - 1);
    // Highest position first, so the lower ones stay valid while slots go.
    std::sort(positions.rbegin(), positions.rend());
    for (int32_t position : positions) {
        FSelected.erase(FGradient.getSlot(position));
        FGradient.removeSlot(position);
    }
    FCursor = std::min(FCursor, shapeCount() - 1);
    selectCursor();
    return true;
}

void TGradientSlotRow::insertColors(const std::vector<int32_t>& paletteIndexes, bool replace)
{
    const auto count = static_cast<int32_t>(paletteIndexes.size());
    if (replace) {
        FGradient.clear();
        FGradient.appendKeySlots(paletteIndexes);
        FCursor = count;
    } else if (!hasCursor() || isPlaceholder(FCursor)) {
        FGradient.appendKeySlots(paletteIndexes);
        FCursor = hasCursor() ? FCursor + count : -1;
    } else {
        // With the cursor on 2, three colours take 2, 3 and 4 in the picked order, and the cursor
        // ends on 5, on the slot it was on before.
        for (int32_t i = 0; i < count; ++i) {
            TGradientSlot* slot = FGradient.insertSlot(FCursor + i);
            slot->paletteIndex = paletteIndexes[static_cast<size_t>(i)];
            slot->isKeyIndex = true;
        }
        FGradient.updateSlotLinks();
        FCursor += count;
    }
    deselectAll();
}

int32_t TGradientSlotRow::shapeWidth(int32_t panelWidth, int32_t shapeCount)
{
    if (shapeCount <= 0)
        return MaxShapeWidth;
    // A panel of 300 gives 18 for 16 shapes, and 24 instead of 30 for 10 shapes.
    return std::min(MaxShapeWidth, panelWidth / shapeCount);
}

bool GradientRules::cyclingAllowed(const TGradient& gradient)
{
    return gradient.isRangeGradient();
}

bool GradientRules::multiShadeAllowed(const TGradient& gradient)
{
    return gradient.hasDistinctEntries();
}
