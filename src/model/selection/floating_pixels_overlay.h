#pragma once

// TFloatingPixelsOverlay: draws floating pixels into the layer composition,
// over the pixels of the layer they belong to, in that layer's palette and
// with its opacity. Plain mode copies the lifted frames at an integer offset
// (a floating selection being moved); transformed mode first resamples them
// through a transformation into a one-frame buffer, again only when the shape
// of the transformation, the layer or the buffer size changed.
//
// Every layer stack carries three: "commonFloatingPixels",
// "projectFloatingSelection" (the project's floating selection, always
// plain) and "pixelTransformation".

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/image/frame_planes.h"
#include "model/image/transformation_map.h"
#include "model/project/project_overlay.h"
#include "model/selection/layer_data_provider.h"

// The transformation a transformed overlay applies.
class ITransformationProvider
{
public:
    virtual ~ITransformationProvider() = default;
    // The per-pixel source positions, sized to the target limit; none, or an
    // empty map, means the source is copied untransformed.
    virtual const TTransFormationMap* getTransFormationMap() const = 0;
    // The integer top-left of the target in the project.
    virtual TPoint getTargetPosition() const = 0;
    // The part of the target the map covers (origin at the target's
    // top-left); empty for the whole target.
    virtual TRectangle getTargetLimit() const = 0;
    // The project rectangle the transformed pixels cover.
    virtual TRectangle getEffectiveTargetArea() const = 0;
    // A hash of the transformation's state; with moveIgnoring a pure move does not change it.
    virtual uint32_t getHash(bool moveIgnoring) const = 0;
    // Recomputes the map for the given target limit.
    virtual void update(const TRectangle& targetLimit) = 0;
};

// Resamples the provider's active frames through the transformation into
// frame targetFrameIndex of the target planes, cleared to transparent first.
class ITransformationMapper
{
public:
    virtual ~ITransformationMapper() = default;
    virtual void transform(const ITransformationProvider& provider, IFrameProvider& source, TFramePlanes& target,
                           int32_t targetFrameIndex) = 0;
};

using TTransformationProviderRef = std::shared_ptr<ITransformationProvider>;
using TTransformationMapperRef = std::shared_ptr<ITransformationMapper>;

class TFloatingPixelsOverlay : public TProjectOverlay
{
public:
    enum TRenderMode : uint8_t { rmTransformation, rmPlain };

    static const QString CommonFloatingPixelsId;
    static const QString ProjectFloatingSelectionId;
    static const QString PixelTransformationId;

    // Invisible until set up.
    TFloatingPixelsOverlay(TProject* project, const QString& id);
    ~TFloatingPixelsOverlay() override;

    // The overlay of that id in the project's layer stack; null when absent.
    static TFloatingPixelsOverlay* find(const TProject& project, const QString& id);
    // Adds the three overlays to a new layer stack's list.
    static void addOverlays(TProjectLayerStack& stack, TProjectOverlays& overlays);
    // Start-up: every layer stack made from now on gets the three overlays,
    // besides those a factory installed before adds.
    static void installOverlayFactory();

    // Transformed mode.
    void setUp(TLayerDataProviderRef layerDataProvider, TTransformationProviderRef transformationProvider,
               TTransformationMapperRef transformationMapper);
    // Plain mode.
    void setUp(TLayerDataProviderRef layerDataProvider);
    void tearDown();

    void prepareRendering() override;
    void render(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, int32_t opacity,
                const TRectangle& inProjectArea, const TProjectLayer* layer, int32_t frameIndex) override;

    bool isReady() const;
    // The project area the overlay covers now.
    TRectangle getRenderArea() const;

    const TPoint& plainModeOffset() const { return FPlainModeOffset; }
    void setPlainModeOffset(const TPoint& offset);
    bool forceTransformation() const { return FForceTransformation; }
    void setForceTransformation(bool value);
    bool freeze() const { return FFreeze; }
    void setFreeze(bool value) { FFreeze = value; }
    TRenderMode renderMode() const { return FRenderMode; }
    const TLayerDataProviderRef& layerDataProvider() const { return FLayerDataProvider; }

private:
    // True when the buffer got a new size.
    bool ensureTransformationBuffer();
    void renderPlain(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& inProjectArea,
                     const TProjectLayer& layer, int32_t frameIndex);
    void renderTransformed(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& inProjectArea,
                           const TProjectLayer& layer, int32_t frameIndex);
    // Copies the planes' frame 1 over the clipped area into the destination.
    void paint(TFramePlanes& planes, int32_t transparentColor, TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
               const TRectangle& renderArea, const TRectangle& inProjectArea, const TProjectLayer& layer,
               int32_t frameIndex);
    std::unique_ptr<TBaseBitmap> createBitmapAdapter(const TProjectLayer& layer, TFramePlanes& planes,
                                                     int32_t transparentColor, int32_t frameIndex);

    TLayerDataProviderRef FLayerDataProvider;
    TTransformationProviderRef FTransformationProvider;
    TTransformationMapperRef FTransformationMapper;
    std::unique_ptr<TFramePlanes> FFramePlanes;
    QString FLayerIdOfFramePlanes;
    uint32_t FPreviousTransformationHashMoveIgnoring = 0;
    uint32_t FPreviousTransformationHashOverall = 0;
    bool FForceTransformation = false;
    TRenderMode FRenderMode = rmPlain;
    TPoint FPlainModeOffset;
    bool FFreeze = false;
    // Render stripes call render at once; the buffer and the tables are shared.
    std::mutex FRenderMutex;
};
