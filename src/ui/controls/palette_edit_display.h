#pragma once

// TPaletteEditDisplay: the 256 entries of a palette as a 16 x 16 grid drawn
// into an off-screen Format_RGB32 image, with what palette editors need on
// top: a selection in three modes, a preview of the selected entries moved
// (five ways of treating the colours they leave and land on), a preview of
// hue, saturation, brightness and contrast changes, and markers for the
// drawing colours, the transparent index, stencil-protected and marked
// entries. It is no widget: its owner sizes it, calls render, shows the image
// and turns mouse positions into entries through getColorIndex.
//
// Previews never touch the loaded palette; they are drawn from renderPalette,
// which the owner reads back with overallMoveMap (entry j = the old index
// whose colour and pixels now belong to j, -1 for none) when it commits.

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/enumerations.h"
#include "base/numeric.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "core/ui_events.h"
#include "model/color/color_table.h"
#include "model/project/item_selection.h"

class TStencil;

enum TRenderOption : uint8_t { roSingleColor, roSelection, roStencil, roMarks, roTransparentColor };
using TRenderOptions = TEnumSet<TRenderOption, 5>;

class TPaletteEditDisplay
{
public:
    TPaletteEditDisplay();
    ~TPaletteEditDisplay();
    TPaletteEditDisplay(const TPaletteEditDisplay&) = delete;
    TPaletteEditDisplay& operator=(const TPaletteEditDisplay&) = delete;

    // --- Geometry ------------------------------------------------------------

    void resize(int32_t width, int32_t height);
    const QImage& bitmap() const { return FBitmap; }
    // Exclusive right and bottom edges; slots tile the image without gaps.
    TRect getColorSlotRect(int32_t column, int32_t row) const;
    TRect getColorSlotRect(int32_t index) const;
    // With limit the position is clamped into the image, so the entry is
    // 0..255; without it a position off the grid gives a value outside, whose
    // difference to another such value is a movement while dragging.
    int32_t getColorIndex(int32_t x, int32_t y, bool limit) const;

    // --- Loading and options ----------------------------------------------------

    void setPaletteColors(const TRGBTable8& rgbTable);
    const TColorTable& palette() const { return FPalette; }
    const TColorTable& renderPalette() const { return FRenderPalette; }
    void setRenderOptions(TRenderOptions options) { FRenderOptions = options; }
    TRenderOptions renderOptions() const { return FRenderOptions; }
    void setForegroundColor(int32_t index) { FForegroundColor = index; }
    int32_t getForegroundColor() const { return FForegroundColor; }
    void setBackgroundColor(int32_t index) { FBackgroundColor = index; }
    int32_t getBackgroundColor() const { return FBackgroundColor; }
    // -1: none.
    void setTransparentColor(int32_t index) { FTransparentColor = index; }
    void setMarks(const TBoolArray8& flags) { FMarkedEntries = flags; }
    void removeMarks() { FMarkedEntries.fill(false); }
    // Moved entries take their colours from the overlay (pasted colours) while one is set.
    void setOverlayPalette(std::unique_ptr<TColorTable> table);
    void resetOverlayPalette() { FOverlayPalette.reset(); }
    const TColorTable* overlayPalette() const { return FOverlayPalette.get(); }
    // Takes effect at the next applyMovement.
    void setTransportMode(TColorTransportMode mode) { FTransportMode = mode; }
    TColorTransportMode getTransportMode() const { return FTransportMode; }
    void setCompactWhenMoving(bool value) { FCompactWhenMoving = value; }
    bool compactWhenMoving() const { return FCompactWhenMoving; }
    // Not owned; none draws no stencil marks.
    void setStencil(const TStencil* stencil) { FStencil = stencil; }

    // --- Selection (each drops a pending movement) ----------------------------------

    void setSelectionMode(TColorSelectionMode mode) { FSelectionMode = mode; }
    // A new mode first takes the flags as the selection and redraws.
    void setSelectionMode(TColorSelectionMode mode, const TBoolArray8& flags);
    TColorSelectionMode getSelectionMode() const { return FSelectionMode; }
    // A click: Ctrl toggles, Shift selects the range from the focused entry,
    // no modifier selects only this entry unless it is already selected.
    void selectSingle(TShiftState shiftState, bool select, int32_t index);
    void selectRange(int32_t first, int32_t last);
    void clearSelection();
    void selectAll();
    void invertSelection();
    void setBooleanSelection(const TBoolArray8& flags);
    TBoolArray8 getBooleanSelection() const;
    // Where the selected entries are shown now (after a pending movement).
    bool inSelection(int32_t index) const;
    int32_t getSelectionSize() const;
    bool isSelectionActive() const { return getSelectionSize() > 0; }
    bool isConsecutiveRangeSelected() const;
    bool inStencil(int32_t index) const;
    int32_t firstSelected() const { return FItemSelection.getFirstSelected(); }
    int32_t lastSelected() const { return FItemSelection.getLastSelected(); }
    const TIntArray8& selectedEntries() const { return FSelectedEntries; }

    // --- Movement ------------------------------------------------------------------

    // Normalised into -255..255 (beyond, the remainder of 256 with the sign kept).
    void setMovement(int32_t movement);
    int32_t getMovement() const { return FMovement; }
    bool isMovementActive() const { return FMovement != 0; }
    void resetMovement();
    // The moved position becomes the selection; the movement value stays.
    void applyMovementToSelection();
    void applyMovement();
    const TIntArray8& movedEntries() const { return FMovedEntries; }
    const TIntArray8& overallMoveMap() const { return FOverallMoveMap; }

    // --- Adjustment preview --------------------------------------------------------------

    int32_t hueDelta = 0;
    int32_t saturationDelta = 0;
    int32_t brightnessDelta = 0;
    int32_t contrastDelta = 0;
    void applyHsbc();
    void clearHSBC();

    // --- Drawing ------------------------------------------------------------------------

    void render();
    // The same picture as render(), drawing again only the rows of slots
    // whose colour changed since the last drawing when nothing else that is
    // drawn changed. Gives the entries whose slots changed (all of them after
    // a full drawing).
    TBoolArray8 renderChanges();

private:
    // Everything drawn besides the slots' colours.
    struct TDrawnMarks
    {
        int32_t width = 0;
        int32_t height = 0;
        TRenderOptions options;
        int32_t foreground = -1;
        int32_t background = -1;
        int32_t transparent = -1;
        TColorTransportMode transport = ctmRemove;
        TBoolArray8 selected{};
        TBoolArray8 marked{};
        TBoolArray8 stencil{};
        friend bool operator==(const TDrawnMarks&, const TDrawnMarks&) = default;
    };
    TDrawnMarks drawnMarks() const;
    void renderRow(int32_t row);
    void renderMarksAndOverlays();
    void synchronizeSelectedEntries();
    // Selection changed: movement 0 and a new preview.
    void selectionChanged();
    TRGBTableEntry sourceColor(int32_t index) const;
    void applyTransport();
    void renderMarks();
    void renderSelection();
    void renderStencil();
    void renderTransparentColor();
    void renderSingleColors();

    QImage FBitmap;
    float FColorSlotWidth = 1.0f / 16;
    float FColorSlotHeight = 1.0f / 16;
    TColorTable FPalette;
    TColorTable FRenderPalette;
    std::unique_ptr<TColorTable> FOverlayPalette;
    TColorSelectionMode FSelectionMode = csmSingle;
    TColorTransportMode FTransportMode = ctmRemove;
    int32_t FMovement = 0;
    TRenderOptions FRenderOptions;
    TItemSelection FItemSelection;
    TIntArray8 FSelectedEntries{};
    TIntArray8 FMovedEntries{};
    TIntArray8 FOverallMoveMap{};
    int32_t FForegroundColor = 255;
    int32_t FBackgroundColor = 0;
    int32_t FTransparentColor = -1;
    TBoolArray8 FMarkedEntries{};
    bool FCompactWhenMoving = false;
    const TStencil* FStencil = nullptr;
    // What the bitmap shows, when it shows a complete drawing.
    std::optional<TDrawnMarks> FDrawnMarks;
    TRGBTable8 FDrawnColors{};
};
