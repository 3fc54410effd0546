/*
 * Draws floating pixels over the layer they belong to, either copied at an offset or resampled
 * through a transformation first. One of the two setUp methods supplies the data and picks the
 * mode. prepareRendering then reports the area to repaint, and render draws the pixels for one
 * layer at a time. Both modes end in paint, which clips, reads rows through a bitmap adapter and
 * blends them into the destination. The buffer, the id of the layer it holds and the two hashes
 * are carried from one draw to the next to avoid needless resampling.
 */
#include "model/selection/floating_pixels_overlay.h"

#include <utility>
#include <vector>

#include "model/image/base_bitmap.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

const QString TFloatingPixelsOverlay::CommonFloatingPixelsId = QStringLiteral("commonFloatingPixels");
const QString TFloatingPixelsOverlay::ProjectFloatingSelectionId = QStringLiteral("projectFloatingSelection");
const QString TFloatingPixelsOverlay::PixelTransformationId = QStringLiteral("pixelTransformation");

TFloatingPixelsOverlay::TFloatingPixelsOverlay(TProject* project, const QString& id) : TProjectOverlay(project, id)
{
    setVisible(false);
}

TFloatingPixelsOverlay::~TFloatingPixelsOverlay()
{
    tearDown();
}

TFloatingPixelsOverlay* TFloatingPixelsOverlay::find(const TProject& project, const QString& id)
{
    TProjectLayerStack* stack = project.layerStack();
    // The cast gives null both when no overlay has this id and when the one found is of another
    // type.
    return stack != nullptr ? dynamic_cast<TFloatingPixelsOverlay*>(stack->overlays().find(id)) : nullptr;
}

void TFloatingPixelsOverlay::addOverlays(TProjectLayerStack& stack, TProjectOverlays& overlays)
{
    for (const QString& id : {CommonFloatingPixelsId, ProjectFloatingSelectionId, PixelTransformationId})
        overlays.add(std::make_unique<TFloatingPixelsOverlay>(stack.project(), id));
}

void TFloatingPixelsOverlay::installOverlayFactory()
{
    ProjectOverlayFactory before = InstalledProjectOverlayFactory();
    // The earlier factory is captured by value and runs first, so its overlays are added before
    // these three. A second call of this method would chain onto its own factory and add the same
    // three ids twice.
    SetProjectOverlayFactory([before](TProjectLayerStack& stack, TProjectOverlays& overlays) {
        if (before)
            before(stack, overlays);
        addOverlays(stack, overlays);
    });
}

void TFloatingPixelsOverlay::setUp(TLayerDataProviderRef layerDataProvider,
                                   TTransformationProviderRef transformationProvider,
                                   TTransformationMapperRef transformationMapper)
{
    FLayerDataProvider = std::move(layerDataProvider);
    FTransformationProvider = std::move(transformationProvider);
    FTransformationMapper = std::move(transformationMapper);
    if (!FFramePlanes)
        FFramePlanes = std::make_unique<TFramePlanes>(false);
    FRenderMode = rmTransformation;
    // A provider's hash could itself be zero, so clearing the hashes does not guarantee a fresh
    // resampling. The force flag set below does.
    FPreviousTransformationHashMoveIgnoring = 0;
    FPreviousTransformationHashOverall = 0;
    FForceTransformation = true;
    markChanged();
    setVisible(true);
}

void TFloatingPixelsOverlay::setUp(TLayerDataProviderRef layerDataProvider)
{
    FLayerDataProvider = std::move(layerDataProvider);
    // Only the data and the mode change here. The offset is kept, so setPlainModeOffset may be
    // called before or after this method.
    FRenderMode = rmPlain;
    markChanged();
    setVisible(true);
}

void TFloatingPixelsOverlay::tearDown()
{
    FLayerDataProvider.reset();
    FTransformationProvider.reset();
    FFramePlanes.reset();
    FLayerIdOfFramePlanes.clear();
    // The offset returns to the origin, so whoever sets the overlay up again in plain mode has to
    // pass the offset again too.
    FPlainModeOffset = TPoint{0, 0};
    FForceTransformation = false;
    setVisible(false);
}

void TFloatingPixelsOverlay::setPlainModeOffset(const TPoint& offset)
{
    if (offset == FPlainModeOffset)
        return;
    FPlainModeOffset = offset;
    markChanged();
}

void TFloatingPixelsOverlay::setForceTransformation(bool value)
{
    if (value != FForceTransformation)
        markChanged();
    FForceTransformation = value;
}

bool TFloatingPixelsOverlay::isReady() const
{
    if (!FLayerDataProvider)
        return false;
    // Plain mode needs the layer data alone, while transformed mode also needs the provider and
    // the mapper. The methods that draw or measure rely on this check before they dereference the
    // three pointers.
    return FRenderMode == rmPlain || (FTransformationProvider && FTransformationMapper);
}

TRectangle TFloatingPixelsOverlay::getRenderArea() const
{
    if (!isReady())
        return TRectangle::emptyRectangle();
    // The area has the size of the data and starts at the offset: 20 by 10 pixels at offset (5, 7)
    // cover columns 5 to 24 and rows 7 to 16.
    if (FRenderMode == rmPlain)
        return TRectangle::fromValues(FPlainModeOffset, FLayerDataProvider->getWidth(),
                                      FLayerDataProvider->getHeight());
    return FTransformationProvider->getEffectiveTargetArea();
}

bool TFloatingPixelsOverlay::ensureTransformationBuffer()
{
    if (FRenderMode != rmTransformation || !isReady())
        return false;
    if (!FFramePlanes)
        FFramePlanes = std::make_unique<TFramePlanes>(false);
    const TRectangle area = FTransformationProvider->getEffectiveTargetArea();
    // The comparison has to come before setDimensions, since afterwards the sizes agree and the
    // change could no longer be reported.
    const bool changed = FFramePlanes->width() != area.width || FFramePlanes->height() != area.height;
    if (changed || FFramePlanes->frameCount() != 1)
        FFramePlanes->setDimensions(FLayerDataProvider->getEnabledFramePlanes(), area.width, area.height, 1);
    return changed;
}

void TFloatingPixelsOverlay::prepareRendering()
{
    if (!isReady() || !visible() || FFreeze)
        return;
    // The overall hash also reacts to a pure move, which needs a repaint but no resampling. The
    // stored value is updated in renderTransformed, so the difference lasts until the overlay has
    // been drawn.
    if (FRenderMode == rmTransformation
        && FTransformationProvider->getHash(false) != FPreviousTransformationHashOverall)
        markChanged();
    if (!hasChanged())
        return;
    // The buffer gets its new size here, so the same call inside renderTransformed will report no
    // change. The flag carries the news over, or a resized buffer would be painted without being
    // filled.
    if (FRenderMode == rmTransformation && ensureTransformationBuffer())
        FForceTransformation = true;
    addPendingRenderArea(getRenderArea());
}

void TFloatingPixelsOverlay::render(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, int32_t /*opacity*/,
                                    const TRectangle& inProjectArea, const TProjectLayer* layer, int32_t frameIndex)
{
    if (!isReady() || !visible() || layer == nullptr || !layer->hasFrames())
        return;
    // The lock spans both resampling and painting. The buffer holds one layer at a time, so
    // another stripe must not refill it for a different layer before this one has copied its
    // pixels.
    std::lock_guard lock(FRenderMutex);
    if (FRenderMode == rmPlain)
        renderPlain(destBitmap, destX, destY, inProjectArea, *layer, frameIndex);
    else
        renderTransformed(destBitmap, destX, destY, inProjectArea, *layer, frameIndex);
}

std::unique_ptr<TBaseBitmap> TFloatingPixelsOverlay::createBitmapAdapter(const TProjectLayer& layer,
                                                                         TFramePlanes& planes,
                                                                         int32_t transparentColor,
                                                                         int32_t frameIndex)
{
    // The floating pixels follow the planes the layer stack shows, so they look like the layer
    // beneath them. A layer outside a stack is treated as showing colour only.
    const TPlaneTypeSet shown = layer.layerStack() != nullptr ? layer.layerStack()->visiblePlanes()
                                                              : TPlaneTypeSet{fctIndexedColor};
    TFramePlanes* layerPlanes = layer.framePlanes();
    const bool layerHasAlpha = layerPlanes->contains(fctAlpha);
    TFrame* layerColor = layerPlanes->getFrame(fctIndexedColor, frameIndex);
    TFrame* layerAlpha = layerHasAlpha ? layerPlanes->getFrame(fctAlpha, frameIndex) : nullptr;
    TFramePlanesCompositing compositing(planes);
    // With alpha alone on view, the alpha values are drawn as an image through the alpha frame's
    // colour table, with -1 in place of the transparent index.
    if (shown == TPlaneTypeSet{fctAlpha} && layerHasAlpha && planes.contains(fctAlpha) && layerAlpha != nullptr)
        return compositing.createBitmapAdapter(1, -1, {fctAlpha}, layerAlpha->getRgbTablePtr(), nullptr);
    // With colour alone on view on a layer that has alpha, neither the transparent index nor the
    // alpha table is passed on, so covered colours show as they are stored.
    if (shown == TPlaneTypeSet{fctIndexedColor} && layerHasAlpha)
        return compositing.createBitmapAdapter(1, -1, {fctIndexedColor},
                                               layerColor != nullptr ? layerColor->getRgbTablePtr() : nullptr,
                                               nullptr);
    const TByteArray8* alphaTable = layerAlpha != nullptr ? &layerAlpha->getGrayScalePalette() : nullptr;
    return compositing.createBitmapAdapter(1, transparentColor, planes.enabledPlaneTypes(),
                                           layerColor != nullptr ? layerColor->getRgbTablePtr() : nullptr,
                                           alphaTable);
}

// Here frameIndex only selects the layer frame whose palettes are used. The pixels themselves come
// from frame 1 of the planes.
void TFloatingPixelsOverlay::paint(TFramePlanes& planes, int32_t transparentColor, TBaseBitmap& destBitmap,
                                   int32_t destX, int32_t destY, const TRectangle& renderArea,
                                   const TRectangle& inProjectArea, const TProjectLayer& layer, int32_t frameIndex)
{
    TRectangle area = renderArea;
    TRectangle source = TRectangle::fromValues(0, 0, planes.width(), planes.height());
    // The source rectangle is cut along with the area, so both keep the same size and the rows
    // read below match the rows written.
    area.clipAndDelta(source, inProjectArea);
    if (area.isEmpty() || source.isEmpty())
        return;
    std::unique_ptr<TBaseBitmap> adapter = createBitmapAdapter(layer, planes, transparentColor, frameIndex);
    if (!adapter)
        return;
    // Project coordinates become destination coordinates: an area starting at column 15, within a
    // project area starting at 10 and drawn at destX 4, lands at column 9.
    const int32_t x = destX + area.left - inProjectArea.left;
    const int32_t y = destY + area.top - inProjectArea.top;
    // Percent becomes the range 0 to 255, so 50 gives 127. Multiplying first matters, because 50 /
    // 100 in integers would already be 0.
    const int32_t opacity = layer.calculateEffectiveOpacity() * 255 / 100;
    std::vector<TPixel> row(static_cast<size_t>(source.width));
    for (int32_t r = 0; r < source.height; ++r) {
        adapter->getPixels(source.left, source.top + r, source.width, row.data());
        destBitmap.combinePixels(x, y + r, source.width, row.data(), opacity);
    }
}

void TFloatingPixelsOverlay::renderPlain(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                         const TRectangle& inProjectArea, const TProjectLayer& layer,
                                         int32_t frameIndex)
{
    const TFrameProviderRef provider = FLayerDataProvider->getFrames(layer.id());
    if (!provider)
        return;
    TFrame* color = provider->getFrame(fctIndexedColor);
    if (color == nullptr)
        return;
    TFramePlanes view(color, provider->getFrame(fctAlpha));
    paint(view, provider->getTransparentColorIndex(), destBitmap, destX, destY, getRenderArea(), inProjectArea,
          layer, frameIndex);
}

void TFloatingPixelsOverlay::renderTransformed(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                               const TRectangle& inProjectArea, const TProjectLayer& layer,
                                               int32_t frameIndex)
{
    const TFrameProviderRef provider = FLayerDataProvider->getFrames(layer.id());
    if (!provider)
        return;
    const bool resized = ensureTransformationBuffer();
    const uint32_t moveIgnoringHash = FTransformationProvider->getHash(true);
    // The buffer is reused while layer, size and shape stay the same. When several layers are
    // drawn in turn, the id differs at each switch and the pixels are resampled for the next
    // layer.
    if (FLayerIdOfFramePlanes != layer.id() || FForceTransformation || resized
        || moveIgnoringHash != FPreviousTransformationHashMoveIgnoring) {
        FTransformationMapper->transform(*FTransformationProvider, *provider, *FFramePlanes, 1);
        FLayerIdOfFramePlanes = layer.id();
    }
    paint(*FFramePlanes, provider->getTransparentColorIndex(), destBitmap, destX, destY,
          FTransformationProvider->getEffectiveTargetArea(), inProjectArea, layer, frameIndex);
    // The hashes are stored once the pixels are painted: this one decides about resampling in the
    // next draw, the overall one about repainting in prepareRendering.
    FPreviousTransformationHashMoveIgnoring = moveIgnoringHash;
    FPreviousTransformationHashOverall = FTransformationProvider->getHash(false);
    FForceTransformation = false;
}
