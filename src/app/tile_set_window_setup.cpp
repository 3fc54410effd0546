#include "app/tile_set_window_setup.h"

#include <QDialog>

#include "model/project/project.h"
#include "ui/common/tooling_form.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/dialogs/dlg_import_tile_library.h"
#include "ui/dialogs/tile_set_export.h"
#include "ui/panels/dlg_tile_map_engine_settings.h"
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
    dialogs.tileMappingSettings = [&form](TProject& project) {
        TDlgTileMapEngineSettings dialog(&form);
        dialog.project = &project;
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.importTiles = [&form](TProject& project, const QString& fileName) {
        TDlgImportTileLibrary dialog(&form);
        dialog.project = &project;
        dialog.fileName = fileName;
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.exportTiles = [&form](TProject& project) { ExportTileSet(&form, project); };
    return window;
}

TDlgTilePalette* TileSetWindow()
{
    for (TToolingForm* form : ToolingForms())
        if (auto* tiles = qobject_cast<TDlgTilePalette*>(form))
            return tiles;
    return nullptr;
}
