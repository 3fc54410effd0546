#pragma once

// The palette window's page functions that need no widget: the info line,
// the web colour, the scroll steps, the quick actions, the edit page's
// functions over a selection and the window's remembered settings.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/enumerations.h"
#include "base/numeric.h"
#include "base/pixel_types.h"

class TColorSorter;
class TColorTable;

enum TQuickPaletteAction : uint8_t { qpaNone, qpaRampRGB, qpaRampHSL, qpaSwap, qpaCopy };
enum TFloatingPaletteDragAction : uint8_t { fdaCopyAndBlacken, fdaCopy, fdaSwap, fdaMove };

// The height the window arrangement gives the window for a proposed one.
int32_t FloatingPalettePreferredHeight(int32_t proposed);

// "18/$12=255,128,0 #FF8000 used:40"; in alpha mode the red value alone
// ("18/$12=200/$C8"); the usage only when counts are known (usedCount set).
QString FloatingPaletteInfoText(int32_t index, const TRGBTableEntry& color, bool alphaMode,
                                std::optional<int32_t> usedCount);

// Six upper-case hexadecimal digits of the entry.
QString WebColorText(const TRGBTableEntry& color);
// The typed text padded with "0" to six characters; its first six read as
// hexadecimal (any other character 0), each channel kept to its bit depth.
TRGBTableEntry WebColorValue(const QString& text, const TChannelBitDepthSettings& bits);

// A bar's line step for a channel of that many bits, and its page step (at least 30).
int32_t ChannelLineStep(int32_t bits);
int32_t ChannelPageStep(int32_t bits);

// The quick action from the foreground entry to the clicked one; false when
// nothing changed (copying or swapping an entry with itself).
bool RunQuickPaletteAction(TColorTable& table, TQuickPaletteAction action, int32_t foreground, int32_t target);

// The grid's transport mode of a drag action.
TColorTransportMode TransportModeOf(TFloatingPaletteDragAction action);

// Ramps over the selection as the edit page does: in single mode between
// consecutive selected key entries, in range mode (or any unbroken run)
// between the first and last selected, in rectangle mode over the selected
// entries in index order.
void RampPaletteSelection(TColorTable& table, const TBoolArray8& selection, TColorSelectionMode mode, bool hsl);

// Sorts the selected entries among their own slots, the transparent index
// left out; with fewer than two left every entry is sorted. Answers the
// swap map applied.
TIntArray8 SortPaletteSelection(TColorTable& table, TColorSorter& sorter, TBoolArray8 selection,
                                int32_t transparentIndex);

// The clipboard text of the selected entries; empty without a selection.
QString CopyPaletteSelection(const TColorTable& table, const TBoolArray8& selection);
// A copy of the table with the pasted entries at their indexes, which
// become `pasted`; null when the text holds no usable entry.
std::unique_ptr<TColorTable> PastePaletteSelection(const QString& text, const TColorTable& table,
                                                   TBoolArray8& pasted);

// Reverses the selection as Flip does; answers the reposition map.
TIntArray8 FlipPaletteSelection(TColorTable& table, const TBoolArray8& selection, TColorSelectionMode mode,
                                int32_t firstSelected, int32_t lastSelected);

// What the window remembers between runs.
struct TFloatingPaletteSettings
{
    int32_t pageIndex = 0;
    TColorSelectionMode selectionModeCE = csmFloating;
    TColorSelectionMode selectionModeCT = csmFloating;
    TFloatingPaletteDragAction dragAction = fdaMove;
    bool showEditors = false;
    bool autoActivateWebColorEdit = false;
    bool autoSelectFirstColor = true;
    bool autoApplyColorMovementsToPixels = true;
    bool autoCommitMovement = true;

    // current: the window's state, kept where nothing (or nothing usable) is stored.
    static TFloatingPaletteSettings load(const TFloatingPaletteSettings& current);
    void save() const;
};
