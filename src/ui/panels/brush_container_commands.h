#pragma once

// The commands of the brush container window without its widgets: store,
// insert, swap, pick, delete, copy, cut, paste, drop and cycling over one
// TBrushContainer, with the selection and focus over its entries, plus the
// grid geometry. The window draws what these leave behind.
//
// Every target index is clamped to 0 .. entry count, so a container whose
// empty entry was deleted (or that holds no entry at all) still takes inserts.

#include <QString>

#include <cstdint>
#include <functional>

#include "base/geometry_types.h"
#include "core/preference_records.h"
#include "model/project/item_selection.h"

class TBitmapBrush;
class TBrushContainer;
class TProject;

class TBrushContainerCommands
{
public:
    // Asks a remembered Yes/No question (settings name, text key); true for Yes.
    using TConfirm = std::function<bool(const QString& name, const QString& textKey)>;

    static constexpr int32_t ScrollBarReserve = 24;

    TBrushContainerCommands();

    // The container shown; `owner` is the project it belongs to (none for the
    // global one). The selection follows its entry count, cleared.
    void setContainer(TBrushContainer* container, TProject* owner);
    TBrushContainer* container() const { return FContainer; }
    TProject* owner() const { return FOwner; }
    TItemSelection& selection() { return FSelection; }
    const TItemSelection& selection() const { return FSelection; }
    int32_t entryCount() const;
    int32_t latestSelectedBrush() const { return FLatestSelectedBrush; }

    // Without it every question is answered Yes.
    void setConfirm(TConfirm confirm) { FConfirm = std::move(confirm); }

    // --- Commands; each answers whether the container changed --------------------------
    // Index 0 inserts the current brush at 1; any other overwrites (asking when `confirm`).
    bool store(int32_t index, bool confirm);
    bool insert(const TBitmapBrush& brush, bool afterFocused);
    // Exchanges the current brush with the entry's; beyond the end it stores.
    bool swap(int32_t index);
    // The entry's brush becomes the current brush, in the foreground colour.
    bool pick(int32_t index);
    bool deleteSelected();
    bool deleteOne(int32_t index);
    // False when nothing is selected or the clipboard refused.
    bool copySelected();
    bool cutSelected();
    bool paste(bool overwrite);
    // The selected entries dropped on entry `target`: copied or moved there.
    bool drop(int32_t target, bool copy);
    // Picks the next (delta > 0) or previous non-empty entry; the index picked or -1.
    int32_t cycle(int32_t delta);
    void clear();

    // --- Grid geometry ----------------------------------------------------------------------
    // Thumbnail edge for the size mode; the auto mode fills the client area.
    static int32_t thumbnailSizeFor(TBrushContainerSizeMode mode, int32_t clientWidth, int32_t clientHeight,
                                    int32_t entryCount);
    static int32_t slotSizeFor(int32_t thumbnailSize) { return thumbnailSize + 14; }
    static int32_t columnsFor(int32_t windowWidth, int32_t slotSize);
    static TPoint slotPosition(int32_t index, int32_t slotSize, int32_t columns);

private:
    bool isProjectContainer() const { return FOwner != nullptr; }
    void markModified();
    void resizeSelection();
    void selectSingle(int32_t index);
    bool confirm(const QString& name, const QString& textKey) const;
    // False at the slot limit (quietly) or when the copy failed (with the memory message).
    bool insertAt(int32_t index, const TBitmapBrush& brush);
    bool isFull() const;

    TBrushContainer* FContainer = nullptr;
    TProject* FOwner = nullptr;
    TItemSelection FSelection;
    int32_t FLatestSelectedBrush = 0;
    TConfirm FConfirm;
};
