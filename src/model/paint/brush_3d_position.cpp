/*
 * Places a brush rectangle in space and projects it onto the canvas. A flat quad from
 * TBrush3dPos::from can be turned and moved by place, tested by isVisible, projected by to2d and
 * converted to frame pixels by toFramePositions. These steps return new values and can be chained;
 * only update changes a quad in place. The focal length is passed to the projection by the caller,
 * with one shared value kept here.
 */
#include "model/paint/brush_3d_position.h"

#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;
int32_t GFocalLength = 500;

} // namespace

TPoint3 TPoint3::rotate(const TPoint3& rotation) const
{
    const double ax = rotation.x * Pi / 180;
    const double ay = rotation.y * Pi / 180;
    const double az = rotation.z * Pi / 180;
    TPoint3 p = *this;
    // The braces compute a whole new point from the old p before assigning it, so y and z both use
    // the unturned values. Turning (0, 1, 0) by 90 degrees about x gives (0, 0, 1).
    p = {p.x, p.y * std::cos(ax) - p.z * std::sin(ax), p.y * std::sin(ax) + p.z * std::cos(ax)};
    p = {p.x * std::cos(ay) + p.z * std::sin(ay), p.y, -p.x * std::sin(ay) + p.z * std::cos(ay)};
    p = {p.x * std::cos(az) - p.y * std::sin(az), p.x * std::sin(az) + p.y * std::cos(az), p.z};
    return p;
}

TFloatPoint TPoint3::to2d(int32_t focalLength) const
{
    // The distance is kept in single precision, as the projection always was.
    const auto distance = static_cast<float>(z + focalLength);
    // With a focal length of 500, x = 100 projects to 100 at z = 0 and to 50 at z = 500. A
    // distance of 0 or less would divide by zero or mirror the point.
    if (distance > 0)
        return TFloatPoint::from(x * focalLength / distance, y * focalLength / distance);
    return TFloatPoint::from(x * focalLength, y * focalLength);
}

TFloatPoint TBrush2dPos::toFramePosition(const TFloatPoint& position, const TFloatPoint& frameCenter)
{
    // With the frame centre at (50, 40), the point (10, 5) lands on (60, 35).
    return TFloatPoint::from(position.Fx + frameCenter.Fx, frameCenter.Fy - position.Fy);
}

TBrush2dPos TBrush2dPos::toFramePositions(const TFloatPoint& frameCenter) const
{
    return {toFramePosition(topLeft, frameCenter),     toFramePosition(topRight, frameCenter),
            toFramePosition(bottomRight, frameCenter), toFramePosition(bottomLeft, frameCenter),
            toFramePosition(center, frameCenter),      toFramePosition(centerFrontDirection, frameCenter)};
}

TBrush2dPos TBrush2dPos::asEmpty()
{
    const TFloatPoint empty = TFloatPoint::asEmpty();
    return {empty, empty, empty, empty, empty, empty};
}

TBrush3dPos TBrush3dPos::from(double width, double height)
{
    const double w = width / 2;
    const double h = height / 2;
    TBrush3dPos quad;
    quad.topLeft = {-w, h, 0};
    quad.topRight = {w, h, 0};
    quad.bottomRight = {w, -h, 0};
    quad.bottomLeft = {-w, -h, 0};
    quad.update();
    return quad;
}

void TBrush3dPos::update()
{
    // This reads the centre from a flat, upright quad as built by from; translate and rotate carry
    // the two derived points along instead of calling update.
    center = {(topLeft.x + topRight.x) / 2, (topLeft.y + bottomLeft.y) / 2, topLeft.z};
    const double diagonal = std::hypot(topLeft.x - bottomRight.x, topLeft.y - bottomRight.y);
    // A brush of 6 by 8 has a diagonal of 10, so its front point lies at z = -2.
    centerFrontDirection = {center.x, center.y, center.z - diagonal / 5};
}

TBrush3dPos TBrush3dPos::translate(const TPoint3& t) const
{
    return {topLeft.add(t),    topRight.add(t), bottomRight.add(t), bottomLeft.add(t),
            center.add(t),     centerFrontDirection.add(t)};
}

TBrush3dPos TBrush3dPos::rotate(const TPoint3& r) const
{
    return {topLeft.rotate(r), topRight.rotate(r), bottomRight.rotate(r), bottomLeft.rotate(r),
            center.rotate(r),  centerFrontDirection.rotate(r)};
}

bool TBrush3dPos::isVisible(int32_t focalLength) const
{
    const double eye = -focalLength;
    return topLeft.z > eye || topRight.z > eye || bottomRight.z > eye || bottomLeft.z > eye;
}

TBrush2dPos TBrush3dPos::to2d(int32_t focalLength) const
{
    return {topLeft.to2d(focalLength),    topRight.to2d(focalLength), bottomRight.to2d(focalLength),
            bottomLeft.to2d(focalLength), center.to2d(focalLength),   centerFrontDirection.to2d(focalLength)};
}

TBrush3dPos TBrush3dPos::place(const TPoint3& handle, const TPoint3& rotation, const TPoint3& position) const
{
    // Moving the handle to the origin first makes it the pivot of the rotation. Without rotation,
    // a handle at (10, 0, 0) and a position at the origin put the centre at (-10, 0, 0).
    return translate(handle.negate()).rotate(rotation).translate(handle).translate(position.subtract(handle));
}

int32_t Brush3dFocalLength()
{
    return GFocalLength;
}

void SetBrush3dFocalLength(int32_t value)
{
    GFocalLength = value;
}
