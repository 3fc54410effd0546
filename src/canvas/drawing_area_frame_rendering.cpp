/*
 * Turns changed project rectangles into an update of the matching part of the paint box. The
 * whole-view render and the scroll or zoom render both end in the renderCanvas that takes two
 * lists: layers are rendered again in the pixel areas, while overlay areas only get their stored
 * pixels copied and the canvas elements drawn on top. FViewPortProject, FViewPortCanvas and
 * FScaleFactor tie the coordinate systems together, so the bitmaps must match them before pixels
 * move. While view updates are ignored, requests shrink to one flag that later causes a whole
 * redraw. Between renders a timer handler redraws just the selection outline.
 */
#include "canvas/drawing_area_frame.h"

// The rendering pipeline of a view: layers -> view-port bitmap (scale 1) ->
// screen bitmap (zoomed) -> canvas elements -> background -> window.

#include <QPalette>
#include <QTimer>

#include <cmath>

#include "base/rounding.h"
#include "canvas/canvas_element.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_input.h"
#include "canvas/canvas_paint_box.h"
#include "canvas/screen_bitmap.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "model/image/indexed_bitmap.h"
#include "model/project/project.h"
#include "model/render/layer_renderer.h"

namespace {

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The cut value must fit into int32_t, as the
// cast is undefined otherwise.
int32_t TruncToInt(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// Without a canvas input object nothing holds updates back, so the answer is false.
bool ViewUpdatesIgnored()
{
    const ICanvasInput* input = CanvasInput();
    return input && input->ignoreViewUpdates();
}

// Overwrites the top byte with 255, whatever it held: 0x00336699 and 0x80336699 both become
// 0xFF336699.
TPixel OpaqueColor(uint32_t rgb)
{
    return TPixel::fromDword((rgb & 0x00FFFFFFu) | 0xFF000000u);
}

} // namespace

// Needs the view's own flag as well as a project whose display mode is not tddNone. A true result
// changes the layout of the view-port bitmap, which then spans the full project width (see
// updateBitmapAlignments).
bool TDrawingAreaFrame::isTwinImageShown() const
{
    const TProject* current = project();
    return FShowTwinImageAs3d && current && current->stereoDrawProcessor()->settings().displayMode != tddNone;
}

// The narrower case of the twin image, in which the stereo processor writes straight into the
// screen bitmap. In the other twin cases it combines the images inside the view-port bitmap, and
// the normal copy to the screen follows.
bool TDrawingAreaFrame::is3dDisplayShown() const
{
    const TProject* current = project();
    return current && isTwinImageShown() && current->isStereoDrawingEnabled()
           && current->stereoDrawProcessor()->settings().displayMode == tdd3dDisplay;
}

// Nothing here limits the result to the project; the render steps clip to FViewPortProject
// themselves.
TRectangle TDrawingAreaFrame::wholePaintBoxInProject() const
{
    return canvasToProject(getCanvasArea());
}

// The caller must have made sure that there is a project.
int32_t TDrawingAreaFrame::shownFrameIndex() const
{
    const TProject* current = project();
    return showAnimationPlayback ? current->getActiveFrameIndexWithPlayback() : current->getActiveFrameIndex();
}

void TDrawingAreaFrame::followFrame()
{
    // Centring renders again, which must not follow once more.
    static bool following = false;
    // The flag is static and so shared by all views: while one view centres itself, a render of
    // another view that this sets off does not follow either.
    if (!FFrameToFollow || following)
        return;
    following = true;
    setZoomCenter(FFrameToFollow->getZoomCenter());
    following = false;
}

// pixelAreasToRender names project areas whose layers must be drawn anew; null means that the
// pixels in the view-port bitmap are still good. overlayAreasToRender names areas where the canvas
// elements must be redrawn. A frameIndex of -1 stands for the frame shown now.
void TDrawingAreaFrame::renderCanvas(const TRectangleList* pixelAreasToRender,
                                     const TRectangleList& overlayAreasToRender, int32_t frameIndex)
{
    // The view-port bitmap first comes into being in updateBitmapAlignments, so before that there
    // is nothing to draw into.
    if (!project() || !FProjectViewPortBitmap)
        return;
    // Tested before FRenderPutOff is looked at, so that a flag set earlier in the pause is not
    // cleared by a call that cannot draw.
    if (ViewUpdatesIgnored()) {
        putOffRender();
        return;
    }
    if (FRenderPutOff) {
        // What was put off may be anywhere (a resize clears the whole screen
        // bitmap): the view is drawn whole, whatever this call asked for.
        FRenderPutOff = false;
        // The flag has to be cleared before this call, which would otherwise come back to this
        // branch without end.
        renderCanvas(frameIndex);
        return;
    }
    followFrame();
    // A selection appears with a redraw: the outline moves from then on.
    if (!FSelectionUpdateTimer->isActive())
        FSelectionUpdateTimer->start();

    // A copy, because the rendered areas are added to it and the caller's list must stay as it is.
    TRectangleList overlayAreas;
    overlayAreas.append(overlayAreasToRender);
    TRectangle renderedUnion;
    if (pixelAreasToRender) {
        for (int32_t i = 0; i < pixelAreasToRender->count(); ++i) {
            const TRectangle area = pixelAreasToRender->get(i);
            if (area.isEmpty())
                continue;
            // The rendered area can be larger than the requested one. The copy to the screen
            // overwrites the canvas elements in all of it, so the whole returned area joins the
            // overlay list.
            const TRectangle rendered = renderProjectAreaToViewPort(area, frameIndex);
            if (rendered.isEmpty())
                continue;
            overlayAreas.add(rendered);
            renderedUnion.include(rendered);
            renderViewPortToScreen(rendered);
        }
    }
    FViewPortDataRendered = true;

    // Below scale 1 a canvas pixel blends several project pixels, so the overlay areas grow by a
    // little more than one canvas pixel: at scale 0.25 the amount is 1 / 0.25 + 1 = 5 project
    // pixels.
    if (FScaleFactor < 1)
        overlayAreas.increase(static_cast<int32_t>(RoundHalfAwayFromZero(1.0 / FScaleFactor + 1)));
    overlayAreas.optimize();

    for (int32_t i = 0; i < overlayAreas.count(); ++i) {
        const TRectangle area = overlayAreas.get(i);
        if (area.isEmpty())
            continue;
        // Areas covered by the pixel list were copied in the loop above. The others still show the
        // old canvas elements, which the copy from the view-port bitmap wipes before the stack
        // draws them again.
        if (!pixelAreasToRender || !pixelAreasToRender->isCovering(area)) {
            renderViewPortToScreen(area);
            clearOutsideViewPort(projectToCanvas(area));
        }
        renderedUnion.include(area);
    }

    // Comes after all copies to the screen bitmap, which would otherwise paint over the elements.
    if (TCanvasElementStack* stack = elementStack())
        stack->render(overlayAreas, *FScreenBitmap, *this);

    // The union is a single rectangle, so two small changes in opposite corners send nearly the
    // whole view through the background step and the update.
    if (!renderedUnion.isEmpty()) {
        const TRectangle canvasArea = projectToCanvas(renderedUnion);
        applyBackground(canvasArea);
        copyToScreen(canvasArea);
    }
}

// Notes that a render was skipped, but not which areas it was for. However many requests arrive
// during a pause, one timer shot is pending at most, and with this view as its context it does not
// fire after the view is destroyed.
void TDrawingAreaFrame::putOffRender()
{
    FRenderPutOff = true;
    if (FPutOffRenderPosted)
        return;
    FPutOffRenderPosted = true;
    // Updates pause only inside the call that switches projects, and a resize
    // may reach the view there (its bottom panel takes the new project's
    // texts): by the next turn of the event loop they run again.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a request put off later can post a new shot. If updates are still
        // ignored at this point, nothing is posted again: FRenderPutOff stays set and the next
        // renderCanvas call draws the whole view.
        FPutOffRenderPosted = false;
        if (FRenderPutOff && !ViewUpdatesIgnored())
            renderCanvas(-1);
    });
}

// Draws everything by passing the paint box area as pixel list and as overlay list alike.
void TDrawingAreaFrame::renderCanvas(int32_t frameIndex)
{
    if (TCanvasElementStack* stack = elementStack())
        stack->prepareRendering();
    TRectangleList whole;
    whole.add(wholePaintBoxInProject());
    renderCanvas(&whole, whole, frameIndex);
}

// Redraws after a scroll or zoom and renders layers only where the project was not visible before.
// The old visible area and its place on the bitmap must have been saved in the two
// BeforeScaleOrMove fields before the view port changed; this call uses them up.
void TDrawingAreaFrame::renderCanvasOnViewPortChanges()
{
    // Must run while the saved areas are still set, because it carries the pixels that stay
    // visible to their new place in the view-port bitmap.
    updateBitmapAlignments(true);
    // Without a saved area no old pixels can be kept, so the whole view is rendered.
    if (FVisibleProjectAreaBeforeScaleOrMove.isEmpty()) {
        FVisibleProjectAreaBeforeScaleOrMove = {};
        FVisibleProjectAreaBeforeScaleOrMoveOnBitmap = {};
        renderCanvas(-1);
        return;
    }
    if (TCanvasElementStack* stack = elementStack())
        stack->prepareRendering();
    const TRectangle whole = wholePaintBoxInProject();
    TRectangleList overlayAreas;
    overlayAreas.add(whole);
    TRectangleList pixelAreas;
    const TRectangle& saved = FVisibleProjectAreaBeforeScaleOrMove;
    if (saved == FVisibleProjectArea) {
        // Only the scale changed: the layers stay as they are.
    } else if (saved.overlapsWith(FVisibleProjectArea)) {
        // Leaves just the newly visible part. If columns 0 to 99 were visible and now 30 to 129
        // are, only the strip from 100 to 129 is rendered.
        pixelAreas.addCutOut(FVisibleProjectArea, saved);
        pixelAreas.optimize();
    } else {
        pixelAreas.add(whole);
    }
    // The overlay list is the whole paint box even when few layers are rendered, since the kept
    // pixels now belong at other places or in another size on the screen bitmap.
    renderCanvas(&pixelAreas, overlayAreas, -1);
    // Left set, the saved areas would let a later call reuse pixels by an outdated position.
    FVisibleProjectAreaBeforeScaleOrMove = {};
    FVisibleProjectAreaBeforeScaleOrMoveOnBitmap = {};
}

// Brings both bitmaps to the size the view needs now. With optimizeMovement it also keeps the
// pixels that remain visible; without it just sizes and the column offset are brought up to date.
// Returns true on every path.
bool TDrawingAreaFrame::updateBitmapAlignments(bool optimizeMovement)
{
    if (FScreenBitmap->getWidth() != FPaintbox->width() || FScreenBitmap->getHeight() != FPaintbox->height()) {
        FScreenBitmap->resize(FPaintbox->width(), FPaintbox->height(), false);
        FScreenBitmap->fill(OpaqueColor(palette().color(QPalette::Window).rgb()));
    }
    if (!FProjectViewPortBitmap)
        FProjectViewPortBitmap = std::make_unique<TBaseBitmap>();
    const TProject* current = project();
    const TPoint required = isTwinImageShown() && current ? TPoint{current->getWidth(), FViewPortProject.height}
                                                           : TPoint{FViewPortProject.width, FViewPortProject.height};

    std::unique_ptr<TBaseBitmap> setAside;
    TRectangle validOnOldBitmap = FVisibleProjectAreaBeforeScaleOrMoveOnBitmap;
    TRectangle validOnNewBitmap;
    if (optimizeMovement && !FVisibleProjectAreaBeforeScaleOrMove.isEmpty()) {
        TRectangle stillShown = FVisibleProjectAreaBeforeScaleOrMove;
        // Cuts the kept area to the new view port and moves the matching rectangle on the old
        // bitmap along with it. If an area 100 wide at project column 0 and bitmap column 0 meets
        // a view port starting at 30, columns 30 to 99 are read from old column 30 and go to new
        // column 0.
        stillShown.clipAndDelta(validOnOldBitmap, FViewPortProject);
        validOnNewBitmap = projectToProjectViewPort(stillShown);
        if (!validOnNewBitmap.isEmpty()) {
            const bool samePlace = validOnNewBitmap == validOnOldBitmap;
            const bool sameSize = FProjectViewPortBitmap->getWidth() == required.x
                                  && FProjectViewPortBitmap->getHeight() == required.y;
            // Pixels that keep both their place and the bitmap size need no copy. In the other
            // cases the old bitmap is set aside as the source, so that source and target cannot
            // overlap.
            if (!samePlace || !sameSize) {
                setAside = std::move(FProjectViewPortBitmap);
                FProjectViewPortBitmap = std::make_unique<TBaseBitmap>();
            }
        }
    }
    // Relies on resize leaving the contents alone when the size is unchanged: this runs for each
    // rendered area, and pixels outside that area are still needed.
    FProjectViewPortBitmap->resize(required.x, required.y, false);
    // With a twin image the bitmap columns count from the left edge of the project instead of the
    // view port, so a view port starting at 40 needs an offset of 40.
    FMergeBitmapViewPortProjectXOffset = isTwinImageShown() ? FViewPortProject.left : 0;
    if (setAside)
        FProjectViewPortBitmap->setPixelsFast(validOnNewBitmap.left, validOnNewBitmap.top, validOnNewBitmap.width,
                                              validOnNewBitmap.height, *setAside, validOnOldBitmap.left,
                                              validOnOldBitmap.top);
    return true;
}

// Scaling down mixes neighbouring pixels, so the area grows by three canvas pixels measured in
// project pixels. With pixel size 1 and scale 0.5 that is 3 / 0.5 = 6 in each direction.
TRectangle TDrawingAreaFrame::growAreaForReducedZoom(const TRectangle& area) const
{
    if (FScaleFactor >= 1)
        return area;
    const TPoint pixelSize = getPixelSize();
    TRectangle grown = area;
    return grown.enlarge(static_cast<int32_t>(RoundHalfToEven(3.0 * pixelSize.x / FScaleFactor)),
                         static_cast<int32_t>(RoundHalfToEven(3.0 * pixelSize.y / FScaleFactor)));
}

// Works on a copy because increase changes its rectangle. With the setting off the area comes back
// as it was, and including it in the render area adds nothing.
TRectangle TDrawingAreaFrame::growAreaForPixelPerfect(const TRectangle& area) const
{
    TRectangle grown = area;
    return ExternalPresets.tools.pixelPerfectDrawingEnabled ? grown.increase() : grown;
}

// Effects can change pixels outside the area that was edited, so the layer stack decides how far
// to go. Needs a project.
TRectangle TDrawingAreaFrame::growAreaForEffects(const TRectangle& area) const
{
    return project()->layerStack()->getEnlargedEffectRenderArea(area);
}

// Returns a fresh empty rectangle when there is no overlap, not whatever position the clipping
// left behind.
TRectangle TDrawingAreaFrame::clipToProjectViewPort(const TRectangle& area) const
{
    TRectangle clipped = area;
    clipped.clip(FViewPortProject);
    if (clipped.isEmpty())
        return {};
    return clipped;
}

// Renders the layers of one project area into the view-port bitmap and returns the area really
// rendered, which can be larger than requested but stays within FViewPortProject. An empty result
// means that nothing was drawn and the caller has nothing to copy.
TRectangle TDrawingAreaFrame::renderProjectAreaToViewPort(TRectangle area, int32_t frameIndex)
{
    TProject* current = project();
    if (!current || ViewUpdatesIgnored() || area.isEmpty())
        return {};
    const TStereoDrawProcessor& stereo = *current->stereoDrawProcessor();
    const bool twin = isTwinImageShown();
    // A twin image takes the full required width whichever columns changed; only the rows stay
    // limited to the area.
    if (twin) {
        if (!stereo.isAreaWithinCanvasViewPort(area, FViewPortProject))
            return {};
        const TRectangle required = stereo.recalculateRequiredSize(FViewPortProject);
        area.left = required.left;
        area.width = required.width;
    }
    area.clip(FViewPortProject);
    if (area.isEmpty())
        return {};
    updateBitmapAlignments(false);

    // Each growth starts from the same area and the results are united, so they do not add up:
    // growing by 1 for one reason and by 6 for another gives 6, not 7.
    TRectangle renderArea = area;
    renderArea.include(growAreaForPixelPerfect(area));
    renderArea.include(growAreaForEffects(area));
    renderArea.include(growAreaForReducedZoom(area));
    renderArea = clipToProjectViewPort(renderArea);
    if (renderArea.isEmpty() || projectToCanvas(renderArea).isEmpty())
        return {};

    int32_t renderWidth = renderArea.width;
    // Adds twice the base offset and takes off the left column: a width of 320 at column 10 with a
    // base offset of 16 gives 320 + 32 - 10 = 342.
    if (twin)
        renderWidth += 2 * stereo.settings().baseOffset - renderArea.left;

    TProjectLayerStack& layers = *current->layerStack();
    TLayerRenderer renderer(current);
    renderer.additive = false;
    renderer.layerSelection = flsVisible;
    if (layers.hasEffectsToBeRendered())
        renderer.setLayerRenderBitmap(layers.getSingleLayerRenderBitmap());
    // During playback the frame shown can differ from the active one, so -1 is resolved here at
    // the last moment.
    renderer.frameIndex = frameIndex == -1 ? shownFrameIndex() : frameIndex;
    renderer.renderElements = {lrePixels, lreEffects, lreBrushPreview, lreFloatingPixels};
    if (showLightTable)
        renderer.renderElements.include(lreLightTable);
    // Place in the view-port bitmap. For a render area at column 50 and a view port starting at 40
    // this is column 10, or column 50 with a twin image because of the offset.
    const TPoint destination{renderArea.left + FMergeBitmapViewPortProjectXOffset - FViewPortProject.left,
                             renderArea.top - FViewPortProject.top};
    renderer.render(*FProjectViewPortBitmap,
                    TRectangle::fromValues(renderArea.left, renderArea.top, renderWidth, renderArea.height),
                    destination.x, destination.y);
    // Widened before multiplying, so that the product is formed in 64 bits.
    FLayerPixelsRendered += int64_t{renderWidth} * renderArea.height;

    TRectangle source = TRectangle::fromValues(destination.x, destination.y, renderWidth, renderArea.height);
    if (twin) {
        const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
        if (is3dDisplayShown()) {
            stereo.render3dImageToCanvas(*FProjectViewPortBitmap, source, *FScreenBitmap,
                                         projectToCanvas(renderArea).getTopLeft(), TruncToInt(toCanvas.Fx),
                                         TruncToInt(toCanvas.Fy), FViewPortCanvas, FViewPortProject.getTopLeft());
        } else {
            // The anaglyph is combined in place inside the view-port bitmap.
            const TRectangle required = stereo.recalculateRequiredSize(FViewPortProject);
            const TPoint target{renderArea.left - required.left, renderArea.top - required.top};
            stereo.render3dImageToCanvas(*FProjectViewPortBitmap, source, *FProjectViewPortBitmap, target, 1, 1,
                                         FProjectViewPortBitmap->getSizeAsRectangle(),
                                         FViewPortProject.getTopLeft());
            // From here on the combined image is the valid one, and it lies at the target, not
            // where the layers were rendered.
            source.setTopLeft(target);
        }
    }
    renderIndicatorLayer(source, renderArea);
    return renderArea;
}

// Blends the indicator marks over the layer pixels just rendered, so it has to follow
// renderer.render for the same area. A twin image shows no marks.
void TDrawingAreaFrame::renderIndicatorLayer(const TRectangle& sourceArea, const TRectangle& projectArea)
{
    const TProject* current = project();
    const TFrame* indicator = current ? current->indicatorLayer() : nullptr;
    if (!FShowIndicatorLayer || isTwinImageShown() || !indicator)
        return;
    const TPoint place{projectArea.left - FViewPortProject.left, projectArea.top - FViewPortProject.top};
    if (place != sourceArea.getTopLeft())
        FProjectViewPortBitmap->setPixels(place.x, place.y, sourceArea.width, sourceArea.height,
                                          *FProjectViewPortBitmap, sourceArea.left, sourceArea.top);
    // The frame's bytes serve as colour and as alpha indexes: 0 faint, 1 opaque.
    TByteArray8 alphaLevels{};
    alphaLevels[0] = 192;
    alphaLevels[1] = 255;
    TIndexedBitmapAlphaTransparency marks;
    const uint8_t* indexes = indicator->picture().getPointer();
    marks.setDataSource(indexes, indexes, indicator->width(), indicator->height(), *indicator->getRgbTablePtr(),
                        alphaLevels);
    // The target counts from the view port, while the position in the marks counts from the
    // project origin, since the indicator frame is addressed in project coordinates.
    FProjectViewPortBitmap->combinePixels(place.x, place.y, sourceArea.width, sourceArea.height, marks,
                                          projectArea.left, projectArea.top, 255);
}

// Copies project pixels from the view-port bitmap to the screen bitmap at the current zoom,
// without rendering layers. Whatever the canvas elements drew there before is overwritten.
void TDrawingAreaFrame::renderViewPortToScreen(TRectangle area)
{
    const TRectangle unclipped = area;
    area.clip(FViewPortProject);
    // The paint box's hidden margins are never shown: nothing is scaled there.
    area.clip(getVisibleProjectArea());
    if (area.isEmpty() || !FProjectViewPortBitmap)
        return;
    const TRectangle source = projectToProjectViewPort(area);
    const TRectangle destination = projectToCanvas(area);
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    if (is3dDisplayShown()) {
        project()->stereoDrawProcessor()->render3dImageToCanvas(
            *FProjectViewPortBitmap, unclipped, *FScreenBitmap, destination.getTopLeft(), TruncToInt(toCanvas.Fx),
            TruncToInt(toCanvas.Fy), FViewPortCanvas, FViewPortProject.getTopLeft());
    } else if (FScaleFactor < 1) {
        // Both origins are those of the whole view port and not of the area, so a canvas pixel is
        // computed from the same project pixels whichever partial area is redrawn.
        FScreenBitmap->setPixels(destination, FViewPortCanvas.getTopLeft(), *FProjectViewPortBitmap, TPoint{0, 0},
                                 toCanvas.Fx, toCanvas.Fy, base_bitmap::rmAlignedBilinear);
    } else if (FScaleFactor != 1 || getPixelSize() != TPoint{1, 1}) {
        // Every project pixel becomes a solid block.
        FScreenBitmap->setPixels(destination.left, destination.top, TruncToInt(toCanvas.Fx),
                                 TruncToInt(toCanvas.Fy), *FProjectViewPortBitmap, source.left, source.top,
                                 source.width, source.height);
    } else {
        FScreenBitmap->setPixelsFast(destination.left, destination.top, destination.width, destination.height,
                                     *FProjectViewPortBitmap, source.left, source.top);
    }
}

// Fills the part of canvasArea that lies outside FViewPortCanvas with the window colour and leaves
// the project pixels alone.
void TDrawingAreaFrame::clearOutsideViewPort(const TRectangle& canvasArea)
{
    // The canvas elements draw the surroundings of the project; this keeps
    // stale pixels from showing where none does.
    if (canvasArea.isEmpty())
        return;
    const TPixel color = OpaqueColor(palette().color(QPalette::Window).rgb());
    TRectangle inside = canvasArea;
    inside.clip(FViewPortCanvas);
    if (inside.isEmpty()) {
        FScreenBitmap->fill(canvasArea, color);
        return;
    }
    const int32_t right = canvasArea.left + canvasArea.width;
    const int32_t bottom = canvasArea.top + canvasArea.height;
    const int32_t insideBottom = inside.top + inside.height;
    // The strips above and below take the full width, those at the sides only the height of the
    // inner part, so nothing is filled twice. For a 100 x 80 area at 0,0 with an inner part of 60
    // x 40 at 10,20 they measure 100 x 20, 100 x 20, 10 x 40 and 30 x 40.
    FScreenBitmap->fill(TRectangle::fromValues(canvasArea.left, canvasArea.top, canvasArea.width,
                                               inside.top - canvasArea.top),
                        color);
    FScreenBitmap->fill(TRectangle::fromValues(canvasArea.left, insideBottom, canvasArea.width, bottom - insideBottom),
                        color);
    FScreenBitmap->fill(TRectangle::fromValues(canvasArea.left, inside.top, inside.left - canvasArea.left,
                                               inside.height),
                        color);
    FScreenBitmap->fill(TRectangle::fromValues(inside.left + inside.width, inside.top,
                                               right - inside.left - inside.width, inside.height),
                        color);
}

// Runs after the elements have drawn, and only inside the project's canvas area, so the
// surroundings keep their colour. Needs a project.
void TDrawingAreaFrame::applyBackground(TRectangle canvasArea)
{
    canvasArea.clip(FViewPortCanvas);
    canvasArea.clip(getVisibleCanvasArea());
    if (canvasArea.isEmpty())
        return;
    const TProjectLayerStack& layers = *project()->layerStack();
    switch (layers.backGroundMode) {
    case lbmTransparencyPattern:
        // Anchored to the canvas: the checkerboard stays put while the project scrolls.
        FScreenBitmap->applyTransparencyPattern(canvasArea, 0, 0);
        break;
    case lbmColor:
        FScreenBitmap->applyTransparencyColor(canvasArea, OpaqueColor(layers.backgroundColor));
        break;
    case lbmPaletteIndex: {
        const TProjectLayer* layer = layers.activeLayerWithFrames();
        const TRGBTable8* table =
            layer && layer->hasFrames() ? layer->framePlanes()->getRootRGBTablePtr() : nullptr;
        // Opaque black is used when no layer with frames or no colour table exists. The alpha
        // stays 255 in either case, as only red, green and blue are taken from the table.
        TPixel color = TPixel::fromDword(0xFF000000u);
        if (table) {
            // The mask keeps the index between 0 and 255, so 260 reads entry 4.
            const TRGBTableEntry& entry = (*table)[size_t(layers.backgroundColorIndex & 255)];
            color.red = entry.red;
            color.green = entry.green;
            color.blue = entry.blue;
        }
        FScreenBitmap->applyTransparencyColor(canvasArea, color);
        break;
    }
    }
}

// Asks the paint box to update the visible part only; an area lying wholly in the hidden margins
// asks for nothing.
void TDrawingAreaFrame::copyToScreen(TRectangle canvasArea)
{
    canvasArea.clip(getVisibleCanvasArea());
    if (canvasArea.isEmpty())
        return;
    paintBox()->update(canvasArea.left, canvasArea.top, canvasArea.width, canvasArea.height);
}

// Tells whether the timer runs, not whether a selection exists: after a redraw without a selection
// this stays true until the next tick stops the timer.
bool TDrawingAreaFrame::isSelectionOutlineMoving() const
{
    return FSelectionUpdateTimer->isActive();
}

// Redraws the selection outline without rendering layers or copying the view-port bitmap.
void TDrawingAreaFrame::selectionUpdateTimerTimer()
{
    const TProject* current = project();
    if (!current) {
        FSelectionUpdateTimer->stop();
        return;
    }
    const IProjectFloatingSelection* floating = current->floatingSelection();
    const bool selectionShown = current->pixelSelection()->active() || (floating && floating->isActive());
    // Without an outline the timer rests, so that an idle program is not
    // woken ten times a second; the next redraw starts it again.
    if (!selectionShown) {
        FSelectionUpdateTimer->stop();
        return;
    }
    // The timer keeps running during playback and merely skips its work, so the outline moves
    // again afterwards without waiting for a redraw.
    const IProjectPlayback* playback = current->playback();
    if (playback && playback->isPlaying())
        return;
    TCanvasElementStack* stack = elementStack();
    TCanvasElement* outline = stack ? stack->findElement(QStringLiteral("CANVAS_ELEMENT_SELECTION_SHAPE")) : nullptr;
    if (!outline || !outline->displaysOnCanvas(FCanvasId))
        return;
    // Draws on the screen bitmap as the last render left it, so the element itself has to replace
    // the pixels of its previous outline.
    outline->render(getVisibleProjectArea(), *FScreenBitmap, *this);
    copyToScreen(getVisibleCanvasArea());
}
