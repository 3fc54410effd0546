/*
 * Draws tile indices over the canvas by handing the areas to redraw to a tile index renderer. An
 * event handler registered with the application's queue asks for a redraw when a brush event
 * arrives; the next render that is displayed then resets the renderer's brush tiles and draws the
 * whole project. Otherwise only the given areas are drawn, cut to the project.
 */
#include "canvas/tile_index_canvas_overlay.h"

#include "canvas/canvas_view_information.h"
#include "canvas/tile_index_font.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/tilemap/tile_index_renderer.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

// What the tile map's renderer reads of a canvas view.
class TCanvasViewGeometry : public ICanvasViewGeometry
{
public:
    // Keeps only a reference, so the adapter must not outlive the view. render creates it on the
    // stack for one call.
    explicit TCanvasViewGeometry(const ICanvasViewInformation& view) : FView(view) {}

    TRectangle getViewPortCanvas() const override { return FView.getViewPortCanvas(); }
    TRectangle getViewPortProject() const override { return FView.getViewPortProject(); }
    double getScale() const override { return FView.getScale(); }
    TFloatPoint getPixelSize() const override
    {
        const TPoint size = FView.getPixelSize();
        return TFloatPoint::from(size.x, size.y);
    }

private:
    const ICanvasViewInformation& FView;
};

class TLocalAppEventHandler : public TAppEventHandler
{
public:
    explicit TLocalAppEventHandler(TTileIndexCanvasOverlay& overlay) : FTileIndexCanvasOverlay(overlay) {}

    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr ||
               dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr ||
               dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr;
    }
    // Only notes the request; the brush tiles are reset later, in render, where a bitmap and a
    // view are at hand.
    void process(TAppEvent& /*event*/) override { FTileIndexCanvasOverlay.registerBrushTilesRedraw(); }

private:
    TTileIndexCanvasOverlay& FTileIndexCanvasOverlay;
};

} // namespace

TTileIndexCanvasOverlay::TTileIndexCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project,
                                                 TBitmapFont* font, const TBitmapBrush* brush)
    : TCanvasElement(id, zOrderPosition),
      FProject(project),
      FTileIndexRenderer(std::make_unique<TTileIndexRenderer>(project, font != nullptr ? font : &TileIndexFont(),
                                                              brush != nullptr ? brush : CurrentBitmapBrush))
{
    setVisible(true);
    // Without an event queue the overlay still works but does not hear of brush changes. The
    // returned handler is kept so that the destructor can remove it.
    if (TAppEventQueue* bus = AppEventQueue())
        FAppEventHandler = bus->addHandler(std::make_unique<TLocalAppEventHandler>(*this));
}

TTileIndexCanvasOverlay::~TTileIndexCanvasOverlay()
{
    // The handler refers to this overlay, so leaving it in the queue would let a later event reach
    // a destroyed object. The queue is fetched again because it may no longer exist.
    if (FAppEventHandler != nullptr)
        if (TAppEventQueue* bus = AppEventQueue())
            bus->removeHandler(FAppEventHandler);
}

bool TTileIndexCanvasOverlay::isShownOnCanvas(const QString& canvasId) const
{
    // The preference concerns the preview window alone; other canvases get true here, and
    // isDisplayed decides the rest.
    if (canvasId == QStringLiteral("previewWindow"))
        return AppPresets.showTileIndicesInPreviewWindow;
    return true;
}

bool TTileIndexCanvasOverlay::isDisplayed() const
{
    // All of these must hold: tile mapping on, an engine with an index display mode other than
    // tidmNone and sync mode on, and an active layer that is effectively visible.
    if (!FProject.isTileMappingEnabled())
        return false;
    const TTileMapEngine* engine = TTileMapEngine::of(FProject);
    if (engine == nullptr || engine->showTileIndexesOnCanvas() == tidmNone || !engine->syncModeEnabled())
        return false;
    const TProjectLayer* layer = FProject.layerStack()->activeLayer();
    return layer != nullptr && layer->isEffectivelyVisible();
}

void TTileIndexCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                     const ICanvasViewInformation& canvasViewInformation)
{
    // Leaving before the redraw flag is looked at keeps a request made while the indices are
    // hidden until they are displayed again.
    if (!isDisplayed())
        return;
    const TCanvasViewGeometry geometry(canvasViewInformation);
    const TRectangle projectArea = FProject.getSizeAsRectangle();
    if (FBrushTilesRedrawRequired)
    {
        // The reset comes before drawing so that the renderer does not use its old brush tiles.
        // The whole project is drawn because a changed tile may appear outside the given areas.
        FTileIndexRenderer->resetBrushTiles();
        FTileIndexRenderer->render(projectArea, canvasBitmap, geometry);
        FBrushTilesRedrawRequired = false;
        // The given areas need no second pass, as their parts inside the project have just been
        // drawn.
        return;
    }
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        // A copy, since clipping changes the rectangle. Areas wholly outside the project are
        // skipped.
        TRectangle area = projectAreas.get(i);
        if (!area.clip(projectArea).isEmpty())
            FTileIndexRenderer->render(area, canvasBitmap, geometry);
    }
}
