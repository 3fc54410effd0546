/*
 * Builds the tile set tool window and fills the main window's dialog slots for tile work. Every
 * slot is a lambda that holds the main window by reference, so none may be called once that window
 * is gone. The modal dialogs live on the stack of their slot for a single exec call and get the
 * project as a plain pointer. The tile set window is not captured: the show slot looks it up among
 * the tool windows at each call.
 */
#include "app/tile_set_window_setup.h"

#include <QDialog>

#include <algorithm>
#include <optional>

#include "model/image/frame.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/project/project.h"
#include "model/tilemap/tile_import.h"
#include "ui/dialogs/dlg_color_import.h"
#include "ui/common/tooling_form.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/dialogs/dlg_import_tile_library.h"
#include "ui/dialogs/dlg_tile_map_connected_projects.h"
#include "ui/dialogs/dlg_tile_mapping_data_export.h"
#include "ui/dialogs/tile_set_export.h"
#include "ui/panels/dlg_tile_map_engine_settings.h"
#include "ui/panels/dlg_tile_palette.h"
#include "ui/panels/work_window.h"

namespace {

// The image's colours placed by the colour import dialog, which installs
// nothing: the import records the palette with its tiles.
std::optional<TTileImportPalette> ChooseTileImageColors(QWidget* owner, TProject& project, const TFrame& image)
{
    TBitmapStatistics usage;
    usage.update(&image);
    usage.setTransparentColor(-1);
    TDlgColorImport dialog(owner, project);
    dialog.hideRemapOption = true;
    dialog.installPalette = false;
    dialog.prepare(*image.getRgbTablePtr(), usage);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Every colour the image uses needs a place: the ones left take the nearest.
    dialog.mapping().mapLeftToNearest();
    TTileImportPalette result;
    result.palette = dialog.finalRgbTable();
    // The cast to a byte would wrap a negative entry, -1 to 255, so an entry without a place is
    // raised to index 0 first.
    for (int32_t i = 0; i < 256; ++i)
        result.mapping[i] = static_cast<uint8_t>(std::max(0, dialog.importToProjectColorMap()[i]));
    return result;
}

} // namespace

TDlgTilePalette* InstallTileSetWindow(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    auto* window = new TDlgTilePalette(&form);
    window->hide();
    // The dispatcher is looked up whenever the window hands over its keys, so a main window
    // without one simply drops them.
    window->setWindowShortcutSink([&form](const QList<TShortCut>& keys) {
        if (TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(&form))
            dispatcher->windowSpecificShortcuts() = keys;
    });
    // Hands the window the project even when it is to stay hidden, so that a later show does not
    // start from the previous one. Does nothing once the window is gone.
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
        // The default position comes from the canvas bounds and is set before show, so the window
        // does not appear elsewhere and then jump. Without a work window it keeps its place.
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
        // The import dialog calls back with the image it has read; an empty result means that the
        // colour dialog was cancelled.
        dialog.chooseColors = [&form](TProject& target, const TFrame& image) {
            return ChooseTileImageColors(&form, target, image);
        };
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.exportTiles = [&form](TProject& project) { ExportTileSet(&form, project); };
    dialogs.exportTileMappingData = [&form](TProject& project) {
        TDlgTileMappingDataExport dialog(&form);
        dialog.project = &project;
        dialog.exec();
    };
    dialogs.connectedTileMapProjects = [&form](TProject& project) {
        TDlgTileMapConnectedProjects dialog(&form);
        dialog.project = &project;
        dialog.exec();
    };
    return window;
}

TDlgTilePalette* TileSetWindow()
{
    // Searches the list of tool windows instead of keeping a pointer, so a destroyed window cannot
    // be returned from a stale variable.
    for (TToolingForm* form : ToolingForms())
        if (auto* tiles = qobject_cast<TDlgTilePalette*>(form))
            return tiles;
    return nullptr;
}
