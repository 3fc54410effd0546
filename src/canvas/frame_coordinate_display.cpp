/*
 * Shows values reported through application events in a row of panels. initialize registers a
 * handler whose filter accepts three event types and whose second callback passes each to its show
 * method; that method fills or hides its panels and then lays out the row again. Tile geometry and
 * the start-with-one preference are read anew for each report. The handler refers to this widget,
 * so tearDown has to remove it before the widget is gone.
 */
#include "canvas/frame_coordinate_display.h"

#include <memory>

#include "canvas/info_panel.h"
#include "canvas/view_information_texts.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"

// Any failed condition returns the default geometry, so sizes set here are above zero. An update
// mode other than the two tested keeps the default mode although the sizes are set.
TTileGeometry CurrentTileGeometry()
{
    TTileGeometry tiles;
    const TProject* project = CurrentProject;
    if (!project || !project->isTileMappingEnabled())
        return tiles;
    const auto* engine = dynamic_cast<const TTileMapEngine*>(project->tileMapEngine());
    if (!engine || engine->tileWidth() <= 0 || engine->tileHeight() <= 0)
        return tiles;
    tiles.tileWidth = engine->tileWidth();
    tiles.tileHeight = engine->tileHeight();
    if (engine->updateMode() == tmumPlaceTiles)
        tiles.mode = tdmTilePlacement;
    else if (engine->updateMode() == tmumModifyTiles)
        tiles.mode = tdmTileModification;
    return tiles;
}

TFrameCoordinateDisplay::TFrameCoordinateDisplay(QWidget* parent) : QWidget(parent)
{
    // The order fixes the indexes that the panel getters read, from 0 for the canvas position to 4
    // for the angle.
    for (const char* hint : {"Canvas Position", "Stroke Start Position", "Stroke End Position", "Object/Area Size", ""})
        FPanels.push_back(new TInfoPanel(this, QString::fromUtf8(hint)));
}

TFrameCoordinateDisplay::~TFrameCoordinateDisplay()
{
    tearDown();
}

// Does nothing when already registered. Without an event queue nothing is registered, and a later
// call can try again.
void TFrameCoordinateDisplay::initialize()
{
    if (FLocalAppEventHandler || !AppEventQueue())
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // This filter and the dispatch below must name the same event types; a new one has to be added
    // to both.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TCursorPositionInfoEvent*>(&event) != nullptr
               || dynamic_cast<const TObjectStartEndInfoEvent*>(&event) != nullptr
               || dynamic_cast<const TObjectSizeInfoEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        if (const auto* position = dynamic_cast<const TCursorPositionInfoEvent*>(&event))
            showCursorPosition(*position);
        else if (const auto* startEnd = dynamic_cast<const TObjectStartEndInfoEvent*>(&event))
            showStartEnd(*startEnd);
        else if (const auto* size = dynamic_cast<const TObjectSizeInfoEvent*>(&event))
            showObjectSize(*size);
    };
    // The queue takes over the handler; the member is just a plain pointer kept for removing it.
    FLocalAppEventHandler = AppEventQueue()->addHandler(std::move(handler));
}

// Can be called repeatedly, since the pointer is cleared each time.
void TFrameCoordinateDisplay::tearDown()
{
    if (FLocalAppEventHandler && AppEventQueue())
        AppEventQueue()->removeHandler(FLocalAppEventHandler);
    FLocalAppEventHandler = nullptr;
}

void TFrameCoordinateDisplay::showOrHide(TInfoPanel* panel, const QString& text, bool shown)
{
    if (shown)
        panel->showInfoText(text);
    else
        panel->hide();
}

// An empty position hides the panel; the text is built regardless.
void TFrameCoordinateDisplay::showCursorPosition(const TCursorPositionInfoEvent& event)
{
    const TFloatPoint& position = event.canvasPosition();
    showOrHide(panelCanvasPosition(),
               CursorPositionText(position, event.showFraction(), CurrentTileGeometry(),
                                  Preferences.coordinatesStartWithOne),
               !position.isEmpty());
    arrangePanels();
}

void TFrameCoordinateDisplay::showStartEnd(const TObjectStartEndInfoEvent& event)
{
    const TTileGeometry tiles = CurrentTileGeometry();
    const bool startWithOne = Preferences.coordinatesStartWithOne;
    showOrHide(panelStartPosition(), StartEndText(event.startPosition(), tiles, startWithOne),
               !event.startPosition().isEmpty());
    showOrHide(panelEndPosition(), StartEndText(event.endPosition(), tiles, startWithOne),
               !event.endPosition().isEmpty());
    arrangePanels();
}

// The report names the values it carries. One it leaves out has its panel hidden, even if an
// earlier report had shown it.
void TFrameCoordinateDisplay::showObjectSize(const TObjectSizeInfoEvent& event)
{
    const TObjectSizeInfoElements elements = event.elements();
    showOrHide(panelObjectSize(), ObjectSizeText(event.width(), event.height(), CurrentTileGeometry()),
               elements.contains(osieSize));
    showOrHide(panelAngle(), AngleText(event.angle()), elements.contains(osieAngle));
    arrangePanels();
}

// Has to follow each change of text or visibility. Visible panels 80 and 60 wide with a hidden one
// between them go to 0 and 80, and the strip becomes 80 + 60 + 4 = 144 wide.
void TFrameCoordinateDisplay::arrangePanels()
{
    int x = 0;
    int height = 0;
    for (TInfoPanel* panel : FPanels) {
        // isHidden is false for a shown panel even while the strip itself is not on screen yet, so
        // such a panel still gets its place.
        if (panel->isHidden())
            continue;
        panel->move(x, 0);
        x += panel->claimedWidth();
        height = std::max(height, panel->height());
    }
    setFixedWidth(x + 4);
    // With every panel hidden the last minimum height stays, so the strip does not collapse.
    if (height > 0)
        setMinimumHeight(height);
}
