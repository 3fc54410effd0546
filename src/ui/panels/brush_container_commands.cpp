/*
 * Carries out the editing commands on a brush container, moving brushes between its entries, the
 * global CurrentBitmapBrush and the frame clipboard. A command first checks its preconditions and,
 * in some cases, asks through the confirm callback; it then changes the container, marks it or its
 * project modified and brings the selection back in line with the entry count. setContainer has to
 * come first, since without a container the commands return without effect. pick and swap also
 * rewrite the current brush and announce that through the event queue, and cycle continues from
 * the entry picked last.
 */
#include "ui/panels/brush_container_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/frame_clipboard.h"
#include "projectio/brush_container.h"

namespace {

const QString OverwriteName = QStringLiteral("brushContainerOverwrite");
const QString OverwriteText = QStringLiteral("STRING_CONST.brushContainer.warning.overwrite");
const QString RemoveName = QStringLiteral("brushContainerRemoveEntries");
const QString RemoveText = QStringLiteral("STRING_CONST.brushContainer.warning.delete");

void ShowError(const QString& textKey)
{
    if (IUiServices* services = InstalledUiServices())
        services->showMessageDialog(GetText(textKey), mtError, {mbOK});
}

// pick and swap overwrite the current brush object in place, so the pointer alone shows no change;
// this event announces it. Without a queue or a current brush nothing is sent.
void BrushRedefined()
{
    if (TAppEventQueue* queue = AppEventQueue(); queue != nullptr && CurrentBitmapBrush != nullptr)
        queue->process(std::make_unique<TBrushRedefinitionEvent>(CurrentBitmapBrush));
}

} // namespace

TBrushContainerCommands::TBrushContainerCommands() = default;

void TBrushContainerCommands::setContainer(TBrushContainer* container, TProject* owner)
{
    FContainer = container;
    FOwner = owner;
    FSelection.clear();
    resizeSelection();
}

int32_t TBrushContainerCommands::entryCount() const
{
    return FContainer != nullptr ? FContainer->getNumberOfEntries() : 0;
}

bool TBrushContainerCommands::isFull() const
{
    return entryCount() >= GetBrushContainerSlotCount();
}

// The container's own flag is set only when no project owns it; otherwise the project carries the
// unsaved state.
void TBrushContainerCommands::markModified()
{
    if (FOwner != nullptr)
        FOwner->setUnsavedChanges(true);
    else if (FContainer != nullptr)
        FContainer->setUnsavedChanges(true);
}

void TBrushContainerCommands::resizeSelection()
{
    // The selection keeps at least one item even for an empty container.
    FSelection.resize(std::max(1, entryCount()));
}

void TBrushContainerCommands::selectSingle(int32_t index)
{
    FSelection.selectSingle(index);
    FSelection.setFocused(index);
}

bool TBrushContainerCommands::confirm(const QString& name, const QString& textKey) const
{
    return !FConfirm || FConfirm(name, textKey);
}

// An index equal to the entry count appends: with 4 entries, 9 is clamped to 4. The selection is
// not resized here, so callers do that after their last insert.
bool TBrushContainerCommands::insertAt(int32_t index, const TBitmapBrush& brush)
{
    if (FContainer == nullptr || isFull())
        return false;
    if (FContainer->insertBrush(std::clamp(index, 0, entryCount()), brush) == nullptr) {
        // The old text claimed the container was erased; it keeps what it had.
        ShowError(QStringLiteral("STRING_CONST.0016"));
        return false;
    }
    markModified();
    return true;
}

bool TBrushContainerCommands::store(int32_t index, bool ask)
{
    if (FContainer == nullptr || CurrentBitmapBrush == nullptr)
        return false;
    // Only 1 to count - 1 can overwrite. With 5 entries, index 0 inserts at 1 and index 9 at 5; in
    // an empty container the 1 is clamped to 0.
    if (index <= 0 || index >= entryCount()) {
        const int32_t target = std::clamp(index <= 0 ? 1 : index, 0, entryCount());
        if (!insertAt(target, *CurrentBitmapBrush))
            return false;
        resizeSelection();
        return true;
    }
    if (ask && !FContainer->getEntry(index)->isEmpty() && !confirm(OverwriteName, OverwriteText))
        return false;
    if (!FContainer->storeBrush(index, *CurrentBitmapBrush)) {
        ShowError(QStringLiteral("STRING_CONST.0016"));
        return false;
    }
    resizeSelection();
    markModified();
    return true;
}

bool TBrushContainerCommands::insert(const TBitmapBrush& brush, bool afterFocused)
{
    if (FContainer == nullptr || isFull())
        return false;
    const int32_t focused = FSelection.focused();
    // With focus on 3 this gives 4 for afterFocused and 3 otherwise, which pushes the focused
    // entry back. Without a focus (-1) it gives 1, which the clamp below turns into 0 for an empty
    // container.
    const int32_t target = afterFocused && focused >= 0 ? std::min(focused + 1, entryCount())
                                                        : std::max(focused, 1);
    const int32_t clamped = std::clamp(target, 0, entryCount());
    if (!insertAt(clamped, brush))
        return false;
    FSelection.clear();
    resizeSelection();
    selectSingle(clamped);
    return true;
}

bool TBrushContainerCommands::swap(int32_t index)
{
    if (FContainer == nullptr || CurrentBitmapBrush == nullptr)
        return false;
    // A negative index ends up inserting at 1 and one past the end appends. The current brush is
    // only read then, so no redefinition event is needed.
    if (index < 0 || index >= entryCount())
        return store(index, false);
    if (!FContainer->swapBrush(index, *CurrentBitmapBrush)) {
        ShowError(QStringLiteral("STRING_CONST.01DD"));
        return false;
    }
    BrushRedefined();
    markModified();
    return true;
}

bool TBrushContainerCommands::pick(int32_t index)
{
    if (FContainer == nullptr || CurrentBitmapBrush == nullptr || index < 0 || index >= entryCount()
        || FContainer->getEntry(index)->isEmpty())
        return false;
    // getBrush fills the existing current brush object; afterwards only its foreground colour is
    // replaced and its transparent colour kept. The container itself is untouched, so it is not
    // marked modified.
    if (!FContainer->getBrush(index, *CurrentBitmapBrush)) {
        ShowError(QStringLiteral("STRING_CONST.01DD"));
        return false;
    }
    if (SharedGlobalUIValues != nullptr)
        CurrentBitmapBrush->setColors(static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor()),
                                      CurrentBitmapBrush->transparentColor());
    FLatestSelectedBrush = index;
    BrushRedefined();
    return true;
}

bool TBrushContainerCommands::deleteSelected()
{
    if (FContainer == nullptr || FSelection.isEmpty() || !confirm(RemoveName, RemoveText))
        return false;
    const TBoolArray states = FSelection.getSelections();
    FSelection.clear();
    int32_t entry = 0;
    int32_t removedAt = -1;
    // `state` walks the old positions and `entry` the live ones, which fall behind by one per
    // removal. With flags 0,1,1,0 entry 1 is removed twice, because the old entry 2 has slid into
    // its place; the old entry 3 is then passed over as entry 2.
    for (size_t state = 0; state < states.size() && entry < entryCount(); ++state) {
        if (!states[state]) {
            ++entry;
            continue;
        }
        FContainer->removeEntry(entry);
        removedAt = entry;
        markModified();
    }
    FSelection.clear();
    resizeSelection();
    // The selection moves to whatever took the place of the last removed entry, or to the new last
    // entry if the tail was deleted.
    if (removedAt >= 0 && entryCount() > 0)
        selectSingle(std::min(removedAt, entryCount() - 1));
    else
        FSelection.setFocused(-1);
    return removedAt >= 0;
}

bool TBrushContainerCommands::deleteOne(int32_t index)
{
    if (FContainer == nullptr || index < 0 || index >= entryCount() || !confirm(RemoveName, RemoveText))
        return false;
    FContainer->removeEntry(index);
    FSelection.remove(index);
    resizeSelection();
    markModified();
    return true;
}

bool TBrushContainerCommands::copySelected()
{
    TFrameClipboard* clipboard = FrameClipboard();
    if (FContainer == nullptr || clipboard == nullptr || FSelection.isEmpty())
        return false;
    std::vector<const TBitmapBrush*> brushes;
    // An empty container still has one selectable item, so indexes past the entries are filtered
    // out. The collected pointers are borrowed and valid only while the entries keep their
    // brushes.
    for (const int32_t index : FSelection.getSelectionIndexes(false))
        if (index < entryCount())
            if (const TBitmapBrush* brush = FContainer->getEntry(index)->brush())
                brushes.push_back(brush);
    return !brushes.empty() && clipboard->storeBrushes(brushes);
}

bool TBrushContainerCommands::cutSelected()
{
    // Nothing is deleted unless the clipboard took the brushes. If the user then declines the
    // deletion, the copy stays on the clipboard and the result is false.
    return copySelected() && deleteSelected();
}

bool TBrushContainerCommands::paste(bool overwrite)
{
    TFrameClipboard* clipboard = FrameClipboard();
    if (FContainer == nullptr || clipboard == nullptr || !clipboard->hasBrushes())
        return false;
    const int32_t start = std::clamp(std::max(FSelection.focused(), 0), 0, entryCount());
    FSelection.clear();
    int32_t i = start;
    int32_t pasted = 0;
    for (const auto& brush : clipboard->getStoredBrushes()) {
        // Overwriting stops short of the last entry, which is pushed back instead. With 4 entries,
        // start 2 and 3 brushes, entry 2 is overwritten, then the others are inserted at 3 and 4
        // and the old last entry ends up at 5.
        if (!overwrite || i >= entryCount() - 1) {
            if (!insertAt(i, *brush))
                break;
        } else if (!FContainer->storeBrush(i, *brush)) {
            ShowError(QStringLiteral("STRING_CONST.0016"));
            break;
        } else {
            markModified();
        }
        ++i;
        ++pasted;
    }
    resizeSelection();
    if (pasted > 0) {
        FSelection.select(start, start + pasted - 1, true);
        FSelection.setFocused(start);
    }
    return pasted > 0;
}

bool TBrushContainerCommands::drop(int32_t target, bool copy)
{
    if (FContainer == nullptr || entryCount() == 0)
        return false;
    // Entries are remembered by pointer because each copy or move can shift the indexes; the
    // current index is looked up again before use.
    std::vector<TBrushContainerEntry*> dragged;
    for (const int32_t index : FSelection.getSelectionIndexes(false))
        if (index < entryCount())
            dragged.push_back(FContainer->getEntry(index));
    FSelection.clear();
    const int32_t start = std::clamp(target, 0, entryCount() - 1);
    int32_t i = start;
    bool overwriteAsked = false;
    std::vector<int32_t> landed;
    for (TBrushContainerEntry* entry : dragged) {
        const int32_t source = FContainer->indexOf(entry);
        if (source < 0)
            continue;
        if (copy) {
            const int32_t last = entryCount() - 1;
            // One answer covers the whole drop; a refusal ends the loop before anything is
            // overwritten.
            if (i < last && !overwriteAsked) {
                overwriteAsked = true;
                if (!confirm(OverwriteName, OverwriteText))
                    break;
            }
            if (i >= last && isFull())
                break;
            // Below the last entry the copy overwrites; from there on it appends.
            FContainer->copyBrush(source, i);
            // `last` dates from before the copy while entryCount() is read after it, so an
            // appended copy is recorded at the new end.
            landed.push_back(i < last ? i : entryCount() - 1);
            ++i;
        } else {
            i = std::min(i, entryCount() - 1);
            FContainer->moveBrush(source, i);
            // An entry taken from before i lets the others slide down, so the same i puts the next
            // one behind it. Dragging A and B of A B C D E to 3 gives B C D A E, then C D A B E.
            // Entries coming from i or later need i to advance.
            if (source >= i)
                ++i;
        }
        markModified();
    }
    resizeSelection();
    // Later moves can shift entries placed earlier, so the final indexes are read only once all
    // moves are done.
    if (!copy)
        for (TBrushContainerEntry* entry : dragged)
            landed.push_back(FContainer->indexOf(entry));
    for (const int32_t index : landed)
        FSelection.select(index, true);
    FSelection.setFocused(std::min(start, entryCount() - 1));
    return !dragged.empty();
}

int32_t TBrushContainerCommands::cycle(int32_t delta)
{
    const int32_t count = entryCount();
    if (delta == 0 || count <= 1)
        return -1;
    const int32_t step = delta > 0 ? 1 : -1;
    // The last picked index may lie past the end after deletions, hence the clamp. Only the sign
    // of delta counts, and the walk wraps: with 5 entries, stepping forward from 4 tries 0 next.
    // Returning to the origin means no other entry holds a brush.
    const int32_t origin = std::clamp(FLatestSelectedBrush, 0, count - 1);
    int32_t index = origin;
    for (int32_t walked = 0; walked < count; ++walked) {
        index += step;
        if (index < 0)
            index = count - 1;
        else if (index >= count)
            index = 0;
        if (index == origin)
            return -1;
        if (!FContainer->getEntry(index)->isEmpty()) {
            if (!pick(index))
                return -1;
            FSelection.clear();
            selectSingle(index);
            return index;
        }
    }
    return -1;
}

void TBrushContainerCommands::clear()
{
    if (FContainer == nullptr)
        return;
    FContainer->clear();
    markModified();
    FSelection.clear();
    resizeSelection();
}

int32_t TBrushContainerCommands::thumbnailSizeFor(TBrushContainerSizeMode mode, int32_t clientWidth,
                                                  int32_t clientHeight, int32_t entryCount)
{
    switch (mode) {
    case bcsmSmall:
        return 40;
    case bcsmMedium:
        return 70;
    case bcsmLarge:
        return 100;
    case bcsmAuto:
        break;
    }
    // Each factor is held at zero separately, as two negative ones would multiply to a positive
    // area. For a 324 x 204 client area and 10 entries, 300 * 200 / 10 = 6000 has the root 77,
    // rounded down to 60. Results of 0 or 20 are raised to 30.
    const double area = std::max(0.0, static_cast<double>(clientWidth - ScrollBarReserve))
                        * std::max(0.0, static_cast<double>(clientHeight - 4));
    int32_t size = static_cast<int32_t>(std::sqrt(area / std::max(1, entryCount)));
    size -= size % 20;
    return std::clamp(size, 30, 100);
}

int32_t TBrushContainerCommands::columnsFor(int32_t windowWidth, int32_t slotSize)
{
    if (slotSize <= 0)
        return 1;
    // A window 400 wide with slots of 84 gives 376 / 84 = 4 columns; a window too narrow for one
    // slot still gets one.
    return std::max(1, (windowWidth - ScrollBarReserve) / slotSize);
}

TPoint TBrushContainerCommands::slotPosition(int32_t index, int32_t slotSize, int32_t columns)
{
    const int32_t safeColumns = std::max(1, columns);
    // Fills row by row: index 7 in 3 columns of 54 is column 1, row 2, so (54, 108).
    return TPoint{slotSize * (index % safeColumns), slotSize * (index / safeColumns)};
}
