/*
 * Merges the current frames of several providers from the bottom layer up, by one of two routes.
 * needsTrueColor picks the route for frame planes: mergeInto composes each frame in a 32-bit
 * bitmap that is then quantised, or the indexes are copied directly when the colour tables agree.
 * The bitmap overload of flatten always uses mergeInto. Providers have one active frame that both
 * routes move, so the flatten methods save it first and restore it on the way out.
 */
#include "model/render/frame_flattener.h"

#include <memory>

#include "model/image/base_bitmap.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "model/image/frame_provider.h"
#include "model/image/indexed_bitmap.h"
#include "model/imaging/color_quantization.h"

// Changes the active frame of every provider and does not put it back; the callers do that. The
// target is not cleared either, so what it holds shows through where the layers are transparent.
void TFrameFlattener::mergeInto(TFrameProviderList& frameLayers, TBaseBitmap& target, int32_t frameIndex)
{
    const TColorBlend* saved = target.blendMode();
    // The target's own blend mode would otherwise take part in merging the layers; it is set again
    // after the loop.
    target.setBlendMode(nullptr);
    // The list has the top layer first, so it is walked backwards to let upper layers cover lower
    // ones.
    for (int32_t i = frameLayers.count() - 1; i >= 0; --i) {
        IFrameProvider& provider = *frameLayers[i];
        provider.setActiveFrameIndex(frameIndex);
        // The frames are fetched only after the provider was moved to the wanted frame and
        // refreshed.
        provider.refresh();
        const TFrame* colors = provider.getFrame(fctIndexedColor);
        const TFrame* alpha = provider.getFrame(fctAlpha);
        if (colors == nullptr)
            continue;
        std::unique_ptr<TBaseBitmap> view;
        if (alpha != nullptr)
            view = std::make_unique<TIndexedBitmapAlphaTransparency>(*colors, *alpha);
        else
            view = std::make_unique<TIndexedBitmapSimpleTransparency>(*colors, provider.getTransparentColorIndex());
        target.combinePixels(0, 0, target.getWidth(), target.getHeight(), *view, 0, 0, 255);
    }
    target.setBlendMode(saved);
}

void TFrameFlattener::flatten(TFrameProviderList& frameLayers, TBaseBitmap& target, int32_t frameIndex)
{
    target.fill(TPixel::fromDword(0));
    frameLayers.saveActiveFrameIndex();
    mergeInto(frameLayers, target, frameIndex);
    frameLayers.restoreActiveFrameIndex();
}

// Index copying works only if an index means the same colour in every layer and frame. Providers
// without a colour plane or table have no say.
bool TFrameFlattener::needsTrueColor(const TFrameProviderList& frameLayers, const TFramePlanes& target)
{
    if (target.contains(fctAlpha))
        return true;
    const TRGBTable8* firstTable = nullptr;
    for (const TFrameProviderRef& provider : frameLayers) {
        const TFramePlanes* planes = provider->getSourceFramePlanes();
        const TFrameContainer* colors = planes != nullptr ? planes->getPlane(fctIndexedColor) : nullptr;
        if (colors == nullptr)
            continue;
        if (!colors->isPalettesEqual())
            return true;
        // Comparing each table with the first one found is enough, since tables equal to the first
        // are equal to each other.
        const TRGBTable8* table = planes->getRootRGBTablePtr();
        if (table == nullptr)
            continue;
        if (firstTable == nullptr)
            firstTable = table;
        else if (!RgbTablesEqual(*firstTable, *table))
            return true;
    }
    return false;
}

bool TFrameFlattener::flatten(TFrameProviderList& frameLayers, TFramePlanes& target, int32_t firstFrame,
                              int32_t frameCount)
{
    // With no layers the target is left exactly as it was, and that counts as success.
    if (frameLayers.count() == 0)
        return true;
    if (needsTrueColor(frameLayers, target)) {
        frameLayers.saveActiveFrameIndex();
        IFrameProvider& first = *frameLayers[0];
        TBaseBitmap work;
        if (!work.resize(first.getFrameWidth(), first.getFrameHeight(), true)) {
            // The active frames were saved already, so the failure path has to restore them too.
            frameLayers.restoreActiveFrameIndex();
            return false;
        }
        for (int32_t i = 0; i < frameCount; ++i) {
            // One bitmap serves all frames; without clearing, the previous frame would show
            // through.
            work.clear();
            mergeInto(frameLayers, work, firstFrame + i);
            // Target frames count from 1: with firstFrame 3 and frameCount 2, source frames 3 and
            // 4 become target frames 1 and 2.
            TFrame* colors = target.getFrame(fctIndexedColor, i + 1);
            if (colors != nullptr)
                QuantizeBitmap32(work, *colors, target.getFrame(fctAlpha, i + 1), 0);
        }
        frameLayers.restoreActiveFrameIndex();
        return true;
    }

    frameLayers.saveActiveFrameIndex();
    target.clearFrames(frameLayers[0]->getTransparentColorIndex());
    for (int32_t i = 0; i < frameCount; ++i)
        for (int32_t p = frameLayers.count() - 1; p >= 0; --p) {
            IFrameProvider& provider = *frameLayers[p];
            provider.setActiveFrameIndex(firstFrame + i);
            provider.refresh();
            TFrame* colors = provider.getFrame(fctIndexedColor);
            TFrame* alpha = provider.getFrame(fctAlpha);
            if (colors == nullptr)
                continue;
            // The view wraps just the provider's current frame, so the source frame number passed
            // to copyFrame is 1 whatever firstFrame is.
            TFramePlanes view(colors, alpha);
            if (TFrame* targetColors = target.getFrame(fctIndexedColor, i + 1))
                targetColors->setPalette(*colors->getRgbTablePtr(), fpsOverrideBackup);
            if (alpha != nullptr)
                if (TFrame* targetAlpha = target.getFrame(fctAlpha, i + 1))
                    targetAlpha->setPalette(*alpha->getRgbTablePtr(), fpsOverrideBackup);
            // The transparent index is asked of each provider, because needsTrueColor compares
            // only the tables and layers may still differ in that index.
            TFramePlanesCompositing(view).copyFrame(1, view.getSizeAsRectangle(), provider.getTransparentColorIndex(),
                                                    target, i + 1, 0, 0, nullptr);
        }
    frameLayers.restoreActiveFrameIndex();
    return true;
}
