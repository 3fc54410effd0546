/*
 * Shows 256 palette entries as a 16 x 16 grid and previews what moving the selected ones would do.
 * A change of selection is copied from FItemSelection to FSelectedEntries; applyMovement shifts
 * that into FMovedEntries, and applyTransport derives FRenderPalette and FOverallMoveMap from it.
 * FPalette stays untouched by all this, so each preview starts afresh from it. In these index
 * arrays the position is a destination, the value its source, and -1 means none. Changing state
 * seldom draws: render or renderChanges must follow to bring FBitmap up to date.
 */
#include "ui/controls/palette_edit_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/preferences.h"
#include "model/color/color_processing.h"
#include "model/paint/stencil.h"
#include "ui/controls/rgb32_pixel_painter.h"

namespace {

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Cyan = 0x00FFFF;

uint32_t Packed(const TRGBTableEntry& entry)
{
    return (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
}

// The nearest integer, halves to the even neighbour.
int32_t Nearest(double value)
{
    // Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t Wrapped(int32_t index)
{
    // Corrects by one lap, so the index must lie between -256 and 511. An index of 0 to 255 plus a
    // movement of -255 to 255 does: 250 + 10 = 260 becomes 4.
    return index < 0 ? index + 256 : (index > 255 ? index - 256 : index);
}

bool IsIndex(int32_t index)
{
    return index >= 0 && index <= 255;
}

} // namespace

TPaletteEditDisplay::TPaletteEditDisplay() : FBitmap(1, 1, QImage::Format_RGB32), FItemSelection(256)
{
    FBitmap.fill(Qt::black);
    // A click on a selected entry keeps the selection, so that it can be dragged.
    FItemSelection.setAutoClear(false);
    FOverallMoveMap.fill(-1);
    // Also brings FSelectedEntries, FMovedEntries and FRenderPalette into their starting state,
    // through selectionChanged.
    clearSelection();
}

TPaletteEditDisplay::~TPaletteEditDisplay() = default;

// --- Geometry ------------------------------------------------------------------

void TPaletteEditDisplay::resize(int32_t width, int32_t height)
{
    // A side of 0 would make the image null and the slot size 0.
    width = std::max(1, width);
    height = std::max(1, height);
    // The new image's pixels are undefined until the next drawing.
    if (FBitmap.width() != width || FBitmap.height() != height)
        FBitmap = QImage(width, height, QImage::Format_RGB32);
    FColorSlotWidth = static_cast<float>(width) / 16;
    FColorSlotHeight = static_cast<float>(height) / 16;
}

TRect TPaletteEditDisplay::getColorSlotRect(int32_t column, int32_t row) const
{
    // Right and bottom are computed as the left and top of the next slot, so neighbours meet
    // without a gap although their sizes differ. At a width of 100 a slot is 6.25 wide: column 1
    // runs from 6 to 12, column 2 from 12 to 18.
    return {static_cast<int32_t>(static_cast<float>(column) * FColorSlotWidth),
            static_cast<int32_t>(static_cast<float>(row) * FColorSlotHeight),
            static_cast<int32_t>(static_cast<float>(column + 1) * FColorSlotWidth),
            static_cast<int32_t>(static_cast<float>(row + 1) * FColorSlotHeight)};
}

TRect TPaletteEditDisplay::getColorSlotRect(int32_t index) const
{
    return getColorSlotRect(index % 16, index / 16);
}

int32_t TPaletteEditDisplay::getColorIndex(int32_t x, int32_t y, bool limit) const
{
    // Without the limit, a point outside can yield an index of another row or none at all: at a
    // width of 160, x = 160 gives column 16, which is the first slot of the next row.
    if (limit) {
        x = std::clamp(x, 0, FBitmap.width() - 1);
        y = std::clamp(y, 0, FBitmap.height() - 1);
    }
    // In a 160 x 160 bitmap the point (25, 31) gives row 3 and column 2, so index 50.
    const double row = std::trunc(y / (static_cast<double>(FBitmap.height()) / 16));
    const double column = std::trunc(x / (static_cast<double>(FBitmap.width()) / 16));
    return static_cast<int32_t>(row) * 16 + static_cast<int32_t>(column);
}

// --- Loading -----------------------------------------------------------------------

void TPaletteEditDisplay::setPaletteColors(const TRGBTable8& rgbTable)
{
    // Both tables are replaced, so a preview of a movement or adjustment is gone until it is
    // applied again.
    FPalette.setPalette(rgbTable);
    FRenderPalette.setPalette(rgbTable);
}

void TPaletteEditDisplay::setOverlayPalette(std::unique_ptr<TColorTable> table)
{
    // Takes ownership; null removes the overlay. The preview shows the new table when the movement
    // is next applied.
    FOverlayPalette = std::move(table);
}

// --- Selection ----------------------------------------------------------------------

void TPaletteEditDisplay::synchronizeSelectedEntries()
{
    for (int32_t i = 0; i < 256; ++i)
        FSelectedEntries[static_cast<size_t>(i)] = FItemSelection.isSelected(i) ? i : -1;
}

void TPaletteEditDisplay::selectionChanged()
{
    // Must come before applyMovement, which reads FSelectedEntries. Any pending movement is
    // dropped, so a changed selection starts at its own indexes.
    synchronizeSelectedEntries();
    FMovement = 0;
    applyMovement();
}

void TPaletteEditDisplay::setSelectionMode(TColorSelectionMode mode, const TBoolArray8& flags)
{
    // The flags count only when the mode really changes; calling again with the same mode leaves
    // the selection alone.
    if (mode != FSelectionMode) {
        setBooleanSelection(flags);
        render();
    }
    FSelectionMode = mode;
}

void TPaletteEditDisplay::selectSingle(TShiftState shiftState, bool select, int32_t index)
{
    if (IsIndex(index)) {
        if (select)
            FItemSelection.processSelectAction(shiftState, index);
        else
            FItemSelection.select(index, false);
    }
    // Runs for an index out of range too, so such a call still drops a pending movement.
    selectionChanged();
}

void TPaletteEditDisplay::selectRange(int32_t first, int32_t last)
{
    FItemSelection.clear();
    first = std::clamp(first, 0, 255);
    last = std::clamp(last, 0, 255);
    if (first > last)
        std::swap(first, last);
    if (FSelectionMode == csmFloating) {
        FItemSelection.select(first, last, true);
    } else if (FSelectionMode == csmRectangle) {
        // The columns need their own ordering, since a rectangle may be dragged from its upper
        // right corner: 20 to 34 spans columns 2 to 4 of rows 1 and 2.
        const int32_t left = std::min(first % 16, last % 16);
        const int32_t right = std::max(first % 16, last % 16);
        for (int32_t row = first / 16; row <= last / 16; ++row)
            for (int32_t column = left; column <= right; ++column)
                FItemSelection.select(row * 16 + column, true);
    }
    selectionChanged();
}

void TPaletteEditDisplay::clearSelection()
{
    FItemSelection.clear();
    FMovedEntries.fill(-1);
    selectionChanged();
}

void TPaletteEditDisplay::selectAll()
{
    FItemSelection.selectAll();
    selectionChanged();
}

void TPaletteEditDisplay::invertSelection()
{
    FItemSelection.invert();
    selectionChanged();
}

void TPaletteEditDisplay::setBooleanSelection(const TBoolArray8& flags)
{
    // Sets or clears each of the 256 entries, so no clear is needed before.
    for (int32_t i = 0; i < 256; ++i)
        FItemSelection.select(i, flags[static_cast<size_t>(i)]);
    selectionChanged();
}

TBoolArray8 TPaletteEditDisplay::getBooleanSelection() const
{
    TBoolArray8 flags{};
    for (int32_t i = 0; i < 256; ++i)
        flags[static_cast<size_t>(i)] = inSelection(i);
    return flags;
}

bool TPaletteEditDisplay::inSelection(int32_t index) const
{
    // Answers for where the entries stand after the movement, not for where they came from. The
    // marks, the counts and the adjustments follow the same rule.
    return IsIndex(index) && FMovedEntries[static_cast<size_t>(index)] >= 0;
}

int32_t TPaletteEditDisplay::getSelectionSize() const
{
    return static_cast<int32_t>(
        std::count_if(FMovedEntries.begin(), FMovedEntries.end(), [](int32_t entry) { return entry >= 0; }));
}

bool TPaletteEditDisplay::isConsecutiveRangeSelected() const
{
    const int32_t first = firstSelected();
    const int32_t last = lastSelected();
    // An index outside 0 to 255 from either end means there is no range to test.
    if (!IsIndex(first) || !IsIndex(last))
        return false;
    for (int32_t i = first; i <= last; ++i)
        if (!inSelection(i))
            return false;
    return true;
}

bool TPaletteEditDisplay::inStencil(int32_t index) const
{
    return FStencil != nullptr && IsIndex(index) && FStencil->getStencil(static_cast<uint8_t>(index));
}

// --- Movement -----------------------------------------------------------------------

void TPaletteEditDisplay::setMovement(int32_t movement)
{
    // Brings the movement into -255 to 255 with its sign kept, as Wrapped needs: 300 becomes 44
    // and -300 becomes -44. A movement of 256 is a full lap and becomes 0.
    if (movement < -255)
        movement = -(std::abs(movement) % 256);
    else if (movement > 255)
        movement %= 256;
    FMovement = movement;
    // Worked out from FSelectedEntries and FPalette again, so the movement is the whole distance
    // and not a step added to the last one.
    applyMovement();
}

void TPaletteEditDisplay::resetMovement()
{
    FMovement = 0;
    // Differs from setMovement(0) when colours float: here the plain palette returns even if an
    // overlay is present.
    FMovedEntries = FSelectedEntries;
    FOverallMoveMap.fill(-1);
    FRenderPalette.setPalette(FPalette.rgbTable());
}

void TPaletteEditDisplay::applyMovementToSelection()
{
    if (FMovement == 0)
        return;
    TBoolArray selection(256, false);
    // Makes the present destinations the new sources, each entry now pointing at itself. The
    // colours, FOverallMoveMap and FMovement are left as they are.
    for (int32_t i = 0; i < 256; ++i) {
        const bool selected = FMovedEntries[static_cast<size_t>(i)] >= 0;
        FSelectedEntries[static_cast<size_t>(i)] = selected ? i : -1;
        FMovedEntries[static_cast<size_t>(i)] = selected ? i : -1;
        selection[static_cast<size_t>(i)] = selected;
    }
    FItemSelection.setSelections(selection);
}

TRGBTableEntry TPaletteEditDisplay::sourceColor(int32_t index) const
{
    // The overlay supplies the colours of the moved entries; those that stay in place are read
    // from FPalette by the callers.
    const TColorTable& source = FOverlayPalette != nullptr ? *FOverlayPalette : FPalette;
    return source.getColorEntry(static_cast<uint8_t>(index));
}

void TPaletteEditDisplay::applyMovement()
{
    FOverallMoveMap.fill(-1);
    if (FMovement == 0) {
        FMovedEntries = FSelectedEntries;
        // Pasted colours float at their own indexes before they are moved.
        if (FOverlayPalette != nullptr && FTransportMode == ctmFloating)
            applyTransport();
        else
            FRenderPalette.setPalette(FPalette.rgbTable());
        return;
    }
    // A copy, because closing up must not alter FSelectedEntries, from which applyTransport learns
    // which entries stay behind.
    TIntArray8 list = FSelectedEntries;
    if (FCompactWhenMoving) {
        // The selected entries close up into one run from the first of them.
        const auto first = std::find_if(list.begin(), list.end(), [](int32_t e) { return e >= 0; });
        if (first != list.end()) {
            auto target = first;
            // Packing in place works because target never gets ahead of source. Entries 3, 5 and 9
            // end up in places 3, 4 and 5, and a movement of 10 then puts them at 13, 14 and 15.
            for (auto source = first; source != list.end(); ++source)
                if (*source >= 0)
                    *target++ = *source;
            std::fill(target, list.end(), -1);
        }
    }
    FMovedEntries.fill(-1);
    // The same shift for all 256 places, wrapped around, gives each its own destination, so no
    // entry overwrites another.
    for (int32_t i = 0; i < 256; ++i)
        FMovedEntries[static_cast<size_t>(Wrapped(i + FMovement))] = list[static_cast<size_t>(i)];
    applyTransport();
}

void TPaletteEditDisplay::applyTransport()
{
    // Starts from the unmoved colours; a slot that no case below writes keeps its own, with -1 in
    // the move map.
    TRGBTable8 colors = FPalette.rgbTable();
    switch (FTransportMode) {
    case ctmMove: {
        // The entries left in place, in index order, fill the other slots.
        TIntArray8 queue{};
        size_t queued = 0;
        for (int32_t i = 0; i < 256; ++i)
            if (FSelectedEntries[static_cast<size_t>(i)] < 0)
                queue[queued++] = i;
        size_t next = 0;
        for (size_t j = 0; j < 256; ++j) {
            const int32_t moved = FMovedEntries[j];
            // Moving entry 2 to slot 5 gives slots 2, 3 and 4 the entries 3, 4 and 5, while 0, 1
            // and those from 6 on stay put. As many entries are queued as there are free slots,
            // and the map gets a source for each slot.
            const int32_t from = moved >= 0 ? moved : (next < queued ? queue[next++] : static_cast<int32_t>(j));
            colors[j] = moved >= 0 ? sourceColor(moved) : FPalette.getColorEntry(static_cast<uint8_t>(from));
            FOverallMoveMap[j] = from;
        }
        break;
    }
    case ctmCopy:
    case ctmFloating:
        // Destinations are overwritten and the sources keep their colours, so the displaced
        // colours are lost from the preview.
        for (size_t j = 0; j < 256; ++j)
            if (FMovedEntries[j] >= 0) {
                colors[j] = sourceColor(FMovedEntries[j]);
                FOverallMoveMap[j] = FMovedEntries[j];
            }
        break;
    case ctmRemove:
        // Sources are cleared before destinations are written, so a slot that is both ends with
        // the moved colour. Moving 10 and 11 by one clears 10, while 11 takes the colour of 10 and
        // 12 that of 11. The order of reading does not matter, as sourceColor does not look at
        // `colors`.
        for (size_t j = 0; j < 256; ++j)
            if (FMovedEntries[j] >= 0)
                colors[static_cast<size_t>(FMovedEntries[j])] = TRGBTableEntry{};
        for (size_t j = 0; j < 256; ++j)
            if (FMovedEntries[j] >= 0) {
                colors[j] = sourceColor(FMovedEntries[j]);
                FOverallMoveMap[j] = FMovedEntries[j];
            }
        break;
    case ctmSwap: {
        // The colours displaced at the destinations go to the sources the
        // moved entries left, in ascending order on both sides, so that every
        // colour stays in the palette.
        TBoolArray8 isSource{};
        TBoolArray8 isDestination{};
        for (size_t j = 0; j < 256; ++j)
            if (FMovedEntries[j] >= 0) {
                isDestination[j] = true;
                isSource[static_cast<size_t>(FMovedEntries[j])] = true;
            }
        size_t vacated = 0;
        for (size_t displaced = 0; displaced < 256; ++displaced) {
            // A slot that is both source and destination needs no exchange. Moving 10 and 11 by
            // one leaves 12 as the displaced slot and 10 as the vacated one, so the colour of 12
            // goes to 10.
            if (!isDestination[displaced] || isSource[displaced])
                continue;
            // Moves forward only, which pairs the two sides in ascending order and uses no vacated
            // slot twice.
            while (vacated < 256 && !(isSource[vacated] && !isDestination[vacated]))
                ++vacated;
            if (vacated == 256)
                break;
            colors[vacated] = FPalette.getColorEntry(static_cast<uint8_t>(displaced));
            FOverallMoveMap[vacated] = static_cast<int32_t>(displaced);
            ++vacated;
        }
        for (size_t j = 0; j < 256; ++j)
            if (FMovedEntries[j] >= 0) {
                colors[j] = sourceColor(FMovedEntries[j]);
                FOverallMoveMap[j] = FMovedEntries[j];
            }
        break;
    }
    }
    FRenderPalette.setPalette(colors);
}

// --- Adjustment preview -----------------------------------------------------------------

void TPaletteEditDisplay::applyHsbc()
{
    // Starting from FPalette makes the deltas totals: repeated calls do not add up. It also
    // discards the colours a movement had put into the preview.
    FRenderPalette.setPalette(FPalette.rgbTable());
    for (int32_t i = 0; i < 256; ++i) {
        if (!inSelection(i))
            continue;
        const auto index = static_cast<uint8_t>(i);
        int32_t hue = 0;
        int32_t saturation = 0;
        int32_t lightness = 0;
        FPalette.getColorHSL(index, hue, saturation, lightness);
        if (hueDelta != 0) {
            hue += hueDelta;
            // One lap is enough for a delta within a full turn: 350 + 20 = 370 becomes 10.
            if (hue >= 360)
                hue -= 360;
            else if (hue < 0)
                hue += 360;
        }
        if (saturationDelta != 0)
            saturation = std::clamp(saturation + saturationDelta, 0, 99);
        FRenderPalette.setColorHSL(index, hue, saturation, lightness);
        // Brightness and contrast work on the RGB channels of the colour after its hue and
        // saturation were set, so it is read back from FRenderPalette. Contrast is applied to the
        // brightened value, and swapping the two could give another colour.
        int32_t channels[3];
        FRenderPalette.getColorRGB(index, channels[0], channels[1], channels[2]);
        for (int32_t& channel : channels) {
            if (brightnessDelta != 0)
                channel = TColorProcessing::brightenChannel(channel, brightnessDelta);
            if (contrastDelta != 0)
                channel = std::clamp(TColorProcessing::contrastChannel(channel, contrastDelta), 0, 255);
        }
        FRenderPalette.setColorRGB(index, channels[0], channels[1], channels[2]);
    }
}

void TPaletteEditDisplay::clearHSBC()
{
    hueDelta = 0;
    saturationDelta = 0;
    brightnessDelta = 0;
    contrastDelta = 0;
    // Restores the plain palette, including any slots a movement had changed in the preview.
    FRenderPalette.setPalette(FPalette.rgbTable());
}

// --- Drawing ------------------------------------------------------------------------------

void TPaletteEditDisplay::render()
{
    for (int32_t row = 0; row < 16; ++row)
        renderRow(row);
    renderMarksAndOverlays();
}

TBoolArray8 TPaletteEditDisplay::renderChanges()
{
    TBoolArray8 changed{};
    const TDrawnMarks marks = drawnMarks();
    // Empty before the first drawing. A change in size, options or marks may touch any slot, so
    // then all is drawn and all 256 are reported as changed.
    if (!FDrawnMarks || *FDrawnMarks != marks) {
        render();
        changed.fill(true);
        return changed;
    }
    const TRGBTable8& colors = FRenderPalette.rgbTable();
    bool any = false;
    for (int32_t row = 0; row < 16; ++row) {
        bool rowChanged = false;
        for (int32_t index = row * 16; index < row * 16 + 16; ++index) {
            // FDrawnColors holds what the last drawing showed, so a colour changed and changed
            // back in between costs nothing.
            changed[static_cast<size_t>(index)] = !(colors[static_cast<size_t>(index)] == FDrawnColors[static_cast<size_t>(index)]);
            rowChanged = rowChanged || changed[static_cast<size_t>(index)];
        }
        // Rows are the smallest unit drawn: one differing slot repaints its 16, though the result
        // still names that slot alone.
        if (rowChanged)
            renderRow(row);
        any = any || rowChanged;
    }
    // Every mark is a plain overwrite, so drawing them all again over the
    // rows left alone changes none of their pixels, and marks reaching into
    // a drawn row from a neighbour are restored.
    if (any)
        renderMarksAndOverlays();
    return changed;
}

TPaletteEditDisplay::TDrawnMarks TPaletteEditDisplay::drawnMarks() const
{
    TDrawnMarks marks;
    marks.width = FBitmap.width();
    marks.height = FBitmap.height();
    marks.options = FRenderOptions;
    // State is recorded only while its option is on; otherwise the default stays, and a change
    // that cannot be seen forces no redraw.
    if (FRenderOptions.contains(roSingleColor)) {
        marks.foreground = FForegroundColor;
        marks.background = FBackgroundColor;
    }
    if (FRenderOptions.contains(roTransparentColor))
        marks.transparent = FTransparentColor;
    if (FRenderOptions.contains(roSelection)) {
        marks.transport = FTransportMode;
        for (int32_t index = 0; index < 256; ++index)
            marks.selected[static_cast<size_t>(index)] = inSelection(index);
    }
    if (FRenderOptions.contains(roMarks))
        marks.marked = FMarkedEntries;
    if (FRenderOptions.contains(roStencil) && FStencil != nullptr)
        for (int32_t index = 0; index < 256; ++index)
            marks.stencil[static_cast<size_t>(index)] = inStencil(index);
    return marks;
}

void TPaletteEditDisplay::renderRow(int32_t row)
{
    TRgb32PixelPainter painter(FBitmap);
    // The row's first line is painted and copied down its height.
    for (int32_t column = 0; column < 16; ++column) {
        const TRect slot = getColorSlotRect(column, row);
        painter.fillRect(slot.left, slot.top, slot.right, slot.top + 1,
                         Packed(FRenderPalette.getColorEntry(static_cast<uint8_t>(row * 16 + column))));
    }
    const TRect first = getColorSlotRect(0, row);
    painter.repeatRow(first.top, first.top + 1, first.bottom);
}

void TPaletteEditDisplay::renderMarksAndOverlays()
{
    // The order decides what lies on top: later marks overwrite earlier ones, and the
    // single-colour triangles come last.
    if (FRenderOptions.contains(roMarks))
        renderMarks();
    if (FRenderOptions.contains(roSelection))
        renderSelection();
    if (FRenderOptions.contains(roStencil) && FStencil != nullptr)
        renderStencil();
    if (FRenderOptions.contains(roTransparentColor) && IsIndex(FTransparentColor))
        renderTransparentColor();
    if (FRenderOptions.contains(roSingleColor))
        renderSingleColors();
    // Taken after drawing, so that the next renderChanges compares with what the bitmap really
    // shows.
    FDrawnMarks = drawnMarks();
    FDrawnColors = FRenderPalette.rgbTable();
}

void TPaletteEditDisplay::renderMarks()
{
    TRgb32PixelPainter painter(FBitmap);
    const double width = FColorSlotWidth;
    const double height = FColorSlotHeight;
    for (int32_t index = 0; index < 256; ++index) {
        if (!FMarkedEntries[static_cast<size_t>(index)])
            continue;
        const double column = index % 16;
        const double row = index / 16;
        // Corners are rounded here, while getColorSlotRect cuts them off, so a cross can lie a
        // pixel away from its slot's edge: 12.5625 gives 13 instead of 12.
        const int32_t x0 = Nearest(column * width);
        const int32_t x1 = Nearest(column * width + width);
        const int32_t y0 = Nearest(row * height);
        const int32_t y1 = Nearest(row * height + height);
        // The white diagonal falls from the upper left, the black one rises from the lower left
        // and covers it where they cross.
        painter.line(x0, y0, x1, y1, White);
        painter.line(x0, y1 - 1, x1, y0 - 1, Black);
    }
}

void TPaletteEditDisplay::renderSelection()
{
    TRgb32PixelPainter painter(FBitmap);
    const uint32_t frame = FTransportMode == ctmFloating ? Cyan : White;
    for (int32_t index = 0; index < 256; ++index) {
        if (!inSelection(index))
            continue;
        const TRect slot = getColorSlotRect(index);
        // Two nested frames, the inner one black, so that one of them stands out on light and dark
        // colours alike.
        painter.outlineRect(slot.left, slot.top, slot.right, slot.bottom, frame);
        painter.outlineRect(slot.left + 1, slot.top + 1, slot.right - 1, slot.bottom - 1, Black);
    }
}

void TPaletteEditDisplay::renderStencil()
{
    TRgb32PixelPainter painter(FBitmap);
    for (int32_t index = 0; index < 256; ++index) {
        if (!inStencil(index))
            continue;
        const TRect slot = getColorSlotRect(index);
        // The black box and its rising diagonal go first, one pixel further in; the white ones are
        // drawn over them and win where they meet.
        painter.outlineRect(slot.left + 1, slot.top + 1, slot.right - 1, slot.bottom - 1, Black);
        painter.line(slot.right - 1, slot.top + 1, slot.left + 1, slot.bottom - 1, Black);
        painter.outlineRect(slot.left, slot.top, slot.right, slot.bottom, White);
        painter.line(slot.left, slot.top, slot.right, slot.bottom - 1, White);
    }
}

void TPaletteEditDisplay::renderTransparentColor()
{
    TRgb32PixelPainter painter(FBitmap);
    const TRect slot = getColorSlotRect(FTransparentColor);
    const int32_t width = slot.right - slot.left;
    const int32_t height = slot.bottom - slot.top;
    const uint32_t color1 = Preferences.transparencyPatternColor1 & 0xFFFFFF;
    const uint32_t color2 = Preferences.transparencyPatternColor2 & 0xFFFFFF;
    int32_t column = 0;
    // Squares of 4 pixels in the lower left quarter. In a 20 x 20 slot they start at columns 0, 4
    // and 8 and at rows 10, 14 and 18; the last row is cut to 2 pixels by the min.
    for (int32_t dx = 0; dx < width / 2; dx += 4, ++column) {
        int32_t row = 0;
        for (int32_t dy = height / 2; dy < height; dy += 4, ++row) {
            const bool oneOdd = (column % 2 == 1) != (row % 2 == 1);
            painter.fillRect(slot.left + dx, slot.top + dy, std::min(slot.left + dx + 4, slot.right),
                             std::min(slot.top + dy + 4, slot.bottom), oneOdd ? color1 : color2);
        }
    }
}

void TPaletteEditDisplay::renderSingleColors()
{
    TRgb32PixelPainter painter(FBitmap);
    if (IsIndex(FForegroundColor)) {
        const TRect slot = getColorSlotRect(FForegroundColor);
        const int32_t w = slot.right - slot.left;
        const int32_t h = slot.bottom - slot.top;
        // The upper left corner: in a 20 x 20 slot at the origin the points are (0, 0), (12, 0)
        // and (0, 12).
        painter.triangle({slot.left, slot.left + w / 2 + 2, slot.left}, {slot.top, slot.top, slot.top + h / 2 + 2},
                         White, Black);
    }
    if (IsIndex(FBackgroundColor)) {
        const TRect slot = getColorSlotRect(FBackgroundColor);
        const int32_t w = slot.right - slot.left;
        const int32_t h = slot.bottom - slot.top;
        // The opposite corner, so one slot can carry both marks. In the same slot the points are
        // (10, 19), (19, 10) and (19, 19), each inside it, as right and bottom are exclusive.
        painter.triangle({slot.right - w / 2, slot.right - 1, slot.right - 1},
                         {slot.bottom - 1, slot.bottom - h / 2, slot.bottom - 1}, Black, White);
    }
}
