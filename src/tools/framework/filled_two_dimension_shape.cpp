/*
 * Turns ovals, rectangles and polygons into pixels of the modification map and makes their
 * mirrored and shifted copies. For the shapes with a size, the stored rotation points give an
 * angle, and the angle decides between the plain and the rotated calculation. Either way the
 * result is an area and one span per row, counted from the area's left edge; the area is placed
 * around the rotation centre, written to the map within the mask and handed to the fill handler.
 * Copies receive geometry only, so handler, map and mask must be set before a copy is prepared.
 */
#include "tools/framework/filled_two_dimension_shape.h"

#include <cmath>

#include "base/rounding.h"
#include "model/image/oval_calculator.h"
#include "model/image/rotated_shape_calculators.h"
#include "model/image/symmetry.h"
#include "tools/framework/anti_aliasing.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/symmetry_utils.h"

namespace {

// In degrees. The angle is kept as a float, and floats around 90 lie about 0.0000076 apart, so
// there only exactly 90 passes; the tolerance really works near 0.
constexpr double AnglePrecision = 1e-6;

bool IsNear(double angle, double target)
{
    return std::fabs(angle - target) <= AnglePrecision;
}

int32_t Rounded(double value)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

} // namespace

// --- TFilledTwoDimensionShape -----------------------------------------------------------------

void TFilledTwoDimensionShape::setDimensions(int32_t width, int32_t height, const TFloatPoint& rotationCenter,
                                             const TFloatPoint& rotationTarget)
{
    // The angle depends on the two points alone, so unchanged input leaves it valid and the
    // calculation can be skipped.
    if (width == FWidth && height == FHeight && rotationCenter.equals(FRotationCenter) &&
        rotationTarget.equals(FRotationTarget))
        return;
    FWidth = width;
    FHeight = height;
    FRotationCenter = rotationCenter;
    FRotationTarget = rotationTarget;
    double angle = TFloatPointMath::getAngle(rotationCenter, rotationTarget);
    // A direction just below 0 degrees can come back slightly negative.
    if (angle < 0)
        angle += 360;
    FAngle = static_cast<float>(angle);
}

void TFilledTwoDimensionShape::reset()
{
    // The inputs are cleared together with the angle. If they stayed, setDimensions() with the
    // same values would return early and leave the angle at 0.
    FWidth = 0;
    FHeight = 0;
    FAngle = 0;
    FRotationCenter = TFloatPoint::asEmpty();
    FRotationTarget = TFloatPoint::asEmpty();
}

bool TFilledTwoDimensionShape::isQuarterTurned() const
{
    // With the target on the centre there is no direction, so the size is not exchanged whatever
    // the angle says.
    return !FRotationTarget.equals(FRotationCenter) && (IsNear(FAngle, 90) || IsNear(FAngle, 270));
}

TPoint TFilledTwoDimensionShape::turnedSize() const
{
    // A shape 10 wide and 4 high covers 4 by 10 pixels after a quarter turn; a half turn leaves
    // the size as it is.
    return isQuarterTurned() ? TPoint{FHeight, FWidth} : TPoint{FWidth, FHeight};
}

void TFilledTwoDimensionShape::prepare()
{
    if (IsNear(FAngle, 0) || IsNear(FAngle, 90) || IsNear(FAngle, 180) || IsNear(FAngle, 270))
        prepareAxisAligned();
    else
        prepareRotated();
}

void TFilledTwoDimensionShape::finishPreparation(const TRectangle& area, const TScanlineAreaArray& scanlines)
{
    // Without a map there is nothing to mark. The rectangle is emptied so that it does not keep
    // the area of an earlier preparation.
    if (FFillMap == nullptr) {
        FBoundingRectangle = TRectangle::emptyRectangle();
        return;
    }
    // The rectangle comes from the filling, which knows the mask, and the handler gets this one
    // rather than the unmasked area.
    FBoundingRectangle = FillBooleanMapFromScanlines(area, scanlines, *FFillMap, FMask);
    if (FFillHandler != nullptr)
        FFillHandler->prepareFillArea(*FFillMap, FBoundingRectangle);
}

// --- TFilledRotatedOval --------------------------------------------------------------------------

void TFilledRotatedOval::prepareRotated()
{
    TRotatedOvalCalculator calculator;
    calculator.setDimensions(FWidth, FHeight, FAngle);
    calculator.calculateScanlines();
    TRectangle area = calculator.overallArea();
    const TFloatPoint& measured = calculator.measuredRotationCenter();
    // The calculator works around a centre of its own, so the area moves by the distance between
    // the two centres. With a measured centre of 5.5 and a rotation centre of 20 the distance 14.5
    // is rounded to 15. Rounding to whole pixels keeps the spans usable as they are.
    area.left += Rounded(FRotationCenter.Fx - measured.Fx);
    area.top += Rounded(FRotationCenter.Fy - measured.Fy);
    finishPreparation(area, calculator.scanlineAreas());
}

void TFilledRotatedOval::prepareAxisAligned()
{
    const TPoint size = turnedSize();
    TOvalCalculator calculator;
    calculator.setSize(size.x, size.y);
    calculator.calculateScanlines();
    const TRectangle& content = calculator.contentArea();
    // Centres the area on the rotation centre: at 10 a width of 4 starts at 8, and a width of 5
    // starts at 7.5, rounded to 8.
    const TRectangle area = TRectangle::fromValues(Rounded(FRotationCenter.Fx - content.width / 2.0),
                                                   Rounded(FRotationCenter.Fy - content.height / 2.0),
                                                   content.width, content.height);
    finishPreparation(area, calculator.scanlineAreas());
}

TFilledShapeList TFilledRotatedOval::createSymmetricShapes(const TSymmetry& symmetry) const
{
    TFilledShapeList shapes;
    TMultiSymmetry copies(symmetry, 2);
    // The centre and the target are mirrored separately, and each copy derives its angle from its
    // own pair. A target to the right of the centre, mirrored at a vertical axis, ends up to the
    // left, which turns the copy by 180 degrees.
    copies.entry(0)->calculatePoints(FRotationCenter);
    copies.entry(1)->calculatePoints(FRotationTarget);
    for (int32_t index = 0; index < symmetry.getTargetResultPointCount(); ++index) {
        auto shape = std::make_unique<TFilledRotatedOval>();
        shape->setDimensions(FWidth, FHeight, copies.entry(0)->getPoint(index), copies.entry(1)->getPoint(index));
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

std::unique_ptr<TFilledShape> TFilledRotatedOval::createShiftedShape(const TPoint& delta) const
{
    auto shape = std::make_unique<TFilledRotatedOval>();
    // Both points move by the same delta, so the direction between them, and with it the angle,
    // stays the same.
    shape->setDimensions(FWidth, FHeight, TFloatPoint::from(FRotationCenter.Fx + delta.x, FRotationCenter.Fy + delta.y),
                         TFloatPoint::from(FRotationTarget.Fx + delta.x, FRotationTarget.Fy + delta.y));
    return shape;
}

// --- TFilledRotatedRectangle -----------------------------------------------------------------------

void TFilledRotatedRectangle::prepareRotated()
{
    TRotatedRectangleCalculator calculator;
    calculator.setDimensions(FWidth, FHeight, FAngle);
    calculator.calculateScanlines();
    const TRectangle& content = calculator.contentArea();
    const TRectangle area = TRectangle::fromValues(Rounded(FRotationCenter.Fx - content.width / 2.0),
                                                   Rounded(FRotationCenter.Fy - content.height / 2.0),
                                                   content.width, content.height);
    finishPreparation(area, calculator.scanlineAreas());
}

void TFilledRotatedRectangle::prepareAxisAligned()
{
    const TPoint size = turnedSize();
    TScanlineAreaArray scanlines;
    // A size of 6 by 3 gives three spans from 0 with length 6. The test also keeps a negative
    // height from becoming a huge count in the cast to size_t.
    if (size.x > 0 && size.y > 0)
        scanlines.assign(static_cast<size_t>(size.y), TScanlineArea{0, size.x});
    const TRectangle area = TRectangle::fromValues(Rounded(FRotationCenter.Fx - size.x / 2.0),
                                                   Rounded(FRotationCenter.Fy - size.y / 2.0), size.x, size.y);
    finishPreparation(area, scanlines);
}

std::unique_ptr<TPolygon2d> TFilledRotatedRectangle::placedPolygon(const TPoint& delta) const
{
    // The centres of the corner pixels turned about the rotation centre.
    // Floored, a pixel centre names its pixel whatever the rounding noise of
    // the turn; rounded, an unturned even side would move by a pixel.
    const TFloatPoint center = TFloatPoint::from(FRotationCenter.Fx + delta.x, FRotationCenter.Fy + delta.y);
    // Half the distance between the centres of the first and the last pixel. With width 4 and
    // centre 10 the corners lie at 8.5 and 11.5, floored to 8 and 11: four pixels, starting where
    // prepareAxisAligned() puts them.
    const double halfWidth = (FWidth - 1) / 2.0;
    const double halfHeight = (FHeight - 1) / 2.0;
    auto polygon = std::make_unique<TPolygon2d>();
    polygon->addDot(TFloatPoint::from(center.Fx - halfWidth, center.Fy - halfHeight));
    polygon->addDot(TFloatPoint::from(center.Fx + halfWidth, center.Fy - halfHeight));
    polygon->addDot(TFloatPoint::from(center.Fx + halfWidth, center.Fy + halfHeight));
    polygon->addDot(TFloatPoint::from(center.Fx - halfWidth, center.Fy + halfHeight));
    polygon->close();
    // Turned before the corners become whole pixels; the other way round the flooring error would
    // be turned along with them.
    polygon->rotate(center, FAngle);
    polygon->makeDiscrete(false);
    return polygon;
}

TFilledShapeList TFilledRotatedRectangle::createSymmetricShapes(const TSymmetry& symmetry) const
{
    // A temporary polygon shape does the mirroring, so the copies are polygons too. It is never
    // prepared and therefore needs no handler or map.
    TFilledPolygonShape polygonShape;
    polygonShape.setPolygon(*placedPolygon(TPoint{0, 0}));
    return polygonShape.createSymmetricShapes(symmetry);
}

std::unique_ptr<TFilledShape> TFilledRotatedRectangle::createShiftedShape(const TPoint& delta) const
{
    auto shape = std::make_unique<TFilledPolygonShape>();
    shape->setPolygon(*placedPolygon(delta));
    return shape;
}

// --- TFilledPolygonShape -------------------------------------------------------------------------

void TFilledPolygonShape::setPolygon(const TPolygon2d& polygon)
{
    if (!FPolygon.equals(polygon))
        FPolygon.assign(polygon);
}

void TFilledPolygonShape::prepare()
{
    // Returns before anything is touched, so the map and the bounding rectangle keep what they
    // had.
    if (FPolygon.isEmpty())
        return;
    TPolygonCalculator calculator;
    calculator.setPolygon(FPolygon);
    calculator.calculateScanlines();
    const TRectangle area = FPolygon.getOverallArea();
    if (FFillMap == nullptr) {
        FBoundingRectangle = TRectangle::emptyRectangle();
        return;
    }
    // The same ending as finishPreparation(), which belongs to the shapes with a size and is not
    // available here.
    FBoundingRectangle = FillBooleanMapFromScanlines(area, calculator.scanlineAreas(), *FFillMap, FMask);
    if (FFillHandler != nullptr)
        FFillHandler->prepareFillArea(*FFillMap, FBoundingRectangle);
}

TFilledShapeList TFilledPolygonShape::createSymmetricShapes(const TSymmetry& symmetry) const
{
    TFilledShapeList shapes;
    for (const auto& polygon : TSymmetryUtils::getSymmetryPolygons(FPolygon, symmetry)) {
        // Mirrored points lie just short of the next pixel: floored, they
        // give the mirror image of the pixels (as the outlines show them).
        polygon->makeDiscrete(false);
        auto shape = std::make_unique<TFilledPolygonShape>();
        shape->setPolygon(*polygon);
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

std::unique_ptr<TFilledShape> TFilledPolygonShape::createShiftedShape(const TPoint& delta) const
{
    auto shape = std::make_unique<TFilledPolygonShape>();
    // The shift is applied to a local copy, because this shape must stay where it is. The delta is
    // in whole pixels, so corners on whole pixels remain so.
    TPolygon2d shifted(FPolygon);
    shifted.shift(delta);
    shape->setPolygon(shifted);
    return shape;
}
