/*
 * Shows the tile library of the current project as a scrollable, zoomable sheet and lets the user
 * pick, move, insert, join, empty and remove tiles. Project, brush and palette changes arrive
 * through an application event handler, which switches the project if needed and redraws. Drawing
 * runs through renderTiles: it arranges FLayout, paints the visible rows through FPainter and
 * rebuilds the markers, in that order, since each step reads the result of the one before.
 * FSelection is shared by the pointer handling, the painter, the markers and the commands.
 * Commands that change the library finish in libraryChanged.
 */
#include "ui/panels/dlg_tile_palette.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "canvas/bitmap_display_frame.h"
#include "canvas/overlay_renderers.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_settings.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_mapping_utils.h"
#include "tools/framework/processing_util.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/dialogs/tile_settings_dialogs.h"
#include "ui/panels/tile_zoom_window.h"

namespace {

// The tile number of a brush that stands for no tile; selectTileFromBrush then leaves nothing
// selected.
constexpr uint16_t NoTile = 65535;

// The main window's keyboard-only commands whose keys the window takes while active.
const char* const KeyedCommandNames[] = {"shortCutTileLibraryInsertEmptyTile",
                                         "shortCutTileLibraryInsertDuplicateTile",
                                         "shortCutTileLibraryRemoveSelected", "shortCutTileLibraryJoinDuplicates",
                                         "shortCutTileLibraryEmptySelectedTiles"};

// Gives null for a missing project as well as for one without tile mapping, so callers need one
// check to know that a tile map can be shown.
TTileMapEngine* TileEngineOf(TProject* project)
{
    return project != nullptr && project->isTileMappingEnabled() ? TTileMapEngine::of(*project) : nullptr;
}

// The size of one sheet cell in bitmap pixels, with the project's pixel size applied. A tile 16
// wide with pixel size 2 gives a cell 32 wide. A pixel size below 1 counts as 1, so cells do not
// shrink to nothing, and paintBand can divide by the height.
TPoint CellSizeOf(TProject& project, const TTileMapEngine& engine)
{
    TPoint pixelSize{1, 1};
    if (project.projectSettings() != nullptr)
        pixelSize = project.projectSettings()->pixelSize();
    return {engine.tileWidth() * std::max(1, pixelSize.x), engine.tileHeight() * std::max(1, pixelSize.y)};
}

// Hands the event to the queue's process instead of enqueueing it. Without a queue the event is
// dropped.
void SendNow(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

} // namespace

TDlgTilePalette::TDlgTilePalette(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("DlgTilePalette"));
    setCaption(QStringLiteral("Tile Set"));
    setMinimumSize(50, 50);
    resize(400, 200);
    // Controls and menus come first: the overlays below are added to the display frame, and the
    // extras menu is handed to the base form further down.
    createControls();
    createMenus();

    // The box size is a placeholder until setProject puts in the real cell size. setProject
    // reaches this entry as the first of the list, so it has to stay in front.
    auto grid = std::make_unique<TGridEntry>();
    grid->enabled = true;
    grid->mode = grBox;
    grid->color = 0x808080;
    grid->horizontalRule = true;
    grid->verticalRule = true;
    grid->boxWidth = 16;
    grid->boxHeight = 16;
    FGridSettings.enabled = true;
    FGridSettings.grids.push_back(std::move(grid));
    FTilesDisplayFrame->addOverlayRenderer(std::make_unique<TOverlayGridRenderer>(FGridSettings));
    auto indicators = std::make_unique<TMultiOverlayRenderer>();
    // The raw pointer is taken before ownership moves to the display frame. rebuildMarkers refills
    // this renderer through it.
    FTileIndicatorRenderer = indicators.get();
    FTilesDisplayFrame->addOverlayRenderer(std::move(indicators));

    // Remembered so that hasInitialPosition can tell whether the window has been moved or resized
    // since.
    FInitialPosition = windowBounds();
    setInitialBorderStyle(bsSizeable);
    setExtraFunctions(FPopupMenuExtras);
    setAllowOnTopPin(true);
    setPinnedWindow(true);
    loadPinState();
    updatePinButton();

    if (TAppEventQueue* queue = AppEventQueue()) {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // Lets through the interface updates that can alter the look or number of tiles, and from
        // the engine events the change of the brush tile. Everything else is refused before the
        // handler runs.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
                const TUiUpdateElementsSet elements = update->elements();
                return elements.contains(ueColorPalettes) || elements.contains(ueProjectAttributes) ||
                       elements.contains(ueTileLibrary) || elements.contains(ueAllProjectElements);
            }
            if (const auto* engineEvent = dynamic_cast<const TTileMapEngineEvent*>(&event))
                return engineEvent->elements().contains(tmBrushTileChanged);
            return false;
        };
        // A hidden window ignores events altogether; showEvent catches up with a full redraw.
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (!isVisible())
                return;
            // The window follows the project being edited.
            if (CurrentProject != FProject && CurrentProject != nullptr)
                setProject(CurrentProject);
            if (!showsTileMap())
                return;
            // A new brush tile changes the selection but not the tiles, so an unforced redraw is
            // enough before scrolling to it. Any other accepted event may concern the palette or
            // the library and redraws everything.
            if (dynamic_cast<const TTileMapEngineEvent*>(&event) != nullptr) {
                selectTileFromBrush();
                renderTiles(false);
                ensureActiveTileInView();
            } else {
                updateAllTiles();
            }
        };
        // Kept for the destructor: the handler's functions capture this window and must not
        // outlive it.
        FEventHandler = queue->addHandler(std::move(handler));
    }
    FormCreate();
}

// The zoom window has no parent that would delete it, so it is deleted here; null is fine. The
// event handler is taken out only if the queue still exists.
TDlgTilePalette::~TDlgTilePalette()
{
    delete FTileZoomWindow;
    if (FEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FEventHandler);
}

void TDlgTilePalette::createControls()
{
    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTilesDisplayFrame = new TBitmapDisplayFrame(contentArea());
    FTilesDisplayFrame->setObjectName(QStringLiteral("TilesDisplayFrame"));
    // The frame gets a pointer to the painter's bitmap, so whatever paintBand draws is what the
    // frame shows.
    FTilesDisplayFrame->setBitmapToDisplay(&FPainter.bitmap());
    FTilesDisplayFrame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(FTilesDisplayFrame, 1);
    FTilesDisplayFrame->setOnBitmapDisplayMouseDown(
        [this](TExtendedMouseButton button, TShiftState, TFloatPoint position) { mouseDown(button, position); });
    FTilesDisplayFrame->setOnBitmapDisplayMouseUp(
        [this](TExtendedMouseButton button, TShiftState, TFloatPoint position) { mouseUp(button, position); });
    FTilesDisplayFrame->setOnBitmapDisplayMouseMove([this](TShiftState, TFloatPoint position) { mouseMove(position); });
    FTilesDisplayFrame->setOnBitmapDisplayMouseLeave([this](TBitmapDisplayFrame*) {
        unsetCursor();
        hideHoverTile();
    });
    // The position is not needed: the press before the double click has already focused the tile
    // that editTileCode works on.
    FTilesDisplayFrame->setOnBitmapDisplayDoubleClick([this](TFloatPoint) { editTileCode(); });
    // The number of columns can depend on the width, so a new size arranges and paints the sheet
    // again.
    FTilesDisplayFrame->setOnBitmapDisplayResize([this](TBitmapDisplayFrame*) { renderTiles(true); });
    // A moved view port needs the rows under it before the view reads them.
    FTilesDisplayFrame->setOnViewPortChange([this](TBitmapDisplayFrame*) {
        // FPainting is set while the painter works. Without this check a view port change reported
        // during the painting would start paintBand a second time inside itself.
        if (!FPainting && showsTileMap()) {
            paintBand(false);
            rebuildMarkers();
        }
    });

    auto* bottom = new QWidget(contentArea());
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("Tiles:"), bottom));
    FLabelTileCount = new QLabel(QStringLiteral("0"), bottom);
    FLabelTileCount->setObjectName(QStringLiteral("labelTileCount"));
    row->addWidget(FLabelTileCount);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Current:"), bottom));
    FLabelSelectedTileIndex = new QLabel(QStringLiteral("-"), bottom);
    FLabelSelectedTileIndex->setObjectName(QStringLiteral("labelSelectedTileIndex"));
    row->addWidget(FLabelSelectedTileIndex);
    row->addStretch(1);
    FLabelScaleValue = new QLabel(QStringLiteral("x1"), bottom);
    FLabelScaleValue->setObjectName(QStringLiteral("labelScaleValue"));
    row->addWidget(FLabelScaleValue);
    FScrollBarScale = new QScrollBar(Qt::Horizontal, bottom);
    FScrollBarScale->setObjectName(QStringLiteral("scrollBarScale"));
    // Position 0 stands in the middle and goes with the x1 label. TileSetZoomFactor turns the
    // other positions into factors.
    FScrollBarScale->setRange(-9, 9);
    FScrollBarScale->setValue(0);
    FScrollBarScale->setFixedWidth(100);
    row->addWidget(FScrollBarScale);
    layout->addWidget(bottom);
    connect(FScrollBarScale, &QScrollBar::valueChanged, this, &TDlgTilePalette::scaleChanged);
}

// Creates a command and puts it both in the menu and on the window itself. Its shortcut stays
// empty here and is filled in by formActivate.
QAction* TDlgTilePalette::addCommand(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                                     std::function<void()> run)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // The key works while the focus is in this window or one of its children. This needs the
    // action to be added to the window, not just to the menu.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, std::move(run));
    addAction(action);
    menu->addAction(action);
    return action;
}

void TDlgTilePalette::createMenus()
{
    FPopupMenuExtras = new QMenu(this);
    FPopupMenuExtras->setObjectName(QStringLiteral("popupMenuExtras"));
    FMiAutoActivateTilePlaceMode = FPopupMenuExtras->addAction(QStringLiteral("Auto activate Tile Placement"));
    FMiAutoActivateTilePlaceMode->setObjectName(QStringLiteral("miAutoActivateTilePlaceMode"));
    FMiAutoActivateTilePlaceMode->setCheckable(true);
    // Checked before the signal is connected, so building the menu does not write to the presets.
    FMiAutoActivateTilePlaceMode->setChecked(true);
    FMiAutoActivateTilePlaceMode->setToolTip(
        QStringLiteral("Automatically switch to Tile Place mode when selecting a Tile"));
    connect(FMiAutoActivateTilePlaceMode, &QAction::toggled, this,
            [](bool checked) { AppPresets.autoActivateTilePlaceMode = checked; });
    QAction* settings = FPopupMenuExtras->addAction(QStringLiteral("Display Settings..."));
    settings->setObjectName(QStringLiteral("miDisplaySettings"));
    connect(settings, &QAction::triggered, this, &TDlgTilePalette::displaySettings);

    FPopupMenuTiles = new QMenu(this);
    FPopupMenuTiles->setObjectName(QStringLiteral("popupMenuTiles"));
    QAction* insertEmpty = addCommand(FPopupMenuTiles, "actionInsertEmptyTile", QStringLiteral("Insert empty Tile"),
                                      QString(), [this] { insertTile(false); });
    FPopupMenuTiles->addSeparator();
    QAction* insertDuplicate = addCommand(FPopupMenuTiles, "actionInsertDuplicateTile",
                                          QStringLiteral("Insert Duplicate"), QString(), [this] { insertTile(true); });
    FActionJoinDuplicateTiles =
        addCommand(FPopupMenuTiles, "actionJoinDuplicateTiles", QStringLiteral("Join Duplicates"),
                   QStringLiteral("Join all Tiles being Duplicates of the selected one"), [this] { joinDuplicates(); });
    FPopupMenuTiles->addSeparator();
    QAction* removeSelected =
        addCommand(FPopupMenuTiles, "actionRemoveSelectedTiles", QStringLiteral("Remove selected"),
                   QStringLiteral("Remove selected Tiles from Tile Set and Maps"), [this] { this->removeSelected(); });
    QAction* emptySelected =
        addCommand(FPopupMenuTiles, "actionEmptySelectedTiles", QStringLiteral("Empty selected"),
                   QStringLiteral("Clear the selected Tiles but keep them in the Map"), [this] { this->emptySelected(); });
    FPopupMenuTiles->addSeparator();
    addCommand(FPopupMenuTiles, "actionRemoveUnusedTiles", QStringLiteral("Remove unused"),
               QStringLiteral("Remove Tiles that are not used in any Tile Map"), [this] { removeUnused(); });
    addCommand(FPopupMenuTiles, "actionEmptyUnusedTiles", QStringLiteral("Empty unused"),
               QStringLiteral("Clear Contents of all unused Tiles"), [this] { emptyUnused(); });
    // The order has to match KeyedCommandNames, as formActivate pairs the two lists by index. A
    // command added or moved in one list needs the same change in the other.
    FKeyedActions = {insertEmpty, insertDuplicate, removeSelected, FActionJoinDuplicateTiles, emptySelected};
}

// --- Project and drawing --------------------------------------------------------------------------

bool TDlgTilePalette::showsTileMap() const
{
    return TileEngineOf(FProject) != nullptr;
}

// A project without tile mapping clears the window's project and the painter. For a tile-map
// project it takes over the cell size for the grid and the stored zoom. It draws nothing itself
// unless the zoom slider moves, so the caller has to follow with a redraw.
void TDlgTilePalette::setProject(TProject* project)
{
    TTileMapEngine* engine = TileEngineOf(project);
    if (engine == nullptr) {
        FProject = nullptr;
        FPainter.reset();
        return;
    }
    // Set before the slider is touched, because scaleChanged stores the zoom in FProject and
    // renders it.
    FProject = project;
    const TPoint cellSize = CellSizeOf(*project, *engine);
    TGridEntry& grid = *FGridSettings.grids.front();
    grid.boxWidth = cellSize.x;
    grid.boxHeight = cellSize.y;
    float zoom = project->projectSettings() != nullptr ? project->projectSettings()->tileWindowZoomFactor() : 1.0f;
    const int32_t position = TileSetZoomPosition(zoom);
    // Moving the slider runs scaleChanged, which scales, stores and redraws. When the position is
    // already right that whole chain is skipped.
    if (position != FScrollBarScale->value())
        FScrollBarScale->setValue(position);
    FLabelScaleValue->setText(TileSetZoomText(TileSetZoomFactor(position)));
}

// The order matters: showTileCount reads the count from FLayout, which renderTiles brings up to
// date.
void TDlgTilePalette::updateAllTiles()
{
    if (!showsTileMap())
        return;
    renderTiles(true);
    showTileCount();
    showFocusedIndex();
}

// Arranges the sheet anew and paints what is visible. With force the visible rows are painted in
// full; otherwise the painter is left to decide what has changed, unless the layout differs from
// the last one. Without an engine or library nothing happens.
void TDlgTilePalette::renderTiles(bool force)
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr || !engine->tileLibrary())
        return;
    const int32_t tileCount = engine->tileLibrary()->getTileCount();
    // Keeps the selection as long as the library, since tiles may have been added or removed since
    // the last call.
    FSelection.resize(tileCount);
    const TTileSetDisplaySettings& display = engine->tileSetDisplaySettings();
    // Zero means that no fixed number of columns is wanted; the layout then has the displayable
    // width to go by.
    const int32_t fixedColumns = display.useFixedTileColumns ? engine->exportSettings().limitTilesPerLineInLibrary : 0;
    const TTileSheetLayout layout = TTileSheetLayout::arrange(
        tileCount, CellSizeOf(*FProject, *engine), fixedColumns, FTilesDisplayFrame->getMinDisplayableBitmapWidth());
    // A different sheet size, cell size or number of columns moves cells, so what was painted
    // before is no longer in the right place.
    const bool resized = layout.sheetWidth() != FLayout.sheetWidth() || layout.sheetHeight() != FLayout.sheetHeight() ||
                         layout.cellSize != FLayout.cellSize || layout.columns != FLayout.columns;
    // Stored before painting, because paintBand and rebuildMarkers both work from FLayout.
    FLayout = layout;
    const TRectangle drawn = paintBand(force || resized);
    rebuildMarkers();
    // A changed sheet needs its drawing area arranged and a full render. Otherwise the painted
    // rectangle is enough, and an empty one needs no render.
    if (resized) {
        FTilesDisplayFrame->arrangeDrawingArea(false);
        FTilesDisplayFrame->render();
    } else if (!drawn.isEmpty()) {
        FTilesDisplayFrame->render(drawn);
    }
}

// Paints a band of rows around the view port instead of the whole sheet, which keeps large
// libraries quick. Returns the area that was painted, empty when there is no project or no row.
TRectangle TDlgTilePalette::paintBand(bool force)
{
    if (FProject == nullptr || FLayout.rows <= 0) {
        FTilesDisplayFrame->setBitmapBand(0, 0);
        return {};
    }
    // The view port's rows and one more on either side.
    const TRectangle port = FTilesDisplayFrame->getViewPortProject();
    // Before the frame has a view port its own height is used, starting at the top of the sheet.
    const int32_t viewRows =
        port.isEmpty() ? std::max(1, FTilesDisplayFrame->height()) : port.height;
    const int32_t top = port.isEmpty() ? 0 : port.top;
    // With cells 16 high and a view port from 160 to 224 this gives rows 160 / 16 - 1 = 9 to 224 /
    // 16 + 1 = 15, so seven rows are painted. Both ends are held within the sheet.
    const int32_t firstRow = std::max(0, top / FLayout.cellSize.y - 1);
    const int32_t lastRow = std::min(FLayout.rows - 1, (top + viewRows) / FLayout.cellSize.y + 1);
    FPainting = true;
    const TRectangle drawn = FPainter.paint(*FProject, FLayout, FSelection, firstRow, lastRow - firstRow + 1, force);
    FPainting = false;
    // The bitmap holds just the band, so the frame is told where it starts and how high the full
    // sheet is.
    FTilesDisplayFrame->setBitmapBand(FPainter.rowOffset(), FLayout.sheetHeight());
    return drawn;
}

// Covers the painted rows only, so it has to run after paintBand, which sets the painter's first
// row and row count. The old markers are dropped even when no engine is left.
void TDlgTilePalette::rebuildMarkers()
{
    TMultiOverlayRenderer* markers = FTileIndicatorRenderer;
    markers->clear();
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine != nullptr && FPainter.rowCount() > 0) {
        ITileLibrary& library = *engine->tileLibrary();
        const TTileSetDisplaySettings& display = engine->tileSetDisplaySettings();
        const int32_t first = FPainter.firstRow() * FLayout.columns;
        // The last row may be partly filled: three rows of 8 columns end at 24, but with 20 tiles
        // the loop stops at 20.
        const int32_t last = std::min(library.getTileCount(), (FPainter.firstRow() + FPainter.rowCount()) *
                                                                   FLayout.columns);
        for (int32_t index = first; index < last; ++index) {
            const TRectangle cell = FLayout.cellArea(index);
            TTile* tile = library.getTile(index);
            // The three checks are independent, so a selected tile that is also a duplicate
            // carries both boxes. The duplicate and empty marks depend on the display settings,
            // the selection mark does not.
            if (FSelection.isSelected(index))
                markers->add(std::make_unique<TPixelAlignedBoxRenderer>(cell, TPixel::fromDword(0xFFFF00FF), 2,
                                                                        TPixel::fromDword(0x50FF00FF)));
            if (tile != nullptr && display.markDuplicateTiles && tile->hasDuplicate())
                markers->add(std::make_unique<TPixelAlignedBoxRenderer>(cell, TPixel::fromDword(0xB0FF0000), 2,
                                                                        TPixel::fromDword(0x50FFFF00)));
            // Tile 0 is the empty tile by its role, so it is left unmarked.
            if (tile != nullptr && display.markEmptyTiles && index > 0 && tile->isEmpty(library.getBackgroundColor()))
                markers->add(std::make_unique<TPixelAlignedBoxRenderer>(cell, TPixel::fromDword(0xB0008000), 2,
                                                                        TPixel::fromDword(0x80008000)));
        }
    }
}

// Runs for the user's slider moves and also for the ones made by setProject and the arrow keys.
// The factor is read back from the frame, so the setting and the label show what the frame really
// uses.
void TDlgTilePalette::scaleChanged(int32_t position)
{
    FTilesDisplayFrame->setScaleFactor(TileSetZoomFactor(position));
    if (FProject != nullptr && FProject->projectSettings() != nullptr)
        FProject->projectSettings()->setTileWindowZoomFactor(FTilesDisplayFrame->scaleFactor());
    FLabelScaleValue->setText(TileSetZoomText(FTilesDisplayFrame->scaleFactor()));
    renderTiles(true);
}

void TDlgTilePalette::showFocusedIndex()
{
    FLabelSelectedTileIndex->setText(FSelection.hasFocused() ? QString::number(FSelection.focused())
                                                             : QStringLiteral("-"));
}

void TDlgTilePalette::showTileCount()
{
    // The count is that of the last layout, not asked from the library, so renderTiles has to come
    // first.
    FLabelTileCount->setText(QString::number(FLayout.tileCount));
}

TPoint TDlgTilePalette::cellOnScreen(int32_t index) const
{
    // Half a pixel is added to hit the middle of the cell's top left pixel rather than its edge: a
    // cell at 32, 16 is asked for as 32.5, 16.5.
    const TRectangle cell = FLayout.cellArea(index);
    return FTilesDisplayFrame->bitmapToScreen(TFloatPoint::from(cell.left + 0.5, cell.top + 0.5));
}

// --- Placement ------------------------------------------------------------------------------------

bool TDlgTilePalette::hasInitialPosition() const
{
    // Compares the whole rectangle, so a changed size counts as much as a changed place.
    return windowBounds() == FInitialPosition;
}

void TDlgTilePalette::setDefaultPosition(const TRectangle& canvasWindow)
{
    // Leaves 32 pixels on either side of the canvas window and sits just below its title bar. A
    // canvas window at 100 with width 800 puts this one at 132 with width 736; a very narrow one
    // still gives 50.
    setWindowBounds(TRectangle::fromValues(canvasWindow.left + 32, canvasWindow.top + TitleBarHeight + 2,
                                           std::max(50, canvasWindow.width - 64), getPreferredHeight(100)));
}

int32_t TDlgTilePalette::getPreferredHeight(int32_t precalculated)
{
    // Keeps the height between 100 and 300: 50 becomes 100 and 400 becomes 300.
    return std::clamp(precalculated, 100, 300);
}

// Closes the window without recording it as the user's wish. close delivers the close event before
// it returns, so the flag covers exactly this one closing.
void TDlgTilePalette::applyAutomaticClose()
{
    FDontUpdateDisplayPreset = true;
    close();
    FDontUpdateDisplayPreset = false;
}

// --- Window events --------------------------------------------------------------------------------

void TDlgTilePalette::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    if (FProject != nullptr) {
        // Setting the check mark would otherwise fire the toggled signal and write the preset that
        // is just being read.
        const QSignalBlocker block(FMiAutoActivateTilePlaceMode);
        FMiAutoActivateTilePlaceMode->setChecked(AppPresets.autoActivateTilePlaceMode);
        // Events that came while the window was hidden were skipped, so the sheet has to be drawn
        // in full now.
        updateAllTiles();
    }
}

void TDlgTilePalette::closeEvent(QCloseEvent* event)
{
    TToolingForm::closeEvent(event);
    // The preset changes only for a close that was really accepted and did not come from
    // applyAutomaticClose.
    if (event->isAccepted() && !FDontUpdateDisplayPreset)
        AppPresets.showTileLibraryWindow = false;
}

void TDlgTilePalette::resizeEvent(QResizeEvent* event)
{
    TToolingForm::resizeEvent(event);
    // Not forced: renderTiles notices by itself when the new width leads to another layout. Before
    // a project is set it returns at once.
    renderTiles(false);
}

// Up and Down step the zoom, and the slider holds the value within its range. Left and Right are
// swallowed, so they do not reach the base form.
void TDlgTilePalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up: FScrollBarScale->setValue(FScrollBarScale->value() + 1); return;
    case Qt::Key_Down: FScrollBarScale->setValue(FScrollBarScale->value() - 1); return;
    case Qt::Key_Left:
    case Qt::Key_Right: return;
    default: break;
    }
    TToolingForm::keyPressEvent(event);
}

void TDlgTilePalette::formActivate()
{
    TToolingForm::formActivate();
    // Keys changed in the main window apply at once.
    QWidget* main = parentWidget();
    // Pairs each action with the main window's command of the same index. If there is no main
    // window or no such command the key is cleared, so an outdated one does not stay active.
    for (int32_t i = 0; i < FKeyedActions.size(); ++i) {
        const QAction* command = main != nullptr ? main->findChild<QAction*>(QString::fromLatin1(KeyedCommandNames[i]))
                                                 : nullptr;
        FKeyedActions[i]->setShortcut(command != nullptr ? command->shortcut() : QKeySequence());
    }
    // Sent after the loop, so that the sink gets the keys just read.
    publishShortcuts();
}

void TDlgTilePalette::formDeactivate()
{
    // An empty list gives the keys back while the window is inactive; formActivate publishes them
    // again.
    if (FShortcutSink)
        FShortcutSink({});
    TToolingForm::formDeactivate();
}

// Passes on the keys of the commands that have one. If none has a key the sink still gets an empty
// list, which replaces the earlier one.
void TDlgTilePalette::publishShortcuts()
{
    if (!FShortcutSink)
        return;
    QList<TShortCut> keys;
    for (QAction* action : FKeyedActions)
        if (!action->shortcut().isEmpty())
            keys.append(ShortCutFromKeySequence(action->shortcut()));
    FShortcutSink(keys);
}

// --- Pointer --------------------------------------------------------------------------------------

int32_t TDlgTilePalette::tileAt(const TFloatPoint& position) const
{
    const int32_t index = FLayout.hitTest(position);
    // Turns a hit past the last tile, such as a free cell in the last row, into -1. Callers then
    // need to check for a negative index only.
    return index >= 0 && index < FLayout.tileCount ? index : -1;
}

// Either button selects the tile under the pointer. The left one also takes it as the brush and
// opens a possible drag, the right one opens the tile menu. A press beside the tiles leaves the
// selection as it is.
void TDlgTilePalette::mouseDown(TExtendedMouseButton button, TFloatPoint position)
{
    // Brings the keyboard focus into this window, which the shortcut context of the commands
    // depends on.
    FScrollBarScale->setFocus();
    // Cleared before the early returns, so a press beside the tiles cannot leave an older drag
    // alive.
    FDragSource = false;
    if (!showsTileMap())
        return;
    FTileIndex = FLayout.hitTest(position);
    const int32_t index = tileAt(position);
    if (index < 0)
        return;
    // The empty shift state makes this a plain click, whatever modifier keys are held.
    FSelection.processSelectAction(TShiftState{}, index);
    renderTiles(false);
    if (button == embLeft) {
        FLatestMouseDown = position;
        FDragSource = true;
        takeTileAsBrush(index);
    } else if (button == embRight) {
        const TTile* tile = TTileMapEngine::of(*FProject)->tileLibrary()->getTile(index);
        // Joining makes sense for a tile with duplicates only, so the command is enabled afresh
        // before each popup.
        FActionJoinDuplicateTiles->setEnabled(tile != nullptr && tile->hasDuplicate());
        // popup returns at once, so the index label below is updated while the menu is still open.
        FPopupMenuTiles->popup(QCursor::pos());
    }
    showFocusedIndex();
}

// Finishes a drag by moving the tile pressed on to the place of the tile under the pointer.
// Releasing another button ends the drag without a move.
void TDlgTilePalette::mouseUp(TExtendedMouseButton button, TFloatPoint position)
{
    const bool dragging = FDragSource && button == embLeft;
    FDragSource = false;
    unsetCursor();
    if (!dragging || !showsTileMap())
        return;
    const int32_t destination = tileAt(position);
    // The source is worked out again from the press position. A plain click also gets here, with
    // source and destination equal, and leaves the answer to moveTile.
    const int32_t source = FLayout.hitTest(FLatestMouseDown);
    if (destination < 0 || source < 0 || !TTileMappingUtils::moveTile(*FProject, source, destination))
        return;
    // The indices have shifted with the move, so the selection is rebuilt around the tile's new
    // place, and the brush is taken again to carry the new tile number.
    FSelection.resize(TTileMapEngine::of(*FProject)->tileLibrary()->getTileCount());
    FSelection.clear();
    FSelection.select(destination, true);
    FSelection.setFocused(destination);
    takeTileAsBrush(destination);
    renderTiles(false);
    showFocusedIndex();
}

void TDlgTilePalette::mouseMove(TFloatPoint position)
{
    showHoverTile(tileAt(position));
    // The drag cursor appears once the pointer is more than 4 sheet pixels away on either axis:
    // from 10 to 14 nothing changes, at 14.5 it does. This affects the cursor alone; mouseUp does
    // not ask for the distance.
    if (FDragSource && (std::abs(position.Fx - FLatestMouseDown.Fx) > 4 ||
                        std::abs(position.Fy - FLatestMouseDown.Fy) > 4))
        setCursor(Qt::DragMoveCursor);
}

void TDlgTilePalette::hideHoverTile()
{
    if (FTileZoomWindow != nullptr)
        FTileZoomWindow->hide();
}

// Shows the enlarged tile next to the pointer, or hides the popup when there is no tile map or no
// tile at this place. An index without a tile of its own shows the library's empty tile.
void TDlgTilePalette::showHoverTile(int32_t index)
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr || index < 0) {
        hideHoverTile();
        return;
    }
    ITileLibrary& library = *engine->tileLibrary();
    const TTile* tile = library.getTile(index);
    if (tile == nullptr)
        tile = library.getEmptyTile();
    if (tile == nullptr)
        return;
    TPoint pixelSize{1, 1};
    if (FProject->projectSettings() != nullptr)
        pixelSize = FProject->projectSettings()->pixelSize();
    TProjectTileView view(*FProject);
    // The popup has no owner: it floats above every window. It is made when first shown.
    if (FTileZoomWindow == nullptr)
        FTileZoomWindow = new TTileZoomWindow();
    FTileZoomWindow->showTile(*tile, index, view.pointAt(*tile),
                              TileHoverProposedZoom(FTilesDisplayFrame->scaleFactor(), tile->getWidth(),
                                                    tile->getHeight()),
                              std::max(1, pixelSize.x), std::max(1, pixelSize.y));
    // 24 pixels right of and below the pointer, or to the other side at the screen's edge.
    const QPoint pointer = QCursor::pos();
    QPoint place = pointer + QPoint(24, 24);
    // With a screen edge at 1919, a pointer at 1900 and a popup 200 wide, 1924 + 200 is too far
    // right, so the popup goes to 1900 - 200 - 8 = 1692. Each axis is handled on its own. Without
    // a screen under the pointer the first place stands.
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect desktop = screen->availableGeometry();
        if (place.x() + FTileZoomWindow->width() > desktop.right())
            place.setX(pointer.x() - FTileZoomWindow->width() - 8);
        if (place.y() + FTileZoomWindow->height() > desktop.bottom())
            place.setY(pointer.y() - FTileZoomWindow->height() - 8);
    }
    FTileZoomWindow->move(place);
    FTileZoomWindow->show();
    FTileZoomWindow->raise();
}

// Loads the tile's colour and alpha frames into the current brush, gives it the tile number and
// tells the rest of the program. If there is no engine, brush or tile, or the pick fails, no
// number is set and no event is sent.
void TDlgTilePalette::takeTileAsBrush(int32_t index)
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (engine == nullptr || brush == nullptr)
        return;
    const TTile* tile = engine->tileLibrary()->getTile(index);
    if (tile == nullptr)
        return;
    if (!brush->pickFromFrames(*tile->colorFrame(), tile->alphaFrame(),
                               TRectangle::fromValues(0, 0, tile->getWidth(), tile->getHeight()),
                               FProject->transparentColorIndex()))
        return;
    brush->setTileNumber(static_cast<uint16_t>(index));
    // The brush takes the palette of the project's selected plane, so the tile looks the same in
    // the brush as on the canvas.
    if (const TFrame* colors = FProject->getSelectedFramePlane(fctIndexedColor))
        if (TFrame* brushColors = brush->getCurrentFrame(fctIndexedColor))
            brushColors->setPalette(*colors->getRgbTablePtr(), fpsOverrideBackup);
    if (brush->isAlphaEnabled())
        if (TFrame* alpha = FProject->getSelectedFramePlane(fctAlpha))
            if (TFrame* brushAlpha = brush->getCurrentFrame(fctAlpha))
                brushAlpha->setGrayPalette(alpha->getGrayScalePalette());
    SendNow(std::make_unique<TBrushRedefinitionEvent>(brush));
    SendNow(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueBrushAttributes}));
    // Switches to placing tiles if the menu option is on. The mode is compared first, so the
    // options are not announced again when nothing changes.
    if (FMiAutoActivateTilePlaceMode->isChecked() && engine->updateMode() != tmumPlaceTiles) {
        engine->setUpdateMode(tmumPlaceTiles);
        SendNow(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueTileMappingEditOptions}));
    }
}

void TDlgTilePalette::selectTileFromBrush()
{
    FSelection.clear();
    const TBitmapBrush* brush = CurrentBitmapBrush;
    // The number is also checked against the selection's size, as a brush may carry a number the
    // library no longer reaches. The selection then stays empty.
    if (brush != nullptr && brush->tileNumber() != NoTile && brush->tileNumber() < FSelection.getSize()) {
        FSelection.select(brush->tileNumber(), true);
        FSelection.setFocused(brush->tileNumber());
    }
    showFocusedIndex();
}

void TDlgTilePalette::ensureActiveTileInView()
{
    // Uses the cell area of the current layout, so call it after renderTiles, as the event handler
    // does.
    if (FSelection.hasFocused() && FSelection.focused() < FLayout.tileCount)
        FTilesDisplayFrame->ensureVisible(FLayout.cellArea(FSelection.focused()));
}

// --- Library commands -----------------------------------------------------------------------------

void TDlgTilePalette::insertTile(bool duplicate)
{
    // The focused tile is the place of insertion, so without a focus the command does nothing. The
    // follow-up runs only when a tile was really inserted.
    if (FProject != nullptr && FSelection.hasFocused() && TTileMappingUtils::insertTile(*FProject, FSelection.focused(), duplicate))
        libraryChanged();
}

void TDlgTilePalette::joinDuplicates()
{
    if (FProject == nullptr || !FSelection.hasFocused())
        return;
    // Running tools are cancelled before the library changes under them.
    TProcessingUtil::cancelAnyTooling(FProject, false, false, false);
    if (TTileMappingUtils::joinDuplicateTiles(*FProject, FSelection.focused()))
        libraryChanged();
}

// Asks first whether tile commands are allowed now. The work covers the whole selection, not just
// the focused tile.
void TDlgTilePalette::removeSelected()
{
    if (FProject == nullptr || !TTileMappingUtils::checkTileCommandAllowed(*FProject))
        return;
    TTileMappingUtils::removeSelectedTiles(*FProject, FSelection);
    libraryChanged();
}

void TDlgTilePalette::emptySelected()
{
    if (FProject == nullptr || !TTileMappingUtils::checkTileCommandAllowed(*FProject))
        return;
    TTileMappingUtils::emptySelectedTiles(*FProject, FSelection);
    libraryChanged();
}

void TDlgTilePalette::removeUnused()
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr || !TTileMappingUtils::checkTileCommandAllowed(*FProject))
        return;
    // The unused tiles are looked up at the moment of the command, after the check, so the list
    // fits the present maps.
    TTileMappingUtils::removeTiles(*FProject, engine->findUnusedTiles());
    libraryChanged();
}

void TDlgTilePalette::emptyUnused()
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr || !TTileMappingUtils::checkTileCommandAllowed(*FProject))
        return;
    // Clears the contents instead of removing the tiles, so the library keeps its length.
    TTileMappingUtils::emptyTiles(*FProject, engine->findUnusedTiles());
    libraryChanged();
}

void TDlgTilePalette::editTileCode()
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr || !FSelection.hasFocused())
        return;
    // The focused index may have no tile behind it, in which case no dialog opens.
    TTile* tile = engine->tileLibrary()->getTile(FSelection.focused());
    if (tile == nullptr)
        return;
    TDlgTileSettings dialog(this);
    dialog.tile = tile;
    // A code is no pixel change: no undo step, but the projects are changed.
    if (dialog.exec() == QDialog::Accepted)
        engine->setUnsavedChangesToAllProjects();
}

void TDlgTilePalette::displaySettings()
{
    if (FProject == nullptr || !showsTileMap())
        return;
    TDlgTileSetWindowSettings dialog(this);
    dialog.project = FProject;
    // The column limit and the marks may have changed, and renderTiles reads both afresh.
    if (dialog.exec() == QDialog::Accepted)
        renderTiles(true);
}

// The common end of the commands that change the library: marks the projects as changed, announces
// the new frame and library, and updates this window. Call it after the change, since the tile
// count is read from the library here.
void TDlgTilePalette::libraryChanged()
{
    TTileMapEngine* engine = TileEngineOf(FProject);
    if (engine == nullptr)
        return;
    engine->setUnsavedChangesToAllProjects();
    SendNow(TFrameModificationEvent::createForActiveFrame(FProject));
    SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary}));
    // Hidden, the window is not redrawn by the event: keep the sheet in step anyway.
    FSelection.resize(engine->tileLibrary()->getTileCount());
    // Not forced, because a visible window has already been redrawn in full by the library event.
    renderTiles(false);
    showTileCount();
    showFocusedIndex();
}
