#pragma once

// The filled shapes with a width, a height and a rotation: an oval and a
// rectangle turned so that their right edge's centre points from the
// rotation centre to the rotation target. Unturned (0, 90, 180 or 270
// degrees) they take the plain calculators; the quarter turns swap width and
// height. A polygon shape covers what is left: the symmetric and shifted
// copies of a rectangle are polygons.

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "model/image/polygon2d.h"
#include "tools/framework/filled_shape.h"

class TFilledTwoDimensionShape : public TFilledShape
{
public:
    // Does nothing when nothing changed, so moves within a pixel cost nothing.
    void setDimensions(int32_t width, int32_t height, const TFloatPoint& rotationCenter,
                       const TFloatPoint& rotationTarget);

    void reset() override;
    void prepare() override;
    virtual void prepareRotated() = 0;
    virtual void prepareAxisAligned() = 0;

    // The target differs from the centre and the angle is 90 or 270.
    bool isQuarterTurned() const;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    const TFloatPoint& rotationCenter() const { return FRotationCenter; }
    const TFloatPoint& rotationTarget() const { return FRotationTarget; }
    float angle() const { return FAngle; }

protected:
    // Fills the map from the spans placed at the area and hands it to the fill handler.
    void finishPreparation(const TRectangle& area, const TScanlineAreaArray& scanlines);
    // Width and height, exchanged for a quarter turn.
    TPoint turnedSize() const;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TFloatPoint FRotationCenter = TFloatPoint::asEmpty();
    TFloatPoint FRotationTarget = TFloatPoint::asEmpty();
    float FAngle = 0;
};

class TFilledRotatedOval : public TFilledTwoDimensionShape
{
public:
    TFilledShapeList createSymmetricShapes(const TSymmetry& symmetry) const override;
    std::unique_ptr<TFilledShape> createShiftedShape(const TPoint& delta) const override;
    void prepareRotated() override;
    void prepareAxisAligned() override;
};

class TFilledRotatedRectangle : public TFilledTwoDimensionShape
{
public:
    TFilledShapeList createSymmetricShapes(const TSymmetry& symmetry) const override;
    std::unique_ptr<TFilledShape> createShiftedShape(const TPoint& delta) const override;
    void prepareRotated() override;
    void prepareAxisAligned() override;

private:
    // The turned corners placed at the rotation centre (plus delta), whole pixels.
    std::unique_ptr<TPolygon2d> placedPolygon(const TPoint& delta) const;
};

class TFilledPolygonShape : public TFilledShape
{
public:
    TFilledPolygonShape() = default;

    // Copies the polygon unless it is equal already.
    void setPolygon(const TPolygon2d& polygon);
    const TPolygon2d& polygon() const { return FPolygon; }

    void reset() override {}
    // Nothing for an empty polygon.
    void prepare() override;
    TFilledShapeList createSymmetricShapes(const TSymmetry& symmetry) const override;
    std::unique_ptr<TFilledShape> createShiftedShape(const TPoint& delta) const override;

private:
    TPolygon2d FPolygon;
};
