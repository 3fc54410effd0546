#pragma once

// The transformation providers of the pixel transformation tools: where the
// pixels of a source bitmap (the brush, the floating selection) land on the
// canvas, as a per-pixel source map over a target area.
//
// - TFreeFourPointTransformationProvider: a quad, mapped linearly or in
//   perspective. An untransformed quad gives an empty map (the source is
//   drawn unchanged), and a move by whole pixels keeps the map.
// - TScaleTransformationProvider: nearest-neighbour scaling of the whole
//   source into a rectangle.
// - TNullTransformationProvider: the source unchanged inside a rectangle; no map.
// - TBendTransformationProvider: rows (or columns) shifted along a quarter
//   sine wave on each side of a pivot row (column).
//
// The tools write the properties, then call update(limit, force); the map is
// rebuilt only when the geometry changed (or when forced). Hashes are CRC-32
// over little-endian 32-bit integers; the floating-pixels overlay compares
// getHash(true) (shape) and getHash(false) (shape and place) with those of its
// last render to choose between re-mapping and moving its cached pixels.
//
// The limit is accepted for every provider, but every caller passes an empty
// one to the scale and bend providers: their maps always cover the whole
// target, a limit only clips the effective area.

#include <cstdint>
#include <memory>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/image/four_point_transformation.h"
#include "model/image/four_point_transformation_processors.h"
#include "model/image/transformation_map.h"
#include "model/selection/floating_pixels_overlay.h"

enum TTransformationType : uint8_t { ttLinear, ttPerspective };

// The providers' common update with the force flag and its answer.
class TTransformationProvider : public ITransformationProvider
{
public:
    // True when the map or the area changed. Without force an unchanged
    // geometry (and limit) keeps everything.
    virtual bool update(const TRectangle& targetLimit, bool force) = 0;
    // Without force.
    void update(const TRectangle& targetLimit) override { update(targetLimit, false); }
};

using TTransformationProviderPtr = std::shared_ptr<TTransformationProvider>;

class TBaseFourPointTransformationProvider : public TTransformationProvider
{
public:
    using TTransformationProvider::update;

    // The quad is read at every update and never changed; it must outlive the provider.
    TBaseFourPointTransformationProvider(const TFourPointTransformation& fourPointTransformation,
                                         std::unique_ptr<TFourPointTransformationProcessor> processor);
    ~TBaseFourPointTransformationProvider() override;

    const TTransFormationMap* getTransFormationMap() const override { return &FTransformationMap; }
    // Top-left of the quad's target area.
    TPoint getTargetPosition() const override;
    TRectangle getTargetLimit() const override { return FTargetLimit; }
    // The quad's target area, sized as the map when there is one, clipped to the limit.
    TRectangle getEffectiveTargetArea() const override;
    bool update(const TRectangle& targetLimit, bool force) override;
    // The four corners, floored; with ignoreShiftOnly relative to the target area's top-left.
    uint32_t getHash(bool ignoreShiftOnly) const override;

protected:
    // Builds the map for a part of the target area (origin at its top-left).
    virtual void calculateMap(const TRectangle& area);

    std::unique_ptr<TFourPointTransformationProcessor> FFourPointTransformationProcessor;
    TTransFormationMap FTransformationMap;
    const TFourPointTransformation& FFourPointTransformation;
    // The quad as of the last update.
    std::unique_ptr<TFourPointTransformation> FPreviousFourPointTransformation;
    TRectangle FTargetLimit;
};

class TFreeFourPointTransformationProvider : public TBaseFourPointTransformationProvider
{
public:
    TFreeFourPointTransformationProvider(const TFourPointTransformation& fourPointTransformation,
                                         TTransformationType transformationType);

    TTransformationType transformationType() const { return FTranformationType; }

protected:
    // Empty while the quad sits untransformed where it started.
    void calculateMap(const TRectangle& area) override;

private:
    TTransformationType FTranformationType;
};

class TScaleTransformationProvider : public TTransformationProvider
{
public:
    using TTransformationProvider::update;

    const TTransFormationMap* getTransFormationMap() const override { return &FTransformationMap; }
    TPoint getTargetPosition() const override { return FTargetArea.getTopLeft(); }
    TRectangle getTargetLimit() const override { return FTargetLimit; }
    TRectangle getEffectiveTargetArea() const override;
    // A move of the target keeps the map.
    bool update(const TRectangle& targetLimit, bool force) override;
    // The target area, moves included, whatever the flag says.
    uint32_t getHash(bool ignoreShiftOnly) const override;

    const TRectangle& targetArea() const { return FTargetArea; }
    void setTargetArea(const TRectangle& area) { FTargetArea = area; }
    const TPoint& sourceSize() const { return FSourceSize; }
    void setSourceSize(const TPoint& size) { FSourceSize = size; }

private:
    void rebuild();

    TTransFormationMap FTransformationMap;
    TRectangle FPreviousTargetArea;
    TRectangle FTargetArea;
    TPoint FSourceSize;
    TRectangle FTargetLimit;
};

class TNullTransformationProvider : public TTransformationProvider
{
public:
    using TTransformationProvider::update;

    const TTransFormationMap* getTransFormationMap() const override { return nullptr; }
    TPoint getTargetPosition() const override { return FTargetArea.getTopLeft(); }
    TRectangle getTargetLimit() const override { return TRectangle::emptyRectangle(); }
    TRectangle getEffectiveTargetArea() const override { return FTargetArea; }
    // Never a change.
    bool update(const TRectangle& /*targetLimit*/, bool /*force*/) override { return false; }
    uint32_t getHash(bool ignoreShiftOnly) const override;

    const TRectangle& targetArea() const { return FTargetArea; }
    void setTargetArea(const TRectangle& area) { FTargetArea = area; }

private:
    TRectangle FTargetArea;
};

class TBendTransformationProvider : public TTransformationProvider
{
public:
    enum TBendMode : uint8_t { bmHorizontal, bmVertical };

    using TTransformationProvider::update;

    explicit TBendTransformationProvider(TBendMode bendMode) : FBendMode(bendMode) {}

    const TTransFormationMap* getTransFormationMap() const override { return &FTransformationMap; }
    // Top-left of the unclipped target area.
    TPoint getTargetPosition() const override { return getUnclippedTargetArea().getTopLeft(); }
    TRectangle getTargetLimit() const override { return FTargetLimit; }
    TRectangle getEffectiveTargetArea() const override;
    // A move of the target keeps the map.
    bool update(const TRectangle& targetLimit, bool force) override;
    // The effective area and the delta.
    uint32_t getHash(bool ignoreShiftOnly) const override;

    // The source grown by the pull: sideways (bmHorizontal) or up and down,
    // to the left (top) for a negative pull.
    TRectangle getUnclippedTargetArea() const;

    TBendMode bendMode() const { return FBendMode; }
    const TPoint& sourceSize() const { return FSourceSize; }
    void setSourceSize(const TPoint& size) { FSourceSize = size; }
    // Top-left of the unbent source on the canvas.
    const TPoint& targetPosition() const { return FTargetPosition; }
    void setTargetPosition(const TPoint& position) { FTargetPosition = position; }
    // bmHorizontal: x the sideways pull, y the pivot row; bmVertical: x the
    // pivot column, y the vertical pull. The pivot is clamped into the source.
    const TPoint& delta() const { return FDelta; }
    void setDelta(const TPoint& delta) { FDelta = delta; }

private:
    void rebuild();

    TTransFormationMap FTransformationMap;
    TRectangle FPreviousTargetArea;
    TPoint FSourceSize;
    TPoint FTargetPosition;
    TRectangle FTargetLimit;
    TBendMode FBendMode;
    TPoint FDelta;
};
