/*
 * Passes requests about opacity, brush handle, colours and brush choice on to the shared drawing
 * state, the event queue and the application's windows. Targets are looked up through globals on
 * each call, and a request whose target is absent is dropped without a report. Colour editing
 * differs: it builds its own modal dialog and blocks until the user answers.
 */
#include "app/app_tool_host.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>

#include "app/floating_palette_setup.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/base_form.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/panels/dlg_brush_container.h"
#include "ui/panels/floating_palette.h"

void TAppToolHost::setOpacity(int32_t percent)
{
    if (!SharedGlobalUIValues)
        return;
    SharedGlobalUIValues->opacity100 = std::clamp(percent, 0, 100);
    // The event names only the element to refresh, not the new value, so the opacity has to be
    // stored first.
    if (AppEventQueue())
        AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueOpacitySelector}));
}

void TAppToolHost::useCustomBrushHandle()
{
    if (!CurrentBitmapBrush)
        return;
    CurrentBitmapBrush->handle.handleType = bhtCustom;
    if (DrawingFramework())
        DrawingFramework()->cursorRefresh(false);
}

std::optional<TRGBTableEntry> TAppToolHost::editSingleColor(TProject& project, int32_t index, TRGBTableEntry color,
                                                           const QString& picksKey, const TColorListener& listener)
{
    QWidget* owner = QApplication::activeWindow();
    TDlgSingleColorEdit dialog(owner != nullptr ? owner : TBaseForm::mainForm(), &project, picksKey);
    dialog.setUpdateListener(listener);
    dialog.setSelectedColorIndex(index, color);
    // Anything but acceptance gives an empty result, which callers can tell apart from an accepted
    // but unchanged colour.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto chosen = static_cast<uint32_t>(dialog.getSelectedColor());
    // Starting from the caller's colour keeps whatever the entry holds besides red, green and
    // blue. The chosen value has red in its low byte: 0xFF8040 gives red 0x40, green 0x80, blue
    // 0xFF.
    TRGBTableEntry entry = color;
    entry.red = static_cast<uint8_t>(chosen & 0xFF);
    entry.green = static_cast<uint8_t>((chosen >> 8) & 0xFF);
    entry.blue = static_cast<uint8_t>((chosen >> 16) & 0xFF);
    return entry;
}

void TAppToolHost::selectPaletteColor(int32_t index, bool select)
{
    if (TDlgFloatingPalette* palette = FloatingPalette())
        palette->selectColor(index, select);
}

void TAppToolHost::cycleSelectedBrush(int32_t delta)
{
    if (TDlgBrushContainer* window = BrushContainerWindow())
        window->cycleSelectedBrush(delta);
}

void TAppToolHost::ensureStencilTab()
{
    if (TDlgFloatingPalette* palette = FloatingPalette())
        palette->ensureStencilTab();
}
