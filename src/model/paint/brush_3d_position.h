#pragma once

// The geometry of a brush animated in 3-D: points with rotation and a
// perspective projection, and the brush rectangle as a quad in space.
//
// Coordinates: x to the right, y upwards, z away from the viewer; the origin
// is the centre of the canvas. The focal length is both the distance of the
// eye and the projection's scale, so z = -focalLength is the eye's plane.

#include <array>
#include <cstdint>

#include "base/float_point.h"

struct TPoint3
{
    double x = 0;
    double y = 0;
    double z = 0;

    static TPoint3 fromValues(double x, double y, double z) { return TPoint3{x, y, z}; }

    TPoint3 add(const TPoint3& other) const { return {x + other.x, y + other.y, z + other.z}; }
    TPoint3 translate(const TPoint3& translation) const { return add(translation); }
    TPoint3 subtract(const TPoint3& other) const { return {x - other.x, y - other.y, z - other.z}; }
    TPoint3 negate() const { return {-x, -y, -z}; }
    // Angles in degrees about the x, then the y, then the z axis.
    TPoint3 rotate(const TPoint3& rotation) const;
    // Points at or behind the eye are scaled without division.
    TFloatPoint to2d(int32_t focalLength) const;
};

// The projected quad, in the order of TBrush3dPos.
struct TBrush2dPos
{
    TFloatPoint topLeft, topRight, bottomRight, bottomLeft, center, centerFrontDirection;

    // From the centred, y-up system into frame pixels (y down).
    static TFloatPoint toFramePosition(const TFloatPoint& position, const TFloatPoint& frameCenter);
    TBrush2dPos toFramePositions(const TFloatPoint& frameCenter) const;
    static TBrush2dPos asEmpty();
};

struct TBrush3dPos
{
    TPoint3 topLeft, topRight, bottomRight, bottomLeft, center, centerFrontDirection;

    // The flat quad of a brush of that size centred on the origin.
    static TBrush3dPos from(double width, double height);
    // Centre and front point from the corners: the front point lies towards
    // the viewer by a fifth of the quad's diagonal in x and y.
    void update();
    TBrush3dPos translate(const TPoint3& translation) const;
    TBrush3dPos rotate(const TPoint3& rotation) const;
    // At least one corner lies in front of the eye.
    bool isVisible(int32_t focalLength) const;
    TBrush2dPos to2d(int32_t focalLength) const;
    // Turned by `rotation` about the handle (relative to the centre), the handle ending at `position`.
    TBrush3dPos place(const TPoint3& handle, const TPoint3& rotation, const TPoint3& position) const;
};

// The one focal length of the program (50 .. 500), which the 3-D animation dialog sets.
int32_t Brush3dFocalLength();
void SetBrush3dFocalLength(int32_t value);
