#include "app/tile_set_window_setup.h"

#include "model/project/project.h"
#include "ui/common/tooling_form.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/dlg_tile_palette.h"
#include "ui/panels/work_window.h"

TDlgTilePalette* InstallTileSetWindow(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    auto* window = new TDlgTilePalette(&form);
    window->hide();
    window->setWindowShortcutSink([&form](const QList<TShortCut>& keys) {
        if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(&form))
            dispatcher->windowSpecificShortcuts() = keys;
    });
    dialogs.showTileSet = [&form](TProject& project, bool show) {
        TDlgTilePalette* tiles = TileSetWindow();
        if (tiles == nullptr)
            return;
        tiles->setProject(&project);
        if (!show) {
            if (tiles->isVisible())
                tiles->applyAutomaticClose();
            return;
        }
        if (tiles->hasInitialPosition())
            if (TToolingForm* canvas = form.workWindow())
                tiles->setDefaultPosition(canvas->windowBounds());
        tiles->show();
        tiles->raise();
        tiles->updateAllTiles();
    };
    return window;
}

TDlgTilePalette* TileSetWindow()
{
    for (TToolingForm* form : ToolingForms())
        if (auto* tiles = qobject_cast<TDlgTilePalette*>(form))
            return tiles;
    return nullptr;
}
