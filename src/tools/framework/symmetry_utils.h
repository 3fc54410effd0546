#pragma once

// TSymmetryUtils: the symmetric copies of brush positions, lines and curves
// for the drawing tools. Entry 0 of every result is the unmirrored input;
// with the symmetry off it is the only entry. Each calculation works on its
// own copies of the symmetry, so the caller's symmetry keeps its points.
//
// A movement-lock processor, when given, snaps every mirrored position to its
// grid (the reference position has been snapped by the caller's own input
// processing already).

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/types.h"
#include "model/image/polygon2d.h"

class TBitmapBrush;
class TMovementLockProcessor;
class TSymmetry;

class TSymmetryUtils
{
public:
    // Top-left corners of the brush with its handle at each symmetric point.
    static TPointArray getSymmetryPoints(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                         TMovementLockProcessor* movementLockProcessor,
                                         const TFloatPoint& startPosition);
    // The same for both ends of a line.
    static TLinePointsArray getSymmetryLines(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                             TMovementLockProcessor* movementLockProcessor,
                                             const TFloatPoint& startPosition, const TFloatPoint& endPosition);
    // The same for start, end and curving point.
    static TCurvePointsArray getSymmetryCurves(const TBitmapBrush& brush, const TSymmetry& symmetry,
                                               TMovementLockProcessor* movementLockProcessor,
                                               const TFloatPoint& startPosition, const TFloatPoint& endPosition,
                                               const TFloatPoint& curvingPoint);
    // Plain points (no brush): the ends floored to integers.
    static TLinePointsArray getSymmetryLines(const TSymmetry& symmetry, const TFloatPoint& startPosition,
                                             const TFloatPoint& endPosition);
    // One polygon per symmetry point, whether or not the symmetry is on:
    // polygon k holds point k of every dot, so polygon 0 copies the input.
    static TPolygon2dList getSymmetryPolygons(const TPolygon2d& polygon, const TSymmetry& symmetry);
};
