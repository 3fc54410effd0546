/*
 * Renders two canvas overlays into a bitmap first filled with one marker colour, then finds out
 * what they drew by looking for pixels that lost that colour. The first half checks the margins
 * and border around a project smaller than its view. The second half checks when tile numbers
 * appear, which depends on engine settings, layer visibility, a global preference and brush events
 * from the application event queue. Screens must be prepared again before a second render, or
 * earlier drawing would be counted too.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "canvas/pixel_viewport_limit_canvas_overlay.h"
#include "canvas/tile_index_canvas_overlay.h"
#include "core/preferences.h"
#include "model/project/project_events.h"
#include "overlay_test_support.h"
#include "support/tile_map_test_support.h"

namespace {

// Expected colours come from the running palette and not from constants, so the checks hold under
// whatever theme the platform supplies.
TPixel PaletteColor(QPalette::ColorRole role)
{
    const QColor color = QGuiApplication::palette().color(role);
    return Rgb(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
               static_cast<uint8_t>(color.blue()));
}

TRectangleList Areas(const TRectangle& area)
{
    TRectangleList list;
    list.add(area);
    return list;
}

// Distinct from every colour of the palette, so untouched pixels stand out.
const TPixel Untouched = Rgb(1, 2, 3);

} // namespace

TEST(PixelViewportLimitCanvasOverlayTest, AProjectInTheMiddleGetsMarginsAndASunkenBorder)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 10, 10), 1);
    view.canvasArea = view.visibleCanvasArea = TRectangle::fromValues(0, 0, 40, 30);
    // The 10x10 project sits at 15:10 on a 40x30 canvas at zoom 1. It therefore covers columns 15
    // to 24 and rows 10 to 19, and project pixel -15:-10 is canvas pixel 0:0.
    view.viewPortCanvas = TRectangle::fromValues(15, 10, 10, 10);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Untouched);
    TPixelViewportLimitCanvasOverlay overlay("CANVAS_ELEMENT_PIXEL_AREA_LIMIT", 9000);
    // The whole visible canvas, in project pixels.
    overlay.render(Areas(TRectangle::fromValues(-15, -10, 40, 30)), screen, view);

    const TPixel window = PaletteColor(QPalette::Window);
    const TPixel dark = PaletteColor(QPalette::Dark);
    const TPixel light = PaletteColor(QPalette::Light);
    for (const TPoint p : {TPoint{0, 0}, TPoint{39, 29}, TPoint{13, 15}, TPoint{27, 15}, TPoint{20, 8}, TPoint{20, 21}})
        EXPECT_EQ(PixelAt(screen, p.x, p.y), window) << p.x << "," << p.y;
    // The border is one pixel wide and lies just outside the project: left column 14, top row 9,
    // right column 25, bottom row 20. Dark above and left with light below and right gives the
    // sunken look.
    EXPECT_EQ(PixelAt(screen, 14, 15), dark);
    EXPECT_EQ(PixelAt(screen, 20, 9), dark);
    EXPECT_EQ(PixelAt(screen, 25, 15), light);
    EXPECT_EQ(PixelAt(screen, 20, 20), light);
    EXPECT_EQ(ChangedArea(screen, Untouched), TRectangle::fromValues(0, 0, 40, 30));
    // The project's own pixels are left alone.
    EXPECT_EQ(CountPixels(screen, Untouched), 100);

    // Only inside the areas handed over.
    PrepareScreen(screen, view, Untouched);
    // Project area -15:-10 with size 5x5 maps to canvas 0:0 with size 5x5, so just that corner may
    // change.
    overlay.render(Areas(TRectangle::fromValues(-15, -10, 5, 5)), screen, view);
    EXPECT_EQ(ChangedArea(screen, Untouched), TRectangle::fromValues(0, 0, 5, 5));
}

TEST(PixelViewportLimitCanvasOverlayTest, AProjectLargerThanTheViewShowsNoMargins)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 10, 10), 4);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Untouched);
    TPixelViewportLimitCanvasOverlay overlay("CANVAS_ELEMENT_PIXEL_AREA_LIMIT", 9000);
    // The area reaches five project pixels past each side of the 10x10 project, so an empty result
    // is not merely due to a small request.
    overlay.render(Areas(TRectangle::fromValues(-5, -5, 20, 20)), screen, view);
    EXPECT_TRUE(ChangedArea(screen, Untouched).isEmpty());
}

namespace {

// Builds a project with one numbered cell and tells whether an overlay drew anything for a given
// area. Tests change one condition at a time around that known state.
class TileIndexCanvasOverlayTest : public TileMapTestBase
{
protected:
    void TearDown() override
    {
        // The preference is global and outlives the fixture, so it is put back here; otherwise a
        // later test would find numbers enabled in the preview.
        AppPresets.showTileIndicesInPreviewWindow = false;
        TileMapTestBase::TearDown();
    }

    // Cell (1, 0) shows tile 1; every index shown.
    TProject& numberedProject()
    {
        TProject& project = makeProject(32, 16);
        addSolidTile(project, 5);
        mapOf(project).setTile(1, 0, 1);
        engineOf(project).setShowTileIndexesOnCanvas(tidmAll);
        return project;
    }

    // Whether anything was written into the screen of the whole project at zoom 4.
    bool drawsNumbers(TTileIndexCanvasOverlay& overlay, TProject& project, const TRectangle& area)
    {
        TTestCanvasView view(project.getSizeAsRectangle(), 4);
        TBaseBitmap screen;
        PrepareScreen(screen, view, Untouched);
        overlay.render(Areas(area), screen, view);
        // Any changed pixel counts as a number. The digits themselves are not examined, which
        // keeps the check independent of fonts.
        return !ChangedArea(screen, Untouched).isEmpty();
    }
};

} // namespace

TEST_F(TileIndexCanvasOverlayTest, NumbersShowWhileTheEngineShowsThemAndTheLayerIsVisible)
{
    TProject& project = numberedProject();
    TTileIndexCanvasOverlay overlay("CANVAS_ELEMENT_TILE_INDICES", 600, project);
    EXPECT_TRUE(drawsNumbers(overlay, project, project.getSizeAsRectangle()));
    // The numbered cell lies outside the right half of the 32 pixel wide project, so nothing is
    // drawn there.
    EXPECT_FALSE(drawsNumbers(overlay, project, TRectangle::fromValues(16, 0, 16, 16)));

    engineOf(project).setShowTileIndexesOnCanvas(tidmNone);
    EXPECT_FALSE(drawsNumbers(overlay, project, project.getSizeAsRectangle()));
    engineOf(project).setShowTileIndexesOnCanvas(tidmAll);
    // Indexes are set to show again first, so the switched-off sync mode is the one thing that can
    // suppress them.
    engineOf(project).setSyncModeEnabled(false);
    EXPECT_FALSE(drawsNumbers(overlay, project, project.getSizeAsRectangle()));
    engineOf(project).setSyncModeEnabled(true);
    // Sync mode is back on, which leaves the hidden active layer as the sole reason for an empty
    // screen.
    project.layerStack()->activeLayer()->setVisible(false);
    EXPECT_FALSE(drawsNumbers(overlay, project, project.getSizeAsRectangle()));
}

TEST_F(TileIndexCanvasOverlayTest, ABrushChangeRedrawsTheWholeProjectOnce)
{
    TProject& project = numberedProject();
    TTileIndexCanvasOverlay overlay("CANVAS_ELEMENT_TILE_INDICES", 600, project);
    // The overlay must exist before the event is processed, since it learns of the change by
    // listening on the queue. Delivery is immediate, so the flag can be read right after.
    AppEventQueue()->process(std::make_unique<TBrushModificationEvent>(nullptr, false));
    EXPECT_TRUE(overlay.brushTilesRedrawRequired());
    // The area handed over lies away from the numbered cell: the whole project is drawn.
    EXPECT_TRUE(drawsNumbers(overlay, project, TRectangle::fromValues(16, 0, 16, 16)));
    // Rendering used up the request. The next render keeps to the area it is given and finds no
    // number there.
    EXPECT_FALSE(overlay.brushTilesRedrawRequired());
    EXPECT_FALSE(drawsNumbers(overlay, project, TRectangle::fromValues(16, 0, 16, 16)));

    using TMakeEvent = std::unique_ptr<TAppEvent> (*)();
    // The unary plus turns each captureless lambda into a plain function pointer, giving both list
    // entries the same type.
    for (TMakeEvent makeEvent : {+[]() -> std::unique_ptr<TAppEvent> { return std::make_unique<TBrushRedefinitionEvent>(nullptr); },
                                 +[]() -> std::unique_ptr<TAppEvent> {
                                     return std::make_unique<TBrushActiveFrameChangedEvent>(nullptr);
                                 }})
    {
        std::unique_ptr<TAppEvent> event = makeEvent();
        AppEventQueue()->process(std::move(event));
        EXPECT_TRUE(overlay.brushTilesRedrawRequired());
        // Called for its side effect: rendering clears the flag, so the next event has to set it
        // anew and cannot pass on a leftover.
        drawsNumbers(overlay, project, TRectangle::fromValues(16, 0, 16, 16));
    }
}

TEST_F(TileIndexCanvasOverlayTest, ThePreviewShowsNumbersOnlyWhenAsked)
{
    TProject& project = numberedProject();
    {
        // The inner block ends the overlay's life before the last event is sent. If it stayed
        // registered, that event would reach a destroyed object.
        TTileIndexCanvasOverlay overlay("CANVAS_ELEMENT_TILE_INDICES", 600, project);
        EXPECT_TRUE(overlay.isShownOnCanvas("workWindow"));
        EXPECT_TRUE(overlay.isShownOnCanvas("fullScreenWindow"));
        EXPECT_FALSE(overlay.isShownOnCanvas("previewWindow"));
        AppPresets.showTileIndicesInPreviewWindow = true;
        EXPECT_TRUE(overlay.isShownOnCanvas("previewWindow"));
    }
    // The overlay left the bus with its destruction.
    AppEventQueue()->process(std::make_unique<TBrushModificationEvent>(nullptr, false));
}
