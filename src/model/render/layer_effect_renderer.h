#pragma once

// TLayerEffectRenderer: one render step attached to an image layer. Each time
// the layer is composed for a frame, an enabled effect draws extra pixels (an
// outline, a shadow, another project) or changes what was drawn for the layer
// (a mask, re-coloured pixels of the layer below).
//
// Effects that draw before the layer's pixels have topLevel false, the others
// true; skipLayerRendering hides the layer's own pixels while the effect is
// enabled; renderOnFlatten bakes the effect in when layers are flattened.
//
// applyEffect may run for several stripes of one frame at once on worker
// threads: it reads the project and writes only its own part of the
// destination; what an effect keeps between calls is guarded by the effect.

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/rectangle.h"
#include "model/render/effect_options.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;

class TLayerEffectRenderer
{
public:
    TLayerEffectRenderer(TProjectLayer* layer, TProject* project);
    virtual ~TLayerEffectRenderer();
    TLayerEffectRenderer(const TLayerEffectRenderer&) = delete;
    TLayerEffectRenderer& operator=(const TLayerEffectRenderer&) = delete;

    virtual QString getTypeIdentifier() const = 0;
    // The translated caption of the type.
    virtual QString getCaption() const = 0;
    // True while the effect names another project file that is not open.
    virtual bool requiresOtherProjectToLoad() const { return false; }
    virtual QString getDependentProjectFile() const { return QString(); }
    virtual void updateDependencies() {}
    // Follows renamed project files (old name to new name).
    virtual void updateDependentProjectFileName(const THashMap<QString, QString>& nameMap);
    // The base flags "enabled", "toplevel", "renderOnFlatten",
    // "skipLayerRendering"; heirs write their own options after them.
    virtual void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const;
    // Reads "enabled", "toplevel" and "renderOnFlatten" (the current value
    // where absent); skipLayerRendering belongs to the type and is not read.
    virtual void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey);
    // The four flags; heirs copy their own options when other is given.
    virtual void assignSettings(const TLayerEffectRenderer* other);
    virtual bool mayExceedBaseArea() const { return false; }
    // The area the effect may change when the layer changes in baseArea.
    virtual TRectangle getRequiredArea(const TRectangle& baseArea) const { return baseArea; }
    // Other layers the effect reads even while they are hidden.
    virtual std::vector<const TProjectLayer*> getConnectedLayersUsableThoughInvisible() const { return {}; }
    // Draws the effect for areaInProject of frame frameIndex (from 1) into
    // destBitmap, whose pixel (destX, destY) is the area's top-left pixel.
    virtual void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                             int32_t frameIndex, bool useLayerOpacity);

    bool enabled() const { return FEnabled.load(std::memory_order_relaxed); }
    void setEnabled(bool value) { FEnabled.store(value, std::memory_order_relaxed); }
    bool topLevel() const { return FTopLevel; }
    void setTopLevel(bool value) { FTopLevel = value; }
    bool renderOnFlatten() const { return FRenderOnFlatten; }
    void setRenderOnFlatten(bool value) { FRenderOnFlatten = value; }
    bool skipLayerRendering() const { return FSkipLayerRendering; }
    void setSkipLayerRendering(bool value) { FSkipLayerRendering = value; }
    TProjectLayer* layer() const { return FLayer; }
    TProject* layerProject() const { return FLayerProject; }

protected:
    // An effect may switch itself off while stripes render.
    std::atomic<bool> FEnabled{false};
    TProjectLayer* FLayer;
    bool FTopLevel = false;
    bool FRenderOnFlatten = false;
    TProject* FLayerProject;
    bool FSkipLayerRendering = false;
};
