#pragma once

// Tile numbers over the map cells of a tile-map project, drawn by the tile
// map's own renderer. A change of the current brush makes the next render
// redraw the brush tiles over the whole project once.

#include <memory>

#include "canvas/canvas_element.h"

class ICanvasViewInformation;
class TAppEventHandler;
class TBitmapBrush;
class TBitmapFont;
class TProject;
class TTileIndexRenderer;

class TTileIndexCanvasOverlay : public TCanvasElement
{
public:
    // Visible; joins the event bus (when there is one) for its lifetime. The
    // font defaults to the program's tile-index font, the brush to the
    // current one.
    TTileIndexCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project,
                            TBitmapFont* font = nullptr, const TBitmapBrush* brush = nullptr);
    ~TTileIndexCanvasOverlay() override;

    bool isShownOnCanvas(const QString& canvasId) const override;
    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    void registerBrushTilesRedraw() { FBrushTilesRedrawRequired = true; }
    bool brushTilesRedrawRequired() const { return FBrushTilesRedrawRequired; }

private:
    bool isDisplayed() const;

    TProject& FProject;
    std::unique_ptr<TTileIndexRenderer> FTileIndexRenderer;
    bool FBrushTilesRedrawRequired = false;
    // Owned by the bus while registered.
    TAppEventHandler* FAppEventHandler = nullptr;
};
