/*
 * Turns a freehand stroke into random brush stamps or Gaussian-weighted colour blending.
 * beginStroke refreshes the palette and weight table and prepares the paint handler, then
 * sprayStep does the work for the first point and for each later cursor move. sprayStep expands
 * the movement into symmetry lines, sends their points through sprayAt to sprayDots or
 * sprayAirbrush, and collects the touched area in FModifiedArea. endStroke stores that area when
 * it is not empty, while stop reverts it. FSprayRadius, set only by buildWeightTable, links the
 * steps: area, dot distance and weights all depend on it.
 */
#include "tools/set/spray_tool.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/boolean_map.h"
#include "base/rounding.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/image/line.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/anti_aliasing.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/rgba_processing.h"
#include "tools/framework/symmetry_utils.h"

namespace {

// Built on first use and shared by all callers. Until it is seeded it runs from the standard
// default seed, so the sequence is then the same at each program start.
std::mt19937& SprayGenerator()
{
    static std::mt19937 generator;
    return generator;
}

// With no event queue the event is simply destroyed, so callers need no check of their own.
void Send(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

TPoint Floored(const TFloatPoint& position)
{
    return position.intPoint(false);
}

// Gives palette index 0 when the shared UI values do not exist; otherwise the chosen colour is
// narrowed to one byte.
uint8_t DrawingColor(bool foreground)
{
    if (SharedGlobalUIValues == nullptr)
        return 0;
    return static_cast<uint8_t>(foreground ? SharedGlobalUIValues->foregroundDrawingColor()
                                           : SharedGlobalUIValues->backgroundDrawingColor());
}

} // namespace

void SeedSprayGenerator(uint32_t seed)
{
    SprayGenerator().seed(seed);
}

// The remainder maps a 32-bit draw into the range: a draw of 725 with range 360 gives 5. A range
// below 1 returns before drawing, so it does not advance the generator, which matters for
// sequences fixed by a seed.
int32_t SprayRandom(int32_t range)
{
    if (range < 1)
        return 0;
    return static_cast<int32_t>(SprayGenerator()() % static_cast<uint32_t>(range));
}

TSprayTool::TSprayTool(TDrawingFramework& drawingFramework)
    : TPaintFreehandTool(drawingFramework), FAirbrushColorTable(std::make_unique<TColorTable>())
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    FShowBrushSymmentry = true;
    FRewindAnimBrushAfterUse = true;
    FSupportsDoubleClick = false;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
}

TSprayTool::~TSprayTool() = default;

// A cursor chosen by the base class wins; only the default one is replaced by the spray cursor.
int32_t TSprayTool::getCursor() const
{
    const int32_t cursor = TPaintFreehandTool::getCursor();
    return cursor == crDefault ? SprayCursor : cursor;
}

QString TSprayTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.spray.usage.hint"));
}

// Only dots go through the paint mode handler and can therefore edit the selection. The airbrush
// writes to the colour and alpha planes itself, so it never counts as a selection edit, even in
// PMSelection.
bool TSprayTool::modifiesPixelSelection() const
{
    return drawingFramework().paintMode() == PMSelection && AppPresets.brushSprayType == stDots;
}

// Calls the TBrushDrawTool version by name, not that of the direct base. The weight table and
// FSprayRadius survive, so the next stroke with the same radius reuses them; FLastStrokePos is
// cleared by beginStroke instead.
void TSprayTool::reset()
{
    TBrushDrawTool::reset();
}

void TSprayTool::cursorLeave()
{
    TPaintFreehandTool::cursorLeave();
}

// --- Weights ---------------------------------------------------------------------------------

void TSprayTool::buildWeightTable(int32_t radius)
{
    // FSprayRadius starts at 0, so a first call with radius 0 leaves the table empty, which weight
    // answers with 0.
    if (radius == FSprayRadius)
        return;
    FSprayRadius = radius;
    // The table has its full size whatever the radius, so the row length stays constant, and
    // entries outside the current radius are 0.
    FGaussArray.assign(WeightRowLength * WeightRowLength, 0.0f);
    if (radius <= 0)
        return;
    // Sigma is chosen so that the curve falls to 0.001 at distance radius, which makes the weight
    // 0.001 to the power (d / radius) squared. For radius 10 the centre gets 1, distance 5 about
    // 0.178 and distance 8 about 0.012.
    const double sigma = std::sqrt(-(static_cast<double>(radius) * radius) / std::log(0.001));
    for (int32_t dx = 0; dx <= radius; ++dx) {
        for (int32_t dy = 0; dy <= radius; ++dy) {
            const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            const auto value = static_cast<float>(std::exp(-std::pow(d / sigma, 2)));
            const size_t at = static_cast<size_t>(dx) * WeightRowLength + static_cast<size_t>(dy);
            // Weights below 0.01 are cut to 0, so the visible spray ends at about 0.82 of the
            // radius: with radius 10, distance 9 would give about 0.004 and is dropped.
            FGaussArray[at] = value < 0.01f ? 0.0f : value;
        }
    }
}

// The table holds one quadrant only, so the signs of the offsets are dropped. Offsets up to
// MaxRadius + 1 are valid indices; larger ones, or a table not yet built, give 0.
float TSprayTool::weight(int32_t dx, int32_t dy) const
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    if (dx > MaxRadius + 1 || dy > MaxRadius + 1 || FGaussArray.empty())
        return 0;
    return FGaussArray[static_cast<size_t>(dx) * WeightRowLength + static_cast<size_t>(dy)];
}

// --- Stroke ----------------------------------------------------------------------------------

void TSprayTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    TBitmapBrush* brush = getBrushUsed();
    if (project == nullptr || brush == nullptr)
        return;
    // An empty last position makes the first step spray at the press point instead of drawing a
    // line from the previous stroke.
    FLastStrokePos = TFloatPoint::asEmpty();
    if (const TFrame* colorFrame = project->getSelectedFramePlane(fctIndexedColor))
        FAirbrushColorTable->setPalette(*colorFrame->getRgbTablePtr());
    // Must run before sprayStep, which relies on FSprayRadius. The radius stays fixed for the
    // whole stroke, whereas type, pressure and flatness are read from the presets at each step.
    // The cap keeps the offsets within the table.
    buildWeightTable(std::min(AppPresets.brushSprayRadius, MaxRadius));
    if (modifiesPixelSelection()) {
        ensurePixelSelection(activeDrawAction() == cdaBackground);
        // Without a selection to edit there is nothing to spray on, so the stroke is dropped
        // before the handler is prepared.
        if (!project->isPixelSelectionEnabled()) {
            reset();
            return;
        }
    }
    hideBrushPreview();
    // sprayDots stamps through this handler, so it has to be ready before the first sprayStep.
    preparePaintModeDrawHandler(brush->getOrigin(projectPos, true), activeDrawAction() == cdaBackground, false,
                                drawingFramework().paintMode());
    sprayStep(projectPos, false);
    drawingFramework().processPendingViewUpdates();
}

void TSprayTool::continueStroke(const TFloatPoint& projectPos)
{
    if (activeDrawAction() == cdaForeground || activeDrawAction() == cdaBackground) {
        sprayStep(projectPos, true);
        drawingFramework().processPendingViewUpdates();
    }
    Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

// A stroke that touched nothing stores nothing. Storing also resets the tool, so each stroke
// begins with a clean state.
void TSprayTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    if (!FModifiedArea.isEmpty())
        postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
}

void TSprayTool::postProcessAndStoreChanges()
{
    storeModification(true);
    reset();
}

// With no draw action begun there is nothing to store, and the base class finish is not called
// either.
void TSprayTool::finish()
{
    if (initialDrawAction() == cdaNone) {
        reset();
        return;
    }
    postProcessAndStoreChanges();
    drawingFramework().processPendingViewUpdates();
    TPaintFreehandTool::finish();
}

// The counterpart of finish: changes still open are reverted, not stored.
void TSprayTool::stop(bool toolSwitch)
{
    revertAllModified();
    reset();
    drawingFramework().processPendingViewUpdates();
    TPaintFreehandTool::stop(toolSwitch);
}

TRectangle TSprayTool::sprayArea(const TPoint& point) const
{
    const int32_t r = FSprayRadius;
    // The square spans x - r to x + r - 1: for x = 50 and r = 10, columns 40 to 59. Column x + r
    // is left out at no cost, because the airbrush weight there is already 0.
    TRectangle area = TRectangle::fromValues(point.x - r, point.y - r, 2 * r, 2 * r);
    if (AppPresets.brushSprayType == stDots) {
        if (const TBitmapBrush* brush = getBrushUsed()) {
            // Dots reach beyond the radius by part of the brush, so the area grows by a whole
            // brush size on each side. With x = 50, r = 10 and a brush 8 wide it covers columns 32
            // to 67.
            area.left -= brush->width();
            area.top -= brush->height();
            area.width += 2 * brush->width();
            area.height += 2 * brush->height();
        }
    }
    return area;
}

void TSprayTool::sprayStep(const TFloatPoint& projectPos, bool checkMovement)
{
    TProject* project = getActiveProject();
    if (project == nullptr || projectPos.isEmpty())
        return;
    makeAreaVisible(sprayArea(Floored(projectPos)));
    Send(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    // Movement within one pixel adds no paint: going from 10.2 to 10.9 sprays nothing. The first
    // step passes false, so a plain click still sprays.
    if (checkMovement && !FLastStrokePos.isEmpty() && Floored(FLastStrokePos) == Floored(projectPos))
        return;

    const TFloatPoint from = FLastStrokePos.isEmpty() ? projectPos : FLastStrokePos;
    const TLinePointsArray lines = TSymmetryUtils::getSymmetryLines(*project->symmetry(), from, projectPos);
    const TCanvasModificationProcessingOptions options{cmpoRestorByPixelSelection, cmpoPatternDrawing,
                                                       cmpoSimpleStereoDrawing, cmpoTileMappingPreview};
    TRectangle changed;
    for (const TLinePoints& segment : lines) {
        TLine line(segment.startPosition, segment.endPosition);
        line.process([this](int32_t x, int32_t y, TLine&, int32_t) { sprayAt(x, y); });
        // The path between the ends is straight, so the rectangle around both end squares also
        // covers the spray of every point between them.
        TRectangle ends = sprayArea(segment.startPosition);
        ends.include(sprayArea(segment.endPosition));
        changed.include(processCanvasChanges(ends, options));
    }
    FModifiedArea.include(changed);
    FLastStrokePos = projectPos;
    // Both the changed and the propagated area go into FModifiedArea, so storing covers both. For
    // the view, an empty propagated area means that the changed area is shown instead.
    const TRectangle propagated = getPropagatedArea(changed);
    FModifiedArea.include(propagated);
    includeAreaForViewUpdate(propagated.isEmpty() ? changed : propagated);
}

void TSprayTool::sprayAt(int32_t x, int32_t y)
{
    if (AppPresets.brushSprayType == stAirBrush)
        sprayAirbrush(x, y, DrawingColor(activeDrawAction() == cdaForeground));
    else
        sprayDots(x, y);
}

// --- Dots --------------------------------------------------------------------------------------

void TSprayTool::sprayDots(int32_t x, int32_t y)
{
    const TBitmapBrush* brush = getBrushUsed();
    if (brush == nullptr)
        return;
    const int32_t r = FSprayRadius;
    // Sets the number of rounds, n + 1, so even a small radius gives one. Radius 20 at pressure 50
    // gives n = 5: six rounds of 6 dots when flat, or of 21 dots otherwise. The 64-bit product
    // avoids overflow.
    const int64_t n = static_cast<int64_t>(r) * AppPresets.brushSprayPressure / 200;
    if (n < 0)
        return;
    const int32_t w = brush->width();
    const int32_t h = brush->height();
    // The distance is drawn before the angle, since it is the argument; a seeded sequence depends
    // on this order. Half the brush size is subtracted because paintBrush takes the top left
    // corner.
    const auto stamp = [&](int32_t distance) {
        const double angle = SprayRandom(360) * std::numbers::pi / 180.0;
        const TPoint topLeft{static_cast<int32_t>(std::trunc((x - w / 2) + std::cos(angle) * distance)),
                             static_cast<int32_t>(std::trunc((y - h / 2) + std::sin(angle) * distance))};
        paintModeDrawHandler().paintBrush(topLeft);
    };
    for (int64_t round = 0; round <= n; ++round) {
        if (AppPresets.brushSprayFlat) {
            for (int64_t i = 0; i <= n; ++i)
                stamp(SprayRandom(r));
        } else {
            // Early dots stay near the centre, so the spray is densest there.
            for (int32_t k = 0; k <= r; ++k)
                stamp(SprayRandom(k));
        }
        applyColorCycleStep(true);
        advanceAnimBrush();
    }
}

// --- Airbrush ------------------------------------------------------------------------------------

void TSprayTool::sprayAirbrush(int32_t x, int32_t y, uint8_t color)
{
    TProject* project = getActiveProject();
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    TBooleanMap* modificationMap = project != nullptr ? project->modificationMap() : nullptr;
    if (layer == nullptr || modificationMap == nullptr)
        return;
    const int32_t r = FSprayRadius;
    TRectangle area = TRectangle::fromValues(x - r, y - r, 2 * r, 2 * r);
    // Clipping keeps the row reads and writes inside the image. Offsets below are still measured
    // from x and y, so a spray cut by the border keeps its shape.
    area.clip(project->getSizeAsRectangle());
    if (area.isEmpty())
        return;
    const float pressure = static_cast<float>(AppPresets.brushSprayPressure) / 100.0f;

    const TPaintModeSettings* paintSettings = PaintModeSettings();
    const bool locked = paintSettings != nullptr && paintSettings->transparencyLockEnabled;
    const bool lockTransparent = locked && paintSettings->transparencyLockType == tlTransparent;
    const bool lockImage = locked && paintSettings->transparencyLockType == tlImage;
    const TPlaneEditMode editMode = project->layerStack()->planeEditMode();
    const bool alphaEnabled = project->isAlphaEnabled();
    // A value of -1 means no transparent colour; no palette index equals it, so without an alpha
    // plane every pixel then counts as opaque.
    const int32_t transparent = alphaEnabled && editMode == pemAlphaOnly ? 0 : layer->transparentColor();
    TFrame* colorFrame = editMode == pemColorAndAlpha || editMode == pemColorOnly
                             ? project->getSelectedFramePlane(fctIndexedColor)
                             : nullptr;
    TFrame* alphaFrame = alphaEnabled ? project->getSelectedFramePlane(fctAlpha) : nullptr;
    const TByteArray8* grayLevels = alphaFrame != nullptr ? &alphaFrame->getGrayScalePalette() : nullptr;
    bool avoid = false;
    uint32_t transparentWeb = 0;
    if (transparent != -1 && editMode != pemAlphaOnly) {
        transparentWeb = FAirbrushColorTable->getWebColor(static_cast<uint8_t>(transparent));
        // Unless the drawing colour itself looks like the transparent one, blends that land on
        // that colour are refused, so painting cannot punch holes. Comparing colours instead of
        // indices also catches duplicate palette entries.
        avoid = FAirbrushColorTable->getWebColor(color) != transparentWeb;
    }
    const TBooleanMap* selection =
        project->isPixelSelectionEnabled() ? project->pixelSelection()->map() : nullptr;

    const auto width = static_cast<size_t>(area.width);
    std::vector<uint8_t> colorRow(width), alphaRow(width), brushAlpha(width), selRow(width), modifiedRow(width);
    for (int32_t y0 = area.top; y0 <= area.getBottom(); ++y0) {
        const int32_t dy = std::abs(y0 - y);
        // The buffers are reused for each row, and the loops write only to pixels they touch, so
        // marks of the previous row must be cleared.
        std::fill(modifiedRow.begin(), modifiedRow.end(), 0);
        std::fill(brushAlpha.begin(), brushAlpha.end(), 0);
        if (selection != nullptr)
            selection->getAsBytes(area.left, y0, area.width, selRow.data());
        else
            std::fill(selRow.begin(), selRow.end(), 1);
        if (alphaFrame != nullptr)
            alphaFrame->getPixels(area.left, y0, alphaRow.data(), area.width);
        if (colorFrame != nullptr) {
            colorFrame->getPixels(area.left, y0, colorRow.data(), area.width);
            for (size_t i = 0; i < width; ++i) {
                if (selRow[i] == 0)
                    continue;
                const float wgt = weight(area.left + static_cast<int32_t>(i) - x, dy) * pressure;
                if (wgt <= 0)
                    continue;
                // With an alpha plane a pixel is transparent by its alpha, not by its index.
                const bool isTransparent = alphaFrame != nullptr ? (*grayLevels)[alphaRow[i]] == 0
                                                                 : colorRow[i] == transparent;
                if ((lockTransparent && isTransparent) || (lockImage && !isTransparent))
                    continue;
                const uint8_t index = FAirbrushColorTable->getBetweenColor(colorRow[i], color, wgt, transparent);
                modifiedRow[i] = 1;
                if (avoid && FAirbrushColorTable->getWebColor(index) == transparentWeb)
                    continue;
                // At pressure 50 a weight of 0.178 becomes 0.089 and gives alpha 23. The minimum
                // keeps pressures above 100 within one byte.
                if (alphaFrame != nullptr)
                    brushAlpha[i] = static_cast<uint8_t>(RoundHalfAwayFromZero(std::min(wgt, 1.0f) * 255.0));
                colorRow[i] = index;
            }
        } else {
            // With no colour plane to edit, only the alpha contribution and the modified marks are
            // gathered.
            for (size_t i = 0; i < width; ++i) {
                const float wgt = selRow[i] != 0 ? weight(area.left + static_cast<int32_t>(i) - x, dy) * pressure : 0;
                if (wgt <= 0)
                    continue;
                brushAlpha[i] = static_cast<uint8_t>(RoundHalfAwayFromZero(std::min(wgt, 1.0f) * 255.0));
                modifiedRow[i] = 1;
            }
        }
        if (alphaFrame != nullptr) {
            // In colour-only mode the union is skipped, so the sprayed weights do not raise the
            // alpha.
            if (editMode == pemColorAndAlpha || editMode == pemAlphaOnly)
                TRgbaProcessing::applyAlphaUnion(alphaRow.data(), brushAlpha.data(), selRow.data(), area.width, 255,
                                                 grayLevels->data(), grayLevels->data());
            if (colorFrame != nullptr)
                RestoreBackgroundWhereErased(*project, colorRow.data(), alphaRow.data(), modifiedRow.data(),
                                             area.width, area.left, y0);
            alphaFrame->setPixels(area.left, y0, alphaRow.data(), area.width);
        }
        if (colorFrame != nullptr)
            colorFrame->setPixels(area.left, y0, colorRow.data(), area.width);
        // Combining with OR keeps the marks of earlier, overlapping points of the stroke.
        modificationMap->logicOr(area.left, y0, area.width, modifiedRow.data());
    }
}
