#pragma once

// TDlgTilePalette: the "Tile Set" tool window of tile-map projects. It shows
// the tiles of the current project's library as a sheet of cells in library
// order; a click makes a tile the brush, a drag moves it to another place, and
// the context menu inserts, removes, empties and joins tiles (one undo step
// each). Only the rows of cells around the view are drawn and kept.

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "core/keyboard_shortcuts.h"
#include "model/project/grid_settings.h"
#include "model/project/item_selection.h"
#include "ui/common/tooling_form.h"
#include "ui/panels/tile_sheet.h"

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class TAppEventHandler;
class TBitmapDisplayFrame;
class TMultiOverlayRenderer;
class TProject;
class TTileZoomWindow;

class TDlgTilePalette : public TToolingForm
{
    Q_OBJECT

public:
    explicit TDlgTilePalette(QWidget* parent = TBaseForm::mainForm());
    ~TDlgTilePalette() override;

    // The project whose tiles show; none (or one without tile mapping) shows nothing.
    void setProject(TProject* project);
    TProject* project() const { return FProject; }
    // Draws every cell again and shows the tile count.
    void updateAllTiles();
    // Hides the window without turning its start-up preference off.
    void applyAutomaticClose();
    bool hasInitialPosition() const;
    void setDefaultPosition(const TRectangle& canvasWindow);
    int32_t getPreferredHeight(int32_t precalculated) override;
    void selectTileFromBrush();
    void ensureActiveTileInView();
    // While active, the window's keys go here (the main window leaves them alone).
    void setWindowShortcutSink(std::function<void(const QList<TShortCut>&)> sink) { FShortcutSink = std::move(sink); }

    // --- Parts, for tests -------------------------------------------------------------------
    TBitmapDisplayFrame* displayFrame() const { return FTilesDisplayFrame; }
    QScrollBar* scaleScrollBar() const { return FScrollBarScale; }
    QLabel* scaleLabel() const { return FLabelScaleValue; }
    QLabel* tileCountLabel() const { return FLabelTileCount; }
    QLabel* selectedTileLabel() const { return FLabelSelectedTileIndex; }
    QMenu* tilesMenu() const { return FPopupMenuTiles; }
    QMenu* extrasMenu() const { return FPopupMenuExtras; }
    // The enlarged tile under the pointer; none before the first one was shown.
    TTileZoomWindow* tileZoomWindow() const { return FTileZoomWindow; }
    const TTileSheetLayout& sheetLayout() const { return FLayout; }
    const TItemSelection& selection() const { return FSelection; }
    // Cells drawn by the last drawing.
    int32_t lastDrawnCells() const { return FPainter.drawnCells(); }
    // The actions that take the main window's tile-set keys, in key order.
    const QList<QAction*>& keyedActions() const { return FKeyedActions; }
    // The cell of a tile on the paint box (its top-left corner), for tests.
    TPoint cellOnScreen(int32_t index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void formActivate() override;
    void formDeactivate() override;

private:
    void createControls();
    void createMenus();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                        std::function<void()> run);

    bool showsTileMap() const;
    // Lays the sheet out and draws what changed (all with force).
    void renderTiles(bool force);
    // Draws the rows around the view port into the band; the sheet area drawn.
    TRectangle paintBand(bool force);
    void rebuildMarkers();
    void scaleChanged(int32_t position);
    void showFocusedIndex();
    void showTileCount();

    void mouseDown(TExtendedMouseButton button, TFloatPoint position);
    void mouseUp(TExtendedMouseButton button, TFloatPoint position);
    void mouseMove(TFloatPoint position);
    int32_t tileAt(const TFloatPoint& position) const;
    void takeTileAsBrush(int32_t index);
    void showHoverTile(int32_t index);
    void hideHoverTile();

    void insertTile(bool duplicate);
    void joinDuplicates();
    void removeSelected();
    void emptySelected();
    void removeUnused();
    void emptyUnused();
    void displaySettings();
    void editTileCode();
    // The library changed here: redraw and show the focus.
    void libraryChanged();
    void publishShortcuts();

    TProject* FProject = nullptr;
    TTileSheetPainter FPainter;
    TTileSheetLayout FLayout;
    TBitmapDisplayFrame* FTilesDisplayFrame = nullptr;
    TMultiOverlayRenderer* FTileIndicatorRenderer = nullptr;
    TGridSettings FGridSettings;
    TItemSelection FSelection;
    int32_t FTileIndex = -1;
    TFloatPoint FLatestMouseDown;
    bool FDragSource = false;
    bool FDontUpdateDisplayPreset = false;
    bool FPainting = false;
    TRectangle FInitialPosition;

    QLabel* FLabelTileCount = nullptr;
    QLabel* FLabelSelectedTileIndex = nullptr;
    QLabel* FLabelScaleValue = nullptr;
    QScrollBar* FScrollBarScale = nullptr;
    QMenu* FPopupMenuExtras = nullptr;
    QMenu* FPopupMenuTiles = nullptr;
    QAction* FMiAutoActivateTilePlaceMode = nullptr;
    QAction* FActionJoinDuplicateTiles = nullptr;
    QList<QAction*> FKeyedActions;
    TAppEventHandler* FEventHandler = nullptr;
    TTileZoomWindow* FTileZoomWindow = nullptr;
    std::function<void(const QList<TShortCut>&)> FShortcutSink;
};
