#pragma once

// TColorPalettePicker: what the "Colors" dialog does, without its widgets.
// It shows a 256-entry palette on the palette grid and lets the user pick
// single entries, a linear range or a rectangular block. On a project it
// also edits entries (one colour at a time, RGB and HSL ramps) and, when the
// dialog closes with OK, "Add" or "Replace", writes a changed colour palette
// back into the active frame as one undo step. On a bare table, or on the
// alpha plane's table, the edits stay in the dialog.
//
// The dialog forwards its mouse input in grid coordinates, shows bitmap()
// and reads the picked entries back with getSelectedColors.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/enumerations.h"
#include "base/pixel_types.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"
#include "model/project/item_selection.h"
#include "ui/controls/palette_edit_display.h"

class TProject;

class TColorPalettePicker
{
public:
    // The colour editor: the chosen colour, nothing when cancelled (RGB, red in the high byte).
    using TColorEditorCall = std::function<std::optional<uint32_t>(uint32_t rgb)>;
    // Stops whatever the tools are doing before a palette change is recorded.
    using TToolingCanceller = std::function<void(TProject&)>;

    // The project's active frame; entries can be edited.
    explicit TColorPalettePicker(TProject& project);
    // A copy of the table; nothing can be edited.
    explicit TColorPalettePicker(const TRGBTable8& rgbTable);

    // --- Set by the caller before show() ---------------------------------------------------

    TFrameContainerType planeType = fctIndexedColor;
    bool editOnlyMode = false;
    bool forceSingleSelection = false;
    // A range to preselect in range mode; -1: none.
    int32_t initialRangeStart = -1;
    int32_t initialRangeEnd = -1;
    // Adds the entries to the selection.
    void setSelectedColors(const std::vector<int32_t>& indexes);

    // --- Results ------------------------------------------------------------------------------------

    // Ascending.
    std::vector<int32_t> getSelectedColors() const;
    bool addSelected = false;
    bool replaceSelected = false;

    // --- Showing ------------------------------------------------------------------------------------

    bool allowColorModification() const { return FProject != nullptr; }
    // Loads the palette and sets the starting mode from the remembered one
    // ("singleSelect", "rangeSelect", "rectangleSelect"; anything else is single).
    void show(const QString& rememberedMode);
    void resize(int32_t width, int32_t height);
    const QImage& bitmap() const { return FGrid.bitmap(); }
    const TPaletteEditDisplay& grid() const { return FGrid; }
    const TColorTable& currentPalette() const { return FCurrentPalette; }

    TColorSelectionMode selectionMode() const { return FGrid.getSelectionMode(); }
    // The selection is kept.
    void setSelectionMode(TColorSelectionMode mode);
    QString selectionModeName() const;
    static std::optional<TColorSelectionMode> selectionModeFromName(const QString& name);

    // --- Mouse (grid coordinates; the held buttons and keys in shift) ---------------------------

    void mouseDown(TShiftState shift, int32_t x, int32_t y);
    void mouseMove(TShiftState shift, int32_t x, int32_t y);
    // The entry under the mouse, as "10/$0A=255,128,0 #FF8000".
    QString entryInfo(int32_t x, int32_t y) const;
    // The program cursor the grid shows.
    int32_t cursorNumber() const;
    int32_t latestColorClicked() const { return FLatestColorClicked; }

    // --- Edits -------------------------------------------------------------------------------------

    bool rampEnabled() const;
    void rampRgb();
    void rampHsl();
    // Edits the entry last pressed with the editor (projects only); true when it changed.
    bool editLatestColor(const TColorEditorCall& editor);

    // --- Closing ---------------------------------------------------------------------------------

    // OK, "Add" and "Replace": a changed colour palette goes into the project
    // as one undo step, the tooling cancelled first.
    void applyChanges(const TToolingCanceller& cancelTooling);
    // Cancel: the project's colour palette as it was when loaded.
    void cancel();

private:
    void loadPalette();
    void showPalette();
    // True when the project's colour palette is the one to write back to.
    bool writesBack() const;
    void restoreProjectPalette();
    void installPalette(const TRGBTable8& palette, TFramePaletteStorageMode storageMode);
    void rampSelection(bool hsl);

    TProject* FProject = nullptr;
    TRGBTable8 FRGBTable{};
    TPaletteEditDisplay FGrid;
    TColorTable FCurrentPalette;
    // The active frame's tables when loaded; nothing when it had none.
    std::optional<TRGBTable8> FUndoPalette;
    TRGBTable8 FUndoBackupPalette{};
    int32_t FLatestColorClicked = 0;
    int32_t FDragStartColor = 0;
};
